// Parsing of the launcher's options.
#include "platform/ui/launch_options.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace ui::detail {

// Turns the command line into a LaunchOptions that launch acts on before it loads the machine. One
// pass over the arguments fills the fields and notes which of --ui, --script and --port were
// given; checks after the loop then settle the front end and refuse combinations that conflict.
// The first problem ends the parse with false and a message in error, leaving out partly filled,
// so the caller must not use it then.
bool parse_launch_options(int argc, char** argv, LaunchOptions& out, std::string& error) {
  out = LaunchOptions{};
  bool ui_given = false;
  bool script_given = false;
  bool port_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view value;
    bool has_value = false;
    // Accept both "--port 80" and "--port=80".
    if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      // The cut is at the first '=', so --child-script=progman=a.txt leaves progman=a.txt whole as
      // the value.
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      has_value = true;
    }
    // Works for both spellings: an attached value is used even when empty, otherwise the next
    // argument is consumed by moving i, even if it begins with "--".
    auto take_value = [&](std::string_view& v) {
      if (has_value) {
        v = value;
        return true;
      }
      if (i + 1 >= argc) {
        error = "option " + std::string(arg) + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    std::string_view v;
    if (arg == "--machine") {
      if (!take_value(v)) return false;
      if (v.empty()) {
        error = "option --machine needs a file name";
        return false;
      }
      out.machine = std::string(v);
    } else if (arg == "--ui") {
      if (!take_value(v)) return false;
      if (v == "web") {
        out.front = LaunchOptions::Front::web;
      } else if (v == "script") {
        out.front = LaunchOptions::Front::script;
      } else {
        error = "option --ui takes web or script, not '" + std::string(v) + "'";
        return false;
      }
      ui_given = true;
    } else if (arg == "--script") {
      if (!take_value(v)) return false;
      if (v.empty()) {
        error = "option --script needs a file name";
        return false;
      }
      out.script = std::string(v);
      script_given = true;
    } else if (arg == "--port") {
      if (!take_value(v)) return false;
      std::string text(v);
      char* end = nullptr;
      // Empty text never reaches strtol and leaves end null, so the test below must check for
      // empty before it reads *end. "80x" stops at the x and is refused.
      long port = text.empty() ? -1 : std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || port < 0 || port > 65535) {
        error = "option --port takes a number from 0 to 65535, not '" + text + "'";
        return false;
      }
      out.port = static_cast<int>(port);
      port_given = true;
    } else if (arg == "--start") {
      if (!take_value(v)) return false;
      std::string dir(v);
      // The length test comes first so that the three index reads stay in range. Only the form is
      // checked here, not whether the directory exists.
      if (dir.size() < 3 || !std::isalpha(static_cast<unsigned char>(dir[0])) || dir[1] != ':' || dir[2] != '\\' ||
          dir.size() > 66) {
        error = "option --start takes a DOS directory such as A:\\ or C:\\DATA, not '" + dir + "'";
        return false;
      }
      // The cast to unsigned char is needed because toupper is undefined for negative values other
      // than EOF.
      for (char& c : dir) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      out.start = dir;
    } else if (arg == "--child-script") {
      if (!take_value(v)) return false;
      std::string text(v);
      std::size_t eq = text.find('=');
      if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) {
        error = "option --child-script takes PROGRAM=FILE, not '" + text + "'";
        return false;
      }
      // A program named twice keeps its last file.
      out.child_scripts[text.substr(0, eq)] = text.substr(eq + 1);
    } else if (arg == "--no-browser" && !has_value) {
      out.open_browser = false;
    } else if ((arg == "--help" || arg == "-h") && !has_value) {
      // Parsing goes on after this, so a later bad option still gives an error instead of the
      // help.
      out.help = true;
    } else {
      // Quotes argv[i], since arg may have lost its "=value" part; --no-browser=1 ends here too.
      error = "unknown option '" + std::string(argv[i]) + "'";
      return false;
    }
  }
  // Must precede the checks below: --script FILE alone selects the script front end, while an
  // explicit --ui web stays and is refused.
  if (script_given && !ui_given) out.front = LaunchOptions::Front::script;
  if (out.front == LaunchOptions::Front::script && !script_given) {
    error = "--ui script needs --script FILE";
    return false;
  }
  if (out.front == LaunchOptions::Front::web && script_given) {
    error = "--script is for --ui script, not --ui web";
    return false;
  }
  if (out.front == LaunchOptions::Front::script && port_given) {
    error = "--port is for --ui web, not --ui script";
    return false;
  }
  return true;
}

// Serves both --help on standard output and parse errors on standard error; the text ends with its
// own newline.
std::string launch_usage(const char* program) {
  return std::string("usage: ") + program +
         " [--machine FILE] [--ui web|script] [--script FILE] [--port N] [--no-browser]\n"
         "       [--start DIR] [--child-script PROGRAM=FILE]\n"
         "  --machine FILE  the machine file (default: the default machine)\n"
         "  --ui web        serve the screen on 127.0.0.1 and open it in a browser (default)\n"
         "  --ui script     run unattended from a script (--script FILE)\n"
         "  --port N        the page's port (default: a free one)\n"
         "  --no-browser    only print the page's address\n"
         "  --start DIR     the DOS directory current at start (default: the machine's)\n"
         "  --child-script PROGRAM=FILE\n"
         "                  a program started from this one (Program Manager) runs under FILE\n";
}

}  // namespace ui::detail
