// A front end for tests that call the program's routines directly on the
// test's thread: it notes every message box that comes up and answers it,
// and answers the network password dialog with a password of the test's.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/win/frontend.h"
#include "platform/win/windows.h"

namespace fstest {

struct Box {
  std::string text;
  std::string caption;
  unsigned icon = 0;
  std::vector<std::string> buttons;  // their texts, in order
};

class BoxAnswers : public win::frontend::FrontEnd {
 public:
  BoxAnswers() { win::frontend::set_front_end(this); }
  ~BoxAnswers() override { win::frontend::set_front_end(nullptr); }

  // Buttons to press, one per box in turn ("OK", "Cancel", "Yes" ...);
  // a box beyond them gets its first button.
  std::deque<std::string> answers;
  // Typed into the password dialog before its OK is pressed.
  std::string password;
  std::vector<Box> boxes;
  int password_prompts = 0;
  std::string last_prompt;  // the password dialog's prompt
  // Press Escape in the password dialog before typing (it must stay open).
  bool escape_first = false;
  // What the window tree showed of the password field once typed, and the
  // whole tree as a failed script prints it.
  std::string field_shown;
  std::string tree_dump;
  int beeps = 0;

  void on_pump() override;
  void on_beep(unsigned) override { ++beeps; }

 private:
  HWND answered_ = nullptr;
  HWND password_dialog_ = nullptr;
  int password_phase_ = 0;
};

}  // namespace fstest
