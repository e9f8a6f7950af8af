// The check of every path the user types before a utility uses it.
#pragma once

#include "platform/win/windows.h"

// Which checks apply; callers combine them (0x1B, 0x9F, 0x11B ...).
inline constexpr unsigned CHECK_NAMES = 0x01;            // valid DOS names, no trailing backslash
inline constexpr unsigned NEED_ROOT = 0x02;              // "X:\" at the start
inline constexpr unsigned NO_TRAILING_BACKSLASH = 0x04;  // beyond "X:\", no backslash at the end
inline constexpr unsigned NEED_DRIVE = 0x08;             // "X:" at the start
inline constexpr unsigned ALLOW_NETWORK = 0x10;          // "\\SERVER\SHARE\..." connected for the check
inline constexpr unsigned NO_WILDCARDS = 0x80;           // no '*' or '?'
inline constexpr unsigned NO_PASSWORD_PROMPT = 0x100;    // connect with the password already held

// What check_path answers.
inline constexpr int PATH_OK = 0;          // the path may be used
inline constexpr int PATH_REFUSED = 1;     // refused (the reason has been shown) or cancelled
inline constexpr int PATH_NO_NETWORK = 5;  // the network path could not be connected (shown)

// Checks path (read, never changed) by options, explaining the first problem
// in a box owned by owner. A network path with ALLOW_NETWORK is connected to a
// free drive letter (asking for the password unless NO_PASSWORD_PROMPT), the
// part behind its share checked on that drive, and disconnected again before
// the answer; without ALLOW_NETWORK the held network password is cleared.
int check_path(HWND owner, const char* path, unsigned options);
