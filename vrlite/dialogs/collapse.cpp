// resize_at_marker: the short and the full form of a dialog.
#include "vrlite/dialogs/collapse.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr LONG_PTR FILLED_RECTANGLE = 0x04;  // SS_BLACKRECT
constexpr UINT KEEP_PLACE = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;

// A control is outside the short form when its right edge reaches the
// marker's right edge or its bottom edge the marker's bottom edge.
void enable_outside(HWND dialog, const RECT& marker, BOOL enable) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(child, &r);
    if (r.right >= marker.right || r.bottom >= marker.bottom) EnableWindow(child, enable);
  }
}

}  // namespace

void resize_at_marker(int collapse, HWND dialog, HWND marker) {
  RECT whole, corner;
  GetWindowRect(dialog, &whole);
  GetWindowRect(marker, &corner);
  if (collapse) {
    enable_outside(dialog, corner, FALSE);
    char size[24];
    std::snprintf(size, sizeof size, "%05u %05u", static_cast<unsigned>(whole.right - whole.left),
                  static_cast<unsigned>(whole.bottom - whole.top));
    SetWindowText(marker, size);
    SetWindowLong(marker, GWL_STYLE, GetWindowLong(marker, GWL_STYLE) & ~FILLED_RECTANGLE);
    SetWindowPos(dialog, nullptr, 0, 0, corner.right - whole.left, corner.bottom - whole.top, KEEP_PLACE);
    ShowWindow(marker, SW_HIDE);
    return;
  }
  enable_outside(dialog, corner, TRUE);
  char size[25] = "";
  GetWindowText(marker, size, sizeof size);
  // The width at the start, the height from the seventh character on. A
  // marker that was never collapsed holds no size: the dialog keeps its own
  // rather than shrinking to nothing.
  if (std::strlen(size) < 7) return;
  char* end = nullptr;
  unsigned long width = std::strtoul(size, &end, 10);
  if (end == size) return;
  const char* height_text = size + 6;
  unsigned long height = std::strtoul(height_text, &end, 10);
  if (end == height_text || width == 0 || height == 0) return;
  SetWindowPos(dialog, nullptr, 0, 0, static_cast<int>(width), static_cast<int>(height), KEEP_PLACE);
}
