// The file allocation table held in memory: entries of 12 or 16 bits, chains,
// allocation, the free count, and which sectors of the table changed since the
// last write-back.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dos/fat/layout.h"

namespace dos::fat::detail {

inline constexpr std::uint32_t kFree = 0;

class FatTable {
 public:
  // Loads the first FAT copy. False when it cannot be read.
  bool load(Backing& backing, const Layout& layout);

  std::uint32_t get(std::uint32_t cluster) const;
  void set(std::uint32_t cluster, std::uint32_t value);

  bool valid_cluster(std::uint32_t c) const { return c >= 2 && c <= max_cluster_; }
  bool end_of_chain(std::uint32_t v) const { return v >= eoc_min_; }
  std::uint32_t end_marker() const { return eoc_; }
  std::uint32_t free_count() const { return free_; }

  // The clusters of the chain that starts at `first`, at most `limit` of them.
  // False when the chain leaves the volume, meets a free or bad cluster, or
  // is longer than `limit` (a loop).
  bool chain(std::uint32_t first, std::uint32_t limit, std::vector<std::uint32_t>& out) const;

  // Takes a free cluster, preferring `near` and the ones after it, marks it
  // end of chain and links it after `previous` (0: none). 0 when the medium is full.
  std::uint32_t allocate(std::uint32_t previous, std::uint32_t near);

  // Frees the chain starting at `first` (as far as it is sound).
  void free_chain(std::uint32_t first);

  // Dirty sectors (relative to the start of one copy) since the last call.
  void take_dirty(std::vector<std::uint32_t>& out);
  bool has_dirty() const { return !dirty_list_.empty(); }
  const std::uint8_t* sector_data(std::uint32_t sector) const { return bytes_.data() + sector * bytes_per_sector_; }
  // Every loaded sector counts as changed (copies found unequal at mount).
  void mark_all_dirty();
  std::uint32_t loaded_sectors() const { return loaded_sectors_; }

 private:
  void touch(std::uint32_t byte);
  void touch_pair(std::uint32_t byte);

  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> dirty_;
  std::vector<std::uint32_t> dirty_list_;
  std::uint32_t bytes_per_sector_ = 512;
  std::uint32_t loaded_sectors_ = 0;
  std::uint32_t max_cluster_ = 0;
  std::uint32_t eoc_min_ = 0xFF8;
  std::uint32_t eoc_ = 0xFFF;
  std::uint32_t bad_ = 0xFF7;
  std::uint32_t free_ = 0;
  std::uint32_t hint_ = 2;
  bool fat16_ = false;
};

}  // namespace dos::fat::detail
