// Boot sector and partition table parsing. Every value of the BPB is checked
// before use so that a damaged image is refused at mount rather than read out
// of bounds later.
#include "platform/dos/fat/layout.h"

#include "platform/dos/fat/bytes.h"

namespace dos::fat::detail {
namespace {

bool power_of_two(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Partition types of FAT12/FAT16 volumes in an MBR.
bool fat_partition_type(std::uint8_t type) {
  return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0E;
}

}  // namespace

bool parse_boot_sector(const std::uint8_t* s, std::uint64_t base, std::uint64_t image_size, Layout& out) {
  Layout l;
  l.base = base;
  l.bytes_per_sector = load16(s + bpb::bytes_per_sector);
  l.sectors_per_cluster = s[bpb::sectors_per_cluster];
  std::uint32_t reserved = load16(s + bpb::reserved_sectors);
  l.fat_count = s[bpb::fat_count];
  l.root_entries = load16(s + bpb::root_entries);
  l.total_sectors = load16(s + bpb::total_sectors16);
  if (l.total_sectors == 0) l.total_sectors = load32(s + bpb::total_sectors32);
  l.media = s[bpb::media];
  l.fat_sectors = load16(s + bpb::sectors_per_fat);

  if (!power_of_two(l.bytes_per_sector) || l.bytes_per_sector < 512 || l.bytes_per_sector > 4096) return false;
  if (!power_of_two(l.sectors_per_cluster) || l.sectors_per_cluster > 128) return false;
  l.cluster_bytes = l.bytes_per_sector * l.sectors_per_cluster;
  if (l.cluster_bytes > 65536) return false;
  if (reserved == 0 || l.fat_count == 0 || l.fat_count > 2 || l.root_entries == 0 || l.fat_sectors == 0) return false;
  if (l.media < 0xF0) return false;  // media descriptors are 0xF0 and 0xF8..0xFF

  l.fat_start = reserved;
  l.root_start = l.fat_start + l.fat_count * l.fat_sectors;
  l.root_sectors = (l.root_entries * 32 + l.bytes_per_sector - 1) / l.bytes_per_sector;
  l.data_start = l.root_start + l.root_sectors;
  if (l.total_sectors <= l.data_start) return false;
  l.cluster_count = (l.total_sectors - l.data_start) / l.sectors_per_cluster;
  if (l.cluster_count == 0 || l.cluster_count >= 65525) return false;  // FAT32 is not ours
  l.fat16 = l.cluster_count >= 4085;

  // The FAT must hold an entry for every cluster.
  std::uint64_t fat_bytes_needed =
      l.fat16 ? (static_cast<std::uint64_t>(l.cluster_count) + 2) * 2 : ((l.cluster_count + 2) * 3 + 1) / 2;
  if (static_cast<std::uint64_t>(l.fat_sectors) * l.bytes_per_sector < fat_bytes_needed) return false;

  // The whole volume must be inside the image.
  std::uint64_t end = base + static_cast<std::uint64_t>(l.total_sectors) * l.bytes_per_sector;
  if (end > image_size) return false;
  out = l;
  return true;
}

int locate_volume(Backing& backing, Layout& out) {
  std::uint8_t sector[512];
  if (backing.size() < 512 || !backing.read(0, sector, 512)) return dos::ERROR_NOT_DOS_DISK;
  if (parse_boot_sector(sector, 0, backing.size(), out)) return 0;

  // A partitioned hard-disk image: the first FAT12/16 primary partition.
  if (sector[bpb::signature] != 0x55 || sector[bpb::signature + 1] != 0xAA) return dos::ERROR_NOT_DOS_DISK;
  for (unsigned i = 0; i < mbr::entry_count; ++i) {
    const std::uint8_t* p = sector + mbr::table + mbr::entry_size * i;
    if (!fat_partition_type(p[mbr::type])) continue;
    std::uint64_t start = static_cast<std::uint64_t>(load32(p + mbr::first_sector)) * mbr::sector_size;
    if (start == 0 || start >= backing.size()) continue;
    std::uint8_t boot[512];
    if (!backing.read(start, boot, 512)) continue;
    if (parse_boot_sector(boot, start, backing.size(), out)) return 0;
  }
  return dos::ERROR_NOT_DOS_DISK;
}

}  // namespace dos::fat::detail
