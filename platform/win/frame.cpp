// A top-level window's sizing frame: the track sizes a window may be dragged
// between (WM_GETMINMAXINFO) and a drag of one of its edges or corners.
#include <algorithm>

#include "platform/win/internal.h"

namespace win::detail {

MINMAXINFO track_limits(HWND hwnd) {
  auto& k = kernel();
  MINMAXINFO info{};
  Window* w = find_window(hwnd);
  if (!w) return info;
  // A maximized window's frame lies just outside the screen.
  LONG frame = nonclient_insets(w->style, w->ex_style, false).left;
  info.ptMaxSize = POINT{k.screen_width + 2 * frame, k.screen_height + 2 * frame};
  info.ptMaxPosition = POINT{-frame, -frame};
  info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  info.ptMaxTrackSize = info.ptMaxSize;
  SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  return info;
}

void size_by_frame(HWND hwnd, WPARAM edge, RECT r) {
  Window* w = find_window(hwnd);
  if (!w) return;
  MINMAXINFO limits = track_limits(hwnd);
  if (!(w = find_window(hwnd))) return;
  const RECT old = w->rect;
  bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
  bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
  // Only the dragged edges move; the size stays within the track sizes, the
  // edge held back being the dragged one.
  if (!left) r.left = old.left;
  if (!right) r.right = old.right;
  if (!top) r.top = old.top;
  if (!bottom) r.bottom = old.bottom;
  auto within = [](LONG size, LONG low, LONG high) { return std::clamp<LONG>(size, std::max<LONG>(1, low), std::max(low, high)); };
  LONG width = within(r.right - r.left, limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x);
  LONG height = within(r.bottom - r.top, limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y);
  if (left) r.left = r.right - width;
  else r.right = r.left + width;
  if (top) r.top = r.bottom - height;
  else r.bottom = r.top + height;
  SendMessage(hwnd, WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
  if (!find_window(hwnd) || r.right <= r.left || r.bottom <= r.top) return;
  SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace win::detail
