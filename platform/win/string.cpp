// USER's string helpers: AnsiUpper/AnsiLower/AnsiNext/AnsiPrev and wsprintf.
#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "platform/win/windows.h"

LPSTR AnsiUpper(LPSTR text) {
  if (IS_INTRESOURCE(text)) {  // a single character passed by value
    auto c = static_cast<unsigned char>(reinterpret_cast<std::uintptr_t>(text));
    return reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(std::toupper(c)));
  }
  for (char* p = text; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  return text;
}

LPSTR AnsiLower(LPSTR text) {
  if (IS_INTRESOURCE(text)) {
    auto c = static_cast<unsigned char>(reinterpret_cast<std::uintptr_t>(text));
    return reinterpret_cast<LPSTR>(static_cast<std::uintptr_t>(std::tolower(c)));
  }
  for (char* p = text; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  return text;
}

LPSTR AnsiNext(LPCSTR text) { return const_cast<LPSTR>(*text ? text + 1 : text); }

LPSTR AnsiPrev(LPCSTR start, LPCSTR text) { return const_cast<LPSTR>(text > start ? text - 1 : start); }

// wsprintf writes at most 1024 characters, as in Windows.
int wsprintf(LPSTR buffer, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, 1025, format, args);
  va_end(args);
  if (n > 1024) n = 1024;
  return n;
}
