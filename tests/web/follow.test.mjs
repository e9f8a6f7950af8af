// Browser tests of how pages follow the program: a page holding a state is
// sent only what changed since, and still shows exactly what the program
// shows when windows open and close, when two pages follow at once, after a
// reload in the middle of a run, and when an answer is lost or does not fit
// what the page holds.
import { assert, clickAt, makeMachine, startProgram, suite, test, topWindow, waitFor } from './lib.mjs';

await suite(async ({ browser }) => {
  const machine = makeMachine();
  const program = await startProgram('tests/web_launcher', machine);
  const main = topWindow('Web Test');
  const working = topWindow('Working');
  const count = `${working} .child[data-id="10"]`;

  // The program's whole state, as a page holding nothing gets it.
  const whole = async () => {
    const res = await fetch(`${program.base}/api/state?since=0`, { headers: { 'X-Vr-Key': program.key } });
    return res.json();
  };
  // The page has drawn the program's latest state: every window shown there,
  // with its text and whether it is enabled, and no other.
  async function showsTheProgram(page) {
    for (let attempt = 0; ; attempt += 1) {
      const data = await whole();
      try {
        await waitFor(page, (v) => document.getElementById('screen').dataset.version === String(v), data.version, 5000);
      } catch (e) {
        if (attempt < 3) continue;  // the program moved on meanwhile
        throw e;
      }
      const problems = await page.evaluate((st) => {
        const byHandle = new Map(st.windows.map((w) => [w.h, w]));
        const shown = (w) => {
          for (let x = w; x; x = x.p ? byHandle.get(x.p) : null) if (!x.vis) return false;
          return true;
        };
        const out = [];
        const wanted = new Set();
        for (const w of st.windows) {
          if (!shown(w)) continue;
          wanted.add(String(w.h));
          const e = document.querySelector(`#screen .win[data-h="${w.h}"]`);
          if (!e) out.push(`"${w.text}" (${w.h}) is not drawn`);
          else if (e.dataset.text !== w.text) out.push(`${w.h} shows "${e.dataset.text}", not "${w.text}"`);
          else if (w.p !== 0 && e.classList.contains('disabled') === w.en) out.push(`${w.h} enabled ${!w.en}`);
          else if (w.kind === 'static' && !w.text.includes('&') && e.textContent !== w.text) {
            out.push(`${w.h} reads "${e.textContent}", not "${w.text}"`);
          }
        }
        for (const e of document.querySelectorAll('#screen .win[data-h]')) {
          if (!wanted.has(e.dataset.h)) out.push(`"${e.dataset.text}" (${e.dataset.h}) is drawn, the program has none`);
        }
        return out;
      }, data.state);
      assert(problems.length === 0, problems.join('; '));
      return;
    }
  }
  const counted = (page) => page.locator(count).first().getAttribute('data-text').then(Number);
  // The count shown (the text a person reads, and the one tests read) has gone past n.
  const countsPast = (page, n) => waitFor(page, ([sel, v]) => {
    const e = document.querySelector(sel);
    return !!e && e.textContent === e.dataset.text && Number(e.textContent) > v;
  }, [count, n]);
  // The state answers a page receives: whether each was changes from a state held, and its size.
  function answers(page) {
    const seen = [];
    page.on('response', async (res) => {
      if (!res.url().includes('/api/state')) return;
      try {
        const body = await res.text();
        seen.push({ url: res.url(), changes: JSON.parse(body).base !== undefined, size: body.length });
      } catch (e) { /* the page went meanwhile */ }
    });
    return seen;
  }
  async function openPage() {
    const page = await browser.newPage();
    const seen = answers(page);
    await page.goto(program.address);
    await page.waitForSelector(main, { timeout: 10000 });
    return { page, seen };
  }
  async function startWork(page) {
    await clickAt(page, `${main} .menubar .item[data-menu="File"]`);
    await clickAt(page, '.dropdown .mi[data-menu="Work"]');
    await page.waitForSelector(count, { timeout: 10000 });
  }
  async function stopWork(page) {
    await clickAt(page, `${working} .child[data-text="Cancel"]`);
    await page.waitForSelector(working, { state: 'detached', timeout: 10000 });
  }

  const one = await openPage();
  const two = await openPage();

  await test('two pages follow a window that opens, counts up and closes, sent only what changed', async () => {
    const first = one.seen.length;
    await startWork(one.page);
    await countsPast(one.page, 4);
    await countsPast(two.page, 4);
    const full = JSON.stringify((await whole()).state).length;
    const counting = one.seen.slice(first);
    assert(counting.filter((a) => a.changes).length >= 4, `answers: ${JSON.stringify(counting)}`);
    const last = counting.slice(-3);
    assert(last.every((a) => a.changes), `the last answers: ${JSON.stringify(last)}`);
    const biggest = Math.max(...last.map((a) => a.size));
    assert(biggest * 3 < full, `changes of ${biggest} bytes beside a whole state of ${full}`);
    await stopWork(two.page);
    await one.page.waitForSelector(working, { state: 'detached', timeout: 10000 });
    await showsTheProgram(one.page);
    await showsTheProgram(two.page);
  });

  await test('a page reloaded while the status window counts gets the whole screen', async () => {
    await startWork(one.page);
    await countsPast(one.page, 2);
    const before = await counted(one.page);
    const first = one.seen.length;
    await one.page.reload();
    await one.page.waitForSelector(main, { timeout: 10000 });
    await countsPast(one.page, before);
    assert(one.seen.length > first && !one.seen[first].changes, `after the reload: ${JSON.stringify(one.seen[first])}`);
    await stopWork(one.page);
    await showsTheProgram(one.page);
    await showsTheProgram(two.page);
  });

  await test('an answer lost, or one that does not fit the state held: the page asks for everything again', async () => {
    const { page } = two;
    await startWork(page);
    await countsPast(page, 1);
    const asked = [];
    let n = 0;
    await page.route('**/api/state*', async (route) => {
      const since = Number(new URL(route.request().url()).searchParams.get('since'));
      asked.push(since);
      n += 1;
      if (n === 1) {
        await route.fetch();  // the program answered; the page never hears it
        await route.abort('failed');
      } else if (n === 2) {
        // Changes from a state the page does not hold.
        await route.fulfill({ json: { version: 1e9, closed: false, base: since + 1, state: { windows: [{ same: [0, 1] }] } } });
      } else if (n === 4) {
        // From the state it holds, but naming windows it has not.
        await route.fulfill({ json: { version: 1e9, closed: false, base: since, state: { windows: [{ same: [0, 9999] }] } } });
      } else {
        await route.continue();
      }
    });
    for (let i = 0; i < 100 && n < 6; i += 1) await page.waitForTimeout(100);
    await page.unroute('**/api/state*');
    assert(asked[1] === asked[0], `asked again from ${asked[1]} after the lost answer from ${asked[0]}`);
    assert(asked[2] === 0 && asked[4] === 0, `asked ${asked.join(', ')}`);
    const now = await counted(page);
    await countsPast(page, now);
    await countsPast(one.page, now);
    await stopWork(page);
    await showsTheProgram(page);
    await showsTheProgram(one.page);
  });

  await test('a window made inactive by a box over it keeps its element and those of its controls, and shows them as they are', async () => {
    const { page } = one;
    const controls = `${main} .child`;
    await page.evaluate((sel) => { for (const e of document.querySelectorAll(sel)) e.dataset.mark = 'old'; }, controls);
    const count = await page.locator(controls).count();
    await clickAt(page, `${main} .menubar .item[data-menu="File"]`);
    await clickAt(page, '.dropdown .mi[data-menu="Message..."]');
    await page.waitForSelector(`${main}.disabled-top`, { timeout: 10000 });
    // The menu that gave the command drew the window anew: from here it is kept.
    await page.evaluate((sel) => { document.querySelector(sel).dataset.mark = 'old'; }, main);
    const fresh = await page.evaluate((sel) => [...document.querySelectorAll(sel)].filter((e) => e.dataset.mark !== 'old').map((e) => e.dataset.id + ':' + e.dataset.text), controls);
    assert(fresh.length === 0, `drawn anew: ${fresh.join(', ')} of ${count}`);
    await showsTheProgram(page);
    await clickAt(page, '.win.top.msgbox .child[data-text="OK"]');
    await page.waitForSelector(`${main} .child[data-id="206"][data-text="Answer OK"]`, { timeout: 10000 });
    assert(await page.locator(`${main}.disabled-top`).count() === 0, 'still shown disabled');
    assert(await page.locator(`${main}[data-mark="old"]`).count() === 1, 'the window was drawn anew');
    await showsTheProgram(page);
    await showsTheProgram(two.page);
  });

  await test('a window kept while it was made inactive is brought forward again by a click on it', async () => {
    const { page } = one;
    const other = topWindow('Other');
    await page.evaluate((sel) => { document.querySelector(sel).dataset.mark = 'kept'; }, main);
    await clickAt(page, `${other} > .caption`);
    await page.waitForSelector(`${other}.active`, { timeout: 10000 });
    assert(await page.locator(`${main}.active`).count() === 0, 'both windows shown active');
    await clickAt(page, `${main} > .caption`);
    await page.waitForSelector(`${main}.active`, { timeout: 10000 });
    assert(await page.locator(`${other}.active`).count() === 0, 'both windows shown active');
    assert(await page.locator(`${main}[data-mark="kept"]`).count() === 1, 'the window was drawn anew');
    await showsTheProgram(page);
  });

  await one.page.close();
  await two.page.close();
  program.child.kill('SIGTERM');
});
