// Reading a share's password at a terminal or from standard input.
#include "tools/password/password.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace tools {

std::string ask_password(const std::string& network_name) {
  bool terminal = ::isatty(0);
  struct termios saved {};
  if (terminal) {
    std::fflush(stdout);
    std::fprintf(stderr, "Type the password for %s: ", network_name.c_str());
    std::fflush(stderr);
    if (::tcgetattr(0, &saved) == 0) {
      struct termios quiet = saved;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      ::tcsetattr(0, TCSAFLUSH, &quiet);
    }
  }
  std::string password;
  char c;
  // Read byte by byte without buffering, so input after the newline stays there for later readers.
  while (::read(0, &c, 1) == 1 && c != '\n') {
    if (c != '\r') password.push_back(c);
  }
  if (terminal) {
    ::tcsetattr(0, TCSAFLUSH, &saved);
    // The Enter key was not echoed, so the line is ended here.
    std::fputc('\n', stderr);
  }
  return password;
}

void scrub(std::string& s) {
  // Wiped before clear(), which sets the size to 0 and would leave the bytes in memory.
  if (!s.empty()) ::explicit_bzero(s.data(), s.size());
  s.clear();
}

}  // namespace tools
