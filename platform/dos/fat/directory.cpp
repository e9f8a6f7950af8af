// Directories of a volume: their sectors, lookup by name, path resolution,
// free slots and deletion of entries with their long-name pieces.
#include "platform/dos/fat/volume.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/fat/bytes.h"

namespace dos::fat::detail {

namespace {
// DOS lets a directory grow to 65536 entries.
constexpr std::uint32_t kMaxDirEntries = 65536;
}  // namespace

// Fills `out` with the directory's sectors in order and its entry count. Cluster 0 stands for the
// root directory, a fixed run of sectors with no chain in the FAT; for anything else the chain is
// followed. The caller checks the cluster number first where a bad one needs its own error.
int Volume::load_dir(std::uint32_t cluster, Dir& out) {
  out.cluster = cluster;
  out.sectors.clear();
  if (cluster == 0) {
    for (std::uint32_t i = 0; i < layout.root_sectors; ++i) out.sectors.push_back(layout.root_start + i);
    out.entries = layout.root_entries;
    return 0;
  }
  std::vector<std::uint32_t> chain;
  // The cap is 2 MiB of entries: with 2048-byte clusters, 65536 * 32 / 2048 gives 1024 clusters. A
  // chain that loops runs into this limit and fails instead of going on.
  std::uint32_t limit = std::max<std::uint32_t>(1, kMaxDirEntries * 32 / layout.cluster_bytes);
  if (!fat.chain(cluster, limit, chain)) return dos::ERROR_GEN_FAILURE;
  for (std::uint32_t c : chain)
    for (std::uint32_t i = 0; i < layout.sectors_per_cluster; ++i) out.sectors.push_back(layout.cluster_sector(c) + i);
  out.entries = static_cast<std::uint32_t>(out.sectors.size()) * (layout.bytes_per_sector / 32);
  return 0;
}

// Turns an entry index into a sector and byte offset. With 512-byte sectors there are 16 entries
// in each, so index 35 is in the third sector at offset 96. The index is not checked: it must be
// below d.entries.
Slot Volume::slot_of(const Dir& d, std::uint32_t index) const {
  Slot s;
  s.index = index;
  std::uint32_t per = layout.bytes_per_sector / 32;
  s.sector = d.sectors[index / per];
  s.offset = (index % per) * 32;
  return s;
}

std::uint8_t* Volume::entry(const Slot& s) {
  std::uint8_t* p = sector(s.sector);
  return p ? p + s.offset : nullptr;
}

int Volume::find(const Dir& d, const std::uint8_t name[11], Found& out) {
  // A sector at a time: one cache look-up for each of its entries.
  const std::uint32_t per = layout.bytes_per_sector / 32;
  for (std::uint32_t si = 0, i = 0; si < d.sectors.size() && i < d.entries; ++si) {
    const std::uint8_t* p = sector(d.sectors[si]);
    if (!p) return dos::ERROR_READ_FAULT;
    for (std::uint32_t k = 0; k < per && i < d.entries; ++k, ++i) {
      const std::uint8_t* e = p + k * 32;
      // Entries after the end marker were never used, so the search can stop here.
      if (e[0] == dirent::end_marker) return dos::ERROR_FILE_NOT_FOUND;
      if (e[0] == dirent::deleted) continue;
      std::uint8_t attr = e[dirent::attributes];
      // A volume label may have the same 11 bytes as a file, and long-name pieces hold no short
      // name, so neither may match.
      if (attr == dirent::long_name || (attr & kVolume)) continue;
      if (same_name(e, name)) {
        out.slot.index = i;
        out.slot.sector = d.sectors[si];
        out.slot.offset = k * 32;
        std::memcpy(out.raw, e, 32);
        return 0;
      }
    }
  }
  return dos::ERROR_FILE_NOT_FOUND;
}

// Keeps the last directory resolved, so repeated calls in one folder skip the walk. The copy
// counts only while path_epoch_ is unchanged. A caller that passes `visited` goes round it,
// because the clusters passed on the way are not kept.
int Volume::resolve_dir(const Components& path, std::size_t count, Dir& out, std::vector<std::uint32_t>* visited) {
  if (!visited && count > 0 && resolved_epoch_ == path_epoch_ && resolved_path_.size() == count &&
      std::equal(resolved_path_.begin(), resolved_path_.end(), path.begin())) {
    out = resolved_;
    return 0;
  }
  int rc = resolve_walk(path, count, out, visited);
  if (rc == 0 && !visited && count > 0) {
    resolved_epoch_ = path_epoch_;
    resolved_path_.assign(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(count));
    resolved_ = out;
  }
  return rc;
}

int Volume::resolve_walk(const Components& path, std::size_t count, Dir& out, std::vector<std::uint32_t>* visited) {
  int rc = load_dir(0, out);
  if (rc) return rc;
  if (visited) visited->push_back(0);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t name[11];
    if (!to_short_name(path[i], name)) return dos::ERROR_PATH_NOT_FOUND;
    Found f;
    rc = find(out, name, f);
    // A missing component and one that is a file both mean the path is wrong, so the "file not
    // found" of find() is turned into "path not found" here.
    if (rc == dos::ERROR_FILE_NOT_FOUND || (rc == 0 && !f.is_directory())) return dos::ERROR_PATH_NOT_FOUND;
    if (rc) return rc;
    std::uint32_t c = f.first_cluster();
    if (c == 0) {  // ".." of a directory just below the root
      rc = load_dir(0, out);
    } else {
      if (!fat.valid_cluster(c)) return dos::ERROR_GEN_FAILURE;
      rc = load_dir(c, out);
    }
    if (rc) return rc;
    if (visited) visited->push_back(c);
  }
  return 0;
}

