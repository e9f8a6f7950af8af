// The page: follows the program's screen (long polling the state), draws the
// window tree in the look of Windows 3.1 and sends mouse and keyboard input
// back. It never changes program state by itself: every action is a request
// the program's own message loop carries out.
import { drawPicture, setImageListener, stripMnemonic, image } from './picture.js';
import { renderTray } from './tray.js';
import { drawMessageIcon } from './icons.js';

const WM_MOUSEMOVE = 0x200, WM_LBUTTONDOWN = 0x201, WM_LBUTTONUP = 0x202, WM_LBUTTONDBLCLK = 0x203;
const WS_CAPTION = 0x00C00000, WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000,
  WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000, WS_VSCROLL = 0x00200000, WS_CHILD = 0x40000000;
const BS_LEFTTEXT = 0x20, ES_PASSWORD = 0x20, SS_NOPREFIX = 0x80, LBS_MULTIPLESEL = 0x8;
const VK = {
  Enter: 0x0d, Escape: 0x1b, Tab: 0x09, Backspace: 0x08, Delete: 0x2e, Insert: 0x2d,
  ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28, Home: 0x24, End: 0x23,
  PageUp: 0x21, PageDown: 0x22,
};

let state = null;          // the latest state from the program
let version = 0;
let resourceNames = {};    // image key -> resource name
let openMenu = null;       // { hwnd, index } of the menu bar popup shown
let openCombo = null;      // the combo box whose list is shown
let drag = null;           // a window being moved or resized
let pressed = null;        // the control holding the mouse
let lastBeeps = null;
const screenEl = document.getElementById('screen');
const trayEl = document.getElementById('tray');
const statusEl = document.getElementById('status');

// ---------------------------------------------------------------------------
// Talking to the program.

// The secret comes in the address's fragment (#k=…), which the browser never
// sends anywhere; the page takes it out of the address bar and keeps it in
// this tab's session storage (scoped to this origin and port), so that a
// reload still works. Every request carries it in the X-Vr-Key header.
const KEY_NAME = 'vrkey';
function takeKey() {
  const m = /(?:^#|&)k=([0-9a-f]{32})(?:&|$)/.exec(location.hash);
  if (m) {
    try { sessionStorage.setItem(KEY_NAME, m[1]); } catch (e) { /* storage off: this load only */ }
    history.replaceState(null, '', location.pathname + location.search);
    return m[1];
  }
  try { return sessionStorage.getItem(KEY_NAME) || ''; } catch (e) { return ''; }
}
const key = takeKey();
export function authorized(path, options = {}) {
  return fetch(path, { ...options, headers: { ...(options.headers || {}), 'X-Vr-Key': key }, credentials: 'omit' });
}

// A request to the program; resolves with its status and, when refused, the reason.
export async function request(path, body) {
  try {
    const res = await authorized(path, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
    });
    let error = '';
    if (!res.ok && res.status !== 202) {
      error = `status ${res.status}`;
      try { error = (await res.json()).error || error; } catch (e) { /* not JSON */ }
    }
    return { status: res.status, error };
  } catch (e) {
    return { status: 0, error: 'The program does not answer.' };
  }
}

export async function post(path, body) {
  const { status, error } = await request(path, body);
  if (status === 409) {
    // Input for a disabled window (behind a modal box): Windows beeps.
    beep(0);
  } else if (status === 0) {
    statusEl.textContent = error;
  } else if (error) {
    statusEl.textContent = `Refused: ${error}`;
  }
  return status;
}
// Input goes out one request at a time, so that the program gets it in the
// order it was given (keys of a word, a button's press before its release).
let inputQueue = Promise.resolve();
const input = (body) => {
  inputQueue = inputQueue.then(() => post('/api/input', body));
  return inputQueue;
};

async function follow() {
  for (;;) {
    try {
      const res = await authorized(`/api/state?since=${version}`, { cache: 'no-store' });
      if (!res.ok) {
        statusEl.textContent = res.status === 403 ? 'Refused: open the address the program printed.'
          : res.status === 429 ? 'Too many pages follow the program: close some.' : `Error ${res.status}`;
        await sleep(2000);
        continue;
      }
      const data = await res.json();
      if (data.state && data.version !== version) {
        version = data.version;
        state = data.state;
        render();
      }
      if (data.closed) {
        statusEl.textContent = 'The program has ended.';
        document.body.dataset.ended = 'yes';
        return;
      }
      if (statusEl.textContent.startsWith('The program does not') || statusEl.textContent.startsWith('Reconnecting')) {
        statusEl.textContent = '';
      }
    } catch (e) {
      statusEl.textContent = 'Reconnecting…';
      await sleep(1000);
    }
  }
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---------------------------------------------------------------------------
// Drawing.
function el(tag, cls, parent) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (parent) parent.appendChild(e);
  return e;
}

