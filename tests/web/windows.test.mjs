// Browser tests of the screen in the browser window and of the windows'
// frames, on the web test program: the zoom (fit, 1×, 2×) and the pointer at
// every scale, sizing from every edge, minimizing to an icon, maximizing and
// restoring, and a combo box's list drawn over every window.
import AxeBuilder from '@axe-core/playwright';
import {
  assert, clickAt, dragBy, makeMachine, pointAt, startProgram, suite, test, topWindow, waitFor,
} from './lib.mjs';

await suite(async ({ browser }) => {
  const program = await startProgram('tests/web_launcher', makeMachine());
  const main = topWindow('Web Test');
  const list = `${main} .child[data-id="203"]`;
  const context = await browser.newContext({ viewport: { width: 1600, height: 1100 } });
  const page = await context.newPage();
  await page.goto(program.address);
  await page.waitForSelector(main, { timeout: 10000 });
  const scale = () => page.evaluate(() => Number(document.getElementById('frame').dataset.scale));

  await test('fit takes the largest whole multiple that fits, a fraction only below one', async () => {
    const cases = [[{ width: 1600, height: 1100 }, 2], [{ width: 1100, height: 760 }, 1]];
    for (const [viewport, expected] of cases) {
      await page.setViewportSize(viewport);
      await waitFor(page, (n) => Number(document.getElementById('frame').dataset.scale) === n, expected);
    }
    await page.setViewportSize({ width: 700, height: 500 });
    await waitFor(page, () => Number(document.getElementById('frame').dataset.scale) < 1);
    const box = await page.locator('#frame').boundingBox();
    assert(box.x + box.width <= 700 && box.y + box.height <= 500, `screen ${JSON.stringify(box)} outside the window`);
    const smooth = await page.evaluate(() => document.getElementById('screen').classList.contains('smooth'));
    assert(smooth, 'a fractional scale is drawn smoothly');
    await page.setViewportSize({ width: 1600, height: 1100 });
    await waitFor(page, () => Number(document.getElementById('frame').dataset.scale) === 2);
    const crisp = await page.evaluate(() => getComputedStyle(document.querySelector('#screen canvas')).imageRendering);
    assert(crisp === 'pixelated', `image rendering ${crisp}`);
  });

  await test('the zoom choice is labelled, and the page remembers it', async () => {
    const zoom = page.getByRole('combobox', { name: 'Zoom' });
    await zoom.selectOption('1');
    await waitFor(page, () => Number(document.getElementById('frame').dataset.scale) === 1);
    await page.reload();
    await page.waitForSelector(main, { timeout: 10000 });
    assert(await page.getByRole('combobox', { name: 'Zoom' }).inputValue() === '1', 'choice forgotten');
    assert(await scale() === 1, 'scale after reload');
  });

  await test('at 2× a click and a drag land where the user points', async () => {
    await page.getByRole('combobox', { name: 'Zoom' }).selectOption('2');
    await waitFor(page, () => Number(document.getElementById('frame').dataset.scale) === 2);
    const row = await page.locator(`${list} .row[data-index="0"]`).boundingBox();
    assert(Math.abs(row.height - 32) < 1, `a 16-pixel row is ${row.height} page pixels high`);
    // Low in the first line: read unscaled, the point would fall on the second.
    await page.mouse.click(row.x + row.width / 2, row.y + row.height * 0.75);
    await page.waitForSelector(`${list} .row.sel[data-index="0"]`, { timeout: 10000 });
    const before = await page.locator(main).boundingBox();
    await dragBy(page, `${main} .caption`, 60, 40);
    // 30 by 20 screen pixels: 60 by 40 page pixels at 2×.
    await waitFor(page, ([sel, x, y]) => {
      const r = document.querySelector(sel)?.getBoundingClientRect();
      return r && Math.abs(r.x - x - 60) < 2 && Math.abs(r.y - y - 40) < 2;
    }, [main, before.x, before.y]);
  });

  // A window's rectangle on the screen, in screen pixels, whatever the scale.
  const rectOf = (sel) => page.evaluate((selector) => {
    const s = Number(document.getElementById('frame').dataset.scale);
    const f = document.getElementById('screen').getBoundingClientRect();
    const r = document.querySelector(selector).getBoundingClientRect();
    return [r.left - f.left, r.top - f.top, r.right - f.left, r.bottom - f.top].map((v) => Math.round(v / s));
  }, sel);
  async function rectIs(sel, want) {
    let got = null;
    for (const end = Date.now() + 10000; Date.now() < end; await page.waitForTimeout(50)) {
      got = await rectOf(sel).catch(() => null);
      if (got && got.every((v, i) => Math.abs(v - want[i]) <= 1)) return;
    }
    throw new Error(`${sel} at ${got}, not ${want}`);
  }

  await test('each edge and corner of a sizing frame has its cursor', async () => {
    await page.getByRole('combobox', { name: 'Zoom' }).selectOption('1');
    await waitFor(page, () => Number(document.getElementById('frame').dataset.scale) === 1);
    const cursors = await page.$$eval(`${main} > .edge`, (zones) => zones.map((z) => `${z.dataset.edge}:${getComputedStyle(z).cursor}`));
    const expected = ['1:ew-resize', '2:ew-resize', '3:ns-resize', '6:ns-resize', '4:nwse-resize', '8:nwse-resize',
      '5:nesw-resize', '7:nesw-resize'];
    for (const e of expected) assert(cursors.includes(e), `no ${e} in ${cursors.join(' ')}`);
    assert(await page.locator(`${topWindow('Other')} > .edge`).count() === 0, 'a window without a sizing frame');
  });

  await test('a window is sized from its left and top edges, the other edges staying', async () => {
    const [l, t, r, b] = await rectOf(main);
    await dragBy(page, `${main} > .edge[data-edge="1"]`, -30, 0);
    await rectIs(main, [l - 30, t, r, b]);
    await dragBy(page, `${main} > .edge[data-edge="3"]`, 0, 25);
    await rectIs(main, [l - 30, t + 25, r, b]);
    // The top-left corner dragged past the bottom right: the system's smallest
    // frame (SM_CXMINTRACK, SM_CYMINTRACK), anchored there.
    const [minW, minH] = [100, 28];
    await dragBy(page, `${main} > .edge[data-edge="4"]`, 600, 400, { fx: 0.2, fy: 0.5 });
    await rectIs(main, [r - minW, b - minH, r, b]);
    await dragBy(page, `${main} > .edge[data-edge="8"]`, 150, 160, { fx: 0.9, fy: 0.5 });
    await rectIs(main, [r - minW, b - minH, r + 150, b + 160]);
  });

  await test('minimized to an icon with its title under it, opened again by a double click', async () => {
    const before = await rectOf(main);
    await page.locator(`${main} .sizebox.minimize`).click();
    const icon = page.getByRole('button', { name: 'Web Test (minimized)', exact: true });
    await icon.waitFor({ timeout: 10000 });
    assert(await page.locator(`${main}:not(.iconic)`).count() === 0, 'the window is still drawn');
    const [image, title] = await Promise.all(['.iconimage', '.icontitle'].map((part) => icon.locator(part).boundingBox()));
    assert(image.width === 32 && image.height === 32, `icon ${JSON.stringify(image)}`);
    assert(title.y >= image.y + image.height, 'the title is under the icon');
    assert(await icon.locator('.icontitle').textContent() === 'Web Test', 'title');
    const [, top] = await rectOf(`${main}.iconic`);
    assert(top > 480 - 72, `icon at ${top}, not along the bottom`);
    await icon.dblclick();
    await rectIs(main, before);
    assert(await page.locator(`${main}.iconic`).count() === 0, 'still an icon');
  });

  await test('a click makes an icon active, Enter opens it', async () => {
    const before = await rectOf(main);
    await page.locator(`${main} .sizebox.minimize`).click();
    const icon = `${main}.iconic`;
    await page.waitForSelector(icon, { timeout: 10000 });
    await page.locator(icon).click();
    await page.waitForSelector(`${icon}.active`, { timeout: 10000 });
    await page.waitForTimeout(300);
    assert(await page.locator(icon).count() === 1, 'a single click opened the icon');
    await page.keyboard.press('Enter');
    await rectIs(main, before);
  });

  await test('maximize fills the screen, the restore box brings the window back', async () => {
    const before = await rectOf(main);
    await page.locator(`${main} .sizebox.maximize`).click();
    const frame = 4;  // the sizing frame lies just off the screen
    await rectIs(main, [-frame, -frame, 640 + frame, 480 + frame]);
    assert(await page.locator(`${main} > .edge`).count() === 0, 'a maximized window has no frame to drag');
    await page.getByRole('region', { name: 'Web Test' }).getByRole('button', { name: 'Restore' }).click();
    await rectIs(main, before);
    // A double click on the title bar does the same.
    const title = `${main} .caption .title`;
    let p = await pointAt(page, title);
    await page.mouse.dblclick(p.x, p.y);
    await rectIs(main, [-frame, -frame, 640 + frame, 480 + frame]);
    p = await pointAt(page, title);
    await page.mouse.dblclick(p.x, p.y);
    await rectIs(main, before);
  });

  await test('a combo box\'s list reaches past its dialog, over the other windows', async () => {
    await clickAt(page, `${main} .menubar .item[data-menu="File"]`);
    await clickAt(page, '.dropdown .mi[data-menu="Choose..."]');
    const dialog = page.getByRole('dialog', { name: 'Choose' });
    await dialog.waitFor({ timeout: 10000 });
    const combo = dialog.getByRole('combobox', { name: 'Letter:' });
    assert(await combo.getAttribute('aria-expanded') === 'false', 'dropped at first');
    await combo.click();
    const list = page.getByRole('listbox', { name: 'Letter:' });
    await list.waitFor({ timeout: 10000 });
    assert(await combo.getAttribute('aria-expanded') === 'true', 'not expanded');
    // Below the box (or above it, where the screen's bottom is near), past the dialog's edge.
    const [box, listBox] = await Promise.all([dialog.boundingBox(), list.boundingBox()]);
    const below = listBox.y + listBox.height > box.y + box.height + 16;
    const above = listBox.y < box.y - 16;
    assert(below || above, `list ${JSON.stringify(listBox)} within the dialog ${JSON.stringify(box)}`);
    // There, the list is what is under the pointer.
    const y = below ? box.y + box.height + 8 : box.y - 8;
    const under = await page.evaluate(([px, py]) => document.elementFromPoint(px, py)?.closest('[role="listbox"]')?.id || '',
      [listBox.x + listBox.width / 2, y]);
    assert(under.startsWith('combolist-'), `under the pointer: ${under}`);
    const scan = await new AxeBuilder({ page }).analyze();
    const serious = scan.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => v.id);
    assert(serious.length === 0, `axe: ${serious.join(' ')}`);
    await list.getByRole('option', { name: 'Delta' }).click();
    await list.waitFor({ state: 'detached', timeout: 10000 });
    await page.waitForSelector(`.child[data-kind="combo"][data-text="Delta"]`, { timeout: 10000 });

    // A click outside takes the list up and does nothing else.
    await combo.click();
    await list.waitFor({ timeout: 10000 });
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await list.waitFor({ state: 'detached', timeout: 10000 });
    assert(await dialog.count() === 1, 'the click outside pressed Cancel');

    // The keyboard: F4 drops it, an arrow moves down, Enter takes it up, Enter again is OK.
    await combo.click();
    await list.waitFor({ timeout: 10000 });
    await combo.click();
    await list.waitFor({ state: 'detached', timeout: 10000 });
    await page.keyboard.press('F4');
    await list.waitFor({ timeout: 10000 });
    await page.keyboard.press('ArrowDown');
    await page.waitForSelector(`.child[data-kind="combo"][data-text="Echo"]`, { timeout: 10000 });
    await page.keyboard.press('Enter');
    await list.waitFor({ state: 'detached', timeout: 10000 });
    assert(await dialog.count() === 1, 'Enter on the dropped list pressed OK');
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached', timeout: 10000 });
    await page.waitForSelector(`${main} .child[data-id="206"][data-text="Picked Echo"]`, { timeout: 10000 });
  });

  await test('a double click on the system menu box closes a dialog, as Cancel', async () => {
    await clickAt(page, `${main} .menubar .item[data-menu="File"]`);
    await clickAt(page, '.dropdown .mi[data-menu="Choose..."]');
    const dialog = page.getByRole('dialog', { name: 'Choose' });
    await dialog.waitFor({ timeout: 10000 });
    await dialog.locator('.sysbox').dblclick();
    await dialog.waitFor({ state: 'detached', timeout: 10000 });
    await page.waitForSelector(`${main} .child[data-id="206"][data-text="Picked none"]`, { timeout: 10000 });
  });

  await context.close();
});
