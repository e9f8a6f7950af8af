// Shared helpers of the windowing tests.
#include "tests/win/support.h"

#include <map>

namespace wintest {

namespace {

std::map<HWND, std::string>& tags() {
  static std::map<HWND, std::string> t;
  return t;
}
// Name for the window being created. WM_NCCREATE reaches log_proc before CreateWindow returns a
// handle, so the name has to wait here rather than be entered in tags() afterwards.
const char* pending_tag = nullptr;

// Logs each message before DefWindowProc handles it, so messages that the default handling sends
// in turn stand after their cause. A window with no entry in tags() is logged as "?".
LRESULT log_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE && pending_tag) tags()[hwnd] = pending_tag;
  auto it = tags().find(hwnd);
  if (interesting(message)) log().push_back({it == tags().end() ? "?" : it->second, message});
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Dialog templates, in dialog units.
const win::res::ControlTemplate test_controls[] = {
    {"EDIT", "", 100, 10, 10, 80, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_UPPERCASE, 0},
    {"BUTTON", "&Check", 101, 10, 30, 60, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
    {"STATIC", "&Name:", 102, 10, 50, 40, 10, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"EDIT", "", 103, 60, 50, 60, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0},
    {"BUTTON", "OK", IDOK, 10, 80, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", "Cancel", IDCANCEL, 60, 80, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", "&Help", 110, 110, 80, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
};
// WS_GROUP on 201 and again on 204 makes 201 to 203 one group, within which checking a radio
// button clears the others.
const win::res::ControlTemplate group_controls[] = {
    {"BUTTON", "&One", 201, 10, 10, 60, 12, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0},
    {"BUTTON", "&Two", 202, 10, 24, 60, 12, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0},
    {"BUTTON", "T&hree", 203, 10, 38, 60, 12, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0},
    {"LISTBOX", "", 204, 80, 10, 60, 40, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | LBS_NOTIFY | WS_BORDER, 0},
    {"BUTTON", "OK", IDOK, 10, 60, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 0},
};
const win::res::ControlTemplate nested_controls[] = {
    {"BUTTON", "OK", IDOK, 10, 10, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};
const win::res::ControlTemplate about_controls[] = {
    {"STATIC", "ICON1", -1, 8, 8, 0, 0, WS_CHILD | WS_VISIBLE | SS_ICON, 0},
    {"STATIC", "About", 0xFFFF, 40, 8, 80, 10, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"BUTTON", "OK", 20, 40, 30, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
};
// A dialog goes by name with number 0, or by number with a null name, as 300 does. Only that last
// one has WS_VISIBLE in its style; TESTDLG alone names a font.
const win::res::DialogTemplate dialogs[] = {
    {{"ABOUTBOX", 0}, WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 10, 10, 130, 50, "About", nullptr, nullptr, nullptr,
     0, about_controls, std::size(about_controls)},
    {{"TESTDLG", 0}, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 20, 20, 160, 100, "Test", nullptr,
     nullptr, "Helv", 8, test_controls, std::size(test_controls)},
    {{"GROUPS", 0}, WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 10, 10, 150, 80, "Groups", nullptr, nullptr, nullptr, 0,
     group_controls, std::size(group_controls)},
    {{"NESTED", 0}, WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 30, 30, 60, 30, "Nested", nullptr, nullptr, nullptr, 0,
     nested_controls, std::size(nested_controls)},
    {{nullptr, 300}, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 60, 30, "Numbered", nullptr, nullptr, nullptr, 0,
     nested_controls, std::size(nested_controls)},
};

const win::res::MenuItemTemplate utilities[] = {
    {"&Backup...", 172, 0, nullptr, 0},
    {"&Restore...", 140, MF_GRAYED, nullptr, 0},
    {nullptr, 0, MF_SEPARATOR, nullptr, 0},
    {"E&xit...", 125, 0, nullptr, 0},
};
const win::res::MenuItemTemplate help_items[] = {
    {"&About", 120, 0, nullptr, 0},
};
const win::res::MenuItemTemplate menu_items[] = {
    {"&Utilities", 0, MF_POPUP, utilities, std::size(utilities)},
    {"&Help  ", 0, MF_POPUP | MF_HELP | MF_END, help_items, std::size(help_items)},
};
const win::res::MenuTemplate menus[] = {{{"TESTMENU", 0}, menu_items, std::size(menu_items)}};

const std::uint32_t pixels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0u};
const win::res::Image bitmaps[] = {{{"BK_OK", 0}, 2, 2, pixels}};
const win::res::Image icons[] = {{{"ICON1", 0}, 2, 2, pixels}};
const win::res::StringEntry strings[] = {{8, "Eight"}, {10, "\rLAST BACKUP : "}, {97, "File Error "}};

const win::res::ResourceTable table = {"wintest", strings, std::size(strings), dialogs, std::size(dialogs), menus,
                                       std::size(menus), bitmaps, std::size(bitmaps), icons, std::size(icons)};

}  // namespace

std::vector<Logged>& log() {
  static std::vector<Logged> l;
  return l;
}

// Names what to leave out, so a message number not listed here is logged and has to appear in the
// exact sequences the tests compare.
bool interesting(UINT m) {
  switch (m) {
    case WM_PAINT: case WM_ERASEBKGND: case WM_GETDLGCODE: case WM_GETTEXT: case WM_GETTEXTLENGTH:
    case WM_SETCURSOR: case WM_NCPAINT: case WM_CTLCOLOR: case WM_DRAWITEM:
      return false;
    default:
      return true;
  }
}

void ScriptedFrontEnd::on_pump() {
  ++pumps;
  if (every_pump) every_pump();
  if (next < actions.size()) {
    // The action is copied out and next advanced before the call, because an action may pump again
    // or append to actions. With A and B queued, a pump inside A runs B, not A a second time.
    auto action = actions[next++];
    action();
  }
}

// The log and the tags are static and outlive a test, so they are emptied before the new program
// can create windows.
void WinTest::SetUp() {
  log().clear();
  tags().clear();
  instance = win::frontend::begin_program(&table, 640, 480, 64 * 1024);
  win::frontend::set_front_end(&front);
}

void WinTest::TearDown() {
  win::frontend::set_front_end(nullptr);
  win::frontend::end_program();
}

void WinTest::pump(HWND dialog) {
  MSG m;
  // The limit ends the loop when a window procedure posts a new message for each one it takes.
  for (int guard = 0; guard < 10000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
    // IsWindow is asked anew at each message, since an earlier one may have destroyed the dialog.
    // A message IsDialogMessage has processed must not be dispatched again.
    if (dialog && IsWindow(dialog) && IsDialogMessage(dialog, &m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

const win::res::ResourceTable* test_resources() { return &table; }

void register_logging_class() {
  WNDCLASS wc{};
  wc.lpfnWndProc = log_proc;
  wc.lpszClassName = "LogWnd";
  wc.style = CS_HREDRAW | CS_VREDRAW;
  // Room for offsets 0 to 7: window_test.cpp puts words at 0 and 2 and a long at 4, and reads 8 as
  // the first offset outside.
  wc.cbWndExtra = 8;
  // A system colour used as a brush is given as its index plus 1, which keeps index 0 apart from a
  // null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_APPWORKSPACE + 1));
  RegisterClass(&wc);
}

HWND make_logging_window(const char* name, DWORD style) {
  register_logging_class();
  pending_tag = name;
  HWND h = CreateWindow("LogWnd", name, style, 10, 10, 300, 200, nullptr, nullptr, nullptr, nullptr);
  pending_tag = nullptr;
  return h;
}

HWND make_logging_child(HWND parent, const char* name) {
  register_logging_class();
  pending_tag = name;
  // For a child window the menu parameter carries the control id; children made here all have id
  // 7.
  HWND h = CreateWindow("LogWnd", name, WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, parent, reinterpret_cast<HMENU>(7),
                        nullptr, nullptr);
  pending_tag = nullptr;
  return h;
}

// Static because notified_parent_proc is a plain function with no fixture to reach; SetUp empties
// it for each test.
std::vector<WORD> ControlTest::codes;

namespace {
LRESULT notified_parent_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) ControlTest::codes.push_back(HIWORD(wParam));
  return DefWindowProc(hwnd, message, wParam, lParam);
}
}  // namespace

void ControlTest::SetUp() {
  // Comes first: it starts the program and sets instance, which CreateWindow below needs.
  WinTest::SetUp();
  codes.clear();
  WNDCLASS wc{};
  wc.lpfnWndProc = notified_parent_proc;
  wc.lpszClassName = "ControlParent";
  RegisterClass(&wc);
  parent = CreateWindow("ControlParent", "P", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                        instance, nullptr);
}

}  // namespace wintest