// Text with its mnemonic underlined.
function mnemonicText(parent, text, noPrefix) {
  if (noPrefix) {
    parent.appendChild(document.createTextNode(text));
    return;
  }
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (c === '&' && i + 1 < text.length) {
      if (text[i + 1] === '&') {
        parent.appendChild(document.createTextNode('&'));
      } else {
        el('u', null, parent).textContent = text[i + 1];
      }
      i += 2;
    } else {
      let j = text.indexOf('&', i);
      if (j < 0) j = text.length;
      parent.appendChild(document.createTextNode(text.slice(i, j)));
      i = j;
    }
  }
}

function mnemonicOf(text) {
  const m = /&([^&])/.exec(text || '');
  return m ? m[1].toLowerCase() : null;
}

function place(e, r, origin) {
  e.style.left = `${r[0] - origin[0]}px`;
  e.style.top = `${r[1] - origin[1]}px`;
  e.style.width = `${Math.max(0, r[2] - r[0])}px`;
  e.style.height = `${Math.max(0, r[3] - r[1])}px`;
}

function pictureCanvas(w, parent, width, height) {
  const canvas = el('canvas', 'picture', parent);
  canvas.width = Math.max(1, width);
  canvas.height = Math.max(1, height);
  const { texts, keys } = drawPicture(canvas, w.pic || []);
  canvas.dataset.text = texts.join('\n');
  canvas.dataset.images = keys.map((k) => resourceNames[k] || k).join(' ');
  return canvas;
}

function renderTopLevel(w, container) {
  const e = el('div', 'win top', container);
  place(e, w.r, [0, 0]);
  e.dataset.h = w.h;
  e.dataset.cls = w.cls;
  e.dataset.text = w.text;
  if (w.act) e.classList.add('active');
  if (w.mb) e.classList.add('msgbox');
  if (!w.en) e.classList.add('disabled-top');
  const c = w.c, r = w.r;
  const border = Math.max(0, c[0] - r[0]);
  const hasMenu = Array.isArray(w.menu) && w.menu.length > 0;
  const menuH = hasMenu ? state.metrics.menu : 0;
  // Frame band (sizing or dialog frame) in the active border colour.
  if (border > 1) {
    const band = el('div', 'frame-band', e);
    band.style.boxShadow = `inset 0 0 0 ${border - 1}px ${w.act ? '#c0c0c0' : '#e0e0e0'}`;
  }
  if ((w.style & WS_CAPTION) === WS_CAPTION) {
    const cap = el('div', 'caption', e);
    const capTop = Math.max(0, border - 1);
    const capH = Math.max(0, c[1] - r[1] - menuH - capTop - 1);
    cap.style.left = `${capTop}px`;
    cap.style.top = `${capTop}px`;
    cap.style.width = `${r[2] - r[0] - 2 * capTop - 2}px`;
    cap.style.height = `${capH}px`;
    el('span', 'title', cap).textContent = w.text;
    if (w.style & WS_SYSMENU) el('span', 'sysbox', cap);
    let right = 0;
    for (const [bit, sign] of [[WS_MAXIMIZEBOX, '▲'], [WS_MINIMIZEBOX, '▼']]) {
      if (w.style & bit) {
        const b = el('span', 'sizebox', cap);
        b.style.right = `${right}px`;
        b.textContent = sign;
        right += 18;
      }
    }
    cap.addEventListener('mousedown', (ev) => startDrag(ev, w, 'move'));
  }
  if (hasMenu) renderMenuBar(w, e, container, [c[0] - r[0] - 1, c[1] - r[1] - menuH - 1, c[2] - r[0] - 1, c[1] - r[1] - 1]);
  const client = el('div', w.cls === '#32770' || w.mb ? 'client' : 'client app', e);
  client.style.left = `${c[0] - r[0] - 1}px`;
  client.style.top = `${c[1] - r[1] - 1}px`;
  client.style.width = `${c[2] - c[0]}px`;
  client.style.height = `${c[3] - c[1]}px`;
  client.dataset.h = w.h;
  if (w.pic) pictureCanvas(w, client, c[2] - c[0], c[3] - c[1]);
  if (w.mb && w.icon) {
    const icon = el('canvas', 'mbicon', client);
    icon.width = 32;
    icon.height = 32;
    icon.style.left = '16px';
    icon.style.top = '16px';
    icon.dataset.icon = String(w.icon);
    drawMessageIcon(icon, w.icon);
  }
  attachMouse(client, w, c);
  if (w.style & WS_THICKFRAME) {
    const grip = el('div', 'resize-grip', e);
    grip.addEventListener('mousedown', (ev) => startDrag(ev, w, 'size'));
  }
  e.addEventListener('mousedown', () => {
    if (!w.act && w.en) input({ action: 'activate', hwnd: w.h });
  }, true);
  return { e, origin: [c[0], c[1]], client };
}

