// Fixed-capacity texts: the 80-byte paths and the other text buffers of the
// program. Copying or appending never cuts a text short and never writes past
// the buffer: an operation that would not fit is refused (returns false) and
// leaves the text as it was.
#pragma once

#include <cstddef>
#include <cstring>

template <std::size_t N>
struct Text {
  static_assert(N >= 1, "a text holds at least its terminator");
  static constexpr std::size_t capacity = N - 1;  // characters, without the terminator

  char chars[N] = {};

  const char* c_str() const { return chars; }
  std::size_t length() const { return std::strlen(chars); }
  bool empty() const { return chars[0] == 0; }
  void clear() { chars[0] = 0; }

  // text := source, when it fits.
  bool copy(const char* source) {
    std::size_t n = std::strlen(source);
    if (n > capacity) return false;
    std::memmove(chars, source, n + 1);
    return true;
  }
  // text := text + source, when the whole result fits.
  bool append(const char* source) {
    std::size_t have = length();
    std::size_t n = std::strlen(source);
    if (n > capacity - have) return false;
    std::memmove(chars + have, source, n + 1);
    return true;
  }
  bool append(char c) {
    const char one[2] = {c, 0};
    return c != 0 && append(one);
  }
  // Keeps the first n characters (n beyond the length changes nothing).
  void truncate(std::size_t n) {
    if (n < length()) chars[n] = 0;
  }
};

// A DOS path: at most 79 characters.
using PathText = Text<80>;

// Keeps the directory part of a path, its last backslash included ("C:\TEMP\"
// of "C:\TEMP\*.BAK"); without a backslash the drive ("C:" of "C:*.BAK"), and
// nothing of a bare name.
template <std::size_t N>
void keep_directory(Text<N>& path) {
  char* last = std::strrchr(path.chars, '\\');
  if (last == nullptr) last = std::strchr(path.chars, ':');
  path.truncate(last != nullptr ? static_cast<std::size_t>(last - path.chars) + 1 : 0);
}
