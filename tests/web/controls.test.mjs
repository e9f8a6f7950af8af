// Browser tests of the platform's controls on the web test program: message
// boxes, menus by keyboard, the system-modal box of a drive that is not ready,
// beeps, edit fields, list boxes, disabled buttons, moving and resizing.
import {
  assert, clickAt, dragBy, makeMachine, pointAt, startProgram, suite, test, topWindow, waitFor,
} from './lib.mjs';

await suite(async ({ browser }) => {
  const machine = makeMachine();
  let program;
  await test('test program starts', async () => {
    program = await startProgram('tests/web_launcher', machine);
  });
  if (!program) return;
  const page = await browser.newPage();
  const main = topWindow('Web Test');
  // The audio contexts the page makes, kept for the beep test.
  await page.addInitScript(() => {
    const Made = window.AudioContext;
    window.madeAudio = [];
    window.audioStates = [];
    window.AudioContext = function AudioContext(...args) {
      const context = new Made(...args);
      window.madeAudio.push(context);
      context.addEventListener('statechange', () => window.audioStates.push(context.state));
      return context;
    };
    // The frame in which each new beep count was shown, and the one in which
    // each beep began to sound.
    window.frames = 0;
    const count = () => { window.frames += 1; requestAnimationFrame(count); };
    requestAnimationFrame(count);
    window.beepShown = [];
    window.beepSounded = [];
    let last = null;
    new MutationObserver(() => {
      if (document.body.dataset.beeps !== last) window.beepShown.push(window.frames);
      last = document.body.dataset.beeps;
    }).observe(document, { subtree: true, attributeFilter: ['data-beeps'] });
    const start = OscillatorNode.prototype.start;
    OscillatorNode.prototype.start = function (...a) {
      window.beepSounded.push(window.frames);
      return start.apply(this, a);
    };
  });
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

  await test('MessageBeep reaches the page, sounded by one audio context made before and quiet between beeps', async () => {
    // Made after the first clicks, when the page had nothing else to do, not
    // when the program beeps (making one holds the page up).
    assert(await page.evaluate(() => window.madeAudio.length) === 1, 'no audio context before the first beep');
    for (let i = 0; i < 2; i += 1) {
      const before = Number(await page.evaluate(() => document.body.dataset.beeps || '0'));
      const changes = await page.evaluate(() => window.audioStates.length);
      await clickAt(page, `${main} .menubar .item[data-menu="File"]`);
      await clickAt(page, '.dropdown .mi[data-menu="Beep"]');
      await waitFor(page, (n) => Number(document.body.dataset.beeps || '0') > n, before);
      // It plays the beep, then goes quiet.
      await waitFor(page, (n) => window.audioStates.slice(n).join(' ') === 'running suspended', changes);
    }
    assert(await page.evaluate(() => window.madeAudio.length) === 1, 'another audio context');
    // Each sounded once the screen that came with it was drawn.
    const [shown, sounded] = await page.evaluate(() => [window.beepShown.slice(-2), window.beepSounded.slice(-2)]);
    assert(sounded.length === 2 && sounded.every((f, i) => f > shown[i]),
      `sounded in frames ${sounded}, before the screens shown in frames ${shown} were drawn`);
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
    const status = `${main} .child[data-id="206"]`;
    assert(await page.locator(`${off}.disabled`).count() === 1, 'not greyed');
    const before = await page.locator(status).getAttribute('data-text');
    await clickAt(page, off);
    const p = await pointAt(page, off);
    await page.mouse.dblclick(p.x, p.y);
    await page.keyboard.press('Tab');  // what reaches the program goes in order: this after the clicks
    await page.waitForTimeout(500);
    const after = await page.locator(status).getAttribute('data-text');
    assert(after === before, `status ${before} became ${after}`);
  });

  await test('a reloaded page shows the screen as it is', async () => {
    await page.reload();
    await page.waitForSelector(`${main} .child[data-id="202"][data-text="hello"]`, { timeout: 10000 });
  });

  await test('moving a window by its title bar', async () => {
    const before = await page.locator(main).boundingBox();
    await dragBy(page, `${main} .caption`, 30, 20);
    await waitFor(page, ([sel, x]) => {
      const e = document.querySelector(sel);
      return e && Math.abs(e.getBoundingClientRect().x - x - 30) < 2;
    }, [main, before.x]);
  });

  await test('resizing a window by its frame', async () => {
    const before = await page.locator(main).boundingBox();
    await dragBy(page, `${main} .edge[data-edge="8"]`, 40, 30, { fx: 0.9, fy: 0.5 });
    await waitFor(page, ([sel, w, h]) => {
      const r = document.querySelector(sel)?.getBoundingClientRect();
      return r && Math.abs(r.width - w - 40) < 2 && Math.abs(r.height - h - 30) < 2;
    }, [main, before.width, before.height]);
  });

  await page.close();
  program.child.kill('SIGTERM');
});
