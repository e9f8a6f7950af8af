// Window texts as UTF-8: the programs' texts are Windows ANSI, scripts and
// logs are UTF-8.
#include "platform/ui/script/script.h"

namespace ui::script {
namespace {

// Checks the form only: a lead byte tells how many 10xxxxxx bytes must follow, and an empty string
// passes.
bool valid_utf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    // A sequence cut off by the end of the text fails here, before the loop below reads past it.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) return false;
    for (int k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) >> 6) != 0x2) return false;
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

}  // namespace

// Text already valid as UTF-8 passes unchanged; otherwise each byte from 0x80 up becomes two, so
// 0xE9 gives 0xC3 0xA9.
std::string text_as_utf8(const std::string& text) {
  if (valid_utf8(text)) return text;
  std::string out;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace ui::script