function renderMenuBar(w, parent, container, box) {
  const bar = el('div', 'menubar', parent);
  bar.style.left = `${box[0]}px`;
  bar.style.top = `${box[1]}px`;
  bar.style.width = `${box[2] - box[0]}px`;
  bar.style.height = `${box[3] - box[1]}px`;
  w.menu.forEach((item, index) => {
    const it = el('span', 'item', bar);
    if (item.help) it.classList.add('help');
    if (item.gray) it.classList.add('gray');
    mnemonicText(it, item.t || '');
    it.dataset.menu = stripMnemonic(item.t || '').trim();
    const isOpen = openMenu && openMenu.hwnd === w.h && openMenu.index === index;
    if (isOpen) it.classList.add('open');
    it.addEventListener('mousedown', (ev) => {
      ev.stopPropagation();
      ev.preventDefault();
      if (item.gray || !w.en) return;
      if (!item.items) {
        input({ action: 'menu', hwnd: w.h, id: item.id });
        openMenu = null;
      } else {
        openMenu = isOpen ? null : { hwnd: w.h, index };
      }
      render();
    });
    if (isOpen && item.items) {
      // On the screen itself, so that a window's edge does not cut it off.
      const drop = el('div', 'dropdown', container);
      const x0 = w.r[0] + 1 + box[0], y0 = w.r[1] + 1 + box[3];
      drop.style.left = `${x0}px`;
      drop.style.top = `${y0}px`;
      queueMicrotask(() => {
        let left = x0 + it.offsetLeft;
        if (item.help) left = x0 + it.offsetLeft + it.offsetWidth - drop.offsetWidth;
        drop.style.left = `${Math.max(0, left)}px`;
      });
      for (const sub of item.items) {
        if (sub.sep || !sub.t) {
          el('div', 'sep', drop);
          continue;
        }
        const mi = el('div', 'mi', drop);
        if (sub.gray) mi.classList.add('gray');
        if (sub.chk) mi.classList.add('chk');
        mnemonicText(mi, sub.t);
        mi.dataset.menu = stripMnemonic(sub.t).trim();
        mi.addEventListener('mousedown', (ev) => {
          ev.stopPropagation();
          ev.preventDefault();
          if (sub.gray) return;
          openMenu = null;
          input({ action: 'menu', hwnd: w.h, id: sub.id });
          render();
        });
      }
    }
  });
}

function buttonKind(w) { return w.style & 0x0f; }

