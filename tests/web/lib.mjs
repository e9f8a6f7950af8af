// What every browser-test file shares: machines made for the test, starting a
// program of the build folder under the launcher, the test runner, asserts and
// pointer helpers.
//
// A test file is tests/web/<area>.test.mjs:
//
//   import { suite, test, assert, makeMachine, startProgram } from './lib.mjs';
//   await suite(async ({ browser, build }) => {
//     const machine = makeMachine();
//     const program = await startProgram('vrlite', machine);
//     const page = await browser.newPage();
//     await page.goto(program.address);
//     await test('what it shows', async () => { ... });
//   });
//
// tests/web/run runs every such file; a file's process exits non-zero when one
// of its tests failed.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const build = path.resolve(process.argv[2] || path.join(path.dirname(new URL(import.meta.url).pathname), '../../build'));
const results = { passed: 0, failed: 0 };
const cleanups = [];

// Runs fn when the file's tests are over (programs, folders, pages), last added first.
export function atEnd(fn) { cleanups.push(fn); }

// Debian's Chromium, wherever PATH has it.
export function chromiumPath() {
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  return '/usr/bin/chromium';
}

// A machine in a temporary folder: C: on a host folder holding C:\VRLITE and
// C:\WINDOWS, an empty 1.44M drive A: and the images folder floppies/.
// lines: more lines for the machine file (e.g. ['[diskettes]', ...] is taken as is).
export function makeMachine({ lines = [] } = {}) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vrbrowser-'));
  fs.mkdirSync(path.join(folder, 'c', 'VRLITE'), { recursive: true });
  fs.mkdirSync(path.join(folder, 'c', 'WINDOWS'), { recursive: true });
  fs.mkdirSync(path.join(folder, 'floppies'));
  const file = path.join(folder, 'machine.ini');
  fs.writeFileSync(file, [
    '[machine]', 'start = C:\\VRLITE', 'windows = C:\\WINDOWS', 'memory = 4M', 'screen = 640x480',
    '[drives]', 'A = diskette 1.44M', 'C = folder c',
    '[diskettes]', 'folder = floppies', ...lines, '',
  ].join('\n'));
  atEnd(() => fs.rmSync(folder, { recursive: true, force: true }));
  return { folder, file };
}

// The path of a program of the build folder: 'vrlite', 'vrdos', 'tests/web_launcher'.
export const binary = (name) => path.join(build, name);

// The address the launcher prints: http://127.0.0.1:PORT/#k=SECRET.
export const addressPattern = /http:\/\/127\.0\.0\.1:\d+\/#k=[0-9a-f]{32}/;

