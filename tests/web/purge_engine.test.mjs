// Browser tests of the purge engine's status window, through the engine test
// program (build/tests/engine_launcher): the Purge Status window shows in the
// page, its path and count change while the purge runs, and its Cancel stops
// the run, with the mouse and with the keyboard.
import fs from 'node:fs';
import path from 'node:path';
import { assert, clickAt, makeMachine, startProgram, suite, test, topWindow, waitFor } from './lib.mjs';

// Enough empty files that a purge lasts a few seconds on a fast machine (a
// person can press Cancel while it runs; VR_PURGE_FILES to change).
const FILES = Number(process.env.VR_PURGE_FILES || 100000);
const FOLDERS = 100;

// C:\NAME\Dnn\Fnnnn.TXT: FILES empty files in FOLDERS folders.
function fillTree(machine, name) {
  const root = path.join(machine.folder, 'c', name);
  for (let d = 0; d < FOLDERS; d += 1) {
    const folder = path.join(root, `D${String(d).padStart(2, '0')}`);
    fs.mkdirSync(folder, { recursive: true });
    for (let f = 0; f < FILES / FOLDERS; f += 1) fs.writeFileSync(path.join(folder, `F${String(f).padStart(4, '0')}.TXT`), '');
  }
  return root;
}

function filesLeft(root) {
  if (!fs.existsSync(root)) return 0;
  return fs.readdirSync(root, { recursive: true }).filter((n) => n.endsWith('.TXT')).length;
}

// Starts recording, in the page, every path and count the status window shows.
async function recordStatus(page, status) {
  await page.evaluate((sel) => {
    window.seenPaths = [];
    window.seenCounts = [];
    window.recorder = setInterval(() => {
      const p = document.querySelector(`${sel} .child[data-id="910"]`)?.dataset.text;
      const c = document.querySelector(`${sel} .child[data-id="409"]`)?.dataset.text;
      if (p && window.seenPaths[window.seenPaths.length - 1] !== p) window.seenPaths.push(p);
      if (c && window.seenCounts[window.seenCounts.length - 1] !== c) window.seenCounts.push(c);
    }, 5);
  }, status);
}

// Types the pattern, starts the purge with subdirectories, and waits until
// the page has shown three different files being deleted.
async function startPurge(page, main, status, pattern) {
  await clickAt(page, `${main} .child[data-id="201"]`);
  await page.keyboard.press('End');
  await page.keyboard.press('Shift+Home');
  await page.keyboard.type(pattern);
  await page.waitForSelector(`${main} .child[data-id="201"][data-text="${pattern.toUpperCase().replaceAll('\\', '\\\\')}"]`, { timeout: 10000 });
  if (await page.locator(`${main} .child[data-id="202"][data-checked="1"]`).count() === 0) {
    await clickAt(page, `${main} .child[data-id="202"]`);
    await page.waitForSelector(`${main} .child[data-id="202"][data-checked="1"]`, { timeout: 10000 });
  }
  await clickAt(page, `${main} .child[data-id="204"]`);
  await page.waitForSelector(status, { timeout: 10000 });
  await recordStatus(page, status);
  await waitFor(page, () => new Set(window.seenPaths.filter((p) => p.endsWith('.TXT'))).size >= 3, null, 20000);
}

async function stopRecording(page) {
  return page.evaluate(() => {
    clearInterval(window.recorder);
    return { paths: window.seenPaths, counts: window.seenCounts };
  });
}

await suite(async ({ browser }) => {
  const machine = makeMachine();
  const first = fillTree(machine, 'TEMP');
  const second = fillTree(machine, 'TEMP2');
  let program;
  await test('the engine test program starts', async () => {
    program = await startProgram('tests/engine_launcher', machine);
  });
  if (!program) return;
  const page = await browser.newPage();
  const main = topWindow('Engine Test');
  const status = topWindow('Purge Status');
  await page.goto(program.address);
  await page.waitForSelector(main, { timeout: 10000 });

  await test('the status window shows each path as it is purged; Cancel by mouse stops the run', async () => {
    await startPurge(page, main, status, 'c:\\temp\\*.*');
    await clickAt(page, `${status} .child[data-id="15"]`);
    await page.waitForSelector(status, { state: 'detached', timeout: 20000 });
    const seen = await stopRecording(page);
    await page.waitForSelector(`${main} .child[data-id="210"][data-text*="cancel 1"]`, { timeout: 10000 });
    const files = seen.paths.filter((p) => /^C:\\TEMP\\D\d\d\\F\d{4}\.TXT$/.test(p));
    assert(new Set(files).size >= 3, `paths seen: ${seen.paths.slice(0, 10)}`);
    const counts = seen.counts.map(Number).filter((n) => n > 0);
    assert(counts.length >= 2 && counts[counts.length - 1] > counts[0], `counts seen: ${seen.counts.slice(0, 10)}`);
    const left = filesLeft(first);
    assert(left > 0 && left < FILES, `${left} of ${FILES} files left`);
  });

  await test('the keyboard reaches the status window: Space on its Cancel stops the run', async () => {
    await startPurge(page, main, status, 'c:\\temp2\\*.*');
    await page.waitForSelector(`${status} .child[data-id="15"].focus`, { timeout: 10000 });
    await page.locator('#screen').focus();
    await page.keyboard.press('Space');
    await page.waitForSelector(status, { state: 'detached', timeout: 20000 });
    await stopRecording(page);
    await page.waitForSelector(`${main} .child[data-id="210"][data-text*="cancel 1"]`, { timeout: 10000 });
    const left = filesLeft(second);
    assert(left > 0 && left < FILES, `${left} of ${FILES} files left`);
  });

  await page.close();
  program.child.kill('SIGTERM');
});