function renderChild(w, parent, origin) {
  const e = el('div', 'win child', parent);
  place(e, w.r, origin);
  e.dataset.h = w.h;
  e.dataset.cls = w.cls;
  e.dataset.id = w.id;
  e.dataset.text = w.text;
  if (!w.en) e.classList.add('disabled');
  const cls = (w.cls || '').toUpperCase();
  const width = w.r[2] - w.r[0], height = w.r[3] - w.r[1];
  if (cls === 'BUTTON') {
    const kind = buttonKind(w);
    if (kind === 0x0b || (w.pic && kind !== 7)) {
      e.classList.add('ownerdraw');
      e.dataset.pushed = w.push ? 'yes' : 'no';
      pictureCanvas(w, e, width, height);
    } else if (kind === 0 || kind === 1) {
      e.classList.add('push');
      if (w.def) e.classList.add('def');
      if (w.push) e.classList.add('pushed');
      if (w.foc) e.classList.add('focus');
      mnemonicText(el('span', null, e), w.text);
    } else if (kind === 7) {
      e.classList.add('group');
      e.style.zIndex = '0';
      el('div', 'line', e);
      if (w.text) mnemonicText(el('span', 'label', e), w.text);
    } else {
      const radio = kind === 4 || kind === 9;
      e.classList.add(radio ? 'radio' : 'check');
      if (w.style & BS_LEFTTEXT) e.classList.add('left');
      const mark = el('span', radio ? 'dot' : 'box', e);
      if (w.chk === 1) mark.classList.add('on');
      if (w.chk === 2) mark.classList.add('third');
      e.dataset.checked = String(w.chk || 0);
      mnemonicText(el('span', null, e), w.text);
      if (w.foc) e.classList.add('focus');
    }
  } else if (cls === 'EDIT') {
    e.classList.add('edit');
    let text = w.text || '';
    if (w.style & ES_PASSWORD) text = '*'.repeat(text.length);
    const scroll = w.scroll || 0;
    const caret = (w.caret ?? text.length) - scroll;
    const shown = text.slice(scroll);
    const [ss, se] = w.ss ? [w.ss[0] - scroll, w.ss[1] - scroll] : [caret, caret];
    const a = Math.max(0, Math.min(ss, se)), b = Math.max(0, Math.max(ss, se));
    e.appendChild(document.createTextNode(shown.slice(0, a)));
    if (b > a) el('span', 'sel', e).textContent = shown.slice(a, b);
    if (w.foc && b === a) el('span', 'caret', e);
    e.appendChild(document.createTextNode(shown.slice(b)));
    if (w.foc) e.classList.add('focus');
  } else if (cls === 'STATIC') {
    const kind = w.style & 0x0f;
    if (kind === 3) {
      const key = Object.keys(resourceNames).find((k) => k.startsWith('i') &&
        (resourceNames[k] || '').toLowerCase() === (w.text || '').toLowerCase());
      const img = image(key);
      if (img) e.appendChild(img.cloneNode());
    } else if (kind >= 4 && kind <= 9) {
      const colours = ['#000', '#808080', '#fff'];
      const c = colours[(kind - 4) % 3];
      if (kind <= 6) e.style.background = c;
      else e.style.border = `1px solid ${c}`;
    } else {
      e.classList.add('static');
      if (kind === 1) e.classList.add('center');
      if (kind === 2) e.classList.add('right');
      if (kind === 0x0b || kind === 0x0c) e.classList.add('nowrap');
      // A carriage return alone breaks the line, as DrawText does; CSS would show a blank.
      mnemonicText(e, (w.text || '').replace(/\r\n?/g, '\n'), (w.style & SS_NOPREFIX) !== 0);
    }
    if (w.pic) pictureCanvas(w, e, width, height);
  } else if (cls === 'LISTBOX') {
    e.classList.add('list');
    const items = w.items || [];
    const sel = new Set(w.sel || []);
    const top = w.top || 0;
    const rows = Math.ceil(height / 16);
    for (let i = top; i < Math.min(items.length, top + rows); ++i) {
      const row = el('div', 'row', e);
      row.textContent = items[i];
      row.dataset.index = i;
      if (sel.has(i)) row.classList.add('sel');
      if (w.foc && w.caret === i) row.classList.add('caret');
    }
    e.dataset.items = items.length;
    if (w.style & WS_VSCROLL) el('div', 'vscroll', e);
  } else if (cls === 'COMBOBOX') {
    e.classList.add('combo');
    e.textContent = w.text || '';
    const arrow = el('div', 'arrow', e);
    arrow.addEventListener('mousedown', (ev) => {
      ev.stopPropagation();
      ev.preventDefault();
      if (!w.en) return;
      openCombo = openCombo === w.h ? null : w.h;
      render();
    });
    if (openCombo === w.h) renderComboList(w, parent, origin);
  } else if (cls === 'SCROLLBAR') {
    e.classList.add('scrollbar');
  } else {
    // A window of a registered class: its own picture on its own background.
    e.style.background = '#fff';
    if (w.pic) pictureCanvas(w, e, w.c[2] - w.c[0], w.c[3] - w.c[1]);
  }
  attachMouse(e, w, w.r);
  return { e, origin: [w.r[0], w.r[1]] };
}

