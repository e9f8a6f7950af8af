// Fuzz target: help files of any content parse without crashing, and what
// they give holds together (the index names a topic whenever there is one).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/shell/help_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  shell::HelpFile f = shell::parse_help_file(text);
  if (!f.has_index && !f.topics.empty() && !f.topics.count(f.index)) std::abort();
  for (const auto& [context, topic] : f.topics) {
    (void)context;
    if (topic.text.size() > 4 * size + 8 || topic.title.size() > size) std::abort();
  }
  return 0;
}
