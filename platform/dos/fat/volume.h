// A mounted FAT volume: layout, FAT and directory sectors cached in memory,
// the open files, and the write-back that ends every modifying call.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos/drive.h"
#include "platform/dos/fat/backing.h"
#include "platform/dos/fat/dir_entry.h"
#include "platform/dos/fat/fat_table.h"
#include "platform/dos/fat/layout.h"

namespace dos::fat::detail {

using dos::detail::Components;

// A directory: the sectors that hold it, in order. The root of FAT12/16 is a
// fixed run of sectors; a subdirectory is a cluster chain.
struct Dir {
  std::uint32_t cluster = 0;  // 0: the root
  std::vector<std::uint32_t> sectors;
  std::uint32_t entries = 0;  // slots in the sectors (the root: its entry count)
};

// Where an entry lives: slot index in its directory, and its sector/offset.
struct Slot {
  std::uint32_t index = 0;
  std::uint32_t sector = 0;
  std::uint32_t offset = 0;
  std::uint64_t position() const { return (static_cast<std::uint64_t>(sector) << 16) | offset; }
};

// A directory entry found by name.
struct Found {
  Slot slot;
  std::uint8_t raw[32];
  std::uint8_t attributes() const { return raw[dirent::attributes]; }
  bool is_directory() const { return (raw[dirent::attributes] & kDirectory) != 0; }
  std::uint32_t first_cluster() const;
  std::uint32_t size() const;
};

// The state of one open file, shared by all its handles.
struct Node {
  std::uint64_t position = 0;  // Slot::position() of its entry
  Slot slot;
  std::uint8_t name[11];
  std::uint32_t size = 0;
  std::vector<std::uint32_t> clusters;
  std::uint64_t generation = 0;
  bool stamp_fixed = false;  // set_stamp was called: writes keep the stamp
  bool stamp_unstored = false;  // set on the handle, not yet in the entry (the next store or close puts it there)
  Stamp stamp;
};

class Volume {
 public:
  Volume(std::unique_ptr<Backing> backing, dos::detail::DriveKind kind, bool read_only);

  // Mounts (again): 0 or ERROR_NOT_DOS_DISK.
  int mount();
  // Notices changes by other programs: 0, ERROR_NOT_READY (image gone),
  // ERROR_NOT_DOS_DISK (now unreadable).
  int refresh();

  // Ends every call that may change the volume. rc 0: writes every changed
  // FAT and directory sector to the image (ERROR_WRITE_FAULT when that fails,
  // with the image put back as it was). An error: the call's changes are
  // dropped unwritten and the volume is read again, so that a call that fails
  // leaves the image as it found it; rc is returned.
  int finish(int rc);
  bool sync();

  // Directory sectors, loaded on demand. Null when the image cannot be read.
  std::uint8_t* sector(std::uint32_t s);
  void mark_dirty(std::uint32_t s);
  // A fresh zeroed directory cluster in the cache (not read from the image).
  void zero_cluster(std::uint32_t cluster);
  void forget_cluster(std::uint32_t cluster);

  // Directories.
  int load_dir(std::uint32_t cluster, Dir& out);  // 0 or ERROR_GEN_FAILURE (damaged chain)
  Slot slot_of(const Dir& d, std::uint32_t index) const;
  std::uint8_t* entry(const Slot& s);  // null: read error
  // Finds a file or directory by its 11-byte name (labels, long-name pieces
  // and deleted entries never match). 0, ERROR_FILE_NOT_FOUND, ERROR_READ_FAULT.
  int find(const Dir& d, const std::uint8_t name[11], Found& out);
  // Walks count components from the root; each must be a directory. 0,
  // ERROR_PATH_NOT_FOUND, or ERROR_GEN_FAILURE for a damaged directory.
  int resolve_dir(const Components& path, std::size_t count, Dir& out,
                  std::vector<std::uint32_t>* visited = nullptr);
  // Parent directory and the entry of the last component: 0,
  // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND (or a damaged directory's error).
  int lookup(const Components& path, Dir& parent, Found& out);
  // A free slot, extending a subdirectory by a cluster when needed. 0, or
  // ERROR_ACCESS_DENIED when the directory is full and cannot grow.
  int add_slot(Dir& d, Slot& out);
  // A directory was renamed, moved or removed: paths resolved before may lead elsewhere.
  void paths_changed() { ++path_epoch_; }
  // Marks an entry and the long-name pieces before it deleted.
  void delete_entry(const Dir& d, const Slot& s);
  // Marks only the long-name pieces before an entry deleted (its name changes).
  void delete_long_name(const Dir& d, const Slot& s);

  // Open files.
  std::shared_ptr<Node> open_node(const Found& f, int& rc);
  bool is_open(std::uint64_t position) const;
  int revalidate(Node& n);  // after a remount: 0, or ERROR_GEN_FAILURE when its entry is gone

  // File data through a node's chain.
  bool transfer(const Node& n, std::uint64_t offset, void* buffer, std::uint32_t count, bool writing);
  bool write_zeros(const Node& n, std::uint64_t from, std::uint64_t to);
  // Grows the chain to `clusters` clusters as far as the medium allows.
  void grow(Node& n, std::uint32_t clusters);
  void shrink(Node& n, std::uint32_t clusters);
  // Writes size, first cluster, archive bit and stamp into the entry.
  int store_node(Node& n, bool modified);

  std::mutex mutex;
  Layout layout;
  FatTable fat;
  std::unique_ptr<Backing> backing;
  dos::detail::DriveKind kind;
  bool read_only;
  int state = dos::ERROR_NOT_DOS_DISK;  // 0 when mounted
  std::uint64_t generation = 0;
  std::map<std::uint64_t, std::weak_ptr<Node>> nodes;

 private:
  struct Cached {
    std::unique_ptr<std::uint8_t[]> data;
    bool dirty = false;
  };
  bool load_range(std::uint32_t first, std::uint32_t count);
  // Tells the backing of our writes since the last time, if any.
  void note_writes();
  // The bytes we hold of a sector (FAT or cached directory), or null.
  const std::uint8_t* known_sector(std::uint32_t s) const;

  int resolve_walk(const Components& path, std::size_t count, Dir& out, std::vector<std::uint32_t>* visited);

  std::unordered_map<std::uint32_t, Cached> cache_;
  // The sector looked up last: directory scans ask for it entry after entry.
  std::uint32_t last_sector_ = 0;
  std::uint8_t* last_data_ = nullptr;
  std::vector<std::uint32_t> dirty_;
  bool touched_ = false;  // the image was written since the last note_own_writes
  std::vector<std::uint8_t> before_;  // finish(): the image's bytes where it writes, until it is done
  std::vector<std::uint8_t> run_;     // finish(): one run of sectors to write

  // The directory resolved last, by its path: calls on files of one directory
  // resolve it once. Valid while path_epoch_ stays as it was (every change
  // that can move a directory or its sectors counts it up).
  std::uint64_t path_epoch_ = 1;
  std::uint64_t resolved_epoch_ = 0;
  Components resolved_path_;
  Dir resolved_;
};

// A handle on an open file of the volume; access 0 read, 1 write, 2 both.
std::unique_ptr<dos::detail::DriveFile> make_file(std::shared_ptr<Volume> volume, std::shared_ptr<Node> node,
                                                  unsigned access);
std::shared_ptr<dos::detail::Drive> make_drive(std::shared_ptr<Volume> volume);

}  // namespace dos::fat::detail
