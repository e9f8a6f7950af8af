// Scripts run against a small program of their own: input steps, waits,
// `when` triggers during a long run, diskette actions, and the failures
// that end a run with the window tree in the log.
#include <gtest/gtest.h>

#include <string>

#include "platform/machine/machine.h"
#include "platform/ui/script/script.h"
#include "platform/win/frontend.h"
#include "platform/win/windows.h"
#include "tests/support/test_machine.h"

namespace {

namespace fe = win::frontend;

// The program: a window with a button, an edit field, a list box, a check
// box, a long run that counts in a static text, and a menu.
enum : int {
  ID_GO = 1,
  ID_RUN = 3,
  ID_STOP = 15,
  ID_EDIT = 101,
  ID_LIST = 110,
  ID_CHECK = 120,
  ID_COUNT = 339,
  ID_RESULT = 340,
  ID_DOUBLE = 341,
  ID_MARK = 4,
  ID_QUIT = 50,
};

// Set by test_main before it creates the window, because WM_CREATE runs inside CreateWindow and
// already needs it for the child controls.
HINSTANCE testInstance;
// Raised by the Stop button's handler while long_run is still on the stack, and cleared at the
// start of each run so that an earlier stop does not end the next one.
bool stopRun;

void set_text(HWND hwnd, int id, const std::string& text) { SetWindowText(GetDlgItem(hwnd, id), text.c_str()); }

// Counts in a static text and empties the message queue after each number, so a click on Stop can
// be handled in the middle of the run. The limit of 100000 ends the loop when no stop comes.
void long_run(HWND hwnd) {
  stopRun = false;
  int n = 0;
  while (!stopRun && n < 100000) {
    set_text(hwnd, ID_COUNT, std::to_string(++n));
    MSG msg;
    // Without this inner loop the Stop click would wait in the queue until long_run returned, and
    // stopRun would not change while it counts.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  set_text(hwnd, ID_RESULT, "stopped at " + std::to_string(n));
}

LRESULT CALLBACK test_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      // Places a control in the left column. For a child window the menu argument of CreateWindow
      // carries the control id, hence the cast. Mark is created by a call of its own, as it stands
      // to the right of this column.
      auto child = [&](const char* cls, const char* text, DWORD style, int id, int y) {
        CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | style, 10, y, 200, 20, hwnd,
                     reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), testInstance, nullptr);
      };
      child("BUTTON", "&Go", BS_PUSHBUTTON, ID_GO, 0);
      child("BUTTON", "&Run", BS_PUSHBUTTON, ID_RUN, 20);
      child("BUTTON", "Stop", BS_PUSHBUTTON, ID_STOP, 40);
      CreateWindow("BUTTON", "&Mark", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 220, 0, 80, 20, hwnd,
                   reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(ID_MARK)), testInstance, nullptr);
      // ES_UPPERCASE makes typed "hello" read back as "HELLO", which the input test relies on.
      child("EDIT", "", ES_UPPERCASE | ES_AUTOHSCROLL | WS_BORDER, ID_EDIT, 60);
      child("LISTBOX", "", LBS_NOTIFY | WS_BORDER, ID_LIST, 80);
      child("BUTTON", "&Verbose", BS_AUTOCHECKBOX, ID_CHECK, 200);
      child("STATIC", "0", SS_LEFT, ID_COUNT, 220);
      child("STATIC", "", SS_LEFT, ID_RESULT, 240);
      child("STATIC", "", SS_LEFT, ID_DOUBLE, 260);
      for (const char* item : {"ALPHA", "BETA", "GAMMA"}) {
        SendDlgItemMessage(hwnd, ID_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
      }
      HMENU menu = CreateMenu();
      HMENU popup = CreatePopupMenu();
      AppendMenu(popup, MF_STRING, ID_QUIT, "&Quit");
      AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&File");
      SetMenu(hwnd, menu);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      TextOut(dc, 250, 10, "painted text", 12);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_COMMAND:
      // The low word of wParam is the control or menu id, and the high word is the notification
      // code. Buttons and the menu entry are handled by id alone.
      switch (LOWORD(wParam)) {
        case ID_GO: {
          char text[80];
          GetDlgItemText(hwnd, ID_EDIT, text, sizeof text);
          std::string message = std::string("Done: ") + text;
          // MessageBox does not return until it is answered. OK ends the program with code 7;
          // Cancel goes back to the main loop with the window still open, so a script can try both
          // in one run.
          if (MessageBox(hwnd, message.c_str(), "Result", MB_OKCANCEL | MB_ICONINFORMATION) == IDOK) {
            PostQuitMessage(7);
          }
          return 0;
        }
        case ID_RUN:
          long_run(hwnd);
          return 0;
        case ID_STOP:
          stopRun = true;
          return 0;
        case ID_MARK:
          // The mark comes one posted message after the click, as work a
          // program hands to itself does.
          PostMessage(hwnd, WM_COMMAND, ID_MARK + 1000, 0);
          return 0;
        // 1004 is the id of no control here, so this case is reached only through the message
        // posted by the Mark button.
        case ID_MARK + 1000:
          set_text(hwnd, ID_RESULT, "marked");
          return 0;
        case ID_QUIT:
          PostQuitMessage(5);
          return 0;
        case ID_LIST:
          // LBS_NOTIFY also reports plain selection changes under the same id, so the notification
          // code has to be checked. A double click selects the item first, so LB_GETCURSEL gives
          // the item that was hit.
          if (HIWORD(wParam) == LBN_DBLCLK) {
            char item[80] = "";
            LRESULT index = SendDlgItemMessage(hwnd, ID_LIST, LB_GETCURSEL, 0, 0);
            SendDlgItemMessage(hwnd, ID_LIST, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item));
            set_text(hwnd, ID_DOUBLE, std::string("double ") + item);
          }
          return 0;
      }
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// The program's entry point. It returns 90 or 91 when the window cannot be set up, values that no
// script here expects, so such a failure stands out from the quit codes 5 and 7.
int PASCAL test_main(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  testInstance = instance;
  WNDCLASS wc{};
  wc.lpfnWndProc = test_proc;
  wc.hInstance = instance;
  wc.lpszClassName = "ScriptTestClass";
  if (RegisterClass(&wc) == 0) return 90;
  HWND hwnd = CreateWindow("ScriptTestClass", "Script Test", WS_OVERLAPPEDWINDOW, 0, 0, 400, 320, nullptr, nullptr,
                           instance, nullptr);
  if (hwnd == nullptr) return 91;
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  // GetMessage returns 0 on WM_QUIT, whose wParam is the code given to PostQuitMessage.
  return static_cast<int>(msg.wParam);
}