// The drop-down list of a combo box, shown by the page; choosing an item
// selects it in the program as a click in the list would.
function renderComboList(w, parent, origin) {
  const list = el('div', 'win child list combolist', parent);
  const items = w.items || [];
  place(list, [w.r[0], w.r[3], w.r[2], w.r[3] + Math.min(8, Math.max(1, items.length)) * 16 + 2], origin);
  list.style.zIndex = '900';
  items.forEach((text, i) => {
    const row = el('div', 'row', list);
    row.textContent = text;
    row.dataset.index = i;
    if (text === w.text) row.classList.add('sel');
    row.addEventListener('mousedown', (ev) => {
      ev.stopPropagation();
      ev.preventDefault();
      openCombo = null;
      input({ action: 'select', hwnd: w.h, indexes: [i] });
      render();
    });
  });
}

function attachMouse(e, w, clientRect) {
  e.addEventListener('mousedown', (ev) => {
    if (ev.button !== 0 || ev.target.closest('.menubar, .dropdown, .caption, .resize-grip')) return;
    if (ev.currentTarget !== ev.target.closest('[data-h]')) return;  // the innermost window takes it
    ev.preventDefault();
    screenEl.focus();
    if (openMenu) {
      openMenu = null;
      render();
    }
    const rect = e.getBoundingClientRect();
    const x = Math.round(ev.clientX - rect.left), y = Math.round(ev.clientY - rect.top);
    const isList = (w.cls || '').toUpperCase() === 'LISTBOX';
    const message = isList && ev.detail >= 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    pressed = { h: w.h, el: e };
    input({ action: 'mouse', hwnd: w.h, message, x, y, keys: 1 });
  });
}

document.addEventListener('mouseup', (ev) => {
  if (drag) return finishDrag(ev);
  if (!pressed) return;
  const { h, el: e } = pressed;
  pressed = null;
  const rect = e.getBoundingClientRect();
  const x = Math.round(ev.clientX - rect.left), y = Math.round(ev.clientY - rect.top);
  input({ action: 'mouse', hwnd: h, message: WM_LBUTTONUP, x, y, keys: 0 });
});

document.addEventListener('mousemove', (ev) => {
  if (drag) {
    moveDrag(ev);
  } else if (pressed && ev.buttons & 1) {
    const rect = pressed.el.getBoundingClientRect();
    const x = Math.round(ev.clientX - rect.left), y = Math.round(ev.clientY - rect.top);
    const inside = x >= 0 && y >= 0 && x < rect.width && y < rect.height;
    if (inside !== pressed.inside) {
      pressed.inside = inside;
      input({ action: 'mouse', hwnd: pressed.h, message: WM_MOUSEMOVE, x, y, keys: 1 });
    }
  }
});

// Moving and resizing: the page shows an outline; the program moves the window on release.
function startDrag(ev, w, mode) {
  if (ev.button !== 0) return;
  ev.preventDefault();
  ev.stopPropagation();
  if (!w.act && w.en) input({ action: 'activate', hwnd: w.h });
  const outline = el('div', 'outline', screenEl);
  place(outline, w.r, [0, 0]);
  drag = { w, mode, x0: ev.clientX, y0: ev.clientY, outline, rect: [...w.r] };
}
function moveDrag(ev) {
  const dx = Math.round(ev.clientX - drag.x0), dy = Math.round(ev.clientY - drag.y0);
  const r = drag.w.r;
  drag.rect = drag.mode === 'move' ? [r[0] + dx, r[1] + dy, r[2] + dx, r[3] + dy]
    : [r[0], r[1], Math.max(r[0] + 100, r[2] + dx), Math.max(r[1] + 40, r[3] + dy)];
  place(drag.outline, drag.rect, [0, 0]);
}
function finishDrag() {
  const d = drag;
  drag = null;
  d.outline.remove();
  if (d.rect.some((v, i) => v !== d.w.r[i])) input({ action: 'move', hwnd: d.w.h, rect: d.rect });
}

function render() {
  if (!state) return;
  if (drag) return;  // the outline stays until the release
  const scr = state.screen;
  screenEl.style.width = `${scr.w}px`;
  screenEl.style.height = `${scr.h}px`;
  const built = new Map();
  const frag = document.createDocumentFragment();
  const byHandle = new Map(state.windows.map((w) => [w.h, w]));
  let hourglass = false;
  let sysModal = false;
  for (const w of state.windows) {
    if (!w.vis) continue;
    if (w.wait) hourglass = true;
    if (w.p === 0 || !byHandle.has(w.p)) {
      if (w.sysmodal) {
        el('div', 'overlay', frag);
        sysModal = true;
      }
      built.set(w.h, renderTopLevel(w, frag));
    } else {
      const parent = built.get(w.p);
      if (!parent) continue;  // inside a hidden window
      const host = parent.client || parent.e;
      built.set(w.h, renderChild(w, host, parent.origin));
    }
  }
  screenEl.replaceChildren(frag);
  screenEl.classList.toggle('wait', hourglass);
  screenEl.dataset.version = String(version);
  screenEl.dataset.sysmodal = sysModal ? 'yes' : 'no';
  renderTray(trayEl, state.tray, request);
  if (lastBeeps !== null && state.beeps > lastBeeps) beep(state.beep);
  lastBeeps = state.beeps;
  document.body.dataset.beeps = String(state.beeps);
}

