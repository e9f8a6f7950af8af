// A top-level window's frame: the track sizes a window may be dragged between
// (WM_GETMINMAXINFO), a drag of one of its edges or corners, and its show
// states: minimized to an icon along the bottom of the screen, maximized to
// fill the screen, and restored to where it was.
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

namespace {

// Icons line up along the bottom of the screen, one a slot, from the left, in
// rows upwards when the bottom row is full.
constexpr int kIconSize = 32;

RECT icon_slot(int n) {
  auto& k = kernel();
  int spacing = GetSystemMetrics(SM_CXICONSPACING);
  int per_row = std::max(1, k.screen_width / spacing);
  int x = (n % per_row) * spacing + (spacing - kIconSize) / 2;
  int y = k.screen_height - (n / per_row + 1) * spacing + (spacing - kIconSize) / 4;
  return RECT{x, y, x + kIconSize, y + kIconSize};
}

// The first slot no other icon takes.
RECT free_icon_rect(HWND hwnd) {
  auto& k = kernel();
  for (int n = 0;; ++n) {
    RECT slot = icon_slot(n);
    bool taken = false;
    for (HWND h : k.top_level) {
      Window* o = find_window(h);
      taken = taken || (h != hwnd && o && o->minimized && (o->style & WS_VISIBLE) && o->rect.left == slot.left &&
                        o->rect.top == slot.top);
    }
    if (!taken || n > 4096) return slot;
  }
}

// Gives the window its rectangle in a show state; the children keep their
// places in the client area. WM_MOVE and WM_SIZE tell the program.
void take_state(HWND hwnd, const RECT& rect, bool minimized, bool maximized) {
  Window* w = find_window(hwnd);
  if (!w) return;
  RECT old = w->rect;
  RECT old_client = client_rect_screen(*w);
  w->minimized = minimized;
  w->maximized = maximized;
  w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
  if (minimized) w->style |= WS_MINIMIZE;
  if (maximized) w->style |= WS_MAXIMIZE;
  w->rect = rect;
  RECT client = client_rect_screen(*w);
  offset_children(*w, client.left - old_client.left, client.top - old_client.top);
  invalidate(*w, nullptr, true, true);
  notify_change();
  if (old.left != rect.left || old.top != rect.top) {
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(client.left), static_cast<WORD>(client.top)));
  }
  if (!find_window(hwnd)) return;
  WPARAM type = minimized ? SIZE_MINIMIZED : maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
  SendMessage(hwnd, WM_SIZE, type,
              MAKELPARAM(static_cast<WORD>(client.right - client.left), static_cast<WORD>(client.bottom - client.top)));
}

}  // namespace

void minimize_window(HWND hwnd) {
  Window* w = find_window(hwnd);
  if (!w || w->minimized) return;
  if (!w->maximized) w->normal_rect = w->rect;
  w->restore_maximized = w->maximized;
  // An icon has no controls to type into.
  auto& k = kernel();
  if (k.focus && (k.focus == hwnd || IsChild(hwnd, k.focus))) SetFocus(nullptr);
  if (!find_window(hwnd)) return;
  take_state(hwnd, free_icon_rect(hwnd), true, false);
}

void maximize_window(HWND hwnd) {
  Window* w = find_window(hwnd);
  if (!w || w->maximized) return;
  if (!w->minimized) w->normal_rect = w->rect;
  MINMAXINFO limits = track_limits(hwnd);
  if (!find_window(hwnd)) return;
  RECT r{limits.ptMaxPosition.x, limits.ptMaxPosition.y, limits.ptMaxPosition.x + std::max<LONG>(1, limits.ptMaxSize.x),
         limits.ptMaxPosition.y + std::max<LONG>(1, limits.ptMaxSize.y)};
  take_state(hwnd, r, false, true);
}

void restore_window(HWND hwnd, bool to_previous) {
  Window* w = find_window(hwnd);
  if (!w || (!w->minimized && !w->maximized)) return;
  if (w->minimized && to_previous && w->restore_maximized) {
    maximize_window(hwnd);
    return;
  }
  take_state(hwnd, w->normal_rect, false, false);
}

}  // namespace win::detail