const win::res::ResourceTable no_resources{"scripttest", nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};

vrtest::RunResult run(const std::string& script, const ui::script::Options& options = {}) {
  machine::Program program{"scripttest", test_main, &no_resources};
  return vrtest::run_program(program, script, options);
}

class ScriptRun : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp makes googletest skip the test body, so no script runs on a machine
  // that did not come up.
  void SetUp() override { ASSERT_TRUE(m.ok()) << m.error(); }
  vrtest::TestMachine m;
};

// The message box is opened twice: Cancel leaves the program running, which the second window step
// confirms, and Enter then takes the OK button and gives exit code 7. The check box is switched
// on, off and on again to go through both directions.
TEST_F(ScriptRun, InputStepsAndWaits) {
  vrtest::RunResult r = run(
      "window \"Script Test\"\n"
      "expect-painted \"painted\"\n"
      "type 101 \"hello\"\n"
      "expect 101 \"HELLO\"          # upper-case field\n"
      "expect-has 101 \"ELL\"\n"
      "expect-list 110 \"ALPHA\" \"BETA\" \"GAMMA\"\n"
      "check 120 on\n"
      "check 120 off\n"
      "check 120 on\n"
      "dblclick 110 1\n"
      "expect 341 \"double BETA\"\n"
      "select 110 2\n"
      "expect-enabled 1 yes\n"
      "click \"Go\"\n"
      "msgbox \"Done: HELLO\"\n"
      "click \"Cancel\"\n"
      "window \"Script Test\"\n"
      "click 1\n"
      "msgbox \"HELLO\"\n"
      "key enter\n"
      "end 7\n");
  EXPECT_EQ(r.exit_code, 7) << r.log;
}

// The step after an action sees what the action did, also when the program
// did it through a message it posted to itself: keys and clicks are taken
// before the next step looks.
TEST_F(ScriptRun, TheStepAfterAnActionSeesItsEffect) {
  ui::script::Options options;
  int looks = 0;
  options.hooks["look"] = [&looks](ui::script::HookContext& c) {
    char text[40] = "";
    GetDlgItemText(c.target, ID_RESULT, text, sizeof text);
    EXPECT_STREQ(text, "marked") << "look " << looks;
    ++looks;
    // Clears the mark after each look, so the second look cannot pass on what the first click left
    // behind.
    SetDlgItemText(c.target, ID_RESULT, "");
    return true;
  };
  vrtest::RunResult r = run(
      "window \"Script Test\"\n"
      "click 4\n"
      "call look\n"
      "click \"Mark\"\n"
      "call look\n"
      "key tab\n"
      "menu 50\n"
      "end 5\n",
      options);
  EXPECT_EQ(r.exit_code, 5) << r.log;
  // The check on the text sits inside the hook, so this count is what shows that both looks took
  // place.
  EXPECT_EQ(looks, 2);
}

