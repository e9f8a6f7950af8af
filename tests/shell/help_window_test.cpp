// The help program under the script front end: a small program asks for
// topics through WinHelp from its menu, and the script looks at the help
// window and answers its message boxes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/shell/help_program.h"
#include "platform/win/frontend.h"
#include "platform/win/windows.h"
#include "tests/support/test_machine.h"

// Scripts drive a small program whose menu commands call WinHelp, and check the help window, the
// message boxes and the values WinHelp returned. run_program starts test_main with a script; a
// menu line reaches main_proc as a WM_COMMAND, which appends the result of its call to the shared
// results list. The list outlives a run, so a test that compares it clears it first. Hooks, run by
// the call lines, count the open help windows or measure topics.
extern const win::res::ResourceTable shell_test_resources;
extern const machine::ShippedFile shell_test_files[];
extern const std::size_t shell_test_files_count;

namespace {

std::vector<BOOL> results;  // what each WinHelp call returned

// The menu numbers in the scripts are the case labels here. 2 asks for topic 99, which the file
// does not have, 5 names a file that is not there, and 8 makes topic 20 the index. 7 destroys the
// window, which ends the program without adding a result.
LRESULT CALLBACK main_proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const char* file = "C:\\VRLITE\\TEST.HLP";
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case 1: results.push_back(WinHelp(hwnd, file, HELP_CONTEXT, 20)); return 0;
        case 2: results.push_back(WinHelp(hwnd, file, HELP_CONTEXT, 99)); return 0;
        case 3: results.push_back(WinHelp(hwnd, file, HELP_INDEX, 0)); return 0;
        case 4: results.push_back(WinHelp(hwnd, file, HELP_HELPONHELP, 0)); return 0;
        case 5: results.push_back(WinHelp(hwnd, "C:\\VRLITE\\NONE.HLP", HELP_CONTEXT, 20)); return 0;
        case 6: results.push_back(WinHelp(hwnd, file, HELP_QUIT, 0)); return 0;
        case 7: DestroyWindow(hwnd); return 0;
        case 8: results.push_back(WinHelp(hwnd, file, HELP_SETINDEX, 20)); return 0;
      }
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Returns 2 or 3 when the class or the window cannot be made, and otherwise the 0 given to
// PostQuitMessage, which the scripts expect with end 0.
int PASCAL test_main(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WNDCLASS wc{};
  wc.lpfnWndProc = main_proc;
  wc.hInstance = instance;
  wc.lpszClassName = "HelpTestMain";
  if (!RegisterClass(&wc)) return 2;
  HWND hwnd = CreateWindow("HelpTestMain", "Help Test", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 300, 200,
                           nullptr, LoadMenu(instance, "TestMenu"), instance, nullptr);
  if (!hwnd) return 3;
  ShowWindow(hwnd, show);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

const machine::Program program{"helptest", test_main, &shell_test_resources, shell_test_files,
                               shell_test_files_count};

// Counts by class name over the whole window tree, so a second help window opened instead of
// reusing the first would show up as 2.
int help_windows() {
  int n = 0;
  for (const auto& w : win::frontend::window_tree())
    if (w.class_name == shell::detail::help_class_name) ++n;
  return n;
}

ui::script::Options counting_hooks() {
  ui::script::Options o;
  o.hooks["one_help_window"] = [](ui::script::HookContext&) { return help_windows() == 1; };
  o.hooks["no_help_window"] = [](ui::script::HookContext&) { return help_windows() == 0; };
  return o;
}

TEST(ShellHelpProgram, TopicsIndexReuseAndClose) {
  vrtest::TestMachine machine;
  ASSERT_TRUE(machine.ok()) << machine.error();
  results.clear();
  // The two menu 3 steps expect different topics because menu 8 comes between them and changes the
  // index.
  vrtest::RunResult r = vrtest::run_program(program, R"(
    menu 1
    window "Test Help"
    expect-painted "Second topic"
    expect-painted "Text of the second topic."
    click "Contents"
    expect-painted "The topics of this file."
    menu 1
    window "Test Help"
    expect-painted "Text of the second topic."
    menu 3
    window "Test Help"
    expect-painted "The topics of this file."
    call one_help_window
    menu 8
    menu 3
    window "Test Help"
    expect-painted "Text of the second topic."
    click "Close"
    call no_help_window
    menu 4
    window "Help"
    expect-painted "Using Help"
    expect-enabled 101 no
    menu 6
    call no_help_window
    menu 7
    end 0
  )", counting_hooks());
  EXPECT_EQ(r.exit_code, 0) << r.log;
  // One value per WinHelp call, in script order: menu 1, 1, 3, 8, 3, 4 and 6.
  EXPECT_EQ(results, (std::vector<BOOL>{TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE}));
}

// The keyboard alone: the buttons' letters with or without Alt, Escape to
// close, also after a click has put the focus on a button.
TEST(ShellHelpProgram, TheKeyboardPressesTheButtonsAndEscapeCloses) {
  vrtest::TestMachine machine;
  ASSERT_TRUE(machine.ok()) << machine.error();
  results.clear();
  // Each round ends with the window gone, so the next menu 1 has to open a new one.
  vrtest::RunResult r = vrtest::run_program(program, R"(
    menu 1
    window "Test Help"
    key alt+c
    expect-painted "The topics of this file."
    key escape
    call no_help_window
    menu 1
    window "Test Help"
    click "Contents"
    expect-painted "The topics of this file."
    key escape
    call no_help_window
    menu 1
    window "Test Help"
    key l
    call no_help_window
    menu 7
    end 0
  )", counting_hooks());
  EXPECT_EQ(r.exit_code, 0) << r.log;
}

TEST(ShellHelpProgram, MissingTopicOrFileIsToldAndFails) {
  vrtest::TestMachine machine;
  ASSERT_TRUE(machine.ok()) << machine.error();
  results.clear();
  vrtest::RunResult r = vrtest::run_program(program, R"(
    menu 2
    msgbox "Help topic does not exist."
    click "OK"
    call no_help_window
    menu 5
    msgbox "Cannot open help file."
    click "OK"
    menu 1
    window "Test Help"
    menu 2
    msgbox "Help topic does not exist."
    click "OK"
    window "Test Help"
    expect-painted "Text of the second topic."
    menu 7
    end 0
  )", counting_hooks());
  EXPECT_EQ(r.exit_code, 0) << r.log;
  // Menu 2, 5, 1 and 2 again. The last FALSE comes while the help window is open, and the failed
  // request leaves the second topic on show.
  EXPECT_EQ(results, (std::vector<BOOL>{FALSE, FALSE, TRUE, FALSE}));
}

// Every topic of the help files vrlite ships fits the help window without
// being cut off at its bottom.
TEST(ShellHelpProgram, ShippedTopicsFitTheWindow) {
  vrtest::TestMachine machine;
  ASSERT_TRUE(machine.ok()) << machine.error();
  std::string cut;
  ui::script::Options o;
  // Runs while the help window is open, since measuring needs that window's body rectangle and
  // device context. Topics that are too tall are collected in cut, so one run names them all.
  o.hooks["measure"] = [&](ui::script::HookContext&) {
    HWND hwnd = shell::detail::help_window();
    if (!hwnd) return false;
    RECT body = shell::detail::help_body_rect(hwnd);
    HDC dc = GetDC(hwnd);
    for (const char* name : {"vrlite.hlp", "upgrade.hlp"}) {
      std::ifstream in(std::string(VR_SOURCE_DIR) + "/vrlite/resources/" + name, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      for (const auto& [context, topic] : shell::parse_help_file(text.str()).topics) {
        // DT_CALCRECT draws nothing and moves the bottom of the rectangle to where the text ends,
        // so each topic starts from a fresh copy of body. With a body from 40 to 300 and text
        // ending at 320, the topic is reported as 280 of 260 pixels.
        RECT r = body;
        DrawText(dc, topic.text.c_str(), -1, &r, shell::detail::help_body_format | DT_CALCRECT);
        if (r.bottom > body.bottom)
          cut += std::string(name) + " " + std::to_string(context) + ": " + std::to_string(r.bottom - body.top) +
                 " of " + std::to_string(body.bottom - body.top) + " pixels\n";
      }
    }
    ReleaseDC(hwnd, dc);
    return true;
  };
  vrtest::RunResult r = vrtest::run_program(program, R"(
    menu 1
    window "Test Help"
    call measure
    menu 7
    end 0
  )", o);
  EXPECT_EQ(r.exit_code, 0) << r.log;
  EXPECT_EQ(cut, "");
}

}  // namespace