// ---------------------------------------------------------------------------
// Sound.
let audio = null;
function beep(type) {
  try {
    audio = audio || new AudioContext();
    const osc = audio.createOscillator();
    const gain = audio.createGain();
    osc.frequency.value = type === 0x10 ? 440 : type === 0x30 ? 660 : 880;
    gain.gain.value = 0.1;
    osc.connect(gain).connect(audio.destination);
    osc.start();
    osc.stop(audio.currentTime + 0.12);
  } catch (e) { /* no sound here */ }
}

// ---------------------------------------------------------------------------
// Keyboard: to the focused window, as the keyboard would.
function activeTop() {
  if (!state) return null;
  return state.windows.find((w) => w.act && w.vis) || null;
}

function menuKey(ev) {
  const top = state && state.windows.find((w) => w.h === openMenu.hwnd);
  const item = top && top.menu && top.menu[openMenu.index];
  if (!item) {
    openMenu = null;
    return true;
  }
  if (ev.key === 'Escape') {
    openMenu = null;
  } else if (ev.key === 'ArrowRight' || ev.key === 'ArrowLeft') {
    const n = top.menu.length;
    openMenu = { hwnd: top.h, index: (openMenu.index + (ev.key === 'ArrowRight' ? 1 : n - 1)) % n };
  } else if (ev.key.length === 1) {
    const sub = (item.items || []).find((s) => !s.sep && !s.gray && mnemonicOf(s.t) === ev.key.toLowerCase());
    if (sub) {
      openMenu = null;
      input({ action: 'menu', hwnd: top.h, id: sub.id });
    }
  }
  render();
  return true;
}

document.addEventListener('keydown', (ev) => {
  if (!state || ev.target.closest('#tray')) return;
  if (openMenu && menuKey(ev)) {
    ev.preventDefault();
    return;
  }
  if (ev.ctrlKey || ev.metaKey) return;
  const fkey = /^F([1-9]|1[0-2])$/.exec(ev.key);
  if (ev.altKey && ev.key.length === 1) {
    ev.preventDefault();
    const top = activeTop();
    const letter = ev.key.toLowerCase();
    const index = top && top.menu ? top.menu.findIndex((m) => mnemonicOf(m.t) === letter) : -1;
    if (index >= 0 && top.en) {
      openMenu = { hwnd: top.h, index };
      render();
      return;
    }
    input({ action: 'key', hwnd: 0, vk: letter.toUpperCase().charCodeAt(0), alt: true });
  } else if (fkey) {
    ev.preventDefault();
    input({ action: 'key', hwnd: 0, vk: 0x6f + Number(fkey[1]), alt: ev.altKey, shift: ev.shiftKey });
  } else if (VK[ev.key]) {
    ev.preventDefault();
    input({ action: 'key', hwnd: 0, vk: VK[ev.key], shift: ev.shiftKey });
  } else if (ev.key === ' ') {
    ev.preventDefault();
    const focus = state.windows.find((w) => w.foc);
    if (focus && (focus.cls || '').toUpperCase() === 'EDIT') input({ action: 'type', hwnd: 0, text: ' ' });
    else input({ action: 'key', hwnd: 0, vk: 0x20 });
  } else if (ev.key.length === 1) {
    ev.preventDefault();
    input({ action: 'type', hwnd: 0, text: ev.key });
  }
});

document.addEventListener('mousedown', (ev) => {
  if (openMenu && !ev.target.closest('.menubar, .dropdown')) {
    openMenu = null;
    render();
  }
  if (openCombo && !ev.target.closest('.combolist, .combo')) {
    openCombo = null;
    render();
  }
});

setImageListener(() => render(), authorized);
authorized('/api/resources')
  .then((r) => (r.ok ? r.json() : []))
  .then((list) => {
    for (const entry of list) resourceNames[entry.key] = entry.name ?? String(entry.id);
    render();
  })
  .catch(() => {});
follow();
