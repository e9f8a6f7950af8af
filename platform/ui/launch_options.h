// The launcher's own options: which machine, which front end, the script of
// an unattended run, the page's port and whether to open a browser.
#pragma once

#include <map>
#include <string>

namespace ui::detail {

struct LaunchOptions {
  std::string machine;  // machine file; "" for the default machine
  enum class Front { web, script } front = Front::web;
  std::string script;   // script file (--ui script)
  int port = 0;         // 0: a free port
  bool open_browser = true;
  bool help = false;    // --help: print the usage and end
  std::string start;    // --start DIR: the DOS directory current at start instead of the machine's
  // --child-script PROGRAM=FILE: a machine program this one starts (WinExec
  // of its program file) runs under that script.
  std::map<std::string, std::string> child_scripts;
};

// Parses argv[1..argc-1]. On error returns false with a message naming the
// option. --script FILE alone selects the script front end; --ui script needs
// a script, --ui web takes none.
bool parse_launch_options(int argc, char** argv, LaunchOptions& out, std::string& error);

// One paragraph listing the options, for --help and after an error.
std::string launch_usage(const char* program);

}  // namespace ui::detail
