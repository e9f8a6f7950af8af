// WinExec on the machine: "PROGMAN" starts Program Manager in this program
// run; a program file on the machine's drives starts the program of the
// machine that it names, through the starter the launcher gives.
//
// A program file is the machine's own small executable: "MZ", then lines of
// text, one of them "program=NAME". Only a name of letters and digits is
// taken, and the starter only starts programs it knows; nothing found on a
// drive is ever run as host code.
#include <cctype>
#include <cstring>

#include "platform/shell/progman/progman.h"
#include "platform/shell/shell.h"
#include "platform/win/exec.h"
#include "platform/win/windows.h"

namespace shell {
namespace {

ProgramStarter& starter() {
  static ProgramStarter s;
  return s;
}

constexpr UINT started = 33;
constexpr UINT file_not_found = 2;
constexpr UINT bad_format = 11;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The machine program a program file names, or "".
std::string program_named(const char* path) {
  HFILE f = _lopen(path, OF_READ | OF_SHARE_DENY_NONE);
  if (f == HFILE_ERROR) return "";
  char head[257] = {};
  UINT n = _lread(f, head, 256);
  _lclose(f);
  if (n == static_cast<UINT>(HFILE_ERROR) || n < 2 || head[0] != 'M' || head[1] != 'Z') return "";
  head[n] = 0;
  const char* key = std::strstr(head, "program=");
  if (!key) return "";
  std::string name;
  for (const char* p = key + 8; std::isalnum(static_cast<unsigned char>(*p)) && name.size() < 8; ++p)
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return name;
}

UINT exec(LPCSTR command_line, UINT show) {
  std::string line = command_line;
  std::size_t blank = line.find(' ');
  std::string file = line.substr(0, blank);
  std::size_t slash = file.find_last_of("\\:/");
  std::string base = upper(slash == std::string::npos ? file : file.substr(slash + 1));
  if (base == "PROGMAN" || base == "PROGMAN.EXE") return detail::start_progman(static_cast<int>(show)) ? started : 8;
  if (file.empty()) return file_not_found;
  if (base.find('.') == std::string::npos) file += ".EXE";
  OFSTRUCT found;
  if (OpenFile(file.c_str(), &found, OF_EXIST) == HFILE_ERROR) return file_not_found;
  std::string program = program_named(found.szPathName);
  if (program.empty()) return bad_format;
  std::string directory = found.szPathName;
  std::size_t cut = directory.find_last_of('\\');
  directory = cut == std::string::npos ? directory : directory.substr(0, cut == 2 ? 3 : cut);
  if (!starter()) return file_not_found;
  return starter()(program, directory) ? started : file_not_found;
}

}  // namespace

void install_program_manager() {
  detail::reset_progman();
  win::detail::set_exec_handler(exec);
}

void set_program_starter(ProgramStarter s) { starter() = std::move(s); }

void run_session() {
  if (!detail::progman_window()) return;
  detail::set_quit_on_close(true);
  MSG msg;
  while (detail::progman_window() && GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

int PASCAL progman_main(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  install_program_manager();
  if (previous) {
    // Program Manager runs already on this machine: bring it forward.
    HWND running = FindWindow(detail::progman_class, detail::progman_title);
    if (running) {
      SetActiveWindow(running);
      ShowWindow(running, SW_RESTORE);
    }
    return 0;
  }
  if (!detail::start_progman(show)) return 1;
  detail::set_quit_on_close(true);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace shell
