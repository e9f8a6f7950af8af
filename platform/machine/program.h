// What the launcher needs to know of a program: its name, its entry point and
// its compiled resources.
#pragma once

#include <cstddef>

#include "platform/win/resource_data.h"
#include "platform/win/wintypes.h"

namespace machine {

using WinMainProc = int (*)(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

// A file that ships beside the program (help files): the launcher puts it into
// the program directory when it is missing there.
struct ShippedFile {
  const char* name;  // DOS name, "VRLITE.HLP"
  const unsigned char* data;
  std::size_t size;
};

struct Program {
  const char* name;  // "vrlite", "install": also the name of its lock in the machine's run folder
  WinMainProc win_main;
  const win::res::ResourceTable* resources;
  const ShippedFile* files = nullptr;
  std::size_t file_count = 0;
  // The DOS directory current at start when it is not the machine's start
  // directory ("A:\\" for a program run from a diskette); null: the machine's.
  const char* start = nullptr;
};

}  // namespace machine
