// String helpers of USER (AnsiUpper, AnsiLower, AnsiNext, AnsiPrev, wsprintf)
// and of KERNEL (lstrcpy and friends, MulDiv).
#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "platform/win/windows.h"

// Changes, copies, measures and compares zero-terminated strings byte by byte, and holds the
// formatted print and the scaled division that go with them. The copying functions write into the
// caller's buffer and return its start; only lstrcpyn takes a size for it. The case functions also
// accept a single character passed in place of a pointer.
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

// At the terminator it stays put, so a loop over a string cannot step past its end.
LPSTR AnsiNext(LPCSTR text) { return const_cast<LPSTR>(*text ? text + 1 : text); }

LPSTR AnsiPrev(LPCSTR start, LPCSTR text) { return const_cast<LPSTR>(text > start ? text - 1 : start); }

// wsprintf writes at most 1024 characters, as in Windows.
int wsprintf(LPSTR buffer, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  // The size counts the terminator, hence 1025. The result is the length the full text would have
  // had, so it is cut to 1024 below.
  int n = std::vsnprintf(buffer, 1025, format, args);
  va_end(args);
  if (n > 1024) n = 1024;
  return n;
}

LPSTR lstrcpy(LPSTR to, LPCSTR from) {
  char* p = to;
  while ((*p++ = *from++)) {
  }
  return to;
}

LPSTR lstrcpyn(LPSTR to, LPCSTR from, int size) {
  if (size <= 0) return to;
  int i = 0;
  for (; i < size - 1 && from[i]; ++i) to[i] = from[i];
  to[i] = 0;
  return to;
}

LPSTR lstrcat(LPSTR to, LPCSTR from) {
  lstrcpy(to + lstrlen(to), from);
  return to;
}

int lstrlen(LPCSTR text) {
  if (!text) return 0;
  int n = 0;
  while (text[n]) ++n;
  return n;
}

int lstrcmp(LPCSTR a, LPCSTR b) {
  for (;; ++a, ++b) {
    // Compared as unsigned, so that characters above 127 sort after the ASCII ones.
    auto ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
}

int lstrcmpi(LPCSTR a, LPCSTR b) {
  for (;; ++a, ++b) {
    int ca = std::tolower(static_cast<unsigned char>(*a)), cb = std::tolower(static_cast<unsigned char>(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  // The product needs 64 bits; only the quotient must fit an int. MulDiv(7, 1, 2) gives (7 + 1) /
  // 2 = 4, and -7 gives -4.
  long long p = static_cast<long long>(number) * numerator;
  long long d = denominator;
  if (d < 0) {
    p = -p;
    d = -d;
  }
  // Rounded half away from zero, as Windows does.
  long long q = p >= 0 ? (p + d / 2) / d : -((-p + d / 2) / d);
  if (q > 0x7FFFFFFF || q < -0x7FFFFFFFLL - 1) return -1;
  return static_cast<int>(q);
}
