// What the launcher needs to know of a program: its name, its entry point and
// its compiled resources.
#pragma once

#include "platform/win/resource_data.h"
#include "platform/win/wintypes.h"

namespace machine {

using WinMainProc = int (*)(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

struct Program {
  const char* name;  // "vrlite", "install": also the name of its lock in the machine's run folder
  WinMainProc win_main;
  const win::res::ResourceTable* resources;
};

}  // namespace machine
