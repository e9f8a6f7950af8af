// Browser test of the Restore utility as a person uses it: a compressed
// backup onto two 360K diskettes made in the page (as the backup's own
// browser test makes it), then Restore opened from the main window, a source
// and a target of the user's own typed into its full form, the first
// diskette put in from the drive tray when asked, the second one when the
// file cut across them needs it, the status window counting, the last
// question answered with Cancel and the completion dialog read and closed
// from the keyboard. The restored folder then holds the tree byte for byte.
import fs from 'node:fs';
import path from 'node:path';
import {
  assert, clickAt, field, makeMachine, newBlankDiskette, noise, screenshots, startProgram, suite, test, topWindow,
  typeInto, waitFor, withText,
} from './lib.mjs';

const shot = screenshots('restore');

await suite(async ({ browser }) => {
  const machine = makeMachine();
  const data = path.join(machine.folder, 'c', 'DATA');
  const tree = {
    'LETTER.TXT': Buffer.from('Dear reader,\r\n'.repeat(2000)),
    'PHOTO.BIN': noise(420000, 1),
    'SUB/NOTES.TXT': Buffer.from('notes\r\n'),
  };
  for (const [name, bytes] of Object.entries(tree)) {
    fs.mkdirSync(path.dirname(path.join(data, name)), { recursive: true });
    fs.writeFileSync(path.join(data, name), bytes);
  }
  fs.mkdirSync(path.join(machine.folder, 'c', 'RESTORE'));

  let program;
  await test('vrlite starts', async () => {
    program = await startProgram('vrlite', machine);
  });
  if (!program) return;
  const page = await browser.newPage();
  const main = topWindow('Vorlane Lite');
  const tray = page.getByRole('complementary', { name: 'drive tray' });
  const drive = '#tray .drive[data-drive="A"]';

  // An image of the images folder into A: from the tray.
  async function insert(image) {
    const name = path.basename(image);
    await tray.getByRole('combobox', { name: 'Image to insert in A:' }).selectOption(name);
    await tray.getByRole('button', { name: 'Insert' }).click();
    await waitFor(page, ([sel, want]) => (document.querySelector(`${sel} .medium`)?.dataset.medium || '')
      .endsWith(want), [drive, name]);
  }
  const box = (text) => `.win.top.msgbox:has(.child[data-text*="${text}"])`;
  async function waitForBox(text, timeout = 15000) {
    await page.waitForSelector(box(text), { timeout });
  }
  async function answer(text, button) {
    await waitForBox(text);
    await clickAt(page, `${box(text)} .child[data-text="${button}"]`);
    await page.waitForSelector(box(text), { state: 'detached', timeout: 10000 });
  }

  const images = [];
  await test('a compressed backup of C:\\DATA is made onto two diskettes in the page', async () => {
    await page.goto(program.address);
    await page.waitForSelector(main, { timeout: 10000 });
    await clickAt(page, `${main} .child[data-id="172"]`);
    const backup = topWindow('Backup Utility');
    await page.waitForSelector(backup, { timeout: 10000 });
    await clickAt(page, `${backup} .child[data-text="&Add"]`);
    const source = topWindow('Backup Utility Source Definition');
    await page.waitForSelector(source, { timeout: 10000 });
    await typeInto(page, source, 371, 'c:\\data');
    await clickAt(page, `${source} .child[data-text="&OK"]`);
    await page.waitForSelector(source, { state: 'detached', timeout: 10000 });
    await typeInto(page, backup, 314, 'a:\\');
    await clickAt(page, `${field(backup, 369)} .row:text-is("C:\\\\DATA")`);
    await clickAt(page, field(backup, 373));  // Compress, and with it Split Files
    images.push(await newBlankDiskette(page));
    await clickAt(page, `${backup} .child[data-text="&Start"]`);
    await answer('Please insert disk #1 into drive A:.', 'OK');
    await waitForBox('Please insert disk #2', 30000);
    images.push(await newBlankDiskette(page));
    await answer('Please insert disk #2 into drive A:.', 'OK');
    const report = topWindow('Backup Completed');
    await page.waitForSelector(withText(report, 411, '3'), { timeout: 30000 });
    await clickAt(page, `${report} .child[data-text="OK"]`);
    await clickAt(page, `${backup} .child[data-text="&OK"]`);
    await page.waitForSelector(backup, { state: 'detached', timeout: 10000 });
    assert(images.length === 2 && images[0] !== images[1], `diskettes ${images}`);
  });

  const restore = topWindow('Restore Utility');
  await test('Restore opens short with the last backup, and User Defined... shows the paths', async () => {
    await clickAt(page, `${main} .child[data-id="140"]`);
    await page.waitForSelector(restore, { timeout: 10000 });
    await page.waitForSelector(withText(restore, 341, 'A:\\'), { timeout: 10000 });
    await page.waitForSelector(`${field(restore, 315)} .row:text-is("C:\\\\DATA")`, { timeout: 10000 });
    const short = await page.locator(restore).boundingBox();
    await shot(page, '1-short');
    await clickAt(page, `${restore} .child[data-text="User &Defined..."]`);
    await waitFor(page, ([sel, height]) => document.querySelector(sel).getBoundingClientRect().height > height + 20,
      [restore, short.height]);
    await typeInto(page, restore, 347, 'a:\\data');
    await typeInto(page, restore, 348, 'c:\\restore');
    await shot(page, '2-user-defined');
  });

  await test('the diskettes go in from the tray as they are asked for', async () => {
    await clickAt(page, `${restore} .child[data-text="&Start"]`);
    await waitForBox('Please insert a disk into drive A:.');
    await insert(images[0]);
    await answer('Please insert a disk into drive A:.', 'OK');
    const status = topWindow('Restore Status');
    await page.waitForSelector(status, { timeout: 10000 });
    // LETTER.TXT first; PHOTO.BIN, cut across the two, waits for the end of
    // the first diskette and then asks for the second.
    await waitForBox('Please insert disk #2 into drive A:.', 30000);
    await page.waitForSelector(`${field(status, 354)} .row:text-is("LETTER.TXT")`, { timeout: 10000 });
    await shot(page, '3-second-diskette');
    await insert(images[1]);
    await answer('Please insert disk #2 into drive A:.', 'OK');
    await waitForBox('Please insert the next disk to restore', 30000);
    await page.waitForSelector(withText(status, 343, '3'), { timeout: 10000 });
    await shot(page, '4-next-diskette');
    await answer('Please insert the next disk to restore', 'Cancel');
  });

  await test('the completion dialog tells the files and bytes and closes with Enter', async () => {
    const report = topWindow('Restore Complete');
    await page.waitForSelector(withText(report, 411, '3'), { timeout: 10000 });
    const bytes = Object.values(tree).reduce((n, b) => n + b.length, 0);
    await page.waitForSelector(withText(report, 412, String(bytes)), { timeout: 10000 });
    await page.waitForSelector(withText(report, 106, 'Bytes restored'), { timeout: 10000 });
    await shot(page, '5-complete');
    await page.keyboard.press('Enter');
    await page.waitForSelector(report, { state: 'detached', timeout: 10000 });
    await page.waitForSelector(topWindow('Restore Status'), { state: 'detached', timeout: 10000 });
    await page.keyboard.press('Escape');
    await page.waitForSelector(restore, { state: 'detached', timeout: 10000 });
  });

  await test('the folder holds the tree byte for byte and nothing else', async () => {
    const restored = path.join(machine.folder, 'c', 'RESTORE');
    const found = [];
    const walk = (dir, prefix) => {
      for (const name of fs.readdirSync(dir)) {
        const full = path.join(dir, name);
        if (fs.statSync(full).isDirectory()) walk(full, `${prefix}${name}/`);
        else found.push(`${prefix}${name}`);
      }
    };
    walk(restored, '');
    assert(JSON.stringify(found.sort()) === JSON.stringify(Object.keys(tree).sort()), `restored: ${found}`);
    for (const [name, bytes] of Object.entries(tree)) {
      assert(fs.readFileSync(path.join(restored, name)).equals(bytes), `${name} differs`);
    }
  });

  await page.close();
  program.child.kill('SIGTERM');
});
