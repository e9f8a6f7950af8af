// The help window: an ordinary overlapped window of class VRHelpWClass that
// paints the topic's title and text with DrawText, with Contents and Close
// buttons along its top. It keeps the keyboard focus itself: the buttons'
// letters (with or without Alt) press them, and Escape closes it.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/shell/help_program.h"
#include "platform/win/windows.h"

static_assert(shell::detail::help_body_format == (DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS));

namespace shell::detail {
namespace {

constexpr int margin = 8;
constexpr int button_w = 80, button_h = 24;
constexpr int text_top = margin + button_h + margin;
constexpr int title_h = 20;

struct WindowState {
  HWND hwnd = nullptr;
  HelpView view;
};

WindowState& state() {
  static WindowState s;
  return s;
}

void paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  const HelpView& v = state().view;
  RECT title = {margin, text_top, client.right - margin, text_top + title_h};
  DrawText(dc, v.topic.title.c_str(), -1, &title, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  RECT body = help_body_rect(hwnd);
  DrawText(dc, v.topic.text.c_str(), -1, &body, help_body_format);
  EndPaint(hwnd, &ps);
}

// Presses the enabled button whose "&" letter is ch; false when none has it.
bool press_letter(HWND hwnd, WPARAM ch) {
  for (int id : {help_contents_id, help_close_id}) {
    HWND button = GetDlgItem(hwnd, id);
    char text[32] = {};
    GetWindowText(button, text, sizeof text);
    const char* amp = std::strchr(text, '&');
    if (!amp || !IsWindowEnabled(button)) continue;
    if (std::toupper(static_cast<unsigned char>(amp[1])) != std::toupper(static_cast<int>(ch & 0xFF))) continue;
    SendMessage(hwnd, WM_COMMAND, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(button));
    return true;
  }
  return false;
}

LRESULT CALLBACK help_window_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      HINSTANCE instance = GetModuleHandle(nullptr);
      CreateWindow("BUTTON", "&Contents", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, margin, margin,
                   button_w, button_h, hwnd, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(help_contents_id)),
                   instance, nullptr);
      CreateWindow("BUTTON", "C&lose", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                   margin * 2 + button_w, margin, button_w, button_h, hwnd,
                   reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(help_close_id)), instance, nullptr);
      return 0;
    }
    case WM_PAINT:
      paint(hwnd);
      return 0;
    case WM_SIZE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) DestroyWindow(hwnd);
      return 0;
    case WM_CHAR:
    case WM_SYSCHAR:
      if (press_letter(hwnd, wParam)) return 0;
      break;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case help_close_id:
          DestroyWindow(hwnd);
          return 0;
        case help_contents_id:
          if (!state().view.path.empty()) win_help(hwnd, state().view.path.c_str(), HELP_INDEX, 0);
          SetFocus(hwnd);  // a click leaves the focus on the button: the window takes the keys again
          return 0;
      }
      break;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      if (state().hwnd == hwnd) state().hwnd = nullptr;
      return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

bool register_help_class() {
  HINSTANCE instance = GetModuleHandle(nullptr);
  WNDCLASS existing;
  if (GetClassInfo(instance, help_class_name, &existing)) return true;
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = help_window_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = help_class_name;
  return RegisterClass(&wc) != 0;
}

}  // namespace

RECT help_body_rect(HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  return RECT{margin, text_top + title_h + margin / 2, client.right - margin, client.bottom - margin};
}

// A small screen (640 x 480) holds the whole window: narrower and lower
// where it must be, and moved up and left so that no edge is off the screen.
static void fit_on_screen(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
  const int width = std::min<int>(r.right - r.left, screen_w - 2 * margin);
  const int height = std::min<int>(r.bottom - r.top, screen_h - 2 * margin);
  const int x = std::max(0, std::min<int>(r.left, screen_w - width));
  const int y = std::max(0, std::min<int>(r.top, screen_h - height));
  if (x != r.left || y != r.top || width != r.right - r.left || height != r.bottom - r.top) {
    MoveWindow(hwnd, x, y, width, height, FALSE);
  }
}

HWND help_window() {
  HWND h = state().hwnd;
  // A new program on this thread starts with no windows at all.
  if (h && !IsWindow(h)) state().hwnd = h = nullptr;
  return h;
}

HWND show_help_view(const HelpView& view) {
  state().view = view;
  HWND hwnd = help_window();
  if (!hwnd) {
    if (!register_help_class()) return nullptr;
    hwnd = CreateWindow(help_class_name, view.caption.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                        600, 440, nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
    if (!hwnd) return nullptr;
    fit_on_screen(hwnd);
    state().hwnd = hwnd;
  } else {
    SetWindowText(hwnd, view.caption.c_str());
  }
  EnableWindow(GetDlgItem(hwnd, help_contents_id), view.path.empty() ? FALSE : TRUE);
  InvalidateRect(hwnd, nullptr, TRUE);
  ShowWindow(hwnd, IsIconic(hwnd) ? SW_RESTORE : SW_SHOWNORMAL);
  BringWindowToTop(hwnd);
  SetActiveWindow(hwnd);
  UpdateWindow(hwnd);
  return hwnd;
}

void forget_help_window() { state() = WindowState{}; }

}  // namespace shell::detail
