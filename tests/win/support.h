// Shared helpers of the windowing tests: a program run per test with a small
// resource table, a message log, a pump, and a front end that acts at pumps.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win/frontend.h"
#include "platform/win/windows.h"

namespace wintest {

// One logged message: window tag and message number (wParam/lParam where a test cares).
struct Logged {
  std::string who;
  UINT message;
  bool operator==(const Logged& o) const { return who == o.who && message == o.message; }
};
inline std::ostream& operator<<(std::ostream& os, const Logged& l) {
  return os << l.who << ":0x" << std::hex << l.message << std::dec;
}

std::vector<Logged>& log();
// Messages worth comparing in sequences (no painting, no WM_GETDLGCODE...).
bool interesting(UINT message);

// A front end whose on_pump runs the first pending action, one per pump.
class ScriptedFrontEnd : public win::frontend::FrontEnd {
 public:
  std::vector<std::function<void()>> actions;
  std::size_t next = 0;
  int pumps = 0;
  std::vector<unsigned> beeps;
  std::function<void()> every_pump;
  void on_pump() override;
  void on_beep(unsigned type) override { beeps.push_back(type); }
};

class WinTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Takes and dispatches every waiting message, as a program's pump would.
  void pump(HWND dialog = nullptr);
  HINSTANCE instance = nullptr;
  ScriptedFrontEnd front;
};

// A visible top-level parent for controls under test, recording the
// notification code of every WM_COMMAND its children send.
class ControlTest : public WinTest {
 public:
  static std::vector<WORD> codes;

 protected:
  void SetUp() override;
  HWND parent = nullptr;
};

// The test program's resources: dialogs "TESTDLG", "NESTED", "GROUPS", menu "TESTMENU".
const win::res::ResourceTable* test_resources();

// A top-level window of the logging class "LogWnd" tagged name.
HWND make_logging_window(const char* name, DWORD style = WS_OVERLAPPEDWINDOW);
// A visible child of the logging class.
HWND make_logging_child(HWND parent, const char* name);
// Registers "LogWnd" (once per program run).
void register_logging_class();

}  // namespace wintest
