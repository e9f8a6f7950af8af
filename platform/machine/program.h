// What the launcher needs to know of a program: its name, its entry point and
// its compiled resources.
#pragma once

#include <cstddef>

#include "platform/machine/shipped_file.h"
#include "platform/win/resource_data.h"
#include "platform/win/wintypes.h"

namespace machine {

using WinMainProc = int (*)(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

struct Program {
  const char* name;  // the program's name, also that of its lock in the machine's run folder
  WinMainProc win_main;
  const win::res::ResourceTable* resources;
  // The files that ship beside the program (help files): the launcher puts
  // each into the program directory when it is missing there.
  const ShippedFile* files = nullptr;
  std::size_t file_count = 0;
  // The DOS directory current at start when it is not the machine's start
  // directory ("A:\\" for a program run from a diskette); null: the machine's.
  const char* start = nullptr;
};

}  // namespace machine
