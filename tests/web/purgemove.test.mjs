// Browser test of the Purge and Move utilities as a person uses them: Purge
// opened from the main window's button, the old files of a folder purged
// with the question about each file answered in the page (Yes for one, No
// for the other); then Move opened, a folder moved onto a blank diskette put
// in from the drive tray, the status window and the completion report read.
// The diskette is then checked by fsck.fat and mtools.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { assert, clickAt, makeMachine, startProgram, suite, test, topWindow, waitFor } from './lib.mjs';

await suite(async ({ browser }) => {
  const machine = makeMachine();
  const old = path.join(machine.folder, 'c', 'OLD');
  fs.mkdirSync(old, { recursive: true });
  const longAgo = new Date(1993, 5, 1, 12, 0, 0);
  for (const name of ['LETTER.TXT', 'MEMO.TXT']) {
    fs.writeFileSync(path.join(old, name), `${name}\r\n`);
    fs.utimesSync(path.join(old, name), longAgo, longAgo);
  }
  fs.writeFileSync(path.join(old, 'TODAY.TXT'), 'new\r\n');
  const data = path.join(machine.folder, 'c', 'DATA');
  fs.mkdirSync(path.join(data, 'SUB'), { recursive: true });
  fs.writeFileSync(path.join(data, 'PLAN.TXT'), 'the plan\r\n'.repeat(500));
  fs.writeFileSync(path.join(data, 'SUB', 'NOTES.TXT'), 'notes\r\n');
  fs.writeFileSync(path.join(data, 'SUB', 'PHOTO.BIN'), Buffer.alloc(300000, 7));

  let program;
  await test('vrlite starts', async () => {
    program = await startProgram('vrlite', machine);
  });
  if (!program) return;
  const page = await browser.newPage();
  const main = topWindow('Vorlane Lite');
  const field = (win, id) => `${win} .child[data-id="${id}"]`;
  const withText = (win, id, text) => `${field(win, id)}[data-text="${text.replace(/\\/g, '\\\\')}"]`;
  const box = '.win.top.msgbox';
  const boxSaying = (text) => `${box}:has(.child[data-text*="${text.replace(/\\/g, '\\\\')}"])`;

  async function typeInto(win, id, text) {
    await clickAt(page, field(win, id));
    await page.waitForSelector(`${field(win, id)}.focus`, { timeout: 10000 });
    await page.keyboard.press('Home');
    await page.keyboard.press('Shift+End');
    await page.keyboard.type(text);
    await page.waitForSelector(withText(win, id, text.toUpperCase()), { timeout: 10000 });
  }
  async function answerBox(text, button) {
    await page.waitForSelector(boxSaying(text), { timeout: 15000 });
    await clickAt(page, `${boxSaying(text)} .child[data-text="${button}"]`);
    await page.waitForSelector(boxSaying(text), { state: 'detached', timeout: 10000 });
  }

  const purge = topWindow('Purge Utility');
  await test('Purge deletes the old files of a folder, asking about each in the page', async () => {
    await page.goto(program.address);
    await page.waitForSelector(main, { timeout: 10000 });
    await clickAt(page, field(main, 170));
    await page.waitForSelector(purge, { timeout: 10000 });
    await typeInto(purge, 910, 'c:\\old');
    // Older than 01/01/95, typed field by field.
    await typeInto(purge, 940, '01');
    await typeInto(purge, 950, '01');
    await typeInto(purge, 960, '95');
    await clickAt(page, `${purge} .child[data-text="&Start"]`);
    await answerBox('Are you sure you want to delete all files in path:', '&Yes');
    await answerBox('is not a removable media.', '&Yes');
    // The files come in the folder's order: LETTER.TXT is kept, MEMO.TXT goes.
    const asked = [];
    while (asked.length < 2) {
      const question = boxSaying('Are you sure you want to delete the file:');
      await page.waitForSelector(question, { timeout: 15000 });
      const text = await page.locator(`${question} .child[data-text*="delete the file"]`).getAttribute('data-text');
      asked.push(text);
      if (text.includes('LETTER.TXT')) {
        await clickAt(page, `${question} .child[data-text="&No"]`);
      } else {
        await page.keyboard.press('Enter');  // Yes is the default button
      }
      await waitFor(page, ([sel, seen]) => {
        const now = document.querySelector(`${sel} .child[data-text*="delete the file"]`)?.dataset.text;
        return now !== seen;
      }, [question, text]);
    }
    await page.waitForSelector(topWindow('Purge Status'), { state: 'detached', timeout: 15000 });
    await page.waitForSelector(purge, { timeout: 10000 });
    assert(asked.every((t) => !t.includes('TODAY.TXT')), `asked about a new file: ${asked}`);
    assert(fs.existsSync(path.join(old, 'LETTER.TXT')), 'LETTER.TXT was deleted');
    assert(!fs.existsSync(path.join(old, 'MEMO.TXT')), 'MEMO.TXT is still there');
    assert(fs.existsSync(path.join(old, 'TODAY.TXT')), 'TODAY.TXT was deleted');
    await clickAt(page, `${purge} .child[data-text="&Cancel"]`);
    await page.waitForSelector(purge, { state: 'detached', timeout: 10000 });
  });

  const move = topWindow('Move Utility');
  await test('Move carries a folder onto a blank diskette from the drive tray', async () => {
    await clickAt(page, field(main, 176));
    await page.waitForSelector(move, { timeout: 10000 });
    const drive = '#tray .drive[data-drive="A"]';
    await page.locator(`${drive} select[data-choice="format"]`).selectOption('1.44M');
    await page.locator(drive).getByRole('button', { name: 'New blank' }).click();
    await waitFor(page, (sel) => (document.querySelector(`${sel} .medium`)?.dataset.medium || '') !== '', drive);
    await typeInto(move, 1105, 'c:\\data');
    await typeInto(move, 1110, 'a:\\');
    await clickAt(page, field(move, 1005));  // no question about each file
    await page.waitForSelector(`${field(move, 1005)}[data-checked="0"]`, { timeout: 10000 });
    await clickAt(page, `${move} .child[data-text="S&tart"]`);
    await answerBox('from: C:\\DATA\\*.*', '&Yes');
    const report = topWindow('Move Complete');
    await page.waitForSelector(report, { timeout: 30000 });
    await page.waitForSelector(withText(report, 411, '3'), { timeout: 10000 });
    await page.waitForSelector(withText(report, 412, String(5000 + 7 + 300000)), { timeout: 10000 });
    await page.waitForSelector(withText(report, 106, 'Bytes moved'), { timeout: 10000 });
    await clickAt(page, `${report} .child[data-text="&OK"]`);
    await page.waitForSelector(topWindow('Move Status'), { state: 'detached', timeout: 10000 });
    await page.waitForSelector(move, { timeout: 10000 });
    assert(!fs.existsSync(data), 'C:\\DATA is still there');
  });

  await test('the diskette is clean and holds the moved tree', async () => {
    const images = fs.readdirSync(path.join(machine.folder, 'floppies')).filter((n) => /\.img$/i.test(n))
      .map((n) => path.join(machine.folder, 'floppies', n));
    assert(images.length === 1, `images: ${images}`);
    const env = { ...process.env, PATH: `${process.env.PATH}:/usr/sbin:/sbin`, MTOOLS_SKIP_CHECK: '1' };
    execFileSync('fsck.fat', ['-n', images[0]], { env });
    const notes = execFileSync('mtype', ['-i', images[0], '::/DATA/SUB/NOTES.TXT'], { env }).toString();
    assert(notes === 'notes\r\n', JSON.stringify(notes));
    const listing = execFileSync('mdir', ['-/', '-a', '-i', images[0], '::/DATA'], { env }).toString();
    for (const name of ['PLAN     TXT', 'PHOTO    BIN']) assert(listing.includes(name), `${name}:\n${listing}`);
  });

  await page.close();
  program.child.kill('SIGTERM');
});
