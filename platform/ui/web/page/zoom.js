// The screen's size in the browser window. "Fit" takes the largest whole
// multiple of the screen that fits beside the drive tray (crisp pixels, as
// emulators show old screens), or a fraction below one when not even the
// screen's own size fits; 1× and 2× are fixed. The choice is remembered by
// the browser (local storage) for the next visit.
const STORE = 'vrzoom';
const CHOICES = [['fit', 'Fit'], ['1', '1×'], ['2', '2×']];

let choice = remembered();
let scale = 1;

function remembered() {
  try {
    const v = localStorage.getItem(STORE);
    return CHOICES.some(([value]) => value === v) ? v : 'fit';
  } catch (e) {
    return 'fit';
  }
}

// How many page pixels one screen pixel takes now.
export function zoomScale() { return scale; }

// The largest scale at which a w × h screen fits the room left in the window.
function fitScale(w, h, room) {
  const k = Math.min(room.width / w, room.height / h);
  if (!(k > 0)) return 1;
  return k >= 1 ? Math.floor(k) : k;
}

// The room the screen may take: the window less the desk's padding and gap,
// the side column (zoom and tray) and the status line under the desk.
function room(desk, side, status) {
  const style = getComputedStyle(desk);
  const padX = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
  const padY = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
  const gap = parseFloat(style.columnGap) || 0;
  const frameBorder = 4;  // the screen's 2px frame on each side
  return {
    width: document.documentElement.clientWidth - padX - gap - side.offsetWidth - frameBorder,
    height: window.innerHeight - padY - status.offsetHeight - frameBorder,
  };
}

// Sizes the frame around the screen and scales the screen inside it.
export function layoutScreen(parts, screen) {
  const { desk, frame, screenEl, side, status } = parts;
  const next = choice === 'fit' ? fitScale(screen.w, screen.h, room(desk, side, status)) : Number(choice);
  scale = next;
  frame.style.width = `${screen.w * scale}px`;
  frame.style.height = `${screen.h * scale}px`;
  screenEl.style.transform = scale === 1 ? '' : `scale(${scale})`;
  screenEl.classList.toggle('smooth', !Number.isInteger(scale));
  frame.dataset.scale = String(scale);
}

// The zoom choice beside the tray: a labelled select; relayout is called
// after every change of the choice and of the window's size.
export function setupZoom(select, relayout) {
  for (const [value, text] of CHOICES) {
    const option = document.createElement('option');
    option.value = value;
    option.textContent = text;
    select.appendChild(option);
  }
  select.value = choice;
  select.addEventListener('change', () => {
    choice = select.value;
    try { localStorage.setItem(STORE, choice); } catch (e) { /* storage off: this visit only */ }
    relayout();
  });
  window.addEventListener('resize', relayout);
}
