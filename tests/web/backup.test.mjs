// Browser test of the Backup utility as a person uses it: Backup opened from
// the main window, a source defined, a blank 360K diskette put in from the
// drive tray, a compressed backup started that needs a second diskette, the
// second one made and inserted from the tray when asked, the completion
// report read, and the main window's new last-backup line. The diskettes
// are then checked by fsck.fat and mtools.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  assert, clickAt, field, makeMachine, newBlankDiskette, noise, screenshots, startProgram, suite, test, topWindow,
  typeInto, waitFor, withText,
} from './lib.mjs';

const shot = screenshots('backup');

await suite(async ({ browser }) => {
  const machine = makeMachine();
  const data = path.join(machine.folder, 'c', 'DATA');
  fs.mkdirSync(path.join(data, 'SUB'), { recursive: true });
  fs.writeFileSync(path.join(data, 'LETTER.TXT'), 'Dear reader,\r\n'.repeat(2000));
  fs.writeFileSync(path.join(data, 'PHOTO.BIN'), noise(420000, 1));
  fs.writeFileSync(path.join(data, 'SUB', 'NOTES.TXT'), 'notes\r\n');

  let program;
  await test('vrlite starts', async () => {
    program = await startProgram('vrlite', machine);
  });
  if (!program) return;
  const page = await browser.newPage();
  const main = topWindow('Vorlane Lite');
  const dialog = topWindow('Backup Utility');
  const row = (win, id, text) => `${field(win, id)} .row:text-is("${text.replace(/\\/g, '\\\\')}")`;

  async function answerBox(text, button) {
    const box = `.win.top.msgbox .child[data-text*="${text}"]`;
    await page.waitForSelector(box, { timeout: 15000 });
    await clickAt(page, `.win.top.msgbox:has(.child[data-text*="${text}"]) .child[data-text="${button}"]`);
    await page.waitForSelector(box, { state: 'detached', timeout: 10000 });
  }

  await test('Backup opens from the main window and a source is defined', async () => {
    await page.goto(program.address);
    await page.waitForSelector(main, { timeout: 10000 });
    await clickAt(page, `${main} .child[data-id="172"]`);
    await page.waitForSelector(dialog, { timeout: 10000 });
    await clickAt(page, `${dialog} .child[data-text="&Add"]`);
    const source = topWindow('Backup Utility Source Definition');
    await page.waitForSelector(source, { timeout: 10000 });
    await typeInto(page, source, 371, 'c:\\data');
    await clickAt(page, `${source} .child[data-text="&OK"]`);
    await page.waitForSelector(source, { state: 'detached', timeout: 10000 });
    await page.waitForSelector(row(dialog, 369, 'C:\\DATA'), { timeout: 10000 });
    await typeInto(page, dialog, 314, 'a:\\');
    await clickAt(page, row(dialog, 369, 'C:\\DATA'));
    await clickAt(page, field(dialog, 373));  // Compress, which brings Split Files along
    await page.waitForSelector(withText(dialog, 357, '1'), { timeout: 10000 });
    await shot(page, '1-dialog');
  });

  await test('a compressed backup asks for a second diskette, which comes from the tray', async () => {
    await newBlankDiskette(page);
    await clickAt(page, `${dialog} .child[data-text="&Start"]`);
    await answerBox('Please insert disk #1 into drive A:.', 'OK');
    const status = `.win.top[data-text="Backup Utility"]:has(.child[data-id="350"])`;
    await page.waitForSelector(status, { timeout: 10000 });
    await page.waitForSelector('.win.top.msgbox .child[data-text*="Please insert disk #2"]', { timeout: 30000 });
    await shot(page, '2-second-diskette');
    await newBlankDiskette(page);
    await answerBox('Please insert disk #2 into drive A:.', 'OK');
  });

  await test('the completion report shows the files and the ratio', async () => {
    const report = topWindow('Backup Completed');
    await page.waitForSelector(report, { timeout: 30000 });
    await page.waitForSelector(withText(report, 411, '3'), { timeout: 10000 });
    await page.waitForSelector(withText(report, 412, String(28000 + 420000 + 7)), { timeout: 10000 });
    const ratio = await page.locator(field(report, 414)).getAttribute('data-text');
    assert(/^ \d*\.\d$/.test(ratio), `ratio ${JSON.stringify(ratio)}`);
    await shot(page, '3-report');
    await clickAt(page, `${report} .child[data-text="OK"]`);
    await page.waitForSelector(report, { state: 'detached', timeout: 10000 });
  });

  await test('OK keeps the settings and the main window shows the new last backup', async () => {
    await clickAt(page, `${dialog} .child[data-text="&OK"]`);
    await page.waitForSelector(dialog, { state: 'detached', timeout: 10000 });
    await waitFor(page, (sel) => [...document.querySelectorAll(`${sel} canvas.picture`)]
      .some((c) => /LAST BACKUP : \d\d\/\d\d\/\d\d \d\d:\d\d [ap]m/.test(c.dataset.text || '')), main);
    await shot(page, '4-main-window');
    const settings = fs.readFileSync(path.join(machine.folder, 'c', 'VRLITE', 'VORLANEL.CFG'), 'latin1');
    assert(/^\$\d\d\/\d\d\/\d\d \d\d:\d\d [ap]m\r\nA:\\\r\nC:\\DATA\r\n$/.test(settings), JSON.stringify(settings));
  });

  await test('both diskettes are clean and hold the marker and the files', async () => {
    const images = fs.readdirSync(path.join(machine.folder, 'floppies')).filter((n) => /\.img$/i.test(n))
      .map((n) => path.join(machine.folder, 'floppies', n));
    assert(images.length === 2, `images: ${images}`);
    const env = { ...process.env, PATH: `${process.env.PATH}:/usr/sbin:/sbin`, MTOOLS_SKIP_CHECK: '1' };
    const listings = [];
    for (const image of images) {
      execFileSync('fsck.fat', ['-n', image], { env });
      listings.push(execFileSync('mdir', ['-/', '-a', '-i', image, '::'], { env }).toString());
    }
    const all = listings.join('\n');
    for (const name of ['~BACKUP~ 001', '~BACKUP~ 002', 'LETTER   TXT', 'PHOTO    BIN', 'NOTES    TXT']) {
      assert(all.includes(name), `${name} on the diskettes:\n${all}`);
    }
  });

  await page.close();
  program.child.kill('SIGTERM');
});
