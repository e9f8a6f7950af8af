// The four message box icons, drawn on a 32 × 32 canvas: stop (hand),
// question, exclamation and information (asterisk).
const MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONASTERISK = 0x40;

export function drawMessageIcon(canvas, type) {
  const ctx = canvas.getContext('2d');
  ctx.clearRect(0, 0, 32, 32);
  ctx.lineWidth = 1;
  ctx.strokeStyle = '#000';
  const letter = (text, colour, y = 17, size = 20) => {
    ctx.fillStyle = colour;
    ctx.font = `bold ${size}px "Liberation Serif", "Times New Roman", serif`;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText(text, 16, y);
  };
  switch (type & 0xf0) {
    case MB_ICONHAND:
      ctx.fillStyle = '#ff0000';
      ctx.beginPath();
      ctx.arc(16, 16, 14, 0, 2 * Math.PI);
      ctx.fill();
      ctx.stroke();
      letter('STOP', '#fff', 16, 9);
      break;
    case MB_ICONQUESTION:
      ctx.fillStyle = '#fff';
      ctx.beginPath();
      ctx.arc(16, 14, 12, 0, 2 * Math.PI);
      ctx.fill();
      ctx.stroke();
      letter('?', '#000080', 15);
      break;
    case MB_ICONEXCLAMATION:
      ctx.fillStyle = '#ffff00';
      ctx.beginPath();
      ctx.moveTo(16, 2);
      ctx.lineTo(30, 29);
      ctx.lineTo(2, 29);
      ctx.closePath();
      ctx.fill();
      ctx.stroke();
      letter('!', '#000', 20);
      break;
    case MB_ICONASTERISK:
    default:
      ctx.fillStyle = '#fff';
      ctx.beginPath();
      ctx.arc(16, 14, 12, 0, 2 * Math.PI);
      ctx.fill();
      ctx.stroke();
      letter('i', '#000080', 15);
      break;
  }
}