// Starts a program under the launcher on machine; resolves with the process,
// the printed address, a promise of its exit code and its output so far.
export function startProgram(name, machine, extra = []) {
  const child = spawn(binary(name), ['--machine', machine.file, '--no-browser', '--port', '0', ...extra],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const collect = (d) => { output += d.toString(); };
  child.stdout.on('data', collect);
  child.stderr.on('data', collect);
  const ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? signal)));
  atEnd(() => { if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL'); });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no address printed: ${output}`)), 15000);
    const check = () => {
      const m = addressPattern.exec(output);
      if (m) {
        clearTimeout(timer);
        const address = m[0];
        const base = address.replace(/\/#k=.*/, '');
        const key = address.replace(/.*#k=/, '');
        resolve({ child, address, base, key, port: Number(/:(\d+)\//.exec(address)[1]), ended, output: () => output });
      }
    };
    child.stdout.on('data', check);
    child.on('exit', () => { clearTimeout(timer); reject(new Error(`ended early: ${output}`)); });
  });
}

// Resolves with the exit code, or 'timeout' after ms.
export function endWithin(program, ms) {
  return Promise.race([program.ended, new Promise((r) => setTimeout(() => r('timeout'), ms))]);
}

export async function test(name, fn) {
  try {
    await fn();
    results.passed += 1;
    console.log(`ok    ${name}`);
  } catch (e) {
    results.failed += 1;
    console.log(`FAIL  ${name}\n      ${String((e && e.stack) || e).split('\n').slice(0, 4).join('\n      ')}`);
  }
}

export function assert(condition, message) {
  if (!condition) throw new Error(message);
}

// Mouse actions by position: the page redraws its windows as the program changes them.
export async function pointAt(page, selector) {
  // An element may be replaced by the next picture between finding and measuring it.
  for (let attempt = 0; attempt < 100; attempt += 1) {
    await page.waitForSelector(selector, { timeout: 10000 });
    const box = await page.locator(selector).first().boundingBox({ timeout: 1000 }).catch(() => null);
    if (box) return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await page.waitForTimeout(50);
  }
  throw new Error(`no box for ${selector}`);
}
export async function clickAt(page, selector) {
  const p = await pointAt(page, selector);
  await page.mouse.click(p.x, p.y);
}
export const topWindow = (title) => `.win.top[data-text="${title}"]`;

// Presses at the middle of selector (or at its point (fx, fy), fractions of its
// box), moves by dx, dy in steps and lets go: a drag as a user makes it.
export async function dragBy(page, selector, dx, dy, { fx = 0.5, fy = 0.5 } = {}) {
  await pointAt(page, selector);
  const box = await page.locator(selector).first().boundingBox();
  const x = box.x + box.width * fx, y = box.y + box.height * fy;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx, y + dy, { steps: 3 });
  await page.mouse.up();
}

export async function waitFor(page, fn, arg, timeout = 10000) {
  await page.waitForFunction(fn, arg, { timeout, polling: 50 });
}

// Launches headless Chromium, runs body({ browser, build }), cleans up, prints
// "N passed, N failed" and ends the process with 1 when a test failed.
export async function suite(body) {
  const browser = await chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run'],
  });
  try {
    await body({ browser, build });
  } catch (e) {
    results.failed += 1;
    console.log(`FAIL  (suite) ${String((e && e.stack) || e).split('\n').slice(0, 4).join('\n      ')}`);
  } finally {
    await browser.close();
    for (const c of cleanups.reverse()) {
      try { await c(); } catch (e) { /* already gone */ }
    }
  }
  console.log(`${results.passed} passed, ${results.failed} failed`);
  process.exit(results.failed === 0 ? 0 : 1);
}

// Controls of a window by id, and with a text; typing into an edit field as
// a person does (click, select all, type) until the field shows the text
// (upper-cased, as the programs' fields do).
export const field = (win, id) => `${win} .child[data-id="${id}"]`;
export const withText = (win, id, text) => `${field(win, id)}[data-text="${text.replace(/\\/g, '\\\\')}"]`;
export async function typeInto(page, win, id, text) {
  await clickAt(page, field(win, id));
  await page.waitForSelector(`${field(win, id)}.focus`, { timeout: 10000 });
  await page.keyboard.press('Home');
  await page.keyboard.press('Shift+End');
  await page.keyboard.type(text);
  await page.waitForSelector(withText(win, id, text.toUpperCase()), { timeout: 10000 });
}

// Bytes that do not compress, different for every seed.
export function noise(size, seed) {
  const out = Buffer.alloc(size);
  let x = (seed * 2654435761 + 1) >>> 0;
  for (let i = 0; i < size; i += 1) {
    x ^= x << 13; x >>>= 0;
    x ^= x >>> 17;
    x ^= x << 5; x >>>= 0;
    out[i] = x >>> 24;
  }
  return out;
}

// shot(page, name) keeps a screenshot "<area>-<name>.png" of a step in the
// folder VR_SHOTS names (nothing without it).
export function screenshots(area) {
  return async (page, name) => {
    if (process.env.VR_SHOTS) await page.screenshot({ path: path.join(process.env.VR_SHOTS, `${area}-${name}.png`) });
  };
}

// The drive tray: a new blank diskette of the format into the drive, made
// with its New blank button; resolves with the new medium's name.
export async function newBlankDiskette(page, format = '360K', letter = 'A') {
  const drive = `#tray .drive[data-drive="${letter}"]`;
  const before = await page.locator(`${drive} .medium`).getAttribute('data-medium');
  await page.locator(`${drive} select[data-choice="format"]`).selectOption(format);
  await page.locator(drive).getByRole('button', { name: 'New blank' }).click();
  await waitFor(page, ([sel, old]) => {
    const now = document.querySelector(`${sel} .medium`)?.dataset.medium || '';
    return now !== '' && now !== old;
  }, [drive, before]);
  return page.locator(`${drive} .medium`).getAttribute('data-medium');
}
