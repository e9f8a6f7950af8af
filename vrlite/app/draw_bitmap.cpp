// Copying a whole bitmap onto a device context.
#include "vrlite/app/app.h"

// Blits through a memory DC in the target's mapping mode, with the bitmap's pixel size converted
// to logical units.
int draw_bitmap(HDC dc, HBITMAP bitmap, int x, int y) {
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  SetMapMode(memory, GetMapMode(dc));

  BITMAP info{};
  GetObject(bitmap, sizeof info, &info);
  POINT size{info.bmWidth, info.bmHeight};
  DPtoLP(dc, &size, 1);
  POINT origin{0, 0};
  DPtoLP(memory, &origin, 1);
  BitBlt(dc, x, y, size.x, size.y, memory, origin.x, origin.y, SRCCOPY);

  // Deselects the bitmap so that its owner can delete it later.
  SelectObject(memory, previous);
  DeleteDC(memory);
  return 0;
}
