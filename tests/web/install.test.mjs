// Browser test of the installer as a person uses it, found by role and name:
// install starts with the first distribution diskette in A:, a destination
// is typed, the second diskette goes in from the drive tray when asked, the
// group appears in Program Manager, and a double click on its item shows
// vrlite's main window.
import fs from 'node:fs';
import path from 'node:path';
import {
  addressPattern, assert, build, endWithin, makeMachine, startProgram, suite, test, waitFor,
} from './lib.mjs';

// VR_SHOTS=folder keeps a screenshot of each step there.
async function shot(page, name) {
  if (process.env.VR_SHOTS) await page.screenshot({ path: path.join(process.env.VR_SHOTS, `${name}.png`) });
}

await suite(async ({ browser }) => {
  const machine = makeMachine({ lines: ['A = floppies/DISK1.IMG'] });
  for (const disk of ['DISK1.IMG', 'DISK2.IMG']) {
    fs.copyFileSync(path.join(build, 'dist', disk), path.join(machine.folder, 'floppies', disk));
  }
  let program;
  await test('install starts with the first diskette in A:', async () => {
    program = await startProgram('install', machine);
  });
  if (!program) return;
  const page = await browser.newPage();

  await test('the destination dialog takes a directory typed into it', async () => {
    await page.goto(program.address);
    const setup = page.getByRole('dialog', { name: 'Vorlane Lite Setup' });
    const field = setup.getByRole('textbox');
    await field.waitFor({ timeout: 10000 });
    await waitFor(page, () => [...document.querySelectorAll('[role="textbox"]')]
      .some((e) => e.dataset.text === 'C:\\VRLITE'));
    await shot(page, '1-destination');
    await field.click();
    await page.keyboard.press('End');
    for (let i = 0; i < 'VRLITE'.length; i += 1) await page.keyboard.press('Backspace');
    await page.keyboard.type('vorlane');  // the field makes it upper case
    await waitFor(page, () => [...document.querySelectorAll('[role="textbox"]')]
      .some((e) => e.dataset.text === 'C:\\VORLANE'));
    await setup.getByRole('button', { name: 'Continue' }).click();
  });

  await test('the second diskette is asked for and goes in from the drive tray', async () => {
    const disk = page.getByRole('dialog', { name: 'Setup needs the following disk' });
    await disk.getByText('Vorlane Lite Disk 2 - Help').waitFor({ timeout: 15000 });
    await shot(page, '2-second-disk');
    const tray = page.getByRole('complementary', { name: 'drive tray' });
    await tray.getByRole('combobox', { name: 'Image to insert in A:' }).selectOption('DISK2.IMG');
    await tray.getByRole('button', { name: 'Insert' }).click();
    await tray.getByText('DISK2.IMG', { exact: false }).first().waitFor({ timeout: 10000 });
    await waitFor(page, () => (document.querySelector('#tray .drive[data-drive="A"] .medium')?.dataset.medium || '')
      .includes('DISK2'));
    await disk.getByRole('button', { name: 'OK' }).click();
  });

  const progman = page.getByRole('region', { name: 'Program Manager' });
  const group = progman.getByRole('img', { name: 'Vorlane', exact: true });
  await test('the group appears in Program Manager with its item', async () => {
    await group.waitFor({ timeout: 15000 });
    await waitFor(page, () => [...document.querySelectorAll('canvas')]
      .some((c) => (c.dataset.text || '').includes('Vorlane Lite')));
    await shot(page, '3-program-manager');
    assert(fs.existsSync(path.join(machine.folder, 'c', 'VORLANE', 'VRLITE.EXE')), 'VRLITE.EXE in C:\\VORLANE');
  });

  let vrlite;
  await test('a double click on the item shows the main window of vrlite', async () => {
    const box = await group.boundingBox();
    // The first item's icon, below the group's title band.
    await page.mouse.dblclick(box.x + 46, box.y + 40);
    // vrlite starts in a process of its own and prints the address of its page.
    const pattern = new RegExp(addressPattern.source, 'g');
    for (let i = 0; i < 100 && (program.output().match(pattern) || []).length < 2; i += 1) await page.waitForTimeout(100);
    const addresses = program.output().match(pattern) || [];
    assert(addresses.length >= 2, `no page of vrlite: ${program.output()}`);
    vrlite = await browser.newPage();
    await vrlite.goto(addresses[1]);
    const main = vrlite.getByRole('region', { name: 'Vorlane Lite' });
    await main.getByRole('button', { name: 'Backup', exact: true }).waitFor({ timeout: 10000 });
    await shot(vrlite, '4-vrlite');
  });

  await test('closing vrlite and Program Manager ends the installer', async () => {
    assert(vrlite, 'vrlite has a page');
    const main = vrlite.getByRole('region', { name: 'Vorlane Lite' });
    await main.getByRole('menubar').getByRole('menuitem', { name: 'Utilities' }).click();
    await vrlite.getByRole('menu', { name: 'Utilities' }).getByRole('menuitem', { name: 'Exit...' }).click();
    await progman.getByRole('menubar').getByRole('menuitem', { name: 'File' }).click();
    await page.getByRole('menu', { name: 'File' }).getByRole('menuitem', { name: 'Exit' }).click();
    const code = await endWithin(program, 15000);
    assert(code === 1, `install ended with ${code}: ${program.output()}`);
    assert(/vrlite ended with exit code 0/.test(program.output()), program.output());
    assert(fs.existsSync(path.join(machine.folder, 'c', 'VORLANE', 'VORLANE.CFG')), 'vrlite saved its configuration');
  });
});
