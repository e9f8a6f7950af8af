// FAT entries in memory. Only the part of the table that covers the volume's
// clusters is loaded; sectors changed since the last write-back are listed so
// that only they are written, to every copy.
#include "platform/dos/fat/fat_table.h"

#include "platform/dos/fat/bytes.h"

namespace dos::fat::detail {

bool FatTable::load(Backing& backing, const Layout& l) {
  fat16_ = l.fat16;
  bytes_per_sector_ = l.bytes_per_sector;
  max_cluster_ = l.max_cluster();
  eoc_min_ = fat16_ ? 0xFFF8 : 0xFF8;
  eoc_ = fat16_ ? 0xFFFF : 0xFFF;
  bad_ = fat16_ ? 0xFFF7 : 0xFF7;
  // FAT12 packs two entries into 3 bytes. A highest cluster of 2848 needs (2849 * 3 + 1) / 2 =
  // 4274 bytes, which is 9 sectors of 512.
  std::uint64_t need = fat16_ ? (static_cast<std::uint64_t>(max_cluster_) + 1) * 2 : ((max_cluster_ + 1) * 3 + 1) / 2;
  loaded_sectors_ = static_cast<std::uint32_t>((need + bytes_per_sector_ - 1) / bytes_per_sector_);
  bytes_.assign(static_cast<std::size_t>(loaded_sectors_) * bytes_per_sector_, 0);
  dirty_.assign(loaded_sectors_, 0);
  dirty_list_.clear();
  if (!backing.read(l.sector_offset(l.fat_start), bytes_.data(), bytes_.size())) return false;
  free_ = 0;
  // The only full count; afterwards set() adjusts free_ entry by entry.
  for (std::uint32_t c = 2; c <= max_cluster_; ++c)
    if (get(c) == kFree) ++free_;
  hint_ = 2;
  return true;
}

// In FAT12 entry c starts at byte c * 1.5, rounded down: cluster 4 is the low 12 bits at byte 6,
// cluster 5 the high 12 bits at byte 7. The caller must pass a cluster within the table.
std::uint32_t FatTable::get(std::uint32_t c) const {
  if (fat16_) return load16(&bytes_[c * 2]);
  std::uint32_t at = c + c / 2;
  std::uint32_t v = load16(&bytes_[at]);
  return (c & 1) ? v >> 4 : v & 0xFFF;
}

void FatTable::touch(std::uint32_t byte) {
  std::uint32_t s = byte / bytes_per_sector_;
  if (!dirty_[s]) {
    dirty_[s] = 1;
    dirty_list_.push_back(s);
  }
}

// The two bytes of an entry: one sector, or the two on each side of a boundary.
void FatTable::touch_pair(std::uint32_t byte) {
  touch(byte);
  // FAT12 cluster 341 starts at byte 511, so with 512-byte sectors its second byte is in the next
  // one.
  if ((byte + 1) % bytes_per_sector_ == 0) touch(byte + 1);
}

void FatTable::set(std::uint32_t c, std::uint32_t value) {
  // The range test covers the free count only; the write below happens for whatever number is
  // passed.
  if (c >= 2 && c <= max_cluster_) {
    std::uint32_t old = get(c);
    if (old == kFree && value != kFree) --free_;
    if (old != kFree && value == kFree) ++free_;
  }
  if (fat16_) {
    store16(&bytes_[c * 2], value);
    touch_pair(c * 2);
    return;
  }
  std::uint32_t at = c + c / 2;
  std::uint32_t v = load16(&bytes_[at]);
  // The 4 bits that belong to the neighbouring entry are kept.
  v = (c & 1) ? (v & 0x000F) | ((value & 0xFFF) << 4) : (v & 0xF000) | (value & 0xFFF);
  store16(&bytes_[at], v);
  touch_pair(at);
}

bool FatTable::chain(std::uint32_t first, std::uint32_t limit, std::vector<std::uint32_t>& out) const {
  out.clear();
  std::uint32_t c = first;
  while (true) {
    // A chain of exactly `limit` clusters passes. On failure `out` holds the clusters reached so
    // far.
    if (!valid_cluster(c) || out.size() >= limit) return false;
    out.push_back(c);
    std::uint32_t next = get(c);
    if (end_of_chain(next)) return true;
    if (next == kFree || next == bad_) return false;
    c = next;
  }
}

std::uint32_t FatTable::allocate(std::uint32_t previous, std::uint32_t near) {
  if (free_ == 0) return 0;
  std::uint32_t start = valid_cluster(near) ? near : hint_;
  std::uint32_t found = 0;
  for (std::uint32_t c = start; c <= max_cluster_; ++c)
    if (get(c) == kFree) {
      found = c;
      break;
    }
  // Nothing free from `start` upwards, so the search wraps to the clusters below it.
  if (!found)
    for (std::uint32_t c = 2; c < start; ++c)
      if (get(c) == kFree) {
        found = c;
        break;
      }
  if (!found) return 0;
  set(found, eoc_);
  if (previous) set(previous, found);
  hint_ = found < max_cluster_ ? found + 1 : 2;
  return found;
}

void FatTable::free_chain(std::uint32_t first) {
  std::uint32_t c = first;
  std::uint32_t steps = 0;
  while (valid_cluster(c) && steps++ <= max_cluster_) {
    // The link is read before the entry is cleared. In a loop such as 5, 6, 5 the second visit to
    // 5 finds it free and stops.
    std::uint32_t next = get(c);
    if (next == kFree || next == bad_) break;
    set(c, kFree);
    // Keeps the next search from passing over space just freed lower down.
    if (c < hint_) hint_ = c;
    if (end_of_chain(next)) break;
    c = next;
  }
}

// Hands the list over and forgets it: if the write fails, the caller has to see that these sectors
// are marked again.
void FatTable::take_dirty(std::vector<std::uint32_t>& out) {
  out.swap(dirty_list_);
  dirty_list_.clear();
  for (std::uint32_t s : out) dirty_[s] = false;
}

void FatTable::mark_all_dirty() {
  for (std::uint32_t s = 0; s < loaded_sectors_; ++s) touch(s * bytes_per_sector_);
}

}  // namespace dos::fat::detail
