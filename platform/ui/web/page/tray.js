// The drive tray beside the screen: each diskette drive with its medium, and
// the buttons to eject, insert an image of the images folder, make a new
// blank diskette and switch write-protect. Each button is a request; the
// tray shows only what the program reports back, and why an action was
// refused (no such medium, no room for another blank diskette).

let lastKey = '';
let messageEl = null;  // kept across redraws
// The choices in the selects survive redraws.
const chosen = { image: {}, format: {} };

function button(parent, text, onClick, name) {
  const b = document.createElement('button');
  b.type = 'button';
  b.textContent = text;
  if (name) b.dataset.action = name;
  b.addEventListener('click', onClick);
  parent.appendChild(b);
  return b;
}

function select(parent, options, value, onChange, name, label) {
  const s = document.createElement('select');
  s.dataset.choice = name;
  s.setAttribute('aria-label', label);
  for (const o of options) {
    const opt = document.createElement('option');
    opt.value = o;
    opt.textContent = o;
    s.appendChild(opt);
  }
  if (value && options.includes(value)) s.value = value;
  s.addEventListener('change', () => onChange(s.value));
  parent.appendChild(s);
  return s;
}

function message() {
  if (!messageEl) {
    messageEl = document.createElement('p');
    messageEl.className = 'tray-message';
    messageEl.setAttribute('role', 'status');
  }
  return messageEl;
}

// Draws the tray anew when what it shows changed; says whether it did.
export function renderTray(tray, data, request) {
  const key = JSON.stringify(data);
  if (key === lastKey) return false;  // keep the selects as the user left them
  lastKey = key;
  tray.replaceChildren();
  const title = document.createElement('h2');
  title.textContent = 'Drives';
  tray.appendChild(title);
  tray.appendChild(message());
  if (!data || data.drives.length === 0) {
    tray.appendChild(document.createTextNode('No diskette drives'));
    return true;
  }
  for (const d of data.drives) {
    const box = document.createElement('div');
    box.className = 'drive';
    box.dataset.drive = d.letter;
    const head = document.createElement('div');
    head.innerHTML = '';
    const name = document.createElement('b');
    name.textContent = `${d.letter}: (${d.capacity})`;
    head.appendChild(name);
    const medium = document.createElement('span');
    medium.className = 'medium';
    medium.dataset.medium = d.image;
    medium.textContent = ` ${d.image || 'empty'}${d.protected ? ' — write-protected' : ''}`;
    head.appendChild(medium);
    box.appendChild(head);

    const act = async (body) => {
      const { status, error } = await request('/api/tray', { drive: d.letter, ...body });
      message().textContent = error ? `${d.letter}: ${error}` : '';
      return status;
    };
    const row1 = document.createElement('div');
    row1.className = 'row';
    button(row1, 'Eject', () => act({ action: 'eject' }), 'eject').disabled = !d.image;
    const protect = document.createElement('label');
    const check = document.createElement('input');
    check.type = 'checkbox';
    check.checked = d.protected;
    check.dataset.action = 'protect';
    check.disabled = !d.image;
    check.addEventListener('change', () => act({ action: 'protect', on: check.checked }));
    protect.appendChild(check);
    protect.appendChild(document.createTextNode(' Write-protect'));
    row1.appendChild(protect);
    box.appendChild(row1);

    const row2 = document.createElement('div');
    row2.className = 'row';
    if (data.images.length > 0) {
      const current = chosen.image[d.letter] || data.images[0];
      select(row2, data.images, current, (v) => { chosen.image[d.letter] = v; }, 'image', `Image to insert in ${d.letter}:`);
      button(row2, 'Insert', () => act({ action: 'insert', image: chosen.image[d.letter] || data.images[0] }), 'insert');
      box.appendChild(row2);
    }

    const row3 = document.createElement('div');
    row3.className = 'row';
    const formats = data.formats || [];
    const preferred = formats.includes(d.capacity) ? d.capacity : formats[0];
    select(row3, formats, chosen.format[d.letter] || preferred, (v) => { chosen.format[d.letter] = v; }, 'format',
      `Size of a new blank diskette for ${d.letter}:`);
    button(row3, 'New blank', () => act({ action: 'blank', format: chosen.format[d.letter] || preferred }), 'blank');
    box.appendChild(row3);
    tray.appendChild(box);
  }
  return true;
}
