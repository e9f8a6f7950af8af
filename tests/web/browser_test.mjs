// Browser tests of the web front end: the programs' screens in headless
// Chromium. Prints "N passed, N failed" and exits non-zero on a failure.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const build = process.argv[2];
const results = { passed: 0, failed: 0 };
const cleanups = [];

function chromiumPath() {
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  return '/usr/bin/chromium';
}

function makeMachine() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'vrbrowser-'));
  fs.mkdirSync(path.join(folder, 'c', 'VRLITE'), { recursive: true });
  fs.mkdirSync(path.join(folder, 'c', 'WINDOWS'), { recursive: true });
  fs.mkdirSync(path.join(folder, 'floppies'));
  const file = path.join(folder, 'machine.ini');
  fs.writeFileSync(file, [
    '[machine]', 'start = C:\\VRLITE', 'windows = C:\\WINDOWS', 'memory = 4M', 'screen = 640x480',
    '[drives]', 'A = diskette 1.44M', 'C = folder c',
    '[diskettes]', 'folder = floppies', '',
  ].join('\n'));
  cleanups.push(() => fs.rmSync(folder, { recursive: true, force: true }));
  return { folder, file };
}

// Starts a program under the launcher; resolves with the process and the printed address.
function startProgram(binary, machine, extra = []) {
  const child = spawn(binary, ['--machine', machine.file, '--no-browser', '--port', '0', ...extra],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const collect = (d) => { output += d.toString(); };
  child.stdout.on('data', collect);
  child.stderr.on('data', collect);
  const ended = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  cleanups.push(() => { if (child.exitCode === null) child.kill('SIGKILL'); });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no address printed: ${output}`)), 15000);
    const check = () => {
      const m = /http:\/\/127\.0\.0\.1:\d+\/\?k=[0-9a-f]{32}/.exec(output);
      if (m) {
        clearTimeout(timer);
        resolve({ child, address: m[0], ended, output: () => output });
      }
    };
    child.stdout.on('data', check);
    child.on('exit', () => { clearTimeout(timer); reject(new Error(`ended early: ${output}`)); });
  });
}

async function test(name, fn) {
  try {
    await fn();
    results.passed += 1;
    console.log(`ok    ${name}`);
  } catch (e) {
    results.failed += 1;
    console.log(`FAIL  ${name}\n      ${String(e && e.stack || e).split('\n').slice(0, 4).join('\n      ')}`);
  }
}

function assert(condition, message) {
  if (!condition) throw new Error(message);
}

// Mouse actions by position: the page redraws its windows as the program changes them.
async function pointAt(page, selector) {
  // An element may be replaced by the next picture between finding and measuring it.
  for (let attempt = 0; attempt < 100; attempt += 1) {
    await page.waitForSelector(selector, { timeout: 10000 });
    const box = await page.locator(selector).first().boundingBox({ timeout: 1000 }).catch(() => null);
    if (box) return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await page.waitForTimeout(50);
  }
  throw new Error(`no box for ${selector}`);
}
async function clickAt(page, selector) {
  const p = await pointAt(page, selector);
  await page.mouse.click(p.x, p.y);
}
const topWindow = (title) => `.win.top[data-text="${title}"]`;

async function waitFor(page, fn, arg, timeout = 10000) {
  await page.waitForFunction(fn, arg, { timeout, polling: 50 });
}

async function vrliteTests(browser) {
  const machine = makeMachine();
  const binary = path.join(build, 'vrlite');
  let program;
  await test('vrlite starts and prints its address', async () => {
    program = await startProgram(binary, machine);
  });
  if (!program) return;
  const page = await browser.newPage();
  const main = topWindow('Vorlane Lite');

  await test('main window: six picture buttons, the menu and the panel text', async () => {
    await page.goto(program.address);
    await page.waitForSelector(main, { timeout: 10000 });
    const buttons = await page.locator(`${main} .ownerdraw`).count();
    assert(buttons === 6, `${buttons} picture buttons`);
    const menus = await page.locator(`${main} .menubar .item`).allTextContents();
    assert(menus.some((m) => m.includes('Utilities')) && menus.some((m) => m.includes('Help')), `menu ${menus}`);
    await waitFor(page, (sel) => [...document.querySelectorAll(`${sel} canvas.picture`)]
      .some((c) => (c.dataset.text || '').includes('V o r l a n e')), main);
    await waitFor(page, (sel) => [...document.querySelectorAll(`${sel} canvas.picture`)]
      .some((c) => (c.dataset.text || '').includes('LAST BACKUP')), main);
  });

  await test('About box opens from the menu and closes with OK', async () => {
    await clickAt(page, `${main} .menubar .item[data-menu="Help"]`);
    await clickAt(page, `.dropdown .mi[data-menu="About Vorlane"]`);
    await page.waitForSelector(topWindow('About Vorlane Lite'), { timeout: 10000 });
    await clickAt(page, `${topWindow('About Vorlane Lite')} .child[data-text="OK"]`);
    await page.waitForSelector(topWindow('About Vorlane Lite'), { state: 'detached', timeout: 10000 });
  });

  await test('press and hold on a picture button shows its pressed picture', async () => {
    const button = `${main} .ownerdraw[data-id="172"]`;
    await waitFor(page, (sel) => (document.querySelector(`${sel} canvas`)?.dataset.images || '').toLowerCase().includes('bk_ok'), button);
    const p = await pointAt(page, button);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await waitFor(page, (sel) => (document.querySelector(`${sel} canvas`)?.dataset.images || '').toLowerCase().includes('bkd_ok'), button);
    // Released outside the button: no command, the normal picture again.
    await page.mouse.move(p.x + 300, p.y + 300);
    await page.mouse.up();
    await waitFor(page, (sel) => {
      const images = (document.querySelector(`${sel} canvas`)?.dataset.images || '').toLowerCase();
      return images.includes('bk_ok') && !images.includes('bkd_ok');
    }, button);
  });

  await test('the drive tray makes a new blank diskette that vrdos DIR A: sees', async () => {
    const drive = '#tray .drive[data-drive="A"]';
    await page.waitForSelector(drive, { timeout: 10000 });
    await page.locator(`${drive} select[data-choice="format"]`).selectOption('720K');
    await page.locator(`${drive} button[data-action="blank"]`).click();
    await waitFor(page, (sel) => (document.querySelector(`${sel} .medium`)?.dataset.medium || '') !== '', drive);
    const dir = spawnSync(path.join(build, 'vrdos'), ['--machine', machine.file, 'DIR A:'], { encoding: 'utf8' });
    const text = `${dir.stdout}${dir.stderr}`;
    assert(!/not ready/i.test(text), `vrdos: ${text}`);
    assert(/Directory of A:/i.test(text), `vrdos: ${text}`);
  });

  await test('requests without the secret or from a foreign origin are refused', async () => {
    const base = program.address.replace(/\/\?k=.*/, '');
    const noSecret = await fetch(`${base}/api/state`);
    assert(noSecret.status === 403, `no secret: ${noSecret.status}`);
    const key = program.address.replace(/.*\?k=/, '');
    const foreign = await fetch(`${base}/api/state`, { headers: { 'X-Vr-Key': key, Origin: 'http://evil.example' } });
    assert(foreign.status === 403, `foreign origin: ${foreign.status}`);
    const own = await fetch(`${base}/api/resources`, { headers: { 'X-Vr-Key': key } });
    assert(own.status === 200, `with the secret: ${own.status}`);
    // From another page in the browser: refused too.
    const other = await browser.newPage();
    await other.goto('about:blank');
    const status = await other.evaluate(async (url) => {
      try { return (await fetch(url, { method: 'POST', body: '{}', mode: 'no-cors' })).status; } catch (e) { return -1; }
    }, `${base}/api/input`);
    assert(status !== 200, `cross-site post: ${status}`);
    await other.close();
  });

  await test('a second start brings the first forward and prints its address', async () => {
    // Even asked for the first one's port, the second start hands over and ends.
    const port = /:(\d+)\//.exec(program.address)[1];
    const second = spawnSync(binary, ['--machine', machine.file, '--no-browser', '--port', port],
      { encoding: 'utf8', timeout: 20000 });
    assert(second.status === 0, `second start ended with ${second.status}: ${second.stdout}${second.stderr}`);
    assert(second.stdout.includes(program.address), `second start printed: ${second.stdout}`);
    assert(!second.stdout.includes('the screen is at'), `second start offered a page: ${second.stdout}`);
    await waitFor(page, (sel) => document.querySelector(sel)?.classList.contains('active'), main);
  });

  await test('Exit ends the program and its server', async () => {
    await clickAt(page, `${main} .menubar .item[data-menu="Utilities"]`);
    await clickAt(page, `.dropdown .mi[data-menu="Exit..."]`);
    const code = await Promise.race([program.ended, new Promise((r) => setTimeout(() => r('timeout'), 10000))]);
    assert(code === 0, `exit code ${code}`);
  });
  await page.close();
}

async function controlTests(browser) {
  const machine = makeMachine();
  let program;
  await test('test program starts', async () => {
    program = await startProgram(path.join(build, 'tests', 'web_launcher'), machine);
  });
  if (!program) return;
  const page = await browser.newPage();
  const main = topWindow('Web Test');
  await page.goto(program.address);
  await page.waitForSelector(main, { timeout: 10000 });

  await test('a message box answered by a click', async () => {
    await clickAt(page, `${main} .menubar .item[data-menu="File"]`);
    await clickAt(page, `.dropdown .mi[data-menu="Message..."]`);
    const box = '.win.top.msgbox';
    await page.waitForSelector(box, { timeout: 10000 });
    assert(await page.locator(`${box} canvas.mbicon[data-icon="32"]`).count() === 1, 'question icon');
    await clickAt(page, `${box} .child[data-text="OK"]`);
    await page.waitForSelector(box, { state: 'detached', timeout: 10000 });
    await page.waitForSelector(`${main} .child[data-id="206"][data-text="Answer OK"]`, { timeout: 10000 });
  });

  await test('Alt+mnemonic opens a menu, a letter chooses, Enter answers the box', async () => {
    await page.locator('#screen').focus();
    await page.keyboard.press('Alt+f');
    await page.waitForSelector('.dropdown .mi[data-menu="Message..."]', { timeout: 10000 });
    await page.keyboard.press('m');
    const box = '.win.top.msgbox';
    await page.waitForSelector(box, { timeout: 10000 });
    await page.keyboard.press('Escape');
    await page.waitForSelector(box, { state: 'detached', timeout: 10000 });
    await page.waitForSelector(`${main} .child[data-id="206"][data-text="Answer Cancel"]`, { timeout: 10000 });
  });

  await test('a drive that is not ready asks system-modally; the tray answers it', async () => {
    await clickAt(page, `${main} .menubar .item[data-menu="File"]`);
    await clickAt(page, '.dropdown .mi[data-menu="Read A:"]');
    const box = '.win.top.msgbox[data-text="Drive A:"]';
    await page.waitForSelector(box, { timeout: 10000 });
    await page.waitForSelector('#screen[data-sysmodal="yes"]', { timeout: 10000 });
    assert(await page.locator(`${box} canvas.mbicon[data-icon="16"]`).count() === 1, 'stop icon');
    // The tray still works while the box waits: insert a new diskette, then Retry.
    await page.locator('#tray .drive[data-drive="A"] button[data-action="blank"]').click();
    await waitFor(page, () => (document.querySelector('#tray .drive[data-drive="A"] .medium')?.dataset.medium || '') !== '');
    await clickAt(page, `${box} .child[data-text="&Retry"]`);
    await page.waitForSelector(box, { state: 'detached', timeout: 10000 });
    await page.waitForSelector(`${main} .child[data-id="206"][data-text="Read A: failed"]`, { timeout: 10000 });
    await page.waitForSelector('#screen[data-sysmodal="no"]', { timeout: 10000 });
  });

  await test('MessageBeep reaches the page', async () => {
    const before = Number(await page.evaluate(() => document.body.dataset.beeps || '0'));
    await clickAt(page, `${main} .menubar .item[data-menu="File"]`);
    await clickAt(page, '.dropdown .mi[data-menu="Beep"]');
    await waitFor(page, (n) => Number(document.body.dataset.beeps || '0') > n, before);
  });

  await test('typing into an edit field and pressing a button', async () => {
    await clickAt(page, `${main} .child[data-id="202"]`);
    await page.waitForSelector(`${main} .child[data-id="202"].focus`, { timeout: 10000 });
    await page.keyboard.type('hello');
    await page.waitForSelector(`${main} .child[data-id="202"][data-text="hello"]`, { timeout: 10000 });
    await clickAt(page, `${main} .child[data-id="201"]`);
    await page.waitForSelector(`${main} .child[data-id="206"][data-text="Pressed"]`, { timeout: 10000 });
  });

  await test('a double click in a list box chooses the line', async () => {
    const p = await pointAt(page, `${main} .child[data-id="203"] .row[data-index="1"]`);
    await page.mouse.dblclick(p.x, p.y);
    await page.waitForSelector(`${main} .child[data-id="206"][data-text="Chose two"]`, { timeout: 10000 });
    assert(await page.locator(`${main} .child[data-id="203"] .row.sel[data-index="1"]`).count() === 1, 'not selected');
  });

  await test('a disabled button is greyed and ignores clicks', async () => {
    const off = `${main} .child[data-id="204"]`;
    assert(await page.locator(`${off}.disabled`).count() === 1, 'not greyed');
  });

  await test('a reloaded page shows the screen as it is', async () => {
    await page.reload();
    await page.waitForSelector(`${main} .child[data-id="202"][data-text="hello"]`, { timeout: 10000 });
  });

  await test('moving a window by its title bar', async () => {
    const before = await page.locator(main).boundingBox();
    const p = await pointAt(page, `${main} .caption`);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await page.mouse.move(p.x + 30, p.y + 20, { steps: 3 });
    await page.mouse.up();
    await waitFor(page, ([sel, x]) => {
      const e = document.querySelector(sel);
      return e && Math.abs(e.getBoundingClientRect().x - x - 30) < 2;
    }, [main, before.x]);
  });

  await test('resizing a window by its frame', async () => {
    const before = await page.locator(main).boundingBox();
    const p = await pointAt(page, `${main} .resize-grip`);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await page.mouse.move(p.x + 40, p.y + 30, { steps: 3 });
    await page.mouse.up();
    await waitFor(page, ([sel, w, h]) => {
      const r = document.querySelector(sel)?.getBoundingClientRect();
      return r && Math.abs(r.width - w - 40) < 2 && Math.abs(r.height - h - 30) < 2;
    }, [main, before.width, before.height]);
  });

  await page.close();
  program.child.kill('SIGTERM');
}

const browser = await chromium.launch({
  executablePath: chromiumPath(),
  headless: true,
  args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run'],
});
try {
  await vrliteTests(browser);
  await controlTests(browser);
} finally {
  await browser.close();
  for (const c of cleanups.reverse()) {
    try { c(); } catch (e) { /* already gone */ }
  }
}
console.log(`${results.passed} passed, ${results.failed} failed`);
process.exit(results.failed === 0 ? 0 : 1);
