// The progress dialog's two window classes: the percentage gauge "PRO" and
// the status text "stext".
//
// The gauge keeps its range in window word 0 and its position in word 2.
// It draws a black frame; inside, the part left of the split point is the
// fill colour with the percentage in white, the part right of it white with
// the percentage in the fill colour, so the text reads across the split.
#include <cstdio>

#include "install/install.h"

namespace {

// Draws the gauge and the status line, and registers both window classes. The gauge's messages
// store their value through set_word, which repaints at once, and painting reads both words back,
// so the window itself holds the state. The status text is kept by the default window procedure
// and fetched again at each paint.
constexpr int RANGE_WORD = 0;
constexpr int POS_WORD = 2;

COLORREF fill_colour() { return fMono ? RGB(0, 0, 0) : RGB(0, 0, 255); }

void paint_gauge(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  InflateRect(&r, -1, -1);
  // The words come back unsigned; the SHORT cast restores the sign, so a stored -5 (0xFFFB) is
  // clamped to 0 below instead of reading as 65531.
  int range = static_cast<SHORT>(GetWindowWord(hwnd, RANGE_WORD));
  int pos = static_cast<SHORT>(GetWindowWord(hwnd, POS_WORD));
  // Also keeps the two divisions below from dividing by zero.
  if (range <= 0) range = 1;
  if (pos > range) pos = range;
  if (pos < 0) pos = 0;
  int width = r.right - r.left;
  // With r from 1 to 101 the width is 100: position 50 of 100 splits at 1 + 50 + 1 = 52. Position
  // 0 still fills one column, and position 100 gives 102, which is cut back to 101.
  int split = r.left + static_cast<int>(static_cast<long>(width) * pos / range) + 1;
  if (split > r.right) split = r.right;
  char text[16];
  // The clamping keeps the percentage within 0 to 100, so the text is four characters long, as the
  // literal 4 in the calls below requires: 7 gives two blanks and "7%".
  std::snprintf(text, sizeof text, "%3d%%", static_cast<int>(static_cast<long>(pos) * 100 / range));
  POINT extent{};
  GetTextExtentPoint(dc, text, 4, &extent);
  int x = r.left + (width - static_cast<int>(extent.x)) / 2;
  int y = r.top + (r.bottom - r.top - static_cast<int>(extent.y)) / 2;
  RECT left = {r.left, r.top, split, r.bottom};
  RECT right = {split, r.top, r.right, r.bottom};
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, fill_colour());
  // Both calls draw the whole text at the same x and y; only the clipping rectangle and the
  // colours differ, so the halves of a digit meet exactly at the split.
  ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &left, text, 4, nullptr);
  SetTextColor(dc, fill_colour());
  SetBkColor(dc, RGB(255, 255, 255));
  ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &right, text, 4, nullptr);
  EndPaint(hwnd, &ps);
}

void set_word(HWND hwnd, int index, int value) {
  SetWindowWord(hwnd, index, static_cast<WORD>(value));
  InvalidateRect(hwnd, nullptr, FALSE);
  // Paints now, without waiting for the caller to return to a message loop.
  UpdateWindow(hwnd);
}

LRESULT CALLBACK gauge_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      SetWindowWord(hwnd, RANGE_WORD, 100);
      SetWindowWord(hwnd, POS_WORD, 0);
      return 0;
    case PRO_SETRANGE:
      set_word(hwnd, RANGE_WORD, static_cast<int>(wParam));
      return 0;
    case PRO_SETPOS:
      set_word(hwnd, POS_WORD, static_cast<int>(wParam));
      return 0;
    case PRO_DELTAPOS:
      // The sum is stored unclamped: 90 plus 20 is kept as 110 and drawn as 100%, and a later -20
      // returns it to 90.
      set_word(hwnd, POS_WORD, static_cast<SHORT>(GetWindowWord(hwnd, POS_WORD)) + static_cast<int>(wParam));
      return 0;
    case WM_PAINT:
      paint_gauge(hwnd);
      return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK stext_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT: {
      // The default procedure must store the new text first, because the repaint below reads it
      // back.
      LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      UpdateWindow(hwnd);
      return r;
    }
    case WM_ERASEBKGND:
      // Claims the background is erased; WM_PAINT fills the whole client area, so erasing would
      // only add flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      char text[256];
      int n = GetWindowText(hwnd, text, sizeof text);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      ExtTextOut(dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, text, static_cast<UINT>(n), nullptr);
      EndPaint(hwnd, &ps);
      return 0;
    }
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

BOOL register_gauge_classes(HINSTANCE instance) {
  WNDCLASS wc{};
  wc.lpfnWndProc = gauge_proc;
  // Room for the two words at offsets 0 and 2.
  wc.cbWndExtra = 4;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "PRO";
  if (!RegisterClass(&wc)) return FALSE;
  wc = WNDCLASS{};
  wc.lpfnWndProc = stext_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "stext";
  return RegisterClass(&wc) != 0;
}
