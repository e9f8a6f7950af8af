// Conversions between the programs' 8-bit text and the page's UTF-8.
#include "platform/ui/web/text_encoding.h"

#include <cstdint>

namespace ui::web {
namespace {

// Windows-1252 0x80..0x9F; 0 where the code page has no character.
constexpr std::uint16_t cp1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Converts text between UTF-8 and Windows-1252, with one table serving both directions for bytes
// 0x80 to 0x9F. to_utf8 has valid_utf8 judge the whole string and re-encodes it byte by byte
// through put_utf8 only when that fails. from_utf8 decodes each sequence and searches the table
// for its code point.
bool valid_utf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // Lead bytes 0xC0 and 0xC1 could only begin overlong forms of ASCII characters.
    if (extra < 0 || (extra == 1 && c < 0xC2)) return false;
    if (extra > 0 && i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += 1 + extra;
  }
  return true;
}

void put_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    // Three bytes are enough for every value the table holds: 0x20AC becomes E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

std::string to_utf8(const std::string& text) {
  if (valid_utf8(text)) return text;
  std::string out;
  for (unsigned char c : text) {
    std::uint32_t cp = c;
    // From 0xA0 up a byte equals its code point; only this range needs the table, and its empty
    // slots turn into '?'.
    if (c >= 0x80 && c < 0xA0) cp = cp1252_high[c - 0x80] ? cp1252_high[c - 0x80] : '?';
    put_utf8(out, cp);
  }
  return out;
}

std::string from_utf8(const std::string& text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::uint32_t cp = 0;
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // A stray or cut-off lead byte is skipped alone, and decoding resumes at the next byte.
    if (extra < 0 || (extra > 0 && i + extra >= text.size())) {
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits: with two bytes to follow, 0x3F >> 2 leaves the
    // low four.
    cp = extra == 0 ? c : (c & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += 1 + extra;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    // cp is at least 0x80 here, so the zeros of the empty slots cannot match.
    for (int k = 0; k < 32; ++k) {
      if (cp1252_high[k] == cp) out.push_back(static_cast<char>(0x80 + k));
    }
  }
  return out;
}

}  // namespace ui::web
