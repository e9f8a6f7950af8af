// The compressed backup of bench/backup/run once more with a real browser on
// the page: headless Chromium opens vrlite's page, opens Backup, selects the
// source, checks Full and Compress and presses Start; the time from Start to
// the completion report is printed, one line a round, while the page shows
// the status window counting up. bench/backup/run sets up the machine and
// compares these times with the same backup under the script front end.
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
  // may be replaced before it is measured, so it is looked for again.
  const click = async (selector) => {
    for (let attempt = 0; attempt < 100; attempt += 1) {
      await page.waitForSelector(selector, { timeout: 10000 });
      const box = await page.locator(selector).first().boundingBox({ timeout: 1000 }).catch(() => null);
      if (box) {
        await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
        return;
      }
      await page.waitForTimeout(20);
    }
    throw new Error(`no box for ${selector}`);
  };
  await page.waitForSelector(top('Vorlane Lite'), { timeout: 10000 });
  for (let r = 0; r < rounds; r += 1) {
    // The drive's folder stays (the running program holds it open); what is in it goes.
    for (const name of fs.readdirSync(dest)) fs.rmSync(path.join(dest, name), { recursive: true, force: true });
    await click(`${top('Vorlane Lite')} .child[data-id="172"]`);
    const dialog = `.win.top[data-text="Backup Utility"]:has(.child[data-id="369"])`;
    await page.waitForSelector(dialog, { timeout: 10000 });
    await click(`${dialog} .child[data-text="Se&lect All"]`);
    await click(`${dialog} .child[data-id="1220"]`);
    await click(`${dialog} .child[data-id="373"]`);
    await page.waitForSelector(`${dialog} .child[data-id="357"][data-text="1"]`, { timeout: 10000 });
    const started = performance.now();
    await click(`${dialog} .child[data-text="&Start"]`);
    // The page follows the run: the report is looked for every 20 ms, and the
    // status window's byte total now and then (seen counting up).
    const status = `.win.top[data-text="Backup Utility"]:has(.child[data-id="350"])`;
    const report = top('Backup Completed');
    let seen = 0;
    for (let tick = 0; ; tick += 1) {
      if (await page.locator(report).count()) break;
      if (performance.now() - started > Number(process.env.VR_STUCK_MS || 300000)) {
        if (process.env.VR_SHOTS) await page.screenshot({ path: path.join(process.env.VR_SHOTS, 'bench-stuck.png') });
        throw new Error('no completion report');
      }
      if (tick % 5 === 0) {
        const total = await page.locator(`${status} .child[data-id="372"]`).getAttribute('data-text', { timeout: 100 })
          .catch(() => null);
        if (total && total !== '0') seen += 1;
      }
      await page.waitForTimeout(20);
    }
    const elapsed = (performance.now() - started) / 1000;
    console.log(`round ${r + 1} ${elapsed.toFixed(3)} s (status window seen counting ${seen} times)`);
    await click(`${report} .child[data-text="OK"]`);
    await page.waitForSelector(report, { state: 'detached', timeout: 10000 });
    await click(`${dialog} .child[data-text="&Cancel"]`);
    await page.waitForSelector(dialog, { state: 'detached', timeout: 10000 });
  }
} finally {
  await browser.close();
  child.kill('SIGTERM');
}
