// The link between WinHelp and the help program (platform/shell), which
// registers itself here when a program starts.
#pragma once

#include <functional>

#include "platform/win/wintypes.h"

namespace win::detail {

// Called by WinHelp with its own arguments; returns what WinHelp returns.
using HelpHandler = std::function<BOOL(HWND owner, LPCSTR file, UINT command, DWORD data)>;
void set_help_handler(HelpHandler handler);

}  // namespace win::detail
