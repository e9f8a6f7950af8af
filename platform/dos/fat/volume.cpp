// Mounting, the cache of directory sectors, change detection and the
// write-back of changed sectors at the end of each call.
#include "platform/dos/fat/volume.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/fat/bytes.h"

namespace dos::fat::detail {

std::uint32_t Found::first_cluster() const { return load16(raw + dirent::cluster); }
std::uint32_t Found::size() const { return load32(raw + dirent::file_size); }

Volume::Volume(std::unique_ptr<Backing> b, dos::detail::DriveKind k, bool ro)
    : backing(std::move(b)), kind(k), read_only(ro) {}

int Volume::mount() {
  cache_.clear();
  dirty_.clear();
  ++generation;
  state = 26;
  Layout l;
  if (locate_volume(*backing, l) != 0) return state;
  layout = l;
  if (!fat.load(*backing, layout)) return state;
  // Copies that differ (left so by another program) are made equal again
  // at the next change.
  if (layout.fat_count > 1) {
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(fat.loaded_sectors()) * layout.bytes_per_sector);
    bool same = backing->read(layout.sector_offset(layout.fat_start + layout.fat_sectors), copy.data(), copy.size()) &&
                std::memcmp(copy.data(), fat.sector_data(0), copy.size()) == 0;
    if (!same) fat.mark_all_dirty();
  }
  state = 0;
  return state;
}

int Volume::refresh() {
  int rc = backing->check_changed();
  if (rc == 21) return 21;
  if (rc == 1) mount();
  return state;
}

bool Volume::load_range(std::uint32_t first, std::uint32_t count) {
  std::uint32_t bps = layout.bytes_per_sector;
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(count) * bps);
  if (!backing->read(layout.sector_offset(first), buf.data(), buf.size())) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto& c = cache_[first + i];
    if (c.data) continue;  // keep what we have (it may be newer)
    c.data = std::make_unique<std::uint8_t[]>(bps);
    std::memcpy(c.data.get(), buf.data() + static_cast<std::size_t>(i) * bps, bps);
  }
  return true;
}

std::uint8_t* Volume::sector(std::uint32_t s) {
  auto it = cache_.find(s);
  if (it != cache_.end()) return it->second.data.get();
  if (s >= layout.total_sectors) return nullptr;
  bool ok;
  if (s >= layout.root_start && s < layout.data_start) {
    ok = load_range(layout.root_start, layout.root_sectors);
  } else if (s >= layout.data_start) {
    std::uint32_t first = s - (s - layout.data_start) % layout.sectors_per_cluster;
    ok = load_range(first, std::min(layout.sectors_per_cluster, layout.total_sectors - first));
  } else {
    ok = load_range(s, 1);
  }
  if (!ok) return nullptr;
  it = cache_.find(s);
  return it == cache_.end() ? nullptr : it->second.data.get();
}

void Volume::mark_dirty(std::uint32_t s) {
  auto it = cache_.find(s);
  if (it == cache_.end() || it->second.dirty) return;
  it->second.dirty = true;
  dirty_.push_back(s);
}

void Volume::zero_cluster(std::uint32_t cluster) {
  std::uint32_t first = layout.cluster_sector(cluster);
  for (std::uint32_t i = 0; i < layout.sectors_per_cluster; ++i) {
    auto& c = cache_[first + i];
    if (!c.data) c.data = std::make_unique<std::uint8_t[]>(layout.bytes_per_sector);
    std::memset(c.data.get(), 0, layout.bytes_per_sector);
    mark_dirty(first + i);
  }
}

void Volume::forget_cluster(std::uint32_t cluster) {
  std::uint32_t first = layout.cluster_sector(cluster);
  for (std::uint32_t i = 0; i < layout.sectors_per_cluster; ++i) cache_.erase(first + i);
}

int Volume::finish(int rc) {
  bool ok = true;
  std::vector<std::uint32_t> runs;
  fat.take_dirty(runs);
  std::sort(runs.begin(), runs.end());
  std::uint32_t bps = layout.bytes_per_sector;
  for (std::size_t i = 0; i < runs.size();) {
    std::size_t j = i + 1;
    while (j < runs.size() && runs[j] == runs[j - 1] + 1) ++j;
    std::uint32_t count = static_cast<std::uint32_t>(j - i);
    for (std::uint32_t copy = 0; copy < layout.fat_count; ++copy) {
      std::uint32_t at = layout.fat_start + copy * layout.fat_sectors + runs[i];
      ok = backing->write(layout.sector_offset(at), fat.sector_data(runs[i]), static_cast<std::size_t>(count) * bps) && ok;
    }
    touched_ = true;
    i = j;
  }

  std::vector<std::uint32_t> dirty;
  dirty.swap(dirty_);
  std::sort(dirty.begin(), dirty.end());
  std::vector<std::uint8_t> buf;
  for (std::size_t i = 0; i < dirty.size();) {
    buf.clear();
    std::size_t j = i;
    while (j < dirty.size() && (j == i || dirty[j] == dirty[j - 1] + 1)) {
      auto it = cache_.find(dirty[j]);
      if (it == cache_.end()) break;  // forgotten (freed) meanwhile
      it->second.dirty = false;
      buf.insert(buf.end(), it->second.data.get(), it->second.data.get() + bps);
      ++j;
    }
    if (j == i) {  // skip a forgotten sector
      ++i;
      continue;
    }
    ok = backing->write(layout.sector_offset(dirty[i]), buf.data(), buf.size()) && ok;
    touched_ = true;
    i = j;
  }

  if (touched_) {
    backing->note_own_writes();
    touched_ = false;
  }
  if (!ok) {
    // What is on the image is no longer what we hold: read it again next time.
    mount();
    return 29;
  }
  return rc;
}

bool Volume::sync() { return backing->sync(); }

}  // namespace dos::fat::detail
