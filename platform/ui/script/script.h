// The script front end: the language's steps, its parser and the runner
// behind ui::run_script, with the extras the C++ tests use (hooks).
//
// A script is one step a line; `#` outside quotes starts a comment; words
// are separated by blanks; texts are "double quoted" with the escapes of a
// quote, a backslash, \r and \n, or 'single quoted' and taken literally.
// Besides the steps of the language, `call NAME` runs a hook that the C++
// caller registered.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/machine/program.h"
#include "platform/win/wintypes.h"

namespace ui::script {

enum class Op {
  window, msgbox,                                  // waits that choose the target
  click, menu, type, check, select, dblclick, key, // input
  expect, expect_has, expect_list, expect_enabled, expect_painted,
  timeout, insert, eject, protect, when, end, call,
};

struct Step {
  Op op = Op::end;
  int line = 0;
  std::string source;               // the line as written, for messages
  int id = 0;                       // control or command id
  bool by_label = false;            // click "LABEL"
  std::string text;                 // caption, text, label, file, hook name
  std::vector<std::string> texts;   // expect-list
  enum class Selection { indexes, all, none } selection = Selection::indexes;
  std::vector<int> indexes;         // select, dblclick
  bool on = false;                  // check, protect, expect-enabled
  char drive = 0;                   // insert, eject, protect
  double seconds = 0;               // timeout
  int code = 0;                     // end
  unsigned virtual_key = 0;         // key
  bool alt = false, shift = false;  // key modifiers
  std::vector<Step> sub;            // when: the condition, then the action
};

// Conditions can follow `when`; actions can follow its `then`.
bool is_condition(Op op);
bool is_action(Op op);

struct ParseError {
  int line = 0;
  std::string message;
};
// Parses a whole script; false with the first error's line and message.
bool parse(const std::string& text, std::vector<Step>& steps, ParseError& error);

// What a hook sees: the current target window (or null) and the log.
struct HookContext {
  HWND target;
  std::ostream& log;
};
// A hook answers true when its step is done, false to be asked again at the
// next pump (until the timeout).
using Hook = std::function<bool(HookContext&)>;

struct Options {
  std::map<std::string, Hook> hooks;
};

// ui::run_script with options: runs the program's WinMain on this thread
// under the script. Returns the program's exit code when it ended by itself
// (after `end N` matched it, or before any step was left), 0 when the script
// reached its end and stopped the program, 1 when a step failed (the window
// tree is then in the log).
int run(const machine::Program& program, const std::string& script, std::ostream& log, const Options& options);

// Every window of the tree, one a line, for a failed run's log.
void print_window_tree(std::ostream& out);
// A window text as UTF-8 (the programs' texts are Windows ANSI).
std::string text_as_utf8(const std::string& text);

}  // namespace ui::script
