// Browser test sweep over the dialogs of vrlite and the installer as a person
// meets them: each opened from where it is opened (a button, a menu, Alt and a
// mnemonic, a run that ends or asks), its controls found by role and named by
// their labels, Tab going round its controls and back, its Help opening a topic
// of vrlite.hlp that stays whole on the screen, an axe-core scan with no serious
// or critical violation, the dialog on the screen, its controls inside it, apart and their texts whole,
// one default button, and Escape (or the button that answers it) closing it
// with the focus back in the window below.
import AxeBuilder from '@axe-core/playwright';
import fs from 'node:fs';
import path from 'node:path';
import {
  assert, build, clickAt, endWithin, field, makeMachine, screenshots, startProgram, suite, test, topWindow, typeInto,
  waitFor,
} from './lib.mjs';

const shot = screenshots('dialogs');
const CONTROLS = ['button', 'textbox', 'listbox', 'checkbox', 'radio', 'combobox'];

await suite(async ({ browser }) => {
  const machine = makeMachine();
  for (const name of ['vrlite.hlp', 'upgrade.hlp']) {
    fs.copyFileSync(path.join(build, '..', 'vrlite', 'resources', name),
      path.join(machine.folder, 'c', 'VRLITE', name.toUpperCase()));
  }
  fs.mkdirSync(path.join(machine.folder, 'c', 'DATA'));
  fs.writeFileSync(path.join(machine.folder, 'c', 'DATA', 'A.TXT'), 'a');
  // A backup of C:\DATA into C:\BK is one click away; a directory as deep as
  // DOS allows (its files' paths longer than a line of a message box) holds
  // two old files for Purge.
  fs.mkdirSync(path.join(machine.folder, 'c', 'BK'));
  fs.writeFileSync(path.join(machine.folder, 'c', 'VRLITE', 'VORLANEL.CFG'), 'C:\\BK\r\nC:\\DATA\r\n');
  const deep = ['OLDFILES', 'SUBDIREC', 'ANOTHERD', 'YETANOTH', 'DEEPERDI', 'EVENMORE', 'DEEPEST1'];
  const old = path.join(machine.folder, 'c', ...deep);
  fs.mkdirSync(old, { recursive: true });
  for (const name of ['LETTER.TXT', 'MEMO.TXT']) {
    fs.writeFileSync(path.join(old, name), name);
    fs.utimesSync(path.join(old, name), new Date(1993, 5, 1), new Date(1993, 5, 1));
  }
  fs.mkdirSync(path.join(machine.folder, 'c', 'MOVEME'));
  fs.writeFileSync(path.join(machine.folder, 'c', 'MOVEME', 'B.TXT'), 'b');
  const program = await startProgram('vrlite', machine);
  const context = await browser.newContext();  // as axe-core wants it
  const page = await context.newPage();
  await page.goto(program.address);
  const main = page.getByRole('region', { name: 'Vorlane Lite' });
  await main.waitFor({ timeout: 10000 });
  let current = page;  // the page the checks look at: vrlite's, then the installer's

  // The program's focus, as the page shows it: the id and window caption of the focused control.
  const focused = () => current.evaluate(() => {
    const f = document.querySelector('#screen .child.focus');
    return f ? `${f.closest('.win.top').dataset.text}/${f.dataset.id}` : '';
  });

  async function seriousViolations() {
    const result = await new AxeBuilder({ page: current }).include('#screen').analyze();
    return result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join(', ')}`);
  }

  // Every control and picture of the dialog is named by a word, not by its id or a separator.
  async function badNames(dialog) {
    const bad = [];
    for (const role of [...CONTROLS, 'img']) {
      for (const control of await dialog.getByRole(role).all()) {
        const name = (await control.getAttribute('aria-label')) || (await control.textContent()) || '';
        if (!/[A-Za-z]/.test(name) || /^(Field|Button|Picture) \d+$/.test(name)) bad.push(`${role} "${name}"`);
      }
    }
    return bad;
  }

  // What a person sees wrong in the layout of the dialog: an enabled control
  // outside it or over another, a text that does not fit its control, a
  // mnemonic letter of two controls (but the letters in shared), and other
  // than one default push button.
  const layoutProblems = (selector, shared) => current.evaluate(([sel, shared]) => {
    const client = document.querySelector(`${sel} > .client`);
    const box = client.getBoundingClientRect();
    const kids = [...client.querySelectorAll(':scope > .child:not(.disabled)')].map((e) => {
      const r = e.getBoundingClientRect();
      const label = e.querySelector(':scope > span:not(.box):not(.dot)') || e;
      return {
        e, r, what: `${e.dataset.id} "${e.dataset.text}"`, kind: e.dataset.kind,
        cut: label.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1,
      };
    });
    const problems = [];
    for (const k of kids) {
      if (k.r.left < box.left - 1 || k.r.top < box.top - 1 || k.r.right > box.right + 1 || k.r.bottom > box.bottom + 1) {
        problems.push(`outside: ${k.what}`);
      }
      if (k.cut && ['push', 'check', 'radio', 'static'].includes(k.kind)) problems.push(`cut off: ${k.what}`);
    }
    const solid = kids.filter((k) => k.kind !== 'group' && k.r.width > 2 && k.r.height > 2);
    for (let i = 0; i < solid.length; i += 1) {
      for (let j = i + 1; j < solid.length; j += 1) {
        const a = solid[i].r, b = solid[j].r;
        if (a.left < b.right - 1 && b.left < a.right - 1 && a.top < b.bottom - 1 && b.top < a.bottom - 1) {
          problems.push(`overlap: ${solid[i].what} / ${solid[j].what}`);
        }
      }
    }
    const letters = {};
    for (const k of kids) {
      const m = /&([^&])/.exec(k.e.dataset.text || '');
      if (m && ['push', 'check', 'radio', 'static', 'group'].includes(k.kind)) {
        (letters[m[1].toLowerCase()] ||= []).push(k.what);
      }
    }
    for (const [letter, owners] of Object.entries(letters)) {
      if (owners.length > 1 && !shared.includes(letter)) problems.push(`mnemonic ${letter} of ${owners.join(' and ')}`);
    }
    const defaults = kids.filter((k) => k.e.classList.contains('def')).length;
    if (defaults !== 1 && kids.some((k) => k.kind === 'push')) problems.push(`${defaults} default buttons`);
    return problems;
  }, [selector, shared]);

  // Tab from the focused control round the dialog and back to it, never leaving it.
  // With one control (settle: how long to wait for the focus to move) the focus stays on it.
  async function tabRound(caption, settle = 2000) {
    const start = await focused();
    assert(start.startsWith(`${caption}/`), `the focus is not in ${caption}: ${start}`);
    const seen = [start];
    for (let i = 0; i < 60; i += 1) {
      const before = seen[seen.length - 1];
      await current.keyboard.press('Tab');
      // A dialog with one control keeps the focus where it is.
      await waitFor(current, (b) => {
        const f = document.querySelector('#screen .child.focus');
        return f && `${f.closest('.win.top').dataset.text}/${f.dataset.id}` !== b;
      }, before, settle).catch(() => {});
      const now = await focused();
      assert(now.startsWith(`${caption}/`), `Tab left ${caption} for ${now} after ${seen.join(' ')}`);
      if (now === start) return seen;
      seen.push(now);
    }
    throw new Error(`Tab never came back to ${start}: ${seen.join(' ')}`);
  }

  // Help of the dialog: a topic of vrlite.hlp (no "does not exist" box), whole on the
  // screen; Escape closes it and gives the dialog its focus back.
  async function helpOf(dialog, caption) {
    await dialog.getByRole('button', { name: 'Help', exact: true }).click();
    const help = page.getByRole('region', { name: 'Vorlane Lite Help' });
    await help.waitFor({ timeout: 10000 });
    assert(await page.locator('.win.top.msgbox').count() === 0, 'a message box instead of the topic');
    const text = await help.locator('canvas.picture').first().getAttribute('data-text');
    assert(/[A-Za-z]{3}/.test(text || ''), `no topic text: ${text}`);
    const screen = await page.locator('#screen').boundingBox();
    const box = await help.boundingBox();
    assert(box.x >= screen.x - 1 && box.y >= screen.y - 1 && box.x + box.width <= screen.x + screen.width + 1 &&
      box.y + box.height <= screen.y + screen.height + 1, `the help window is off the screen: ${JSON.stringify(box)}`);
    await page.keyboard.press('Escape');
    await help.waitFor({ state: 'detached', timeout: 10000 });
    await waitFor(page, (c) => document.querySelector('#screen .child.focus')?.closest('.win.top')?.dataset.text === c,
      caption);
  }

  const focusIn = (caption) => waitFor(current, (c) => {
    const f = document.querySelector('#screen .child.focus');
    return (f ? f.closest('.win.top') : document.querySelector('#screen .win.top.active'))?.dataset.text === c;
  }, caption);

  // The checks of one dialog (a message box: role 'alertdialog', with saying
  // among its texts), opened by open(), closed by close() (Escape unless told)
  // back to the window below. escapeStays: Escape must leave it open (a
  // question that must be answered).
  async function sweep({
    caption, open, below, help = true, name, role = 'dialog', close, escapeStays = false, saying, sharedLetters = [],
  }) {
    await open();
    let dialog = current.getByRole(role, { name: caption, exact: true });
    // Of message boxes with one caption, the one saying this.
    if (saying) dialog = dialog.filter({ has: current.locator(`.child[data-text*="${saying.replace(/\\/g, '\\\\')}"]`) });
    await dialog.waitFor({ timeout: 10000 });
    const window = `.win.top[data-h="${await dialog.getAttribute('data-h')}"]`;
    await waitFor(current, (c) => document.querySelector('#screen .child.focus')?.closest('.win.top')?.dataset.text === c,
      caption);
    await shot(current, name);
    const screen = await current.locator('#screen').boundingBox();
    const box = await current.locator(window).boundingBox();
    assert(box.x >= screen.x && box.y >= screen.y && box.x + box.width <= screen.x + screen.width &&
      box.y + box.height <= screen.y + screen.height, `${caption} is off the screen: ${JSON.stringify(box)}`);
    const layout = await layoutProblems(window, sharedLetters);
    assert(layout.length === 0, layout.join(', '));
    const bad = await badNames(dialog);
    assert(bad.length === 0, `badly named: ${bad.join(', ')}`);
    const controls = await dialog.locator(CONTROLS.map((r) => `.child[role="${r}"]:not(.disabled)`).join(', ')).count();
    const round = await tabRound(caption, controls > 1 ? 2000 : 300);
    assert(round.length >= Math.min(2, controls), `Tab reached only ${round.join(' ')} of ${controls} controls`);
    const violations = await seriousViolations();
    assert(violations.length === 0, violations.join('\n'));
    if (help) await helpOf(dialog, caption);
    if (escapeStays) {
      await current.keyboard.press('Escape');
      await current.waitForTimeout(300);
      assert(await dialog.count() === 1, `Escape closed ${caption}`);
    }
    await (close ? close(dialog) : current.keyboard.press('Escape'));
    await current.locator(window).waitFor({ state: 'detached', timeout: 10000 });
    if (below) await focusIn(below);
  }

  // After a failed test: every window above the main one closed by Escape, or
  // by Enter where Escape leaves it (a question without Cancel).
  async function backToMain() {
    const active = () => page.evaluate(() => document.querySelector('#screen .win.top.active')?.dataset.h);
    const mainWindow = await page.locator(topWindow('Vorlane Lite')).getAttribute('data-h');
    let stuck = '';
    for (let i = 0; i < 12; i += 1) {
      const top = await active();
      if (top === mainWindow) return;
      await page.keyboard.press(top === stuck ? 'Enter' : 'Escape');
      stuck = top;
      await page.waitForTimeout(300);
    }
  }
  const check = async (title, fn) => test(title, () => fn().catch(async (e) => {
    if (current === page) await backToMain();
    throw e;
  }));

  const dialogs = [
    {
      name: 'about', caption: 'About Vorlane Lite', below: 'Vorlane Lite', help: false,
      open: async () => {
        await page.keyboard.press('Alt+h');
        await page.getByRole('menu', { name: 'Help' }).getByRole('menuitem', { name: 'About Vorlane' }).click();
      },
    },
    {
      // D&elete and &Edit are the buttons' given captions: Alt+E goes from one to the other.
      name: 'backup', caption: 'Backup Utility', below: 'Vorlane Lite', sharedLetters: ['e'],
      open: () => main.getByRole('button', { name: 'Backup', exact: true }).click(),
    },
    { name: 'restore', caption: 'Restore Utility', below: 'Vorlane Lite', open: () => main.getByRole('button', { name: 'Restore', exact: true }).click() },
    { name: 'purge', caption: 'Purge Utility', below: 'Vorlane Lite', open: () => main.getByRole('button', { name: 'Purge', exact: true }).click() },
    { name: 'move', caption: 'Move Utility', below: 'Vorlane Lite', open: () => main.getByRole('button', { name: 'Move', exact: true }).click() },
  ];
  for (const d of dialogs) await check(`${d.caption}: named controls, Tab round, help, axe, Escape`, () => sweep(d));

  // The dialogs opened from the Backup dialog, by Alt and their mnemonics.
  await check('the source editor, the navigator and the exclusion dialogs, each opened by its mnemonic', async () => {
    await main.getByRole('button', { name: 'Backup', exact: true }).click();
    await page.getByRole('dialog', { name: 'Backup Utility' }).waitFor({ timeout: 10000 });
    await sweep({
      name: 'source', caption: 'Backup Utility Source Definition', below: 'Backup Utility',
      open: () => page.keyboard.press('Alt+a'),
    });
    await page.keyboard.press('Alt+a');
    await sweep({
      name: 'navigate', caption: 'Navigate', below: 'Backup Utility Source Definition',
      open: () => page.keyboard.press('Alt+s'),
    });
    await page.keyboard.press('Escape');
    await sweep({
      name: 'exclusions', caption: 'What Not Exclusion Selection', below: 'Backup Utility',
      open: () => page.keyboard.press('Alt+x'),
    });
    await page.keyboard.press('Alt+x');
    await sweep({
      name: 'exclusion', caption: 'What Not To Backup', below: 'What Not Exclusion Selection',
      open: () => page.keyboard.press('Alt+a'),
    });
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await page.getByRole('dialog', { name: 'Backup Utility' }).waitFor({ state: 'detached', timeout: 10000 });
  });

  await check('the Restore dialog expanded: its user-defined fields, out of the tree before, named and on the Tab round', async () => {
    await main.getByRole('button', { name: 'Restore', exact: true }).click();
    const restore = page.getByRole('dialog', { name: 'Restore Utility' });
    await restore.waitFor({ timeout: 10000 });
    // The short form: the user-defined fields, cut off, are not there for assistive tools.
    assert(await restore.getByRole('textbox', { name: 'Target:' }).count() === 0, 'a cut-off field is in the tree');
    await page.keyboard.press('Alt+d');
    await restore.getByRole('textbox', { name: 'Target:' }).waitFor({ timeout: 10000 });
    await waitFor(page, () => document.querySelector('#screen .child.focus')?.dataset.id === '347');
    await shot(page, 'restore-user');
    const round = await tabRound('Restore Utility');
    for (const id of ['347', '348', '329', '315']) {
      assert(round.includes(`Restore Utility/${id}`), `${id} not on the Tab round ${round.join(' ')}`);
    }
    await page.keyboard.press('Escape');
    await restore.waitFor({ state: 'detached', timeout: 10000 });
  });

  // Answers the message box saying text with the button of that caption.
  async function answer(text, button) {
    const box = page.locator('.win.top.msgbox').filter({ has: page.locator(`.child[data-text*="${text}"]`) });
    await box.getByRole('button', { name: button, exact: true }).click();
    await box.waitFor({ state: 'detached', timeout: 10000 });
  }
  const statusGone = () => page.locator('.win.top:has(.child[data-id="350"])').waitFor({ state: 'detached', timeout: 15000 });

  await check('the preview result and the completion report of a backup into a folder', async () => {
    await main.getByRole('button', { name: 'Backup', exact: true }).click();
    const backup = topWindow('Backup Utility');
    await clickAt(page, `${field(backup, 369)} .row`);
    await sweep({ name: 'preview', caption: 'Backup Preview', below: 'Backup Utility', help: false, open: () => page.keyboard.press('Alt+p') });
    await sweep({ name: 'backup-report', caption: 'Backup Completed', help: false, open: () => page.keyboard.press('Alt+s') });
    await statusGone();
    await focusIn('Backup Utility');
    assert(fs.existsSync(path.join(machine.folder, 'c', 'BK', 'DATA', 'A.TXT')), 'nothing backed up');
    await page.keyboard.press('Escape');
    await page.locator(backup).waitFor({ state: 'detached', timeout: 10000 });
  });

  await check('the completion report of a move', async () => {
    await main.getByRole('button', { name: 'Move', exact: true }).click();
    const move = topWindow('Move Utility');
    await typeInto(page, move, 1105, 'c:\\moveme');
    await typeInto(page, move, 1110, 'c:\\moved');
    await clickAt(page, field(move, 1005));  // no question about each file
    await page.waitForSelector(`${field(move, 1005)}[data-checked="0"]`, { timeout: 10000 });
    await sweep({
      name: 'move-report', caption: 'Move Complete', help: false,
      open: async () => {
        await page.keyboard.press('Alt+t');
        await answer('from: C:\\\\MOVEME', 'Yes');
      },
    });
    await page.locator(topWindow('Move Status')).waitFor({ state: 'detached', timeout: 10000 });
    await focusIn('Move Utility');
    await page.keyboard.press('Escape');
    await page.locator(move).waitFor({ state: 'detached', timeout: 10000 });
  });

  await check('the questions of a purge: the fixed disk, then each file', async () => {
    await main.getByRole('button', { name: 'Purge', exact: true }).click();
    const purge = topWindow('Purge Utility');
    await typeInto(page, purge, 910, `c:\\${deep.join('\\')}`);
    for (const [id, text] of [[940, '01'], [950, '01'], [960, '95']]) await typeInto(page, purge, id, text);
    await sweep({
      name: 'purge-fixed-disk', caption: 'Warning', role: 'alertdialog', saying: 'is not a removable media', help: false,
      escapeStays: true, close: () => page.keyboard.press('Enter'),
      open: async () => {
        await page.keyboard.press('Alt+s');
        await answer('Are you sure you want to delete all files in path:', 'Yes');
      },
    });
    await sweep({
      name: 'purge-file', caption: 'Warning', role: 'alertdialog', saying: 'delete the file:', help: false,
      open: async () => {},
      close: () => page.keyboard.press('n'),  // No: kept, and the next file is asked about
    });
    const next = page.getByRole('alertdialog', { name: 'Warning' }).filter({ has: page.locator('.child[data-text*="delete the file:"]') });
    await next.waitFor({ timeout: 10000 });
    await page.keyboard.press('Escape');  // Cancel: the purge stops
    await next.waitFor({ state: 'detached', timeout: 10000 });
    for (let i = 0; i < 4 && await page.locator('.win.top.msgbox').count(); i += 1) {
      await page.keyboard.press('Enter');
      await page.waitForTimeout(300);
    }
    await focusIn('Purge Utility');
    assert(fs.readdirSync(old).length === 2, `files purged after No and Cancel: ${fs.readdirSync(old)}`);
  });

  await check('the password dialog of a network path, and its error', async () => {
    const purge = topWindow('Purge Utility');
    // Still open after the purge above, unless that failed.
    if (await page.locator(purge).count() === 0) await main.getByRole('button', { name: 'Purge', exact: true }).click();
    await typeInto(page, purge, 910, '\\\\server\\data');
    await sweep({
      name: 'password', caption: 'Vorlane Setup', help: false, escapeStays: true,
      open: () => page.keyboard.press('Alt+s'),
      close: async () => {
        await page.keyboard.type('secret');
        await page.keyboard.press('Enter');
      },
    });
    await sweep({
      name: 'network-error', caption: 'Network Error', role: 'alertdialog', help: false, below: 'Purge Utility',
      open: async () => {},
    });
    await page.keyboard.press('Escape');
    await page.locator(purge).waitFor({ state: 'detached', timeout: 10000 });
  });
  await page.close();

  // The installer's dialogs, up to an Exit from the copy error of a missing diskette.
  const setup = makeMachine({ lines: ['A = floppies/DISK1.IMG'] });
  fs.copyFileSync(path.join(build, 'dist', 'DISK1.IMG'), path.join(setup.folder, 'floppies', 'DISK1.IMG'));
  const install = await startProgram('install', setup);
  current = await context.newPage();
  await current.goto(install.address);
  await check('the installer: the destination, its exit question, the diskette and the copy error', async () => {
    const keys = (key) => () => current.keyboard.press(key);
    await current.getByRole('dialog', { name: 'Vorlane Lite Setup' }).waitFor({ timeout: 10000 });
    await sweep({
      name: 'install-exit', caption: 'Install Error', role: 'alertdialog', below: 'Vorlane Lite Setup', help: false,
      escapeStays: true, open: keys('Escape'), close: keys('n'),
    });
    await sweep({ name: 'install-destination', caption: 'Vorlane Lite Setup', help: false, open: async () => {}, close: keys('Enter') });
    await sweep({
      name: 'install-disk', caption: 'Setup needs the following disk', below: 'File Copy Error', help: false, open: async () => {},
    });
    await sweep({ name: 'install-copy-error', caption: 'File Copy Error', help: false, open: async () => {}, close: keys('Alt+x') });
    const code = await endWithin(install, 15000);
    assert(code === 0, `install ended with ${code}`);
  });
  await current.close();
});
