// Browser tests of the page as assistive tools and keyboard users reach it:
// windows and controls found and driven by their role and name only, the
// program's focus as the document's focus, status windows read out, and an
// axe-core scan with no serious or critical violation.
import AxeBuilder from '@axe-core/playwright';
import {
  assert, makeMachine, startProgram, suite, test, waitFor,
} from './lib.mjs';

// Violations of the serious and critical levels on the page as it is.
async function seriousViolations(page) {
  const result = await new AxeBuilder({ page }).analyze();
  return result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join(', ')}`);
}

await suite(async ({ browser }) => {
  const vrlite = await startProgram('vrlite', makeMachine());
  const context = await browser.newContext();  // as axe-core wants it
  const page = await context.newPage();
  await page.goto(vrlite.address);
  const main = page.getByRole('region', { name: 'Vorlane Lite' });

  await test('the main window, its picture buttons and its menu by role and name', async () => {
    await main.waitFor({ timeout: 10000 });
    for (const name of ['Backup', 'Restore', 'Move', 'Purge', 'Exit', 'Help On Vorlane']) {
      assert(await main.getByRole('button', { name, exact: true }).count() === 1, `no button ${name}`);
    }
    const bar = main.getByRole('menubar');
    assert(await bar.getByRole('menuitem', { name: 'Utilities' }).getAttribute('aria-haspopup') === 'menu', 'popup');
    assert(await seriousViolations(page).then((v) => v.length === 0 || Promise.reject(new Error(v.join('\n')))), 'axe');
  });

  await test('the About box opened from the menu and closed by its OK button, by role and name', async () => {
    await main.getByRole('menubar').getByRole('menuitem', { name: 'Help' }).click();
    const menu = page.getByRole('menu', { name: 'Help' });
    await menu.waitFor({ timeout: 10000 });
    await menu.getByRole('menuitem', { name: 'About Vorlane' }).click();
    const about = page.getByRole('dialog', { name: 'About Vorlane Lite' });
    await about.waitFor({ timeout: 10000 });
    assert(await about.getAttribute('aria-modal') === 'true', 'not modal');
    // The program's focus is the document's.
    await waitFor(page, () => document.activeElement?.closest('[role="dialog"]') !== null);
    const violations = await seriousViolations(page);
    assert(violations.length === 0, violations.join('\n'));
    await about.getByRole('button', { name: 'OK' }).click();
    await about.waitFor({ state: 'detached', timeout: 10000 });
  });

  await test('the drive tray is a labelled region with labelled controls', async () => {
    const tray = page.getByRole('complementary', { name: 'drive tray' });
    await tray.getByRole('button', { name: 'New blank' }).waitFor({ timeout: 10000 });
    const violations = await seriousViolations(page);
    assert(violations.length === 0, violations.join('\n'));
  });
  await page.close();

  const program = await startProgram('tests/web_launcher', makeMachine());
  const tab = await context.newPage();
  await tab.goto(program.address);
  const testMain = tab.getByRole('region', { name: 'Web Test' });
  await testMain.waitFor({ timeout: 10000 });

  await test('a message box by role and name, answered with its button', async () => {
    await testMain.getByRole('menuitem', { name: 'File' }).click();
    await tab.getByRole('menu', { name: 'File' }).getByRole('menuitem', { name: 'Message' }).click();
    const box = tab.getByRole('alertdialog', { name: 'Test' });
    await box.waitFor({ timeout: 10000 });
    assert(await box.getAttribute('aria-modal') === 'true', 'not modal');
    const violations = await seriousViolations(tab);
    assert(violations.length === 0, violations.join('\n'));
    await box.getByRole('button', { name: 'OK' }).click();
    await box.waitFor({ state: 'detached', timeout: 10000 });
  });

  await test('controls carry their states, and the focus follows the program\'s', async () => {
    const off = testMain.getByRole('button', { name: 'Off' });
    assert(await off.getAttribute('aria-disabled') === 'true', 'Off is not disabled');
    assert(await testMain.getByRole('listbox').getByRole('option').count() === 3, 'options');
    await testMain.getByRole('textbox').click();
    await waitFor(tab, () => document.activeElement?.getAttribute('role') === 'textbox');
    const ring = await tab.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
    assert(ring === 'dotted', `focus ring ${ring}`);
    await testMain.getByRole('listbox').getByRole('option', { name: 'three' }).click();
    await waitFor(tab, () => document.activeElement?.getAttribute('role') === 'listbox');
    await waitFor(tab, () => document.querySelector('[role="option"][aria-selected="true"]')?.textContent === 'three');
  });

  await test('a status window is read out, politely', async () => {
    // What the live region says, and when, from before the status window opens.
    await tab.evaluate(() => {
      window.heard = [];
      new MutationObserver(() => window.heard.push([performance.now(), document.getElementById('announce').textContent]))
        .observe(document.getElementById('announce'), { childList: true, characterData: true, subtree: true });
    });
    await testMain.getByRole('menuitem', { name: 'File' }).click();
    await tab.getByRole('menu', { name: 'File' }).getByRole('menuitem', { name: 'Work' }).click();
    await waitFor(tab, () => (document.getElementById('announce')?.textContent || '').startsWith('Working'));
    assert(await tab.locator('#announce').getAttribute('aria-live') === 'polite', 'not polite');
  });

  await test('a count going up twenty times a second is read out at most once a second', async () => {
    await tab.waitForTimeout(3500);
    const heard = await tab.evaluate(() => window.heard);
    const counts = heard.map(([, text]) => text).filter((text) => /^Working: \d+/.test(text));
    assert(counts.length >= 3, `only ${counts.length} announcements while the count went up: ${counts.join(' | ')}`);
    for (let i = 1; i < heard.length; i += 1) {
      const gap = heard[i][0] - heard[i - 1][0];
      assert(gap >= 990, `announced ${Math.round(gap)} ms after the one before: ${heard[i][1]}`);
    }
  });
});