// Resolves all but the last component, then searches for that one. When the result is
// ERROR_FILE_NOT_FOUND from find(), `parent` is already loaded, and callers that create an entry
// rely on it.
int Volume::lookup(const Components& path, Dir& parent, Found& out) {
  if (path.empty()) return dos::ERROR_PATH_NOT_FOUND;
  int rc = resolve_dir(path, path.size() - 1, parent);
  if (rc) return rc;
  std::uint8_t name[11];
  if (!to_short_name(path.back(), name)) return dos::ERROR_FILE_NOT_FOUND;
  return find(parent, name, out);
}

// Finds a free slot or grows the directory by a cluster. The slot is not reserved: the caller has
// to fill it before asking for another, or it gets the same one again.
int Volume::add_slot(Dir& d, Slot& out) {
  const std::uint32_t per = layout.bytes_per_sector / 32;
  for (std::uint32_t si = 0, i = 0; si < d.sectors.size() && i < d.entries; ++si) {
    const std::uint8_t* p = sector(d.sectors[si]);
    if (!p) return dos::ERROR_READ_FAULT;
    for (std::uint32_t k = 0; k < per && i < d.entries; ++k, ++i) {
      std::uint8_t first = p[k * 32];
      if (first == dirent::end_marker || first == dirent::deleted) {
        out = slot_of(d, i);
        return 0;
      }
    }
  }
  // The root has a fixed size and cannot grow; a subdirectory may, up to the entry limit.
  if (d.cluster == 0 || d.entries + layout.cluster_bytes / 32 > kMaxDirEntries) return dos::ERROR_ACCESS_DENIED;
  // Works back from the last sector to its cluster, as cluster 2 is the first of the data area.
  // With data_start 33 and 2 sectors per cluster, sector 38 gives 5 / 2 + 2 = 4.
  std::uint32_t last = layout.data_start <= d.sectors.back()
                           ? (d.sectors.back() - layout.data_start) / layout.sectors_per_cluster + 2
                           : 0;
  std::uint32_t c = fat.allocate(last, last + 1);
  if (!c) return dos::ERROR_ACCESS_DENIED;
  paths_changed();  // the directory's sectors grow: a resolved copy would miss them
  // Old file data left in the new cluster would otherwise be read as directory entries.
  zero_cluster(c);
  std::uint32_t index = d.entries;
  for (std::uint32_t i = 0; i < layout.sectors_per_cluster; ++i) d.sectors.push_back(layout.cluster_sector(c) + i);
  d.entries = static_cast<std::uint32_t>(d.sectors.size()) * (layout.bytes_per_sector / 32);
  out = slot_of(d, index);
  return 0;
}

// Has to run while the entry still holds its old short name, since the pieces are recognised by
// the checksum of that name.
void Volume::delete_long_name(const Dir& d, const Slot& s) {
  const std::uint8_t* e = entry(s);
  if (!e) return;
  std::uint8_t sum = short_name_checksum(e);
  // The long-name pieces stored just before the entry belong to it.
  for (std::uint32_t i = s.index; i-- > 0;) {
    Slot p = slot_of(d, i);
    std::uint8_t* l = entry(p);
    // Byte 13 of a piece is the checksum of its short name. The first entry that does not fit ends
    // the run, so pieces of another file are left alone.
    if (!l || l[0] == dirent::deleted || l[dirent::attributes] != dirent::long_name || l[13] != sum) break;
    l[0] = dirent::deleted;
    mark_dirty(p.sector);
  }
}

// The long name goes first: the deleted mark overwrites the first byte of the short name, and the
// checksum would no longer match.
void Volume::delete_entry(const Dir& d, const Slot& s) {
  delete_long_name(d, s);
  std::uint8_t* e = entry(s);
  if (!e) return;
  e[0] = dirent::deleted;
  mark_dirty(s.sector);
}

}  // namespace dos::fat::detail
