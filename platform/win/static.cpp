// The "STATIC" class: texts, frames and icons. Texts and frames are drawn by
// the front end from the window's text and style; an icon static paints its
// icon into its picture.
#include <cstdlib>

#include "platform/win/internal.h"

namespace win::detail {

namespace {

bool is_icon(const Window& w) { return (w.style & 0x0F) == SS_ICON; }

void load_icon_from_text(Window& w) {
  HICON icon = nullptr;
  if (!w.text.empty()) {
    LPCSTR name = w.text.c_str();
    if (w.text[0] == '#') name = MAKEINTRESOURCE(static_cast<WORD>(std::atoi(w.text.c_str() + 1)));
    icon = LoadIcon(w.instance ? w.instance : reinterpret_cast<HINSTANCE>(1), name);
  }
  w.icon = icon;
}

// The picture of an icon static: its icon at (0, 0), there from the start.
void show_icon(HWND hwnd) {
  Window* w = find_window(hwnd);
  if (!w) return;
  clear_picture(*w);
  if (!w->icon) return;
  HDC dc = GetDC(hwnd);
  DrawIcon(dc, 0, 0, w->icon);
  ReleaseDC(hwnd, dc);
}

}  // namespace

LRESULT static_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = find_window(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_CREATE:
      if (is_icon(*w)) {
        load_icon_from_text(*w);
        if (w->icon) {
          auto* image = reinterpret_cast<const win::res::Image*>(w->icon);
          // An icon static takes the size of its icon.
          w->rect.right = w->rect.left + image->width;
          w->rect.bottom = w->rect.top + image->height;
        }
        show_icon(hwnd);
      }
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_SETTEXT:
      DefWindowProc(hwnd, message, wParam, lParam);
      if ((w = find_window(hwnd)) && is_icon(*w)) {
        load_icon_from_text(*w);
        show_icon(hwnd);
      }
      return TRUE;
    case STM_SETICON: {
      HICON old = w->icon;
      w->icon = reinterpret_cast<HICON>(wParam);
      show_icon(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
      return reinterpret_cast<LRESULT>(w->icon);
    case WM_ENABLE:
      notify_change();
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if ((w = find_window(hwnd)) && w->icon) DrawIcon(dc, 0, 0, w->icon);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace win::detail
