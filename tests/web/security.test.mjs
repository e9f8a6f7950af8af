// Browser tests of the page's safety against other pages in the same
// browser: the secret lives in the address's fragment and this tab's storage
// only, another port cannot frame the page, and a page of another origin
// cannot make the program do anything.
import http from 'node:http';
import {
  assert, makeMachine, startProgram, suite, test, topWindow,
} from './lib.mjs';

// A web server of another origin (another port of 127.0.0.1), serving the pages given.
function otherSite(pages) {
  const server = http.createServer((req, res) => {
    const body = pages[req.url];
    res.writeHead(body === undefined ? 404 : 200, { 'Content-Type': 'text/html' });
    res.end(body || '');
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ server, base: `http://127.0.0.1:${server.address().port}` });
  }));
}

// The screen as the program holds it, asked with the key.
async function screenState(program) {
  const res = await fetch(`${program.base}/api/state?since=0`, { headers: { 'X-Vr-Key': program.key } });
  return (await res.json()).state;
}

await suite(async ({ browser }) => {
  const machine = makeMachine();
  const program = await startProgram('vrlite', machine);
  const main = topWindow('Vorlane Lite');
  const context = await browser.newContext();
  const page = await context.newPage();

  await test('the page works from the fragment address, survives a reload, and the address bar shows no secret', async () => {
    await page.goto(program.address);
    await page.waitForSelector(main, { timeout: 10000 });
    assert(!page.url().includes(program.key), `address bar: ${page.url()}`);
    assert(page.url() === `${program.base}/`, `address bar: ${page.url()}`);
    await page.reload();
    await page.waitForSelector(main, { timeout: 10000 });
    assert(!page.url().includes(program.key), `after the reload: ${page.url()}`);
    const cookies = await context.cookies();
    assert(cookies.length === 0, `cookies: ${JSON.stringify(cookies)}`);
    // The shell itself, as any other page could fetch it, holds nothing secret.
    const shell = await (await fetch(`${program.base}/`)).text();
    assert(!shell.includes(program.key), 'the page shell holds the key');
  });

  await test('a page of another port that frames ours sees nothing', async () => {
    const site = await otherSite({ '/': `<!DOCTYPE html><iframe id="f" src="${program.address}"></iframe>` });
    const framer = await context.newPage();
    try {
      await framer.goto(`${site.base}/`);
      await framer.waitForTimeout(1000);
      const child = framer.frames().find((f) => f !== framer.mainFrame());
      assert(child, 'no frame');
      assert(!child.url().startsWith(program.base), `the frame shows ${child.url()}`);
      const windows = await child.locator('.win').count().catch(() => 0);
      assert(windows === 0, `the frame draws ${windows} windows`);
    } finally {
      await framer.close();
      site.server.close();
    }
  });

  await test('a page of another origin cannot make the program do anything', async () => {
    const state = await screenState(program);
    const hwnd = state.windows.find((w) => w.text === 'Vorlane Lite').h;
    // What would open the About box, were it accepted.
    const about = JSON.stringify({ action: 'menu', hwnd, id: 120 });
    const site = await otherSite({
      '/': '<!DOCTYPE html><title>other</title>',
    });
    const other = await context.newPage();
    try {
      await other.goto(`${site.base}/`);
      await other.evaluate(async ({ url, body, key }) => {
        const tries = [
          { method: 'POST', mode: 'no-cors', body },
          { method: 'POST', mode: 'no-cors', body, headers: { 'Content-Type': 'text/plain' } },
          { method: 'POST', mode: 'cors', body, headers: { 'Content-Type': 'application/json', 'X-Vr-Key': key } },
        ];
        for (const t of tries) {
          try { await fetch(url, t); } catch (e) { /* refused, as it should be */ }
        }
        const form = document.createElement('form');
        form.method = 'POST';
        form.action = url;
        form.enctype = 'text/plain';
        const field = document.createElement('input');
        field.name = body;
        form.appendChild(field);
        document.body.appendChild(form);
        form.submit();
      }, { url: `${program.base}/api/input`, body: about, key: program.key });
      await other.waitForTimeout(1000);
    } finally {
      await other.close();
      site.server.close();
    }
    // On the program's side nothing happened: no About box.
    const after = await screenState(program);
    const titles = after.windows.filter((w) => w.p === 0).map((w) => w.text);
    assert(!titles.some((t) => t.startsWith('About')), `windows: ${titles}`);
    // The same request from the page itself does open it (the request was a good one).
    const own = await page.evaluate(async ({ body }) => {
      const key = sessionStorage.getItem('vrkey');
      return (await fetch('/api/input', { method: 'POST', body, headers: { 'Content-Type': 'application/json', 'X-Vr-Key': key } })).status;
    }, { body: about });
    assert(own === 200, `from the page: ${own}`);
    await page.waitForSelector(topWindow('About Vorlane Lite'), { timeout: 10000 });
  });

  await context.close();
});
