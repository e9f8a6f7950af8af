// Browser test of the installer as a person uses it: install starts with the
// first distribution diskette in A:, a destination is typed, the second
// diskette goes in from the drive tray when asked, the group appears in
// Program Manager, and a double click on its item shows vrlite's main window.
import fs from 'node:fs';
import path from 'node:path';
import {
  addressPattern, assert, build, clickAt, endWithin, makeMachine, startProgram, suite, test, topWindow, waitFor,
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
  const setup = topWindow('Vorlane Lite Setup');

  await test('the destination dialog takes a directory typed into it', async () => {
    await page.goto(program.address);
    await page.waitForSelector(`${setup} .child[data-id="200"][data-text="C:\\\\VRLITE"]`, { timeout: 10000 });
    await shot(page, '1-destination');
    await clickAt(page, `${setup} .child[data-id="200"]`);
    await page.keyboard.press('End');
    for (let i = 0; i < 'VRLITE'.length; i += 1) await page.keyboard.press('Backspace');
    await page.keyboard.type('vorlane');
    await page.waitForSelector(`${setup} .child[data-id="200"][data-text="C:\\\\VORLANE"]`, { timeout: 10000 });
    await clickAt(page, `${setup} .child[data-text="&Continue"]`);
  });

  const disk = topWindow('Setup needs the following disk');
  await test('the second diskette is asked for and goes in from the drive tray', async () => {
    await page.waitForSelector(`${disk} .child[data-id="12"][data-text="Vorlane Lite Disk 2 - Help"]`, { timeout: 15000 });
    await shot(page, '2-second-disk');
    const drive = '#tray .drive[data-drive="A"]';
    await page.locator(`${drive} select[data-choice="image"]`).selectOption('DISK2.IMG');
    await page.locator(`${drive} button[data-action="insert"]`).click();
    await waitFor(page, (sel) => (document.querySelector(`${sel} .medium`)?.dataset.medium || '').includes('DISK2'), drive);
    await clickAt(page, `${disk} .child[data-text="OK"]`);
  });

  const progman = topWindow('Program Manager');
  const group = `${progman} .child[data-text="Vorlane"]`;
  await test('the group appears in Program Manager with its item', async () => {
    await page.waitForSelector(group, { timeout: 15000 });
    await waitFor(page, (sel) => [...document.querySelectorAll(`${sel} canvas`)]
      .some((c) => (c.dataset.text || '').includes('Vorlane Lite')), group);
    await shot(page, '3-program-manager');
    assert(fs.existsSync(path.join(machine.folder, 'c', 'VORLANE', 'VRLITE.EXE')), 'VRLITE.EXE in C:\\VORLANE');
  });

  let vrlite;
  await test('a double click on the item shows the main window of vrlite', async () => {
    const box = await page.locator(group).first().boundingBox();
    // The first item's icon, below the group's title band.
    await page.mouse.dblclick(box.x + 46, box.y + 40);
    // vrlite starts in a process of its own and prints the address of its page.
    const pattern = new RegExp(addressPattern.source, 'g');
    for (let i = 0; i < 100 && (program.output().match(pattern) || []).length < 2; i += 1) await page.waitForTimeout(100);
    const addresses = program.output().match(pattern) || [];
    assert(addresses.length >= 2, `no page of vrlite: ${program.output()}`);
    vrlite = await browser.newPage();
    await vrlite.goto(addresses[1]);
    await vrlite.waitForSelector(topWindow('Vorlane Lite'), { timeout: 10000 });
    await waitFor(vrlite, (sel) => [...document.querySelectorAll(`${sel} canvas.picture`)]
      .some((c) => (c.dataset.text || '').includes('LAST BACKUP')), topWindow('Vorlane Lite'));
    await shot(vrlite, '4-vrlite');
  });

  await test('closing vrlite and Program Manager ends the installer', async () => {
    assert(vrlite, 'vrlite has a page');
    await clickAt(vrlite, `${topWindow('Vorlane Lite')} .menubar .item[data-menu="Utilities"]`);
    await clickAt(vrlite, '.dropdown .mi[data-menu="Exit..."]');
    await page.waitForTimeout(200);
    await clickAt(page, `${progman} .menubar .item[data-menu="File"]`);
    await clickAt(page, '.dropdown .mi[data-menu="Exit"]');
    const code = await endWithin(program, 15000);
    assert(code === 1, `install ended with ${code}: ${program.output()}`);
    assert(/vrlite ended with exit code 0/.test(program.output()), program.output());
    assert(fs.existsSync(path.join(machine.folder, 'c', 'VORLANE', 'VORLANE.CFG')), 'vrlite saved its configuration');
  });
});
