// Open files: their shared state, cluster chains, data transfers and the
// directory entry that is rewritten whenever the chain or size changes.
#include "platform/dos/fat/volume.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/fat/bytes.h"

namespace dos::fat::detail {

namespace {
// Rounds up: with 1024-byte clusters, 1025 bytes give 2048 / 1024 = 2, and 0 bytes give 0. The
// 64-bit sum keeps sizes near 4 GB from wrapping.
std::uint32_t clusters_for(std::uint64_t bytes, std::uint32_t cluster_bytes) {
  return static_cast<std::uint32_t>((bytes + cluster_bytes - 1) / cluster_bytes);
}

// Loads size and chain from an entry. False when the chain is damaged or
// shorter than the size says.
bool load_chain(const FatTable& fat, const Layout& l, const std::uint8_t* e, Node& n) {
  n.size = load32(e + dirent::file_size);
  n.stamp.date = load16(e + dirent::write_date);
  n.stamp.time = load16(e + dirent::write_time);
  std::uint32_t first = load16(e + dirent::cluster);
  n.clusters.clear();
  // An entry without a first cluster is valid only for an empty file.
  if (first == 0) return n.size == 0;
  if (!fat.chain(first, l.cluster_count, n.clusters)) return false;
  // A chain longer than the size needs is accepted and kept whole.
  return n.clusters.size() >= clusters_for(n.size, l.cluster_bytes);
}
}  // namespace

// Handles on the same directory slot share one Node, so a size or chain changed through one is
// seen by the others. The map holds only weak pointers; the handles keep the node alive.
std::shared_ptr<Node> Volume::open_node(const Found& f, int& rc) {
  rc = 0;
  auto it = nodes.find(f.slot.position());
  if (it != nodes.end()) {
    if (auto alive = it->second.lock()) {
      rc = revalidate(*alive);
      return rc ? nullptr : alive;
    }
  }
  auto n = std::make_shared<Node>();
  n->position = f.slot.position();
  n->slot = f.slot;
  std::memcpy(n->name, f.raw, 11);
  n->generation = generation;
  if (!load_chain(fat, layout, f.raw, *n)) {
    rc = dos::ERROR_GEN_FAILURE;
    return nullptr;
  }
  nodes[n->position] = n;
  // Entries of closed files stay behind until this sweep; live ones are kept, so the map may still
  // exceed 256.
  if (nodes.size() > 256) std::erase_if(nodes, [](const auto& kv) { return kv.second.expired(); });
  return n;
}

bool Volume::is_open(std::uint64_t position) const {
  auto it = nodes.find(position);
  return it != nodes.end() && !it->second.expired();
}

// mount() raises the volume's generation, so an equal number means the node's chain still matches
// the FAT in memory. On failure the node keeps its old number and is checked again at the next
// call.
int Volume::revalidate(Node& n) {
  if (state) return state;
  if (n.generation == generation) return 0;
  // The image was read again: the file must still be where it was.
  const std::uint8_t* e = entry(n.slot);
  if (!e || e[0] == dirent::deleted || e[0] == dirent::end_marker || std::memcmp(e, n.name, 11) != 0 ||
      (e[dirent::attributes] & (kDirectory | kVolume)))
    return dos::ERROR_GEN_FAILURE;
  // load_chain overwrites the stamp, and one given through set_stamp may not have reached the
  // entry yet.
  Stamp fixed = n.stamp;
  if (!load_chain(fat, layout, e, n)) return dos::ERROR_GEN_FAILURE;
  if (n.stamp_fixed) n.stamp = fixed;
  n.generation = generation;
  return 0;
}

// Moves neighbouring clusters in one backing call. With 1024-byte clusters 5, 6, 9, offset 1000
// and count 2000, the first pass takes 24 + 1024 = 1048 bytes from cluster 5 on, the second 952
// from cluster 9.
bool Volume::transfer(const Node& n, std::uint64_t offset, void* buffer, std::uint32_t count, bool writing) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  std::uint32_t cs = layout.cluster_bytes;
  // Set before the first write, so that finish() reports own writes to the backing even when a
  // later chunk fails.
  if (writing) touched_ = true;
  while (count > 0) {
    std::size_t index = static_cast<std::size_t>(offset / cs);
    if (index >= n.clusters.size()) return false;
    std::uint32_t within = static_cast<std::uint32_t>(offset % cs);
    // Take in the clusters that follow on the medium.
    std::size_t last = index;
    std::uint64_t span = cs - within;
    while (span < count && last + 1 < n.clusters.size() && n.clusters[last + 1] == n.clusters[last] + 1) {
      ++last;
      span += cs;
    }
    std::uint32_t chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(span, count));
    std::uint64_t at = layout.cluster_offset(n.clusters[index]) + within;
    bool ok = writing ? backing->write(at, p, chunk) : backing->read(at, p, chunk);
    if (!ok) return false;
    p += chunk;
    offset += chunk;
    count -= chunk;
  }
  return true;
}

bool Volume::write_zeros(const Node& n, std::uint64_t from, std::uint64_t to) {
  static const std::vector<std::uint8_t> zeros(65536, 0);
  while (from < to) {
    auto chunk = static_cast<std::uint32_t>(std::min<std::uint64_t>(to - from, zeros.size()));
    if (!transfer(n, from, const_cast<std::uint8_t*>(zeros.data()), chunk, true)) return false;
    from += chunk;
  }
  return true;
}

// Stops quietly when no cluster is left and keeps those it got; callers must compare the chain's
// length with what they asked for.
void Volume::grow(Node& n, std::uint32_t clusters) {
  while (n.clusters.size() < clusters) {
    std::uint32_t last = n.clusters.empty() ? 0 : n.clusters.back();
    std::uint32_t c = fat.allocate(last, last ? last + 1 : 0);
    if (!c) return;
    n.clusters.push_back(c);
  }
}

// Cutting 5, 6, 9 to one cluster frees 6 and 9 and makes 5 the end of the chain. Only the FAT in
// memory changes until finish().
void Volume::shrink(Node& n, std::uint32_t clusters) {
  if (n.clusters.size() <= clusters) return;
  for (std::size_t i = clusters; i < n.clusters.size(); ++i) fat.set(n.clusters[i], kFree);
  n.clusters.resize(clusters);
  if (!n.clusters.empty()) fat.set(n.clusters.back(), fat.end_marker());
}

// Changes only the cached directory sector; finish() must follow to write it out together with the
// FAT.
int Volume::store_node(Node& n, bool modified) {
  std::uint8_t* e = entry(n.slot);
  if (!e) return dos::ERROR_READ_FAULT;
  store16(e + dirent::cluster, n.clusters.empty() ? 0 : n.clusters.front());
  store16(e + dirent::cluster_high, 0);
  store32(e + dirent::file_size, n.size);
  if (modified) {
    e[dirent::attributes] |= kArchive;
    // A stamp set by the program outlives later writes; otherwise each change takes the current
    // time.
    if (!n.stamp_fixed) n.stamp = now_stamp();
  }
  store16(e + dirent::write_date, n.stamp.date);
  store16(e + dirent::write_time, n.stamp.time);
  mark_dirty(n.slot.sector);
  n.stamp_unstored = false;
  return 0;
}

}  // namespace dos::fat::detail
