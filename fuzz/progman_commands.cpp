// Fuzz target: execute strings of any content are taken or refused by
// Program Manager without crashing, and what it keeps stays within its limits.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/shell/progman/progman.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace sd = shell::detail;
  static sd::ProgmanState state;
  std::string text(reinterpret_cast<const char*>(data), size);
  sd::run_commands(state, text);
  if (state.groups.size() > static_cast<std::size_t>(sd::max_groups)) std::abort();
  for (const sd::ProgramGroup& g : state.groups) {
    if (g.name.empty() || g.name.size() > static_cast<std::size_t>(sd::max_name)) std::abort();
    if (g.items.size() > static_cast<std::size_t>(sd::max_items)) std::abort();
    for (const sd::ProgramItem& i : g.items)
      if (i.command.empty() || i.command.size() > static_cast<std::size_t>(sd::max_command)) std::abort();
  }
  if (state.current >= static_cast<int>(state.groups.size())) std::abort();
  if (state.groups.size() >= static_cast<std::size_t>(sd::max_groups)) state = sd::ProgmanState{};
  return 0;
}
