// DefWindowProc: what a window does with the messages its procedure leaves.
#include <algorithm>
#include <cstring>

#include "platform/win/internal.h"

using namespace win::detail;

namespace win::detail {

// Copies text into a caller's buffer of size bytes; returns the length copied.
LRESULT copy_text(const std::string& text, WPARAM size, LPARAM buffer) {
  char* out = reinterpret_cast<char*>(buffer);
  // A size of 0 must be turned away here, because size - 1 below would wrap round to a huge count.
  if (!out || size == 0) return 0;
  // The size includes the closing zero: "Hello" with a size of 4 copies "Hel" and returns 3.
  std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}

}  // namespace win::detail

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = find_window(hwnd);
  if (!w) return 0;
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The pair marks the window as painted even though nothing is drawn; without it WM_PAINT
      // would keep coming.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = w->cls ? w->cls->background : nullptr;
      // Returning 0 says that the background was not erased.
      if (!brush) return 0;
      RECT r{};
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      return 1;
    }
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      notify_change();
      return TRUE;
    case WM_GETTEXT:
      return copy_text(w->text, wParam, lParam);
    case WM_GETTEXTLENGTH:
      // The full length without the closing zero, so a caller needs a buffer one byte larger for
      // WM_GETTEXT.
      return static_cast<LRESULT>(w->text.size());
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command itself, so they are masked off: 0xF063 still
      // counts as SC_CLOSE, 0xF060.
      switch (wParam & 0xFFF0) {
        // Goes through WM_CLOSE and does not destroy directly, so the window's own procedure can
        // ask the user or refuse.
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE:
          // An icon asks its window whether it may open (WM_QUERYOPEN).
          if (!w->minimized || SendMessage(hwnd, WM_QUERYOPEN, 0, 0)) ShowWindow(hwnd, SW_RESTORE);
          break;
        default: break;
      }
      return 0;
    case WM_SYSKEYDOWN:
      // Posted, not sent, so the key message is finished before the window starts to close.
      if (wParam == VK_F4 && !is_child_window(*w)) PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      // Enter on an active icon opens it.
      if (wParam == VK_RETURN && w->minimized && !is_child_window(*w)) PostMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
      return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
    case WM_NCACTIVATE:
      return TRUE;
    case WM_ACTIVATE:
      // A nonzero high word means the window is minimized, and an icon does not take the focus
      // here.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(hwnd);
      return 0;
    case WM_MOUSEACTIVATE:
      return 1;
    case WM_CTLCOLOR:
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    default:
      return 0;
  }
}
