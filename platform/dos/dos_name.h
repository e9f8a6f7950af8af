// Which characters a DOS name may hold, and the 8.3 form: the one rule that
// the path parser, the FAT directory code and the host-folder names share
// (and any other kind of drive).
//
// A name is 1 to 8 characters, then optionally a point and 1 to 3
// characters. A character is either
//  - portable: the letters A-Z (a-z read as their upper case), the digits and
//    ! # $ % & ' ( ) - @ ^ _ ` { } ~ , which every drive takes; or
//  - of the code page: the bytes 0x80-0xFF (é is 0x82 in code page 437),
//    which DOS takes as they are (no case, no translation); or
//  - refused everywhere: control characters, the blank, DEL (0x7F) and
//    " * + , . / : ; < = > ? [ \ ] | (the point only as the separator; * and ?
//    are wildcards, and only search patterns hold them).
//
// The one difference between kinds of drive: a host folder takes portable
// characters only. Its DOS names are the host's own file names, which are
// UTF-8 there: a code page byte written as a host name would make a name that
// no host program shows as the character DOS meant. So a host folder refuses
// to make "\x82T\x82.DOC" (ERROR_PATH_NOT_FOUND, as for a name no drive
// takes), which a FAT image stores as it is, and shows a host file "été.doc"
// under an alias ("_T_~1.DOC"). A new kind of drive says which set it
// takes by the NameChars it checks its names with.
#pragma once

#include <cstddef>
#include <string_view>

namespace dos::detail {

enum class NameChars {
  portable,   // the characters every drive takes
  code_page,  // those and the bytes 0x80-0xFF, as DOS and FAT images take them
};

enum class Wildcards { refused, allowed };

namespace name_rule {

enum Class : unsigned char { refused = 0, portable = 1, code_page = 2, wildcard = 3 };

struct Table {
  Class of[256] = {};
  constexpr Table() {
    for (int c = 'A'; c <= 'Z'; ++c) of[c] = portable;
    for (int c = 'a'; c <= 'z'; ++c) of[c] = portable;
    for (int c = '0'; c <= '9'; ++c) of[c] = portable;
    for (const char* p = "!#$%&'()-@^_`{}~"; *p; ++p) of[static_cast<unsigned char>(*p)] = portable;
    for (int c = 0x80; c <= 0xFF; ++c) of[c] = code_page;
    of[static_cast<unsigned char>('*')] = wildcard;
    of[static_cast<unsigned char>('?')] = wildcard;
  }
};
inline constexpr Table kTable;

}  // namespace name_rule

// True when the byte may be a character of a name on drives taking `set`.
constexpr bool name_char(unsigned char c, NameChars set, Wildcards wild = Wildcards::refused) {
  switch (name_rule::kTable.of[c]) {
    case name_rule::portable: return true;
    case name_rule::code_page: return set == NameChars::code_page;
    case name_rule::wildcard: return wild == Wildcards::allowed;
    default: return false;
  }
}

// The two parts of an 8.3 name.
struct NameParts {
  std::string_view base;
  std::string_view ext;
};

// Splits and checks an 8.3 name as it is stored: 1-8 characters, then a point
// and 1-3 characters or nothing ("NAME." with its empty extension is no
// stored name; the path parser reads it as "NAME"). Either case; "." and
// ".." are not names. False when `name` is no such name.
constexpr bool split_name(std::string_view name, NameChars set, NameParts* out = nullptr,
                          Wildcards wild = Wildcards::refused) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  for (char c : base)
    if (!name_char(static_cast<unsigned char>(c), set, wild)) return false;
  for (char c : ext)
    if (!name_char(static_cast<unsigned char>(c), set, wild)) return false;
  if (out) *out = NameParts{base, ext};
  return true;
}

constexpr char upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace dos::detail
