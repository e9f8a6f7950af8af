// The consistency check of a FAT12/16 volume: what a careful file system
// checker looks at, read from the image without changing a byte of it.
//
// Format notes the check relies on:
//  - Every copy of the FAT must hold the same entries for the volume's
//    clusters (2 .. cluster_count + 1); entries 0 and 1 (the media byte and
//    the end marker) are not compared, as DOS never reads them.
//  - A chain runs from the entry's first cluster through the FAT to an end
//    marker (0xFF8-0xFFF, 0xFFF8-0xFFFF). It must not leave the volume, meet
//    a free (0) or bad (0xFF7, 0xFFF7) entry, come back on itself, or share a
//    cluster with another chain.
//  - A file's chain has exactly as many clusters as its size needs (none for
//    an empty file, whose first cluster is 0). A directory's size field is 0;
//    its chain is as long as it is.
//  - A subdirectory's first two entries are "." (its own first cluster) and
//    ".." (its parent's, 0 for the root).
//  - Every cluster the FAT gives to a chain belongs to one; the others are
//    lost.
//  - Names are 8.3 names of the characters DOS allows (either case, the code
//    page's bytes as they are), each once in its directory. The volume label,
//    long-name pieces and deleted entries are not names.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos_name.h"
#include "platform/dos/fat/bytes.h"
#include "platform/dos/fat/dir_entry.h"
#include "platform/dos/fat/fat.h"
#include "platform/dos/fat/fat_table.h"
#include "platform/dos/fat/layout.h"

namespace dos::fat {
namespace {

using detail::Backing;
using detail::FatTable;
using detail::Layout;
namespace dirent = detail::dirent;

// Past this many findings the rest are only counted.
constexpr std::size_t kMaxFindings = 100;
// DOS lets a directory hold at most 65536 entries.
constexpr std::uint32_t kMaxDirEntries = 65536;

class Checker {
 public:
  Checker(Backing& backing, const Layout& layout, const FatTable& fat, std::vector<std::string>& findings)
      : backing_(backing), l_(layout), fat_(fat), findings_(findings), owner_(layout.max_cluster() + 1, 0) {}

  void run() {
    compare_fat_copies();
    walk_directory(0, 0, "\\", 0);
    count_lost_clusters();
    if (dropped_ != 0) findings_.push_back("... and " + std::to_string(dropped_) + " more");
  }

 private:
  void find(const std::string& text) {
    if (findings_.size() < kMaxFindings) {
      findings_.push_back(text);
    } else {
      ++dropped_;
    }
  }

  void compare_fat_copies() {
    const std::size_t bytes = static_cast<std::size_t>(fat_.loaded_sectors()) * l_.bytes_per_sector;
    std::vector<std::uint8_t> copy(bytes);
    for (std::uint32_t n = 1; n < l_.fat_count; ++n) {
      if (!backing_.read(l_.sector_offset(l_.fat_start + n * l_.fat_sectors), copy.data(), bytes)) {
        find("FAT copy " + std::to_string(n + 1) + " cannot be read");
        continue;
      }
      for (std::uint32_t c = 2; c <= l_.max_cluster(); ++c) {
        if (entry_of(copy.data(), c) != fat_.get(c)) {
          find("the copies of the FAT differ (FAT " + std::to_string(n + 1) + " from cluster " + std::to_string(c) +
               " on)");
          break;
        }
      }
    }
  }

  std::uint32_t entry_of(const std::uint8_t* table, std::uint32_t c) const {
    if (l_.fat16) return detail::load16(table + c * 2);
    std::uint32_t v = detail::load16(table + c + c / 2);
    return (c & 1) ? v >> 4 : v & 0xFFF;
  }