// The when line comes first so that it is in force before the click on Run. That click enters
// long_run; once the count shows 25, the trigger clicks Stop, and the inner message loop must
// handle it before the next number is set. The result is then exactly "stopped at 25".
TEST_F(ScriptRun, WhenTriggersActWhileTheProgramPumps) {
  vrtest::RunResult r = run(
      "when expect 339 \"25\" then click 15\n"
      "window \"Script Test\"\n"
      "click 3\n"
      "expect 340 \"stopped at 25\"\n"
      "menu 50\n"
      "end 5\n");
  EXPECT_EQ(r.exit_code, 5) << r.log;
}

// The script neither quits the program nor has an end step. Running out of steps must close the
// program by itself, with exit code 0 and no window left in the tree.
TEST_F(ScriptRun, ReachingTheEndStopsTheProgram) {
  vrtest::RunResult r = run("window \"Script Test\"\ntype 101 \"x\"\n");
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_TRUE(fe::window_tree().empty());
}

TEST_F(ScriptRun, DisketteActions) {
  ui::script::Options options;
  // Asks for the drives afresh at each call, so each hook sees the state after the steps before
  // it. If there is no drive A the result is an empty status.
  auto drive_a = [] {
    for (const machine::DisketteStatus& d : machine::diskettes()) {
      if (d.letter == 'A') return d;
    }
    return machine::DisketteStatus{};
  };
  std::string image;
  options.hooks["protected"] = [&](ui::script::HookContext&) {
    // Notes the image's name while the diskette is still in. The eject step empties that field,
    // and the second run needs the name to put the same diskette back.
    image = drive_a().image;
    return drive_a().write_protected && !image.empty();
  };
  options.hooks["empty"] = [&](ui::script::HookContext&) { return drive_a().image.empty(); };
  options.hooks["back"] = [&](ui::script::HookContext&) { return drive_a().image == image; };
  vrtest::RunResult r = run(
      "window \"Script Test\"\n"
      "protect A: on\ncall protected\n"
      "eject a:\ncall empty\n"
      "menu 50\nend 5\n",
      options);
  EXPECT_EQ(r.exit_code, 0 + 5) << r.log;
  // This script can only be put together now, because image is filled in by a hook of the first
  // run. The status holds the name without its folder, so floppies/ is added for the insert step.
  r = run("window \"Script Test\"\ninsert A: 'floppies/" + image + "'\ncall back\nmenu 50\nend 5\n", options);
  EXPECT_EQ(r.exit_code, 5) << r.log;
}

TEST_F(ScriptRun, FailuresEndWithOneAndTheWindowTree) {
  struct Case {
    const char* name;
    const char* script;
    const char* log_part;
  };
  // The short timeout of 0.2 seconds keeps the cases that fail by waiting from slowing the test.
  // "wrong exit code" and "ended early" both quit through the menu with 5: the first fails at its
  // end step, the second at a step that still needed the running program.
  const Case cases[] = {
      {"wait times out", "timeout 0.2\nwindow \"Nope\"\n", "script line 2: window \"Nope\""},
      {"missing control", "timeout 0.2\nclick 999\n", "no control 999"},
      {"wrong text", "timeout 0.2\nexpect 339 \"7\"\n", "control 339 holds \"0\""},
      {"wrong exit code", "menu 50\nend 3\n", "exit code 5, expected 3"},
      {"ended early", "menu 50\nexpect 339 \"7\"\nend 5\n", "before this step"},
      {"parse error", "window \"ok\"\nclick\n", "script line 2: usage: click"},
      {"unknown hook", "call nobody\n", "no hook named nobody"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vrtest::RunResult r = run(c.script);
    // A failed script gives 1 whatever code the program itself ended with, as in the two cases
    // that quit with 5.
    EXPECT_EQ(r.exit_code, 1) << r.log;
    EXPECT_NE(r.log.find(c.log_part), std::string::npos) << r.log;
    // The tree is looked for in this one case, with the window's class and title, the list's items
    // and the id of the edit field.
    if (std::string(c.name) == "wait times out") {
      EXPECT_NE(r.log.find("ScriptTestClass \"Script Test\""), std::string::npos) << r.log;
      EXPECT_NE(r.log.find("\"ALPHA\" \"BETA\" \"GAMMA\""), std::string::npos) << r.log;
      EXPECT_NE(r.log.find("EDIT id=101"), std::string::npos) << r.log;
    }
  }
}

}  // namespace
