// Browser tests of the screen in the browser window and of the windows'
// frames, on the web test program: the zoom (fit, 1×, 2×) and the pointer at
// every scale.
import {
  assert, dragBy, makeMachine, startProgram, suite, test, topWindow, waitFor,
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

  await context.close();
});