  // Follows a chain, taking each cluster for `owner` (an index into paths_).
  // What goes wrong is told with the path; the clusters up to there are kept.
  std::vector<std::uint32_t> follow(std::uint32_t first, std::uint32_t owner, const std::string& path) {
    std::vector<std::uint32_t> chain;
    std::uint32_t c = first;
    const std::uint32_t bad = l_.fat16 ? 0xFFF7 : 0xFF7;
    while (true) {
      if (!fat_.valid_cluster(c)) {
        find(path + ": its chain leaves the volume (cluster " + std::to_string(c) + ")");
        break;
      }
      if (owner_[c] == owner) {
        find(path + ": its chain comes back on itself at cluster " + std::to_string(c));
        break;
      }
      if (owner_[c] != 0) {
        find(path + " and " + paths_[owner_[c] - 1] + " share cluster " + std::to_string(c));
        break;
      }
      owner_[c] = owner;
      chain.push_back(c);
      std::uint32_t next = fat_.get(c);
      if (fat_.end_of_chain(next)) break;
      if (next == detail::kFree) {
        find(path + ": its chain runs into a free cluster after cluster " + std::to_string(c));
        break;
      }
      if (next == bad) {
        find(path + ": its chain runs into a bad cluster after cluster " + std::to_string(c));
        break;
      }
      c = next;
    }
    return chain;
  }

  std::uint32_t new_owner(const std::string& path) {
    paths_.push_back(path);
    return static_cast<std::uint32_t>(paths_.size());
  }

  // The sectors of a directory: the root's fixed run, or its chain.
  std::vector<std::uint32_t> directory_sectors(std::uint32_t cluster, const std::vector<std::uint32_t>& chain) const {
    std::vector<std::uint32_t> sectors;
    if (cluster == 0) {
      for (std::uint32_t i = 0; i < l_.root_sectors; ++i) sectors.push_back(l_.root_start + i);
      return sectors;
    }
    for (std::uint32_t c : chain)
      for (std::uint32_t i = 0; i < l_.sectors_per_cluster; ++i) sectors.push_back(l_.cluster_sector(c) + i);
    return sectors;
  }

  bool valid_name(const std::uint8_t raw[11]) const {
    // Blanks only as padding at the end of each part.
    for (int part = 0; part < 2; ++part) {
      int from = part == 0 ? 0 : 8, to = part == 0 ? 8 : 11;
      bool blank = false;
      for (int i = from; i < to; ++i) {
        if (raw[i] == ' ') blank = true;
        else if (blank) return false;
      }
    }
    std::uint8_t name[11];
    std::memcpy(name, raw, 11);
    if (name[0] == dirent::e5_escape) name[0] = dirent::deleted;
    for (int i = 0; i < 11; ++i)
      if (name[i] != ' ' && !dos::detail::name_char(name[i], dos::detail::NameChars::code_page)) return false;
    return name[0] != ' ';
  }

