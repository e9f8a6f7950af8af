// The compressed backup of bench/backup/run once more with a real browser on
// the page: headless Chromium opens vrlite's page, opens Backup, selects the
// source, checks Full and Compress and clicks Start as a person does (the
// button held until it shows pressed, then let go); the time from the release
// of Start, when the program begins the run, to the completion report, as the
// page sees it, is printed one line a round, with the time from the press and
// how many redraws showed the status window's byte total grown.
// bench/backup/run sets up the machine and compares these times with the same
// backup under the script front end.
//
//   node bench/backup/browser.mjs BUILD MACHINE DEST ROUNDS
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { chromium } = await import(path.join(here, '../../tests/web/node_modules/playwright-core/index.mjs'));
const { chromiumPath } = await import(path.join(here, '../../tests/web/lib.mjs'));
const [build, machine, dest, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText || 3);

const child = spawn(path.join(build, 'vrlite'), ['--machine', machine, '--no-browser', '--port', '0'],
  { stdio: ['ignore', 'pipe', 'pipe'] });
let output = '';
child.stdout.on('data', (d) => { output += d; });
child.stderr.on('data', (d) => { output += d; });
const address = await new Promise((resolve, reject) => {
  const timer = setTimeout(() => reject(new Error(`no address: ${output}`)), 15000);
  child.stdout.on('data', () => {
    const m = /http:\/\/127\.0\.0\.1:\d+\/#k=[0-9a-f]{32}/.exec(output);
    if (m) { clearTimeout(timer); resolve(m[0]); }
  });
});

const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: ['--disable-gpu'] });
try {
  const page = await browser.newPage();
  await page.goto(address);
  const top = (title) => `.win.top[data-text="${title}"]`;
  // The page redraws a window when the program changes it: an element found
  // may be replaced before it is measured, so it is looked for again. Waits
  // go through locators, never element handles: a handle keeps its element,
  // and the whole window drawn around it, alive in the page round after round.
  const pointAt = async (selector) => {
    for (let attempt = 0; attempt < 100; attempt += 1) {
      await page.locator(selector).first().waitFor({ timeout: 10000 });
      const box = await page.locator(selector).first().boundingBox({ timeout: 1000 }).catch(() => null);
      if (box) {
        await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
        return;
      }
      await page.waitForTimeout(20);
    }
    throw new Error(`no box for ${selector}`);
  };
  const click = async (selector) => {
    await pointAt(selector);
    await page.mouse.down();
    await page.mouse.up();
  };
  await page.locator(top('Vorlane Lite')).first().waitFor({ timeout: 10000 });
  // A browser just started is still busy with its own start for a moment.
  await page.waitForTimeout(500);
  for (let r = 0; r < rounds; r += 1) {
    // The drive's folder stays (the running program holds it open); what is in
    // it is moved aside and deleted after the round. The program still holds
    // some of the last round's directories open: deleted now, their space
    // would be freed (and discarded on the disk) when the program lets go of
    // them, in the middle of this round, a cost the headless run, a new
    // process after its destination was deleted, never pays. Moved, they are
    // let go as any moved directory is, and nothing holds them by the end.
    const old = `${dest}.old`;
    fs.mkdirSync(old, { recursive: true });
    for (const name of fs.readdirSync(dest)) fs.renameSync(path.join(dest, name), path.join(old, name));
    await click(`${top('Vorlane Lite')} .child[data-id="172"]`);
    const dialog = `.win.top[data-text="Backup Utility"]:has(.child[data-id="369"])`;
    await page.locator(dialog).first().waitFor({ timeout: 10000 });
    await click(`${dialog} .child[data-text="Se&lect All"]`);
    await click(`${dialog} .child[data-id="1220"]`);
    await click(`${dialog} .child[data-id="373"]`);
    await page.locator(`${dialog} .child[data-id="357"][data-text="1"]`).first().waitFor({ timeout: 10000 });
    // The page follows the run on its own while the harness waits: it notes
    // when Start is pressed and let go, every redraw that shows the status
    // window's byte total grown, and when the completion report appears. The
    // times are the page's, so that the harness's own round trips to the
    // browser neither add to them nor take the cores meanwhile.
    await page.evaluate(() => {
      const run = { pressed: null, released: null, done: null, seen: 0, last: '0' };
      let finish;
      window.benchRun = new Promise((resolve) => { finish = resolve; });
      document.addEventListener('mousedown', () => { run.pressed ??= performance.now(); }, { capture: true, once: true });
      document.addEventListener('mouseup', () => { run.released ??= performance.now(); }, { capture: true, once: true });
      const screen = document.getElementById('screen');
      const watch = new MutationObserver(() => {
        const total = screen.querySelector('.win.top[data-text="Backup Utility"] .child[data-id="372"]');
        if (total && total.dataset.text !== run.last) {
          run.last = total.dataset.text;
          run.seen += 1;
        }
        if (screen.querySelector('.win.top[data-text="Backup Completed"]')) {
          run.done = performance.now();
          watch.disconnect();
          finish(run);
        }
      });
      watch.observe(screen, { childList: true, subtree: true });
    });
    // A person's click holds the button down until it shows pressed; the
    // program begins the run when it is let go, as Windows' buttons act.
    const start = `${dialog} .child[data-text="&Start"]`;
    await pointAt(start);
    await page.mouse.down();
    await page.locator(`${start}.pushed`).first().waitFor({ timeout: 10000 });
    await page.mouse.up();
    const report = top('Backup Completed');
    let stuck;
    const run = await Promise.race([
      page.evaluate(() => window.benchRun),
      new Promise((resolve) => { stuck = setTimeout(resolve, Number(process.env.VR_STUCK_MS || 300000), null); }),
    ]);
    clearTimeout(stuck);
    if (!run) {
      if (process.env.VR_SHOTS) await page.screenshot({ path: path.join(process.env.VR_SHOTS, 'bench-stuck.png') });
      throw new Error('no completion report');
    }
    const elapsed = (run.done - run.released) / 1000;
    console.log(`round ${r + 1} ${elapsed.toFixed(3)} s (${((run.done - run.pressed) / 1000).toFixed(3)} s from the press; ` +
      `status window seen counting ${run.seen} times)`);
    await click(`${report} .child[data-text="OK"]`);
    await page.locator(report).first().waitFor({ state: 'detached', timeout: 10000 });
    fs.rmSync(old, { recursive: true, force: true });
    await click(`${dialog} .child[data-text="&Cancel"]`);
    await page.locator(dialog).first().waitFor({ state: 'detached', timeout: 10000 });
  }
} finally {
  fs.rmSync(`${dest}.old`, { recursive: true, force: true });
  await browser.close();
  // The program has gone (and let go of its instance lock) before the next run starts.
  const gone = new Promise((resolve) => { if (child.exitCode !== null) resolve(); else child.on('exit', resolve); });
  child.kill('SIGTERM');
  await gone;
}
