// The page: follows the program's screen (long polling the state), draws the
// window tree in the look of Windows 3.1 and sends mouse and keyboard input
// back. It never changes program state by itself: every action is a request
// the program's own message loop carries out.
import { drawPicture, setImageListener, stripMnemonic, image } from './picture.js';
import { renderTray } from './tray.js';
import { drawMessageIcon } from './icons.js';
import { layoutScreen, setupZoom, zoomScale } from './zoom.js';

const WM_MOUSEMOVE = 0x200, WM_LBUTTONDOWN = 0x201, WM_LBUTTONUP = 0x202, WM_LBUTTONDBLCLK = 0x203;
const VK = {
  Enter: 0x0d, Escape: 0x1b, Tab: 0x09, Backspace: 0x08, Delete: 0x2e, Insert: 0x2d,
  ArrowLeft: 0x25, ArrowUp: 0x26, ArrowRight: 0x27, ArrowDown: 0x28, Home: 0x24, End: 0x23,
  PageUp: 0x21, PageDown: 0x22,
};

let state = null;          // the latest state from the program
let version = 0;
let resourceNames = {};    // image key -> resource name
let openMenu = null;       // { hwnd, index } of the menu bar popup shown
const comboScroll = new Map();  // a dropped combo list's scroll position, by handle, across redraws
let drag = null;           // a window being moved or resized
let pressed = null;        // the control holding the mouse
let pressedBox = null;     // a title-bar box held down: { h, command }
let lastBeeps = null;
let focusTarget = null;    // the element of the program's focused window, this render
const screenEl = document.getElementById('screen');
const trayEl = document.getElementById('tray');
const statusEl = document.getElementById('status');
const screenParts = {
  desk: document.getElementById('desk'), frame: document.getElementById('frame'), screenEl,
  side: document.getElementById('side'), status: statusEl,
};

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

// The state an answer brings: the whole of it, or (with "base", the version
// this page holds) what changed since, completed from the state held. Each
// run of unchanged windows ({same: [first, count]}) is the held state's own
// window objects, so that drawing knows them unchanged without comparing.
// null when the answer does not fit what the page holds.
function stateOf(data) {
  if (data.base === undefined) return data.state;
  if (!state || data.base !== version) return null;
  const next = { ...state, ...data.state, windows: [] };
  for (const w of data.state.windows) {
    if (w.h !== undefined) {
      changed.add(w);
      next.windows.push(w);
      continue;
    }
    const [first, count] = Array.isArray(w.same) ? w.same : [];
    if (!(first >= 0 && count > 0 && first + count <= state.windows.length)) return null;
    for (let i = first; i < first + count; i += 1) next.windows.push(state.windows[i]);
  }
  return next;
}

