// Drawing a window's GDI picture (the list of drawing operations its own
// procedure recorded) on a canvas, in client coordinates.

const DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10,
  DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100, DT_NOPREFIX = 0x800;
export const LINE_HEIGHT = 16;
export const FONT = 'bold 12px "Liberation Sans", Arial, Helvetica, sans-serif';

export function colour(ref) {
  if (ref === null || ref === undefined) return null;
  const r = ref & 255, g = (ref >> 8) & 255, b = (ref >> 16) & 255;
  return `rgb(${r},${g},${b})`;
}

// Images of the program's resources, loaded once (with the page's key, as
// every request to the program); redraw when one arrives.
const images = new Map();
let onImageLoaded = () => {};
let load = (path) => fetch(path);
export function setImageListener(fn, loader) {
  onImageLoaded = fn;
  if (loader) load = loader;
}
export function image(key) {
  if (!key) return null;
  let img = images.get(key);
  if (!img) {
    img = new Image();
    img.onload = () => onImageLoaded();
    images.set(key, img);
    load(`/api/image/${encodeURIComponent(key)}`)
      .then((res) => (res.ok ? res.blob() : null))
      .then((blob) => { if (blob) img.src = URL.createObjectURL(blob); })
      .catch(() => {});
  }
  return img.complete && img.naturalWidth > 0 ? img : null;
}

// Removes the & of mnemonics ("&&" is a literal ampersand).
export function stripMnemonic(text) {
  return text.replace(/&(.)/g, '$1').replace(/&$/, '');
}

function breakLines(ctx, text, width, wordBreak) {
  const paragraphs = text.split(/\r\n|\r|\n/);
  if (!wordBreak) return paragraphs;
  const lines = [];
  for (const p of paragraphs) {
    const words = p.split(/(\s+)/);
    let line = '';
    for (const w of words) {
      const next = line + w;
      if (line !== '' && ctx.measureText(next.trimEnd()).width > width) {
        lines.push(line.trimEnd());
        line = w.trimStart();
      } else {
        line = next;
      }
    }
    lines.push(line);
  }
  return lines;
}

function drawText(ctx, op) {
  const [l, t, r, b] = op.r;
  const fmt = op.fmt || 0;
  let text = op.t || '';
  if (!(fmt & DT_NOPREFIX)) text = stripMnemonic(text);
  ctx.save();
  if (!(fmt & DT_NOCLIP)) {
    ctx.beginPath();
    ctx.rect(l, t, r - l, b - t);
    ctx.clip();
  }
  ctx.font = FONT;
  ctx.textBaseline = 'top';
  const single = (fmt & DT_SINGLELINE) !== 0;
  const lines = single ? [text.replace(/\r\n|\r|\n/g, ' ')] : breakLines(ctx, text, r - l, (fmt & DT_WORDBREAK) !== 0);
  const height = lines.length * LINE_HEIGHT;
  let y = t;
  if (single && (fmt & DT_VCENTER)) y = t + Math.floor((b - t - LINE_HEIGHT) / 2);
  else if (single && (fmt & DT_BOTTOM)) y = b - LINE_HEIGHT;
  for (const line of lines) {
    const w = ctx.measureText(line).width;
    let x = l;
    if (fmt & DT_CENTER) x = l + (r - l - w) / 2;
    else if (fmt & DT_RIGHT) x = r - w;
    if (op.bo) {
      ctx.fillStyle = colour(op.bc);
      ctx.fillRect(x, y, w, LINE_HEIGHT);
    }
    ctx.fillStyle = colour(op.tc) || '#000';
    ctx.fillText(line, x, y + 2);
    y += LINE_HEIGHT;
  }
  ctx.restore();
  return height;
}

function shape(ctx, op, path) {
  ctx.beginPath();
  path();
  if (op.brush !== null) {
    ctx.fillStyle = colour(op.brush);
    ctx.fill();
  }
  if (op.pen !== null) {
    ctx.strokeStyle = colour(op.pen);
    ctx.lineWidth = 1;
    ctx.stroke();
  }
}

// Draws ops on canvas; returns the texts and image keys drawn (for tests and
// screen readers).
export function drawPicture(canvas, ops) {
  const ctx = canvas.getContext('2d');
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  const texts = [], keys = [];
  for (const op of ops) {
    const [l, t, r, b] = op.r;
    ctx.save();
    if (op.clip) {
      // Drawing outside the clip rectangle does not show (the gauge draws its halves so).
      const [cl, ct, cr, cb] = op.clip;
      ctx.beginPath();
      ctx.rect(cl, ct, cr - cl, cb - ct);
      ctx.clip();
    }
    switch (op.k) {
      case 'fill':
        ctx.fillStyle = colour(op.brush ?? 0xffffff);
        ctx.fillRect(l, t, r - l, b - t);
        break;
      case 'frame':
        ctx.strokeStyle = colour(op.brush ?? op.pen ?? 0);
        ctx.lineWidth = 1;
        ctx.strokeRect(l + 0.5, t + 0.5, r - l - 1, b - t - 1);
        break;
      case 'rect':
        shape(ctx, op, () => ctx.rect(l + 0.5, t + 0.5, r - l - 1, b - t - 1));
        break;
      case 'round':
        shape(ctx, op, () => ctx.roundRect(l + 0.5, t + 0.5, r - l - 1, b - t - 1,
          [Math.min((op.cw || 0) / 2, (r - l) / 2), Math.min((op.ch || 0) / 2, (b - t) / 2)]));
        break;
      case 'ellipse':
        shape(ctx, op, () => ctx.ellipse((l + r) / 2, (t + b) / 2, Math.abs(r - l) / 2, Math.abs(b - t) / 2, 0, 0, 2 * Math.PI));
        break;
      case 'line':
        ctx.beginPath();
        ctx.moveTo(l + 0.5, t + 0.5);
        ctx.lineTo(r + 0.5, b + 0.5);
        ctx.strokeStyle = colour(op.pen ?? 0);
        ctx.stroke();
        break;
      case 'text':
        drawText(ctx, op);
        texts.push(op.t || '');
        break;
      case 'icon':
      case 'bitmap': {
        keys.push(op.img || '');
        const img = image(op.img);
        if (img) {
          const w = r > l ? r - l : img.naturalWidth, h = b > t ? b - t : img.naturalHeight;
          if (op.src) {
            // Part of the picture: [x, y, width, height] of the source.
            const [sx, sy, sw, sh] = op.src;
            ctx.drawImage(img, sx, sy, sw || img.naturalWidth - sx, sh || img.naturalHeight - sy, l, t, w, h);
          } else {
            ctx.drawImage(img, l, t, w, h);
          }
        }
        break;
      }
    }
    ctx.restore();
  }
  return { texts, keys };
}
