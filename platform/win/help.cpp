// WinHelp: hands the request to the help program, which registers itself.
#include "platform/win/help.h"

#include "platform/win/internal.h"

namespace win::detail {

namespace {
HelpHandler& handler() {
  static HelpHandler h;
  return h;
}
}  // namespace

void set_help_handler(HelpHandler h) { handler() = std::move(h); }

}  // namespace win::detail

BOOL WinHelp(HWND owner, LPCSTR help_file, UINT command, DWORD data) {
  auto& h = win::detail::handler();
  if (!h) return FALSE;
  return h(owner, help_file, command, data);
}
