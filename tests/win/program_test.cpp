// A whole program run the way the programs run: a main window with picture
// buttons and a menu, its message loop on GetMessage, a modal dialog opened
// from a button, closing refused while a status window exists, the end of
// the session, and the quit message's code as the result.
#include "tests/win/support.h"

namespace wintest {
namespace {

using WinProgram = WinTest;

// The window procedures are plain functions and cannot capture, so they share these two with the
// tests. Each test resets both before it runs the loop.
HWND status_window = nullptr;
std::vector<std::string> events;

// Serves both the modal TESTDLG and the modeless NESTED dialog. Escape arrives as IDCANCEL and
// ends the dialog with 1, which the main window logs as "dialog 1".
BOOL about_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(hwnd, 1);
    return TRUE;
  }
  return FALSE;
}

LRESULT main_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // For a child window the menu argument carries the control's id. Button 172 shares that id
      // with an item of TESTMENU, so both end up in the same WM_COMMAND case.
      CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 1, 1, 64, 64, hwnd,
                   reinterpret_cast<HMENU>(172), nullptr, nullptr);
      return 0;
    // True says that the owner-drawn button has been handled.
    case WM_DRAWITEM:
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case 172:
          // DialogBox returns only after EndDialog, with a message loop of its own in between, so
          // the event is logged when the dialog has closed.
          events.push_back("dialog " + std::to_string(DialogBox(nullptr, "TESTDLG", hwnd, about_proc)));
          return 1;
        case 125:
          events.push_back("exit");
          PostQuitMessage(0);
          return 1;
        default:
          return 1;
      }
    case WM_CLOSE:
      // Returning without calling DefWindowProc is what keeps the window, as the default handling
      // of WM_CLOSE would destroy it.
      if (status_window) {
        events.push_back("close refused");
        return 0;
      }
      events.push_back("close");
      PostQuitMessage(5);
      return 0;
    case WM_QUERYENDSESSION:
      // A zero answer vetoes the end of the session. WM_ENDSESSION then reports the outcome in
      // wParam, and the events record it.
      return status_window ? 0 : 1;
    case WM_ENDSESSION:
      events.push_back(wParam ? "session ends" : "session goes on");
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

int run_main_loop() {
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = main_proc;
  wc.lpszClassName = "MainClass";
  wc.lpszMenuName = "TESTMENU";
  // A system colour is given as its index plus one, so that index 0 is not taken for a null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_APPWORKSPACE + 1));
  if (!RegisterClass(&wc)) return -1;
  HWND main = CreateWindow("MainClass", "Main", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                           480, 300, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(main, SW_SHOWNORMAL);
  UpdateWindow(main);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    // The modeless dialog gets the first look at each message. What it takes as dialog input must
    // not be translated and dispatched a second time.
    if (status_window && IsDialogMessage(status_window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // The loop ends on WM_QUIT, whose wParam is the code given to PostQuitMessage: 0 from the menu's
  // exit, 5 from closing.
  return static_cast<int>(msg.wParam);
}

// Looks the window up by class and title, since run_main_loop keeps the handle to itself.
HWND main_window() { return FindWindow("MainClass", "Main"); }

TEST_F(WinProgram, ButtonDialogAndMenuThroughTheMessageLoop) {
  events.clear();
  status_window = nullptr;
  // The steps run from inside the message loops, the dialog's own loop included. The empty ones
  // leave time for the click to open the dialog and for Escape to close it before the next step
  // looks.
  front.actions = {
      [] { EXPECT_TRUE(win::frontend::click(GetDlgItem(main_window(), 172))); },
      [] {},
      [] {
        HWND dlg = GetActiveWindow();
        EXPECT_NE(dlg, main_window());
        EXPECT_FALSE(win::frontend::choose_menu(main_window(), 125)) << "the main window waits for its dialog";
        win::frontend::key(GetFocus(), VK_ESCAPE);
      },
      [] {},
      [] { EXPECT_TRUE(win::frontend::choose_menu(main_window(), 125)); },
  };
  EXPECT_EQ(run_main_loop(), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"dialog 1", "exit"}));
}

TEST_F(WinProgram, ClosingAndTheSessionAreRefusedWhileAStatusWindowExists) {
  events.clear();
  status_window = nullptr;
  // Starts as true, so that finding false later proves the refusal was written.
  bool agreed = true;
  front.actions = {
      [] { status_window = CreateDialog(nullptr, "NESTED", main_window(), about_proc); },
      [] { EXPECT_TRUE(win::frontend::close_window(main_window())); },
      [&] { EXPECT_TRUE(win::frontend::end_session(&agreed)); },
      [&] {
        // The answer to end_session is checked one step after the call, once the windows have been
        // asked.
        EXPECT_FALSE(agreed);
        DestroyWindow(status_window);
        // main_proc goes by this variable, not by the window, so it must be cleared as well or
        // closing would still be refused.
        status_window = nullptr;
        win::frontend::end_session(&agreed);
      },
      [&] {
        EXPECT_TRUE(agreed);
        win::frontend::close_window(main_window());
      },
  };
  EXPECT_EQ(run_main_loop(), 5);
  EXPECT_EQ(events, (std::vector<std::string>{"close refused", "session goes on", "session ends", "close"}));
}

}  // namespace
}  // namespace wintest
