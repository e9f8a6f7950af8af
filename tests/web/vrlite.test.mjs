// Browser tests of vrlite's screen: the main window, its menu and picture
// buttons, the drive tray, the server's checks and a second start.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {
  assert, binary, clickAt, endWithin, makeMachine, pointAt, startProgram, suite, test, topWindow, waitFor,
} from './lib.mjs';

await suite(async ({ browser }) => {
  const machine = makeMachine();
  let program;
  await test('vrlite starts and prints its address', async () => {
    program = await startProgram('vrlite', machine);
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

  await test('a click held while the page redraws the pressed button still runs its command', async () => {
    // A person's click lasts long enough for the pressed picture to come back
    // from the program and replace the button's element before the release.
    const button = `${main} .ownerdraw[data-id="172"]`;
    const p = await pointAt(page, button);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await waitFor(page, (sel) => (document.querySelector(`${sel} canvas`)?.dataset.images || '').toLowerCase().includes('bkd_ok'), button);
    await page.mouse.up();
    const dialog = topWindow('Backup Utility');
    await page.waitForSelector(dialog, { timeout: 10000 });
    await clickAt(page, `${dialog} .child[data-text="&Cancel"]`);
    await page.waitForSelector(dialog, { state: 'detached', timeout: 10000 });
  });

  await test('a change redraws the control it is in, and the other windows keep their elements', async () => {
    await clickAt(page, `${main} .ownerdraw[data-id="172"]`);
    const dialog = topWindow('Backup Utility');
    const box = `${dialog} .child[data-id="373"]`;
    await page.waitForSelector(box, { timeout: 10000 });
    const before = await page.locator(box).getAttribute('data-checked');
    await page.evaluate((sel) => { for (const e of document.querySelectorAll(sel)) e.dataset.mark = 'old'; },
      `${main}, ${dialog}, ${box}`);
    await clickAt(page, box);
    await waitFor(page, ([sel, was]) => document.querySelector(sel)?.dataset.checked !== was, [box, before]);
    assert(await page.locator(`${main}[data-mark="old"]`).count() === 1, 'the main window was drawn again');
    assert(await page.locator(`${dialog}[data-mark="old"]`).count() === 1, 'the dialog was drawn again');
    assert(await page.locator(`${box}[data-mark="old"]`).count() === 0, 'the check box kept its old element');
    await clickAt(page, `${dialog} .child[data-text="&Cancel"]`);
    await page.waitForSelector(dialog, { state: 'detached', timeout: 10000 });
  });

  await test('the drive tray makes a new blank diskette that vrdos DIR A: sees', async () => {
    const drive = '#tray .drive[data-drive="A"]';
    await page.waitForSelector(drive, { timeout: 10000 });
    await page.locator(`${drive} select[data-choice="format"]`).selectOption('720K');
    await page.locator(`${drive} button[data-action="blank"]`).click();
    await waitFor(page, (sel) => (document.querySelector(`${sel} .medium`)?.dataset.medium || '') !== '', drive);
    const dir = spawnSync(binary('vrdos'), ['--machine', machine.file, 'DIR A:'], { encoding: 'utf8' });
    const text = `${dir.stdout}${dir.stderr}`;
    assert(!/not ready/i.test(text), `vrdos: ${text}`);
    assert(/Directory of A:/i.test(text), `vrdos: ${text}`);
  });

  await test('requests without the secret or from a foreign origin are refused', async () => {
    const { base } = program;
    const noSecret = await fetch(`${base}/api/state`);
    assert(noSecret.status === 403, `no secret: ${noSecret.status}`);
    const { key } = program;
    const foreign = await fetch(`${base}/api/state`, { headers: { 'X-Vr-Key': key, Origin: 'http://evil.example' } });
    assert(foreign.status === 403, `foreign origin: ${foreign.status}`);
    const own = await fetch(`${base}/api/resources`, { headers: { 'X-Vr-Key': key } });
    assert(own.status === 200, `with the secret: ${own.status}`);
  });

  await test('a second start brings the first forward and prints its address', async () => {
    // Even asked for the first one's port, the second start hands over and ends.
    const port = String(program.port);
    const second = spawnSync(binary('vrlite'), ['--machine', machine.file, '--no-browser', '--port', port],
      { encoding: 'utf8', timeout: 20000 });
    assert(second.status === 0, `second start ended with ${second.status}: ${second.stdout}${second.stderr}`);
    assert(second.stdout.includes(program.address), `second start printed: ${second.stdout}`);
    assert(!second.stdout.includes('the screen is at'), `second start offered a page: ${second.stdout}`);
    await waitFor(page, (sel) => document.querySelector(sel)?.classList.contains('active'), main);
  });

  await test('Exit ends the program and its server', async () => {
    await clickAt(page, `${main} .menubar .item[data-menu="Utilities"]`);
    await clickAt(page, `.dropdown .mi[data-menu="Exit..."]`);
    const code = await endWithin(program, 10000);
    assert(code === 0, `exit code ${code}`);
  });
  await page.close();

  await test('SIGTERM and SIGINT end vrlite within a second, saving its configuration as Exit does', async () => {
    for (const signal of ['SIGTERM', 'SIGINT']) {
      const fresh = makeMachine();
      const running = await startProgram('vrlite', fresh);
      const tab = await browser.newPage();
      await tab.goto(running.address);
      await tab.waitForSelector(main, { timeout: 10000 });
      const config = () => fs.readdirSync(path.join(fresh.folder, 'c', 'VRLITE')).some((n) => n.toUpperCase() === 'VORLANE.CFG');
      assert(!config(), 'a configuration before the end');
      const asked = Date.now();
      running.child.kill(signal);
      const code = await endWithin(running, 3000);
      const took = Date.now() - asked;
      assert(code === 0, `${signal}: exit code ${code}: ${running.output()}`);
      assert(took < 1000, `${signal}: took ${took} ms`);
      assert(config(), `${signal}: no VORLANE.CFG saved`);
      await tab.waitForFunction(() => document.body.dataset.ended === 'yes', null, { timeout: 5000 });
      await tab.close();
    }
  });
});