  // One directory (path with its final backslash; cluster 0: the root):
  // its own chain, its entries, then its subdirectories.
  void walk_directory(std::uint32_t cluster, std::uint32_t parent, const std::string& path, std::uint32_t depth) {
    std::vector<std::uint32_t> chain;
    const std::string shown = path.size() > 1 ? path.substr(0, path.size() - 1) : path;  // without its backslash
    if (cluster != 0) {
      chain = follow(cluster, new_owner(shown), shown);
      if (chain.empty()) return;
    }
    std::vector<std::uint32_t> sectors = directory_sectors(cluster, chain);
    std::vector<std::uint8_t> bytes(sectors.size() * l_.bytes_per_sector);
    for (std::size_t i = 0; i < sectors.size(); ++i) {
      if (!backing_.read(l_.sector_offset(sectors[i]), bytes.data() + i * l_.bytes_per_sector, l_.bytes_per_sector)) {
        find(path + ": the directory cannot be read");
        return;
      }
    }
    std::uint32_t entries = static_cast<std::uint32_t>(bytes.size() / dirent::size);
    if (cluster == 0) entries = std::min(entries, l_.root_entries);
    entries = std::min(entries, kMaxDirEntries);

    struct Sub {
      std::uint32_t cluster;
      std::string path;
    };
    std::vector<Sub> subdirectories;
    std::set<std::string> names;
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::uint8_t* e = bytes.data() + i * dirent::size;
      if (e[0] == dirent::end_marker) break;
      if (e[0] == dirent::deleted || e[dirent::attributes] == dirent::long_name) continue;
      std::uint8_t attributes = e[dirent::attributes];
      if (attributes & detail::kVolume) continue;
      std::uint32_t first = detail::load16(e + dirent::cluster);
      bool dot = std::memcmp(e, ".          ", 11) == 0;
      bool dotdot = std::memcmp(e, "..         ", 11) == 0;
      if (cluster != 0 && i < 2) {
        // A subdirectory opens with "." and "..".
        if (i == 0 && (!dot || first != cluster)) find(shown + ": its \".\" entry is wrong");
        if (i == 1 && (!dotdot || first != parent)) find(shown + ": its \"..\" entry is wrong");
        if ((i == 0 && dot) || (i == 1 && dotdot)) continue;
      } else if (dot || dotdot) {
        find(path + ": a \"" + std::string(dot ? "." : "..") + "\" entry where a name belongs");
        continue;
      }
      std::string name = detail::from_short_name(e, false);
      std::string full = path + name;
      if (!valid_name(e)) find(full + ": not a valid DOS name");
      std::string upper = name;
      for (char& c : upper) c = dos::detail::upper_char(c);
      if (!names.insert(upper).second) find(full + ": the name is in its directory twice");

      std::uint32_t size = detail::load32(e + dirent::file_size);
      if (attributes & detail::kDirectory) {
        if (size != 0) find(full + ": a directory whose size is not 0");
        if (first == 0) {
          find(full + ": a directory without a cluster");
        } else if (depth + 1 > 64) {
          find(full + ": directories nested too deep");
        } else {
          subdirectories.push_back({first, full + "\\"});
        }
        continue;
      }
      std::uint64_t needed = (static_cast<std::uint64_t>(size) + l_.cluster_bytes - 1) / l_.cluster_bytes;
      std::size_t held = 0;
      if (first != 0) held = follow(first, new_owner(full), full).size();
      if (held != needed) {
        find(full + ": " + std::to_string(size) + " bytes, but its chain holds " + std::to_string(held) +
             (held == 1 ? " cluster" : " clusters") + " (" + std::to_string(needed) + " needed)");
      }
    }
    for (const Sub& sub : subdirectories) walk_directory(sub.cluster, cluster, sub.path, depth + 1);
  }

  void count_lost_clusters() {
    const std::uint32_t bad = l_.fat16 ? 0xFFF7 : 0xFF7;
    std::uint32_t lost = 0;
    for (std::uint32_t c = 2; c <= l_.max_cluster(); ++c) {
      std::uint32_t v = fat_.get(c);
      if (v != detail::kFree && v != bad && owner_[c] == 0) ++lost;
    }
    if (lost != 0) {
      find(std::to_string(lost) + (lost == 1 ? " cluster is" : " clusters are") +
           " allocated in the FAT to no file or directory");
    }
  }

  Backing& backing_;
  const Layout& l_;
  const FatTable& fat_;
  std::vector<std::string>& findings_;
  std::vector<std::uint32_t> owner_;  // by cluster: 1 + the index of its chain's path, 0 for none
  std::vector<std::string> paths_;
  std::size_t dropped_ = 0;
};

int check_backing(Backing& backing, std::vector<std::string>& findings) {
  findings.clear();
  Layout layout;
  if (detail::locate_volume(backing, layout) != 0) return dos::ERROR_NOT_DOS_DISK;
  FatTable fat;
  if (!fat.load(backing, layout)) return dos::ERROR_NOT_DOS_DISK;
  Checker(backing, layout, fat, findings).run();
  return 0;
}

}  // namespace

int check_image(const std::string& host_path, std::vector<std::string>& findings) {
  bool writable = false;
  std::unique_ptr<Backing> backing;
  if (int rc = detail::open_file_backing(host_path, writable, backing)) return rc;
  return check_backing(*backing, findings);
}

int check_image_memory(std::shared_ptr<std::vector<std::uint8_t>> image, std::vector<std::string>& findings) {
  if (!image) return dos::ERROR_NOT_DOS_DISK;
  std::unique_ptr<Backing> backing = detail::memory_backing(std::move(image));
  return check_backing(*backing, findings);
}

}  // namespace dos::fat
