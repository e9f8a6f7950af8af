// Diskette formats: their names and sizes, and blank images with the boot
// sector, FATs and root directory DOS FORMAT writes for each size.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/dos/fat/bytes.h"
#include "platform/dos/fat/dir_entry.h"
#include "platform/dos/fat/fat.h"
#include "platform/dos/fat/layout.h"

namespace dos::fat {
namespace {

using namespace detail;

struct Geometry {
  Format format;
  const char* name;
  const char* number;
  std::uint16_t total_sectors;
  std::uint8_t sectors_per_cluster;
  std::uint16_t root_entries;
  std::uint8_t media;
  std::uint16_t sectors_per_fat;
  std::uint16_t sectors_per_track;
};

constexpr Geometry kGeometries[] = {
    {Format::f360K, "360K", "360", 720, 2, 112, 0xFD, 2, 9},
    {Format::f720K, "720K", "720", 1440, 2, 112, 0xF9, 3, 9},
    {Format::f1200K, "1.2M", "1200", 2400, 1, 224, 0xF9, 7, 15},
    {Format::f1440K, "1.44M", "1440", 2880, 1, 224, 0xF0, 9, 18},
    {Format::f2880K, "2.88M", "2880", 5760, 2, 240, 0xF0, 9, 36},
};

const Geometry& geometry(Format f) {
  for (const auto& g : kGeometries)
    if (g.format == f) return g;
  return kGeometries[3];
}

bool same_text(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Boot code for a diskette without a system: prints a message, waits for a
// key and asks the BIOS to boot again.
const std::uint8_t kBootCode[] = {
    0xFA,              // cli
    0x31, 0xC0,        // xor ax, ax
    0x8E, 0xD8,        // mov ds, ax
    0x8E, 0xD0,        // mov ss, ax
    0xBC, 0x00, 0x7C,  // mov sp, 7C00h
    0xFB,              // sti
    0xBE, 0x60, 0x7C,  // mov si, 7C60h (the message below)
    0xAC,              // next: lodsb
    0x84, 0xC0,        // test al, al
    0x74, 0x09,        // jz wait
    0xB4, 0x0E,        // mov ah, 0Eh
    0xBB, 0x07, 0x00,  // mov bx, 0007h
    0xCD, 0x10,        // int 10h
    0xEB, 0xF2,        // jmp next
    0x30, 0xE4,        // wait: xor ah, ah
    0xCD, 0x16,        // int 16h
    0xCD, 0x19,        // int 19h
};
constexpr char kBootMessage[] = "\r\nNon-system disk or disk error\r\nReplace and press any key when ready\r\n";

// A volume label: up to 11 characters of a file name's alphabet plus blanks.
bool label_bytes(const char* label, std::uint8_t out[11]) {
  std::memset(out, ' ', 11);
  std::size_t n = std::strlen(label);
  if (n > 11) return false;
  for (std::size_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(label[i]);
    if (c < 0x20 || std::strchr("\"*+,./:;<=>?[\\]|", c)) return false;
    out[i] = static_cast<std::uint8_t>(std::toupper(c));
  }
  return true;
}

}  // namespace

bool parse_format(const std::string& text, Format& out) {
  for (const auto& g : kGeometries)
    if (same_text(text, g.name) || same_text(text, g.number)) {
      out = g.format;
      return true;
    }
  return false;
}

const char* format_name(Format f) { return geometry(f).name; }

std::uint64_t format_bytes(Format f) { return static_cast<std::uint64_t>(geometry(f).total_sectors) * 512; }

int create_blank_image(const std::string& host_path, Format f, const char* label) {
  const Geometry& g = geometry(f);
  std::uint8_t name[11];
  bool labelled = label && *label;
  if (labelled && !label_bytes(label, name)) return 13;
  if (labelled && std::memcmp(name, "           ", 11) == 0) labelled = false;

  std::vector<std::uint8_t> img(format_bytes(f), 0);
  std::uint8_t* b = img.data();
  b[0] = 0xEB;
  b[1] = 0x3C;
  b[2] = 0x90;
  std::memcpy(b + bpb::oem, "MSDOS5.0", 8);
  store16(b + bpb::bytes_per_sector, 512);
  b[bpb::sectors_per_cluster] = g.sectors_per_cluster;
  store16(b + bpb::reserved_sectors, 1);
  b[bpb::fat_count] = 2;
  store16(b + bpb::root_entries, g.root_entries);
  store16(b + bpb::total_sectors16, g.total_sectors);
  b[bpb::media] = g.media;
  store16(b + bpb::sectors_per_fat, g.sectors_per_fat);
  store16(b + bpb::sectors_per_track, g.sectors_per_track);
  store16(b + bpb::heads, 2);
  b[bpb::drive_number] = 0x00;
  b[bpb::ext_signature] = 0x29;
  Stamp now = now_stamp();
  store32(b + bpb::serial, (static_cast<std::uint32_t>(now.date) << 16 | now.time) ^
                               static_cast<std::uint32_t>(std::time(nullptr)));
  std::memcpy(b + bpb::label, labelled ? name : reinterpret_cast<const std::uint8_t*>("NO NAME    "), 11);
  std::memcpy(b + bpb::fs_type, "FAT12   ", 8);
  std::memcpy(b + bpb::boot_code, kBootCode, sizeof kBootCode);
  std::memcpy(b + 0x60, kBootMessage, sizeof kBootMessage);
  b[bpb::signature] = 0x55;
  b[bpb::signature + 1] = 0xAA;

  for (int copy = 0; copy < 2; ++copy) {
    std::uint8_t* fat = b + 512 * (1 + copy * g.sectors_per_fat);
    fat[0] = g.media;
    fat[1] = 0xFF;
    fat[2] = 0xFF;
  }
  if (labelled) {
    std::uint8_t* root = b + 512 * (1 + 2 * g.sectors_per_fat);
    std::memcpy(root, name, 11);
    root[dirent::attributes] = kVolume;
    store16(root + dirent::write_time, now.time);
    store16(root + dirent::write_date, now.date);
  }

  // Written beside the target and renamed over it, so that a drive holding
  // the old image never sees half of the new one.
  std::string temp = host_path + ".XXXXXX";
  std::vector<char> tmpl(temp.begin(), temp.end());
  tmpl.push_back('\0');
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? dos::ERROR_PATH_NOT_FOUND : dos::ERROR_ACCESS_DENIED;
  bool ok = fchmod(fd, 0644) == 0;
  std::size_t done = 0;
  while (ok && done < img.size()) {
    ssize_t n = ::write(fd, img.data() + done, img.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(tmpl.data(), host_path.c_str()) == 0;
  if (!ok) {
    ::unlink(tmpl.data());
    return dos::ERROR_ACCESS_DENIED;
  }
  return 0;
}

}  // namespace dos::fat