async function follow() {
  for (;;) {
    try {
      const res = await authorized(`/api/state?since=${version}&changes=1`, { cache: 'no-store' });
      if (!res.ok) {
        statusEl.textContent = res.status === 403 ? 'Refused: open the address the program printed.'
          : res.status === 429 ? 'Too many pages follow the program: close some.' : `Error ${res.status}`;
        await sleep(2000);
        continue;
      }
      const data = await res.json();
      if (data.state && data.version !== version) {
        const next = stateOf(data);
        if (!next) {
          version = 0;  // the next answer brings everything
          continue;
        }
        version = data.version;
        state = next;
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

// The program's windows in the state drawn last, by handle. Elements kept
// from an earlier state answer input for their window as it is now (made
// inactive or disabled since they were drawn).
let current = new Map();
const live = (w) => current.get(w.h) || w;

// What of a top-level window shows whether it is active and enabled: set when
// it is drawn, and again when only that changed.
function showTopState(e, band, w) {
  e.classList.toggle('active', !!w.act);
  e.classList.toggle('disabled-top', !w.en);
  if (w.en) e.removeAttribute('aria-disabled');
  else e.setAttribute('aria-disabled', 'true');
  // Frame band (sizing or dialog frame) in the active border colour.
  const border = Math.max(0, w.c[0] - w.r[0]);
  if (band) band.style.boxShadow = `inset 0 0 0 ${border - 1}px ${w.act ? '#c0c0c0' : '#e0e0e0'}`;
}

function renderTopLevel(w, container) {
  const e = el('div', 'win top', container);
  place(e, w.r, [0, 0]);
  e.dataset.h = w.h;
  e.setAttribute('role', w.role || 'region');
  if (w.name) e.setAttribute('aria-label', w.name);
  const owner = state.windows.find((o) => o.h === w.o);
  if ((w.role === 'dialog' || w.role === 'alertdialog') && (w.sysmodal || (owner && !owner.en))) {
    e.setAttribute('aria-modal', 'true');
  }
  e.dataset.cls = w.cls;
  e.dataset.text = w.text;
  if (w.mb) e.classList.add('msgbox');
  const c = w.c, r = w.r;
  const border = Math.max(0, c[0] - r[0]);
  const hasMenu = Array.isArray(w.menu) && w.menu.length > 0;
  const menuH = hasMenu ? state.metrics.menu : 0;
  const band = border > 1 ? el('div', 'frame-band', e) : null;
  showTopState(e, band, w);
  const frame = w.frame || {};
  if (frame.caption) {
    const cap = el('div', 'caption', e);
    const capTop = Math.max(0, border - 1);
    const capH = Math.max(0, c[1] - r[1] - menuH - capTop - 1);
    cap.style.left = `${capTop}px`;
    cap.style.top = `${capTop}px`;
    cap.style.width = `${r[2] - r[0] - 2 * capTop - 2}px`;
    cap.style.height = `${capH}px`;
    el('span', 'title', cap).textContent = w.text;
    if (frame.sysmenu) {
      // A double click on the system menu box closes the window.
      const sys = el('span', 'sysbox', cap);
      sys.addEventListener('mousedown', (ev) => {
        ev.stopPropagation();
        ev.preventDefault();
        if (ev.button === 0 && ev.detail >= 2 && live(w).en) input({ action: 'syscommand', hwnd: w.h, command: 'close' });
      });
    }
    let right = 0;
    const boxes = [[frame.maxbox, frame.zoomed ? 'restore' : 'maximize'], [frame.minbox, 'minimize']];
    for (const [has, command] of boxes) {
      if (!has) continue;
      const b = el('span', `sizebox ${command}`, cap);
      b.style.right = `${right}px`;
      b.dataset.command = command;
      b.setAttribute('role', 'button');
      b.setAttribute('aria-label', command[0].toUpperCase() + command.slice(1));
      b.tabIndex = -1;
      if (pressedBox && pressedBox.h === w.h && pressedBox.command === command) b.classList.add('down');
      b.addEventListener('mousedown', (ev) => {
        ev.stopPropagation();
        ev.preventDefault();
        if (ev.button !== 0 || !live(w).en) return;
        pressedBox = { h: w.h, command };
        b.classList.add('down');
      });
      right += 18;
    }
    cap.addEventListener('mousedown', (ev) => {
      // A double click on the title maximizes the window or restores it.
      if (ev.button === 0 && ev.detail >= 2 && frame.maxbox && live(w).en) {
        ev.preventDefault();
        input({ action: 'syscommand', hwnd: w.h, command: frame.zoomed ? 'restore' : 'maximize' });
      } else if (!frame.zoomed) {
        startDrag(ev, live(w), 'move');  // a maximized window stays where it is
      }
    });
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
  if (frame.sizable && !frame.zoomed) renderSizingFrame(e, w, border);
  e.addEventListener('mousedown', () => {
    const now = live(w);
    if (!now.act && now.en) input({ action: 'activate', hwnd: w.h });
  }, true);
  return { e, origin: [c[0], c[1]], client, band };
}

// A minimized window: its class's icon on the desktop with its title under
// it. A double click (or Enter while it is active) opens it again.
function renderMinimized(w, container) {
  const e = el('div', 'win top iconic', container);
  place(e, w.r, [0, 0]);
  e.dataset.h = w.h;
  e.dataset.cls = w.cls;
  e.dataset.text = w.text;
  e.setAttribute('role', 'button');
  e.setAttribute('aria-label', w.name);
  if (!w.en) e.setAttribute('aria-disabled', 'true');
  e.tabIndex = -1;
  if (w.act) {
    e.classList.add('active');
    // Nothing else has the focus while an icon is active: the keys go to it.
    if (!state.windows.some((o) => o.foc)) focusTarget = e;
  }
  const img = image(w.clsicon);
  if (img) {
    const copy = e.appendChild(img.cloneNode());
    copy.alt = '';
    copy.className = 'iconimage';
  } else {
    el('div', 'iconimage generic', e);
  }
  el('div', 'icontitle', e).textContent = w.text;
  e.addEventListener('mousedown', (ev) => {
    if (ev.button !== 0) return;
    ev.preventDefault();
    ev.stopPropagation();
    if (!w.en) {
      beep(0);
      return;
    }
    screenEl.focus();
    if (ev.detail >= 2) input({ action: 'syscommand', hwnd: w.h, command: 'restore' });
    else if (!w.act) input({ action: 'activate', hwnd: w.h });
  });
}

// The sizing frame: a zone for each edge and corner with its cursor, a
// corner reaching along both its edges as far as a title-bar button does.
// The numbers are the edges as the program hears them (WMSZ_*).
const EDGE_CURSORS = {
  1: 'ew-resize', 2: 'ew-resize', 3: 'ns-resize', 6: 'ns-resize',
  4: 'nwse-resize', 8: 'nwse-resize', 5: 'nesw-resize', 7: 'nesw-resize',
};
const draggedEdges = (edge) => ({
  left: edge === 1 || edge === 4 || edge === 7, right: edge === 2 || edge === 5 || edge === 8,
  top: edge >= 3 && edge <= 5, bottom: edge >= 6,
});
function renderSizingFrame(e, w, b) {
  const width = w.r[2] - w.r[0], height = w.r[3] - w.r[1];
  const k = Math.max(b, Math.min(b + state.metrics.caption, Math.floor(width / 2), Math.floor(height / 2)));
  const zones = [
    [3, k, 0, width - 2 * k, b], [6, k, height - b, width - 2 * k, b],
    [1, 0, k, b, height - 2 * k], [2, width - b, k, b, height - 2 * k],
    [4, 0, 0, k, b], [4, 0, 0, b, k], [5, width - k, 0, k, b], [5, width - b, 0, b, k],
    [7, 0, height - b, k, b], [7, 0, height - k, b, k], [8, width - k, height - b, k, b], [8, width - b, height - k, b, k],
  ];
  for (const [edge, x, y, zw, zh] of zones) {
    const zone = el('div', 'edge', e);
    zone.dataset.edge = String(edge);
    // Inside the window's 1-pixel border, as its other parts are placed.
    zone.style.left = `${x - 1}px`;
    zone.style.top = `${y - 1}px`;
    zone.style.width = `${Math.max(0, zw)}px`;
    zone.style.height = `${Math.max(0, zh)}px`;
    zone.style.cursor = EDGE_CURSORS[edge];
    zone.addEventListener('mousedown', (ev) => startDrag(ev, live(w), 'size', edge));
  }
}

function renderMenuBar(w, parent, container, box) {
  const bar = el('div', 'menubar', parent);
  bar.setAttribute('role', 'menubar');
  bar.setAttribute('aria-label', w.name || w.text);
  bar.style.left = `${box[0]}px`;
  bar.style.top = `${box[1]}px`;
  bar.style.width = `${box[2] - box[0]}px`;
  bar.style.height = `${box[3] - box[1]}px`;
  w.menu.forEach((item, index) => {
    const it = el('span', 'item', bar);
    it.setAttribute('role', 'menuitem');
    it.setAttribute('aria-label', stripMnemonic(item.t || '').trim());
    if (item.items) it.setAttribute('aria-haspopup', 'menu');
    if (item.help) it.classList.add('help');
    if (item.gray) {
      it.classList.add('gray');
      it.setAttribute('aria-disabled', 'true');
    }
    mnemonicText(it, item.t || '');
    it.dataset.menu = stripMnemonic(item.t || '').trim();
    const isOpen = openMenu && openMenu.hwnd === w.h && openMenu.index === index;
    if (isOpen) it.classList.add('open');
    if (item.items) it.setAttribute('aria-expanded', isOpen ? 'true' : 'false');
    it.addEventListener('mousedown', (ev) => {
      ev.stopPropagation();
      ev.preventDefault();
      if (item.gray || !live(w).en) return;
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
      drop.setAttribute('role', 'menu');
      drop.setAttribute('aria-label', stripMnemonic(item.t || '').trim());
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
          el('div', 'sep', drop).setAttribute('role', 'separator');
          continue;
        }
        const mi = el('div', 'mi', drop);
        mi.setAttribute('role', sub.chk ? 'menuitemcheckbox' : 'menuitem');
        mi.setAttribute('aria-label', stripMnemonic(sub.t).trim());
        if (sub.chk) mi.setAttribute('aria-checked', 'true');
        if (sub.gray) {
          mi.classList.add('gray');
          mi.setAttribute('aria-disabled', 'true');
        }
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

// What assistive tools hear of a window: its role, name and states, as the
// program's snapshot gives them.
function accessible(e, w) {
  if (w.role && w.role !== 'text') e.setAttribute('role', w.role);
  if (w.name && w.role !== 'text' && w.role !== 'presentation') e.setAttribute('aria-label', w.name);
  if (!w.en) e.setAttribute('aria-disabled', 'true');
  if (w.role === 'checkbox' || w.role === 'radio') {
    e.setAttribute('aria-checked', w.chk === 2 ? 'mixed' : w.chk === 1 ? 'true' : 'false');
  }
  if (w.foc) {
    e.tabIndex = 0;
    e.classList.add('focus');
    focusTarget = e;
  } else if (w.role && w.role !== 'text' && w.role !== 'presentation') {
    e.tabIndex = -1;
  }
}

function renderChild(w, parent, origin) {
  const e = el('div', 'win child', parent);
  place(e, w.r, origin);
  e.dataset.h = w.h;
  e.dataset.cls = w.cls;
  e.dataset.id = w.id;
  e.dataset.text = w.text;
  e.dataset.kind = w.kind;
  if (!w.en) e.classList.add('disabled');
  accessible(e, w);
  const width = w.r[2] - w.r[0], height = w.r[3] - w.r[1];
  switch (w.kind) {
    case 'picture':
      e.classList.add('ownerdraw');
      e.dataset.pushed = w.push ? 'yes' : 'no';
      pictureCanvas(w, e, width, height);
      break;
    case 'push':
      e.classList.add('push');
      if (w.def) e.classList.add('def');
      if (w.push) {
        e.classList.add('pushed');
        e.setAttribute('aria-pressed', 'true');
      }
      mnemonicText(el('span', null, e), w.text);
      break;
    case 'group':
      e.classList.add('group');
      e.style.zIndex = '0';
      el('div', 'line', e);
      if (w.text) mnemonicText(el('span', 'label', e), w.text);
      break;
    case 'check':
    case 'radio': {
      const radio = w.kind === 'radio';
      e.classList.add(radio ? 'radio' : 'check');
      if (w.lefttext) e.classList.add('left');
      const mark = el('span', radio ? 'dot' : 'box', e);
      if (w.chk === 1) mark.classList.add('on');
      if (w.chk === 2) mark.classList.add('third');
      e.dataset.checked = String(w.chk || 0);
      mnemonicText(el('span', null, e), w.text);
      break;
    }
    case 'edit': {
      e.classList.add('edit');
      // The snapshot holds only stars for a password field; its name is its label's.
      const text = w.text || '';
      const scroll = w.scroll || 0;
      const caret = (w.caret ?? text.length) - scroll;
      const shown = text.slice(scroll);
      const [ss, se] = w.ss ? [w.ss[0] - scroll, w.ss[1] - scroll] : [caret, caret];
      const a = Math.max(0, Math.min(ss, se)), b = Math.max(0, Math.max(ss, se));
      e.appendChild(document.createTextNode(shown.slice(0, a)));
      if (b > a) el('span', 'sel', e).textContent = shown.slice(a, b);
      if (w.foc && b === a) el('span', 'caret', e);
      e.appendChild(document.createTextNode(shown.slice(b)));
      break;
    }
    case 'icon': {
      const key = Object.keys(resourceNames).find((k) => k.startsWith('i') &&
        (resourceNames[k] || '').toLowerCase() === (w.text || '').toLowerCase());
      const img = image(key);
      if (img) {
        const copy = e.appendChild(img.cloneNode());
        copy.alt = '';  // the window itself is the named picture
      }
      break;
    }
    case 'fill':
    case 'frame': {
      const c = ['#000', '#808080', '#fff'][w.shade || 0];
      if (w.kind === 'fill') e.style.background = c;
      else e.style.border = `1px solid ${c}`;
      break;
    }
    case 'static':
      e.classList.add('static');
      if (w.align === 'center') e.classList.add('center');
      if (w.align === 'right') e.classList.add('right');
      if (w.wrap === false) e.classList.add('nowrap');
      showText(e, w);
      break;
    case 'list': {
      e.classList.add('list');
      if (w.multi) e.setAttribute('aria-multiselectable', 'true');
      const items = w.items || [];
      const sel = new Set(w.sel || []);
      const top = w.top || 0;
      const rows = Math.ceil(height / 16);
      for (let i = top; i < Math.min(items.length, top + rows); ++i) {
        const row = el('div', 'row', e);
        row.setAttribute('role', 'option');
        row.setAttribute('aria-selected', sel.has(i) ? 'true' : 'false');
        row.textContent = items[i];
        row.dataset.index = i;
        if (sel.has(i)) row.classList.add('sel');
        if (w.foc && w.caret === i) row.classList.add('caret');
      }
      e.dataset.items = items.length;
      if (w.vscroll) el('div', 'vscroll', e);
      break;
    }
    case 'combo':
      // The program drops its list on a click (or F4, Alt+Down); the list is drawn over every window.
      e.classList.add('combo');
      if (w.drop) {
        e.setAttribute('aria-expanded', w.dropped ? 'true' : 'false');
        if (w.dropped) e.setAttribute('aria-controls', `combolist-${w.h}`);
      }
      e.textContent = w.text || '';
      if (w.drop) el('div', 'arrow', e);
      break;
    case 'scrollbar':
      e.classList.add('scrollbar');
      break;
    default:
      // A window of a registered class: its own picture on its own background.
      e.style.background = '#fff';
      if (w.pic) pictureCanvas(w, e, w.c[2] - w.c[0], w.c[3] - w.c[1]);
  }
  if (w.pic && w.kind === 'static') pictureCanvas(w, e, width, height);
  attachMouse(e, w, w.r);
  return { e, origin: [w.r[0], w.r[1]] };
}

// The dropped list of a combo box, where the program says it drops down:
// on the screen itself, over every window, as Windows shows it. Choosing a
// line is a click on it in the program's list, which then goes up.
function renderComboList(w, container) {
  const list = el('div', 'list combolist', container);
  list.id = `combolist-${w.h}`;
  list.dataset.h = w.h;
  list.setAttribute('role', 'listbox');
  list.setAttribute('aria-label', w.name);
  place(list, w.drop, [0, 0]);
  const items = w.items || [];
  const sel = new Set(w.sel || []);
  items.forEach((text, i) => {
    const row = el('div', 'row', list);
    row.setAttribute('role', 'option');
    row.setAttribute('aria-selected', sel.has(i) ? 'true' : 'false');
    row.textContent = text;
    row.dataset.index = i;
    if (sel.has(i)) row.classList.add('sel');
    row.addEventListener('mousedown', (ev) => {
      ev.stopPropagation();
      ev.preventDefault();
      if (ev.button === 0) input({ action: 'select', hwnd: w.h, indexes: [i] });
    });
  });
  list.dataset.top = String((w.top || 0) * 16);
  list.addEventListener('scroll', () => comboScroll.set(w.h, list.scrollTop));
}

// Where the pointer is in a window's own pixels, whatever the screen's scale.
function pointIn(ev, e) {
  const rect = e.getBoundingClientRect();
  const s = zoomScale();
  return {
    x: Math.floor((ev.clientX - rect.left) / s), y: Math.floor((ev.clientY - rect.top) / s),
    width: rect.width / s, height: rect.height / s,
  };
}

function attachMouse(e, w, clientRect) {
  e.addEventListener('mousedown', (ev) => {
    if (ev.button !== 0 || ev.target.closest('.menubar, .dropdown, .caption, .edge')) return;
    if (ev.currentTarget !== ev.target.closest('[data-h]')) return;  // the innermost window takes it
    ev.preventDefault();
    // A disabled window takes no input, here as in the program (which refuses it too);
    // a disabled top-level window (behind a modal box) beeps, as Windows does.
    if (!live(w).en) {
      if (w.p === 0) beep(0);
      return;
    }
    screenEl.focus();
    if (openMenu) {
      openMenu = null;
      render();
    }
    const { x, y } = pointIn(ev, e);
    const isList = (w.cls || '').toUpperCase() === 'LISTBOX';
    const message = isList && ev.detail >= 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    pressed = { h: w.h, el: e };
    input({ action: 'mouse', hwnd: w.h, message, x, y, keys: 1 });
  });
}

document.addEventListener('mouseup', (ev) => {
  if (drag) return finishDrag(ev);
  if (pressedBox) {
    // A box acts when it is let go over it, as Windows' own do.
    const box = pressedBox;
    pressedBox = null;
    const over = document.elementFromPoint(ev.clientX, ev.clientY)?.closest('.sizebox');
    const top = over?.closest('.win.top');
    if (over && top && Number(top.dataset.h) === box.h && over.dataset.command === box.command) {
      input({ action: 'syscommand', hwnd: box.h, command: box.command });
    }
    render();
    return;
  }
  if (!pressed) return;
  const { h, el: e } = pressed;
  pressed = null;
  const { x, y } = pointIn(ev, e);
  input({ action: 'mouse', hwnd: h, message: WM_LBUTTONUP, x, y, keys: 0 });
});

document.addEventListener('mousemove', (ev) => {
  if (drag) {
    moveDrag(ev);
  } else if (pressed && ev.buttons & 1) {
    const { x, y, width, height } = pointIn(ev, pressed.el);
    const inside = x >= 0 && y >= 0 && x < width && y < height;
    if (inside !== pressed.inside) {
      pressed.inside = inside;
      input({ action: 'mouse', hwnd: pressed.h, message: WM_MOUSEMOVE, x, y, keys: 1 });
    }
  }
});

// Moving and resizing: the page shows an outline; the program moves or sizes
// the window on release (holding its frame within its track sizes).
function startDrag(ev, w, mode, edge = 0) {
  if (ev.button !== 0 || !w.en) return;
  ev.preventDefault();
  ev.stopPropagation();
  if (!w.act) input({ action: 'activate', hwnd: w.h });
  const outline = el('div', 'outline', screenEl);
  place(outline, w.r, [0, 0]);
  if (edge) document.documentElement.style.cursor = EDGE_CURSORS[edge];
  drag = { w, mode, edge, x0: ev.clientX, y0: ev.clientY, outline, rect: [...w.r] };
}
function moveDrag(ev) {
  const s = zoomScale();
  const dx = Math.round((ev.clientX - drag.x0) / s), dy = Math.round((ev.clientY - drag.y0) / s);
  const r = drag.w.r;
  if (drag.mode === 'move') {
    drag.rect = [r[0] + dx, r[1] + dy, r[2] + dx, r[3] + dy];
  } else {
    const [minW, minH] = state.metrics.mintrack || [1, 1];
    const edges = draggedEdges(drag.edge);
    drag.rect = [
      edges.left ? Math.min(r[0] + dx, r[2] - minW) : r[0], edges.top ? Math.min(r[1] + dy, r[3] - minH) : r[1],
      edges.right ? Math.max(r[2] + dx, r[0] + minW) : r[2], edges.bottom ? Math.max(r[3] + dy, r[1] + minH) : r[3],
    ];
  }
  place(drag.outline, drag.rect, [0, 0]);
}
function finishDrag() {
  const d = drag;
  drag = null;
  d.outline.remove();
  document.documentElement.style.cursor = '';
  if (!d.rect.some((v, i) => v !== d.w.r[i])) return;
  if (d.mode === 'move') input({ action: 'move', hwnd: d.w.h, rect: d.rect });
  else input({ action: 'size', hwnd: d.w.h, edge: d.edge, rect: d.rect });
}

// The top-level windows drawn last time, by handle. A window drawn as it was
// (itself and what its drawing reads besides unchanged, its controls the same
// ones in the same order) keeps its element, and so does each control of it
// whose part of the state is as it was; a control that changed is drawn anew
// in its place. During a long run only the counters that change are redrawn.
let drawn = new Map();     // handle -> { top, key, shape, e, built, keys, focus }
let drawGeneration = 0;    // counts the pictures and resource names that arrived
let laidOut = '';          // the screen's size and the status line when the screen was last laid out

// What a top-level window's own drawing depends on besides itself and its controls.
function topKey(top, owner) {
  return JSON.stringify([owner ? owner.en : null, drawGeneration, state.metrics,
    openMenu && openMenu.hwnd === top.h ? openMenu.index : -1,
    pressedBox && pressedBox.h === top.h ? pressedBox.command : '']);
}

// A window's part of the state is the same: the same object (a window the
// program left unchanged arrives as the one held), or the same text, made
// once for each object.
const windowTexts = new WeakMap();
function windowText(w) {
  let text = windowTexts.get(w);
  if (text === undefined) {
    text = JSON.stringify(w);
    windowTexts.set(w, text);
  }
  return text;
}
// A window sent among the changes is not the same as the one held.
const changed = new WeakSet();
const sameWindow = (a, b) => a === b || (!!a && !!b && !changed.has(b) && windowText(a) === windowText(b));

// Two states of a window differ in nothing but the keys named (a key that
// comes and goes, as "act" does, is compared too).
function sameBut(a, b, names) {
  for (const k of new Set([...Object.keys(a), ...Object.keys(b)])) {
    if (names.includes(k) || a[k] === b[k]) continue;
    if (typeof a[k] !== 'object' || typeof b[k] !== 'object' || JSON.stringify(a[k]) !== JSON.stringify(b[k])) return false;
  }
  return true;
}
// A static text whose text alone changed (a counter, a file name) keeps its
// element and gets the new text, instead of a new element.
const onlyTextChanged = (a, b) => a.kind === 'static' && b.kind === 'static' && !a.pic && !b.pic &&
  sameBut(a, b, ['text', 'name']);
// A top-level window only made active or inactive (taking the focus or losing
// it), enabled or disabled (a box opened over it or closed: its style differs
// in WS_DISABLED alone) keeps its element and shows its new state there.
const WS_DISABLED = 0x08000000;
const onlyStateChanged = (a, b) => sameBut(a, b, ['act', 'en', 'foc', 'style']) &&
  ((a.style ^ b.style) & ~WS_DISABLED) === 0;
function showText(e, w) {
  e.dataset.text = w.text;
  e.replaceChildren();
  // A carriage return alone breaks the line, as DrawText does; CSS would show a blank.
  mnemonicText(e, (w.text || '').replace(/\r\n?/g, '\n'), !w.prefix);
}

function render() {
  if (!state) return;
  if (drag) return;  // the outline stays until the release
  const scr = state.screen;
  screenEl.style.width = `${scr.w}px`;
  screenEl.style.height = `${scr.h}px`;
  const built = new Map();
  // What the screen holds, bottom to top: windows, overlays, dropped lists.
  const frag = { nodes: [], appendChild(node) { this.nodes.push(node); return node; } };
  const active = document.activeElement;
  const ours = !active || active === document.body || screenEl.contains(active);
  focusTarget = null;
  const byHandle = new Map(state.windows.map((w) => [w.h, w]));
  current = byHandle;
  const isTop = (w) => w.p === 0 || !byHandle.has(w.p);
  // Each top-level window with the windows inside it, in the state's order.
  const groups = [];
  const groupOf = new Map();
  for (const w of state.windows) {
    let root = w;
    for (let depth = 0; !isTop(root) && depth < state.windows.length; depth += 1) root = byHandle.get(root.p);
    let group = groupOf.get(root.h);
    if (!group) {
      group = { top: root, members: [] };
      groupOf.set(root.h, group);
      groups.push(group);
    }
    group.members.push(w);
  }
  const hourglass = state.windows.some((w) => w.vis && w.wait);
  let sysModal = false;
  const dropped = [];
  const kept = new Map();
  for (const { top, members } of groups) {
    if (!top.vis) continue;
    if (top.sysmodal) {
      el('div', 'overlay', frag);
      sysModal = true;
    }
    if (top.kind === 'minimized') {
      renderMinimized(top, frag);  // an icon shows none of its children
      continue;
    }
    const key = topKey(top, byHandle.get(top.o));
    const shape = members.filter((w) => w.vis).map((w) => `${w.h}:${w.p}`).join(' ');
    const before = drawn.get(top.h);
    // An open menu's list is drawn beside its window, so that window is drawn anew.
    const menuOpen = openMenu && openMenu.hwnd === top.h;
    const same = before && before.shape === shape;
    const again = same && !menuOpen && sameWindow(before.top, top) && before.key === key;
    const restyled = same && !again && !menuOpen && before.key === key && onlyStateChanged(before.top, top);
    // A window that changed itself otherwise (its title, its menu opened) is
    // drawn anew around the elements of its controls.
    const reframed = same && !again && !restyled;
    const outerFocus = focusTarget;
    focusTarget = null;
    const own = new Map();
    const keys = new Map();
    const itself = again || restyled;
    own.set(top.h, itself ? before.built.get(top.h) : renderTopLevel(top, frag));
    if (itself) frag.appendChild(before.e);
    if (restyled) showTopState(before.e, before.built.get(top.h).band, top);
    for (const w of members) {
      if (w === top || !w.vis) continue;
      const parent = own.get(w.p);
      if (!parent) continue;  // inside a hidden window
      const pc = byHandle.get(w.p).c;
      const placed = { w, pc: String(pc) };
      keys.set(w.h, placed);
      // Kept where it is when it is as it was, inside the element it was in,
      // or moved into the window drawn anew.
      const old = same ? before.built.get(w.h) : null;
      const inPlace = old && parent === before.built.get(w.p);
      const moved = old && reframed && w.p === top.h;
      const was = inPlace || moved ? before.keys.get(w.h) : null;
      const keep = was && was.pc === placed.pc && (sameWindow(was.w, w) || onlyTextChanged(was.w, w));
      if (keep) {
        if (!sameWindow(was.w, w)) showText(old.e, w);
        if (moved) (parent.client || parent.e).appendChild(old.e);
        own.set(w.h, old);
        continue;
      }
      const host = inPlace ? document.createDocumentFragment() : parent.client || parent.e;
      const child = renderChild(w, host, parent.origin);
      own.set(w.h, child);
      // A control its window cuts off (the short form of a dialog) is not there for assistive tools either.
      if (pc && (w.r[0] >= pc[2] || w.r[1] >= pc[3] || w.r[2] <= pc[0] || w.r[3] <= pc[1])) {
        child.e.setAttribute('aria-hidden', 'true');
      }
      if (inPlace) old.e.replaceWith(child.e);
    }
    for (const [h, b] of own) built.set(h, b);
    const focused = members.find((w) => w !== top && w.foc && own.has(w.h));
    const focus = focused ? own.get(focused.h).e : null;
    kept.set(top.h, { top, key, shape, e: own.get(top.h).e, built: own, keys, focus });
    focusTarget = focus || outerFocus;
  }
  drawn = kept;
  for (const w of state.windows) if (!isTop(w) && built.has(w.h) && w.dropped && w.drop) dropped.push(w);
  for (const w of dropped) renderComboList(w, frag);  // over every window
  // A control held down keeps the mouse across redraws (its own press redraws
  // it): the release is placed in the control's new element, not the old one.
  const holder = pressed && built.get(pressed.h);
  if (holder) pressed.el = holder.client || holder.e;
  for (const h of comboScroll.keys()) if (!dropped.some((w) => w.h === h)) comboScroll.delete(h);
  // Elements kept where they are stay in the document untouched: neither
  // styled nor laid out again, and the focus stays in them.
  let at = screenEl.firstChild;
  for (const node of frag.nodes) {
    if (node === at) at = at.nextSibling;
    else screenEl.insertBefore(node, at);
  }
  while (at) {
    const next = at.nextSibling;
    at.remove();
    at = next;
  }
  for (const list of screenEl.querySelectorAll('.combolist')) {
    list.scrollTop = comboScroll.get(Number(list.dataset.h)) ?? Number(list.dataset.top);
  }
  // Focusing lays the page out at once: only when the focus moves.
  const focusNow = focusTarget || screenEl;
  if (ours && document.activeElement !== focusNow) focusNow.focus({ preventScroll: true });
  screenEl.classList.toggle('wait', hourglass);
  screenEl.dataset.version = String(version);
  screenEl.dataset.sysmodal = sysModal ? 'yes' : 'no';
  announceStatus();
  // The room left for the screen is measured (which lays the page out) only
  // when the screen's size, the tray or the status line may have changed it.
  const trayDrawn = renderTray(trayEl, state.tray, request);
  const room = `${scr.w}x${scr.h} ${statusEl.textContent}`;
  if (trayDrawn || room !== laidOut) {
    laidOut = room;
    layoutScreen(screenParts, scr);  // after the tray, whose width changes the room left
  }
  if (lastBeeps !== null && state.beeps > lastBeeps) beepWhenDrawn(state.beep);
  lastBeeps = state.beeps;
  document.body.dataset.beeps = String(state.beeps);
}

// ---------------------------------------------------------------------------
// A status window's changing texts (the file being copied, counters), read
// out politely and at most once a second: the texts of every modeless dialog.
const announceEl = document.getElementById('announce');
let announced = '';
let announceTimer = null;
let lastAnnounce = 0;
function statusText() {
  const modeless = state.windows.filter((w) => w.p === 0 && w.vis && w.kind === 'dialog' &&
    !state.windows.some((o) => o.h === w.o && !o.en));
  return modeless.map((d) => [d.name, ...state.windows.filter((c) => c.p === d.h && c.vis && c.kind === 'static' && c.text)
    .map((c) => stripMnemonic(c.text))].join(': ')).join('. ');
}
function announceStatus() {
  if (!announceEl || announceTimer) return;
  const wait = Math.max(0, lastAnnounce + 1000 - Date.now());
  announceTimer = setTimeout(() => {
    announceTimer = null;
    const text = state ? statusText() : '';
    if (text === announced) return;
    announced = text;
    lastAnnounce = Date.now();
    announceEl.textContent = text;
  }, wait);
}

// ---------------------------------------------------------------------------
// Sound.
// One audio context for the page, made when the page is idle after the
// first press of a mouse button or key: making one holds the page up for
// tens of milliseconds, too long at the moment the program beeps (the screen
// would wait for it). It is suspended while no beep sounds: a running one
// keeps the browser's audio threads rendering silence.
let audio = null;
let quiet = null;  // the timer that suspends it after the last beep
function audioContext() {
  if (!audio) {
    try {
      audio = new AudioContext();
      if (!quiet) audio.suspend().catch(() => {});
      // The first nodes a page makes cost it milliseconds more than later
      // ones: made here, while it is idle, not at the first beep.
      audio.createOscillator();
      audio.createGain();
    } catch (e) { /* no sound here */ }
  }
  return audio;
}
function prepareAudio() {
  if (window.requestIdleCallback) requestIdleCallback(audioContext, { timeout: 2000 });
  else setTimeout(audioContext, 200);
}
for (const type of ['pointerdown', 'keydown']) document.addEventListener(type, prepareAudio, { capture: true, once: true });
// A beep that the program sounded with what the screen now shows (a message
// box, a completion report) sounds once that screen is drawn, so that the box
// does not wait for the audio's start; a hidden page draws nothing, and there
// a timer sounds it.
function beepWhenDrawn(type) {
  let done = false;
  const sound = () => {
    if (done) return;
    done = true;
    beep(type);
  };
  requestAnimationFrame(() => setTimeout(sound, 0));
  setTimeout(sound, 100);
}
function beep(type) {
  const ctx = audioContext();
  if (!ctx) return;
  try {
    ctx.resume().catch(() => {});
    const osc = ctx.createOscillator();
    const gain = ctx.createGain();
    osc.frequency.value = type === 0x10 ? 440 : type === 0x30 ? 660 : 880;
    gain.gain.value = 0.1;
    osc.connect(gain).connect(ctx.destination);
    osc.start();
    osc.stop(ctx.currentTime + 0.12);
    clearTimeout(quiet);
    quiet = setTimeout(() => {
      quiet = null;
      ctx.suspend().catch(() => {});
    }, 500);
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
  if (!state || ev.target.closest('#side')) return;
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
});

// While a combo box's list is down, the combo box has the mouse, as in
// Windows: a press anywhere else goes to it (and takes the list up), and
// nothing under the pointer sees it.
document.addEventListener('mousedown', (ev) => {
  const combo = state && state.windows.find((w) => w.dropped && w.vis);
  if (!combo || ev.button !== 0 || ev.target.closest(`.combolist[data-h="${combo.h}"]`)) return;
  const box = screenEl.querySelector(`.child[data-h="${combo.h}"]`);
  if (!box || box.contains(ev.target)) return;
  ev.stopPropagation();
  ev.preventDefault();
  const { x, y } = pointIn(ev, box);
  input({ action: 'mouse', hwnd: combo.h, message: WM_LBUTTONDOWN, x, y, keys: 1 });
  input({ action: 'mouse', hwnd: combo.h, message: WM_LBUTTONUP, x, y, keys: 0 });
}, true);

setupZoom(document.getElementById('zoom'), () => { if (state) layoutScreen(screenParts, state.screen); });
setImageListener(() => { drawGeneration += 1; render(); }, authorized);
authorized('/api/resources')
  .then((r) => (r.ok ? r.json() : []))
  .then((list) => {
    for (const entry of list) resourceNames[entry.key] = entry.name ?? String(entry.id);
    drawGeneration += 1;
    render();
  })
  .catch(() => {});
follow();
