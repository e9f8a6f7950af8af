// Browser tests of the Navigate dialog and the network password in the page,
// on the dialog host (build/tests/dialog_host): a directory chosen by double
// clicks and the mouse, the same by keyboard, and a password that never
// reaches the page.
import fs from 'node:fs';
import path from 'node:path';
import { assert, clickAt, makeMachine, pointAt, startProgram, suite, test, topWindow, typeInto, waitFor } from './lib.mjs';

await suite(async ({ browser }) => {
  // A server name whose port nothing listens on: connecting fails at once.
  const machine = makeMachine({ lines: ['[network]', 'SRV = 127.0.0.1:9'] });
  const data = path.join(machine.folder, 'c', 'DATA');
  fs.mkdirSync(path.join(data, 'SUB'), { recursive: true });
  for (const name of ['A.TXT', 'B.DOC']) fs.writeFileSync(path.join(data, name), 'x');
  let program;
  await test('dialog host starts', async () => {
    program = await startProgram('tests/dialog_host', machine);
  });
  if (!program) return;
  const page = await browser.newPage();
  const responses = [];
  page.on('response', async (r) => { try { responses.push(await r.text()); } catch (e) { /* no body */ } });
  const host = topWindow('Dialog Test');
  const nav = topWindow('Navigate');
  const field = (win, id) => `${win} .child[data-id="${id}"]`;
  const textOf = (win, id, text) => `${field(win, id)}[data-text="${text.replace(/\\/g, '\\\\')}"]`;
  await page.goto(program.address);
  await page.waitForSelector(host, { timeout: 10000 });

  async function dblclickRow(win, id, line) {
    const p = await pointAt(page, `${field(win, id)} .row:text-is("${line}")`);
    await page.mouse.dblclick(p.x, p.y);
  }

  await test('a directory chosen by double clicks and OK', async () => {
    await typeInto(page, host, 10, 'C:\\DATA');
    await clickAt(page, `${host} .child[data-text="&Browse..."]`);
    await page.waitForSelector(textOf(nav, 675, 'c:\\data'), { timeout: 10000 });
    assert(await page.locator(`${field(nav, 670)} .row:text-is("a.txt")`).count() === 1, 'a.txt listed');
    await dblclickRow(nav, 655, '[sub]');
    await page.waitForSelector(textOf(nav, 675, 'c:\\data\\sub'), { timeout: 10000 });
    await dblclickRow(nav, 655, '[..]');
    await page.waitForSelector(textOf(nav, 675, 'c:\\data'), { timeout: 10000 });
    await dblclickRow(nav, 655, '[sub]');
    await page.waitForSelector(textOf(nav, 675, 'c:\\data\\sub'), { timeout: 10000 });
    await clickAt(page, `${nav} .child[data-text="&OK"]`);
    await page.waitForSelector(nav, { state: 'detached', timeout: 10000 });
    await page.waitForSelector(textOf(host, 10, 'C:\\DATA\\SUB\\*.*'), { timeout: 10000 });
  });

  await test('a file and its extension chosen by keyboard', async () => {
    await typeInto(page, host, 10, 'C:\\DATA');
    await page.keyboard.press('Alt+b');
    await page.waitForSelector(textOf(nav, 675, 'c:\\data'), { timeout: 10000 });
    await page.keyboard.press('Alt+f');  // the Files list
    await page.keyboard.press('Home');
    await page.waitForSelector(textOf(nav, 650, 'A.TXT'), { timeout: 10000 });
    await page.keyboard.press('Enter');
    const question = `.win.top .child[data-id="306"]`;
    await page.waitForSelector(question, { timeout: 10000 });
    await page.keyboard.press('Escape');  // the question must be answered
    await page.waitForTimeout(200);
    assert(await page.locator(question).count() === 1, 'Escape closed the question');
    await page.keyboard.press('Alt+e');
    await page.waitForSelector(nav, { state: 'detached', timeout: 10000 });
    await page.waitForSelector(textOf(host, 10, 'C:\\DATA\\*.TXT'), { timeout: 10000 });
  });

  await test('the network password is masked and never sent to the page', async () => {
    await typeInto(page, host, 10, '\\\\SRV\\SHARE\\DIR');
    await clickAt(page, `${host} .child[data-text="C&heck"]`);
    const pword = topWindow('Vorlane Setup');
    await page.waitForSelector(pword, { timeout: 10000 });
    const prompt = `${pword} .child[data-id="190"][data-text*="for the Source path:"]`;
    await page.waitForSelector(prompt, { timeout: 10000 });
    const shown = await page.locator(prompt).innerText();
    assert(shown.split('\n').length === 2, `the prompt's carriage return breaks its line: ${JSON.stringify(shown)}`);
    await page.keyboard.press('Escape');  // no Cancel: the dialog stays
    await page.waitForTimeout(200);
    assert(await page.locator(pword).count() === 1, 'Escape closed the password dialog');
    await page.keyboard.type('hush');
    await page.waitForSelector(`${field(pword, 185)}[data-text="****"]`, { timeout: 10000 });
    const html = await page.content();
    assert(!/hush/i.test(html), 'the password is in the page');
    assert(!responses.some((body) => /hush/i.test(body)), 'the password was sent to the page');
    await page.keyboard.press('Enter');
    const box = '.win.top.msgbox[data-text="Network Error"]';
    await page.waitForSelector(box, { timeout: 10000 });
    await clickAt(page, `${box} .child[data-text="OK"]`);
    await page.waitForSelector(textOf(host, 18, 'Result 5'), { timeout: 10000 });
    assert(!responses.some((body) => /hush/i.test(body)), 'the password was sent to the page');
  });

  await page.close();
  program.child.kill('SIGTERM');
});
