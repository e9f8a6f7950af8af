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
  last_data_ = nullptr;
  paths_changed();
  cache_.clear();
  dirty_.clear();
  ++generation;
  state = dos::ERROR_NOT_DOS_DISK;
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
  if (rc == dos::ERROR_NOT_READY) return dos::ERROR_NOT_READY;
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
  if (last_data_ && s == last_sector_) return last_data_;
  auto it = cache_.find(s);
  if (it != cache_.end()) {
    last_sector_ = s;
    last_data_ = it->second.data.get();
    return last_data_;
  }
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
  last_data_ = nullptr;
  paths_changed();
  std::uint32_t first = layout.cluster_sector(cluster);
  for (std::uint32_t i = 0; i < layout.sectors_per_cluster; ++i) cache_.erase(first + i);
}

const std::uint8_t* Volume::known_sector(std::uint32_t s) const {
  if (s >= layout.fat_start && s < layout.root_start) {
    std::uint32_t within = (s - layout.fat_start) % layout.fat_sectors;
    return within < fat.loaded_sectors() ? fat.sector_data(within) : nullptr;
  }
  auto it = cache_.find(s);
  return it == cache_.end() ? nullptr : it->second.data.get();
}

int Volume::finish(int rc) {
  // A call that fails changes nothing: what it changed in memory goes, and
  // the image (untouched since the last call) is read again. Copies of the
  // FAT found unequal are thus made equal only by a change that succeeds.
  if (rc != 0) {
    note_writes();  // file data may have gone out before the failure
    if (!dirty_.empty() || fat.has_dirty()) mount();
    return rc;
  }
  // Every changed sector: each changed FAT sector in every copy, and the
  // changed directory sectors.
  std::vector<std::uint32_t> out;
  std::vector<std::uint32_t> fat_dirty;
  fat.take_dirty(fat_dirty);
  for (std::uint32_t s : fat_dirty)
    for (std::uint32_t copy = 0; copy < layout.fat_count; ++copy)
      out.push_back(layout.fat_start + copy * layout.fat_sectors + s);
  for (std::uint32_t s : dirty_) {
    auto it = cache_.find(s);
    if (it == cache_.end()) continue;  // forgotten (freed) meanwhile
    it->second.dirty = false;
    out.push_back(s);
  }
  dirty_.clear();
  if (out.empty()) {
    note_writes();
    return rc;
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());

  // Runs of sectors to write. Each write into a mapping is a copy into
  // memory: the changed sectors alone, straight from where we hold them.
  // Otherwise each run is a system call, and a short gap of sectors we hold
  // anyway (the rest of the FAT, the second copy, the root) is written along.
  struct Run {
    std::uint32_t first, last;
  };
  std::vector<Run> runs;
  constexpr std::uint32_t kMaxGap = 16;
  for (std::size_t i = 0; i < out.size();) {
    Run r{out[i], out[i]};
    std::size_t j = i + 1;
    while (!backing->mapped() && j < out.size()) {
      std::uint32_t next = out[j];
      if (next - r.last > kMaxGap + 1) break;
      bool known = true;
      for (std::uint32_t g = r.last + 1; g < next && known; ++g) known = known_sector(g) != nullptr;
      if (!known) break;
      r.last = next;
      ++j;
    }
    runs.push_back(r);
    i = j;
  }

  // What the image holds there now is the state before this call: should a
  // write fail half-way (the host disk full, the image cut short), what was
  // written goes back, so that the image never keeps half a change (a cluster
  // taken in the FAT for an entry that never reached its directory).
  const std::uint32_t bps = layout.bytes_per_sector;
  auto bytes_of = [bps](const Run& r) { return static_cast<std::size_t>(r.last - r.first + 1) * bps; };
  std::size_t total = 0;
  for (const Run& r : runs) total += bytes_of(r);
  before_.resize(total);
  bool ok = true;
  for (std::size_t i = 0, at = 0; i < runs.size() && ok; at += bytes_of(runs[i]), ++i)
    ok = backing->read(layout.sector_offset(runs[i].first), before_.data() + at, bytes_of(runs[i]));
  if (!ok) {
    note_writes();
    mount();
    return dos::ERROR_WRITE_FAULT;
  }
  std::size_t tried = 0;  // runs written, the failed one included (it may have reached the image in part)
  for (; tried < runs.size() && ok; ++tried) {
    const Run& r = runs[tried];
    const std::uint8_t* data = r.first == r.last ? known_sector(r.first) : nullptr;
    if (r.first != r.last) {
      run_.resize(bytes_of(r));
      for (std::uint32_t x = r.first; x <= r.last; ++x)
        std::memcpy(run_.data() + static_cast<std::size_t>(x - r.first) * bps, known_sector(x), bps);
      data = run_.data();
    }
    ok = data && backing->write(layout.sector_offset(r.first), data, bytes_of(r));
  }
  touched_ = true;
  if (!ok)
    for (std::size_t i = 0, at = 0; i < tried; at += bytes_of(runs[i]), ++i)
      backing->write(layout.sector_offset(runs[i].first), before_.data() + at, bytes_of(runs[i]));
  note_writes();
  if (!ok) {
    // What is on the image is no longer what we hold: read it again.
    mount();
    return dos::ERROR_WRITE_FAULT;
  }
  return rc;
}

void Volume::note_writes() {
  if (!touched_) return;
  backing->note_own_writes();
  touched_ = false;
}

bool Volume::sync() { return backing->sync(); }

}  // namespace dos::fat::detail
