// Reading a help file through the DOS layer, in text mode.
#include "platform/dos/dos.h"
#include "platform/shell/help_file.h"

namespace shell {
namespace {

// Help files are small; a file beyond this is cut here rather than read whole.
constexpr std::size_t max_help_file = 1u << 20;

}  // namespace

bool load_help_file(const char* dos_path, HelpFile& out) {
  dos::FILE* f = dos::fopen(dos_path, "rt");
  if (!f) return false;
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = dos::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < max_help_file) text.append(buffer, n);
  bool failed = dos::ferror(f) != 0;
  dos::fclose(f);
  if (failed) return false;
  out = parse_help_file(text);
  return true;
}

}  // namespace shell
