// The 32-byte directory entry: field offsets, 8.3 names in their 11-byte
// on-disk form, and the current time as DOS date and time words.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace dos::fat::detail {

namespace dirent {
inline constexpr unsigned size = 32;
inline constexpr unsigned name = 0;        // 8 + 3 bytes, blank padded
inline constexpr unsigned attributes = 11;
inline constexpr unsigned case_flags = 12;
inline constexpr unsigned create_tenths = 13;
inline constexpr unsigned create_time = 14;
inline constexpr unsigned create_date = 16;
inline constexpr unsigned access_date = 18;
inline constexpr unsigned cluster_high = 20;
inline constexpr unsigned write_time = 22;
inline constexpr unsigned write_date = 24;
inline constexpr unsigned cluster = 26;
inline constexpr unsigned file_size = 28;

inline constexpr std::uint8_t end_marker = 0x00;  // this and every later entry are unused
inline constexpr std::uint8_t deleted = 0xE5;
inline constexpr std::uint8_t e5_escape = 0x05;   // a name really starting with 0xE5
inline constexpr std::uint8_t long_name = 0x0F;   // attribute of long-file-name pieces
}  // namespace dirent

inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSystem = 0x04;
inline constexpr std::uint8_t kVolume = 0x08;
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;

// "NAME.EXT" to the 11-byte form. False when it is not a valid 8.3 name
// (platform/dos/dos_name.h: code page characters included).
// "." and ".." are accepted (as the entries of a subdirectory).
bool to_short_name(const std::string& name, std::uint8_t out[11]);
// The 11-byte form as DOS shows it: "NAME.EXT", upper case. A volume label
// keeps its inner blanks ("MY DISK", "BACKUP D.ISK").
std::string from_short_name(const std::uint8_t raw[11], bool volume_label);
// Compares a stored name with a looked-up one, ignoring ASCII case.
bool same_name(const std::uint8_t stored[11], const std::uint8_t wanted[11]);
// The checksum of a short name that its long-name pieces carry.
std::uint8_t short_name_checksum(const std::uint8_t raw[11]);

struct Stamp {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};
Stamp now_stamp();  // local time, 2-second resolution, clamped to 1980-2107
Stamp stamp_of_time(std::time_t t);  // the same for any time

}  // namespace dos::fat::detail
