// Fuzz target: machine files of any content are parsed without crashing, and
// a machine that parses has sane values.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/machine/machine_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  machine::Machine m;
  m.folder = "/machine";
  m.file = "/machine/m.ini";
  std::string error;
  if (machine::parse_machine(text, m.file, m, error)) {
    if (m.start.size() < 3 || m.start[1] != ':' || m.memory == 0) std::abort();
    for (const machine::DriveSpec& d : m.drives)
      if (d.letter < 'A' || d.letter > 'Z') std::abort();
    (void)machine::state_text(m);
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
