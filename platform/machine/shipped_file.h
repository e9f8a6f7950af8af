// A file that ships beside a program (its help files), embedded by the build.
#pragma once

#include <cstddef>

namespace machine {

struct ShippedFile {
  const char* name;  // DOS name, "PROGRAM.HLP"
  const unsigned char* data;
  std::size_t size;
};

}  // namespace machine
