// Where the parts of a FAT12/16 volume lie, from its boot sector (BPB), and
// finding the volume in an image: the whole image, or the first FAT partition
// of a partitioned hard-disk image.
#pragma once

#include <cstdint>

#include "platform/dos/dos.h"
#include "platform/dos/fat/backing.h"

namespace dos::fat::detail {

// Boot sector offsets.
namespace bpb {
inline constexpr unsigned jump = 0;
inline constexpr unsigned oem = 3;
inline constexpr unsigned bytes_per_sector = 11;
inline constexpr unsigned sectors_per_cluster = 13;
inline constexpr unsigned reserved_sectors = 14;
inline constexpr unsigned fat_count = 16;
inline constexpr unsigned root_entries = 17;
inline constexpr unsigned total_sectors16 = 19;
inline constexpr unsigned media = 21;
inline constexpr unsigned sectors_per_fat = 22;
inline constexpr unsigned sectors_per_track = 24;
inline constexpr unsigned heads = 26;
inline constexpr unsigned hidden_sectors = 28;
inline constexpr unsigned total_sectors32 = 32;
inline constexpr unsigned drive_number = 36;
inline constexpr unsigned ext_signature = 38;  // 0x29: serial, label and type follow
inline constexpr unsigned serial = 39;
inline constexpr unsigned label = 43;
inline constexpr unsigned fs_type = 54;
inline constexpr unsigned boot_code = 62;
inline constexpr unsigned signature = 510;  // 0x55 0xAA
}  // namespace bpb

// The partition table of a partitioned hard-disk image (master boot record,
// sector 0): four 16-byte entries, then the same 0x55 0xAA signature as a
// boot sector.
namespace mbr {
inline constexpr unsigned table = 446;       // first of the four entries
inline constexpr unsigned entry_size = 16;
inline constexpr unsigned entry_count = 4;
// Offsets within an entry.
inline constexpr unsigned status = 0;        // 0x80: the partition to boot
inline constexpr unsigned type = 4;          // 0x01, 0x04, 0x06, 0x0E: FAT12/FAT16
inline constexpr unsigned first_sector = 8;  // 32 bits: start in 512-byte sectors from the disk's start
inline constexpr unsigned sector_count = 12; // 32 bits
inline constexpr unsigned sector_size = 512; // the unit of first_sector
}  // namespace mbr

struct Layout {
  std::uint64_t base = 0;            // byte offset of the volume in the image
  std::uint32_t bytes_per_sector = 0;
  std::uint32_t sectors_per_cluster = 0;
  std::uint32_t cluster_bytes = 0;
  std::uint32_t fat_start = 0;       // sectors, relative to the volume
  std::uint32_t fat_sectors = 0;     // sectors of one FAT copy
  std::uint32_t fat_count = 0;
  std::uint32_t root_start = 0;
  std::uint32_t root_sectors = 0;
  std::uint32_t root_entries = 0;
  std::uint32_t data_start = 0;
  std::uint32_t total_sectors = 0;
  std::uint32_t cluster_count = 0;   // data clusters, numbered 2 .. cluster_count + 1
  std::uint8_t media = 0;
  bool fat16 = false;

  std::uint32_t max_cluster() const { return cluster_count + 1; }
  std::uint64_t cluster_offset(std::uint32_t cluster) const {  // bytes, in the image
    return base + (static_cast<std::uint64_t>(data_start) +
                   static_cast<std::uint64_t>(cluster - 2) * sectors_per_cluster) * bytes_per_sector;
  }
  std::uint32_t cluster_sector(std::uint32_t cluster) const {
    return data_start + (cluster - 2) * sectors_per_cluster;
  }
  std::uint64_t sector_offset(std::uint32_t sector) const {
    return base + static_cast<std::uint64_t>(sector) * bytes_per_sector;
  }
};

// Reads the BPB of a boot sector at `base`; false when its values do not make
// a FAT12/16 volume that fits in image_size bytes.
bool parse_boot_sector(const std::uint8_t* sector, std::uint64_t base, std::uint64_t image_size, Layout& out);

// Finds the volume of an image: 0, or dos::ERROR_NOT_DOS_DISK when there is
// none we can use.
int locate_volume(Backing& backing, Layout& out);

}  // namespace dos::fat::detail
