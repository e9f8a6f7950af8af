// The link between WinExec and the machine's programs (the launcher or the
// shell registers which program names it can start).
#pragma once

#include <functional>

#include "platform/win/wintypes.h"

namespace win::detail {

// Called by WinExec with its command line and show state; returns what WinExec
// returns (> 31 when started, 2 when no such program).
using ExecHandler = std::function<UINT(LPCSTR command_line, UINT show)>;
void set_exec_handler(ExecHandler handler);

}  // namespace win::detail
