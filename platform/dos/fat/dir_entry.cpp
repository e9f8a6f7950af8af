// Short names and stamps of directory entries.
#include "platform/dos/fat/dir_entry.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/dos/dos_name.h"

namespace dos::fat::detail {
namespace {

// Converts 8.3 names between text and the 11 blank-padded bytes of a directory entry, and times
// into packed date and time words. The bytes to_short_name produces can be matched with same_name
// and turned back into text by from_short_name. Case folding touches ASCII letters only, so code
// page bytes must match exactly. now_stamp caches the last result of stamp_of_time per thread, so
// the cache needs no lock.
std::uint8_t upper(std::uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c; }

}  // namespace

bool to_short_name(const std::string& name, std::uint8_t out[11]) {
  std::memset(out, ' ', 11);
  if (name == "." || name == "..") {
    std::memcpy(out, name.data(), name.size());
    return true;
  }
  // A FAT image stores the code page's characters as they are.
  dos::detail::NameParts parts;
  if (!dos::detail::split_name(name, dos::detail::NameChars::code_page, &parts)) return false;
  for (std::size_t i = 0; i < parts.base.size(); ++i) out[i] = upper(static_cast<std::uint8_t>(parts.base[i]));
  for (std::size_t i = 0; i < parts.ext.size(); ++i) out[8 + i] = upper(static_cast<std::uint8_t>(parts.ext[i]));
  // A first byte of 0xE5 would mark the entry deleted, so 0x05 is stored and from_short_name turns
  // it back.
  if (out[0] == dirent::deleted) out[0] = dirent::e5_escape;
  return true;
}

std::string from_short_name(const std::uint8_t raw[11], bool volume_label) {
  std::uint8_t n[11];
  for (int i = 0; i < 11; ++i) n[i] = upper(raw[i]);
  if (n[0] == dirent::e5_escape) n[0] = dirent::deleted;
  int base_len = 8, ext_len = 3;
  while (base_len > 0 && n[base_len - 1] == ' ') --base_len;
  while (ext_len > 0 && n[8 + ext_len - 1] == ' ') --ext_len;
  // A label is one 11-character text; DOS shows it split like a file name,
  // keeping the blanks inside it.
  std::string s(reinterpret_cast<const char*>(n), volume_label && ext_len ? 8 : base_len);
  if (ext_len) {
    s += '.';
    s.append(reinterpret_cast<const char*>(n + 8), ext_len);
  }
  return s;
}

bool same_name(const std::uint8_t stored[11], const std::uint8_t wanted[11]) {
  for (int i = 0; i < 11; ++i)
    if (stored[i] != wanted[i] && upper(stored[i]) != upper(wanted[i])) return false;
  return true;
}

std::uint8_t short_name_checksum(const std::uint8_t raw[11]) {
  std::uint8_t sum = 0;
  // Rotates the sum right by one bit, then adds the byte modulo 256: 0x01 becomes 0x80 before the
  // add.
  for (int i = 0; i < 11; ++i) sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + raw[i]);
  return sum;
}

Stamp now_stamp() {
  std::time_t t = std::time(nullptr);
  // Calls come many a second: the stamp of the second is worked out once.
  thread_local std::time_t last_time = -1;
  thread_local Stamp last_stamp;
  if (t == last_time) return last_stamp;
  Stamp s = stamp_of_time(t);
  last_time = t;
  last_stamp = s;
  return s;
}

Stamp stamp_of_time(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  Stamp s;
  if (year < 1980) {
    s.date = (1 << 5) | 1;  // 1980-01-01 00:00:00
    return s;
  }
  if (year > 2107) {
    s.date = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
    s.time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
    return s;
  }
  // tm_mon counts from 0, hence the + 1: 2024-03-15 packs as 44 << 9 | 3 << 5 | 15 = 0x586F.
  s.date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  // Seconds are stored halved; a leap second of 60 is held to 59, so the field stops at 29.
  s.time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (std::min(tm.tm_sec, 59) / 2));
  return s;
}

}  // namespace dos::fat::detail
