// A small in-memory drive for the DOS services' tests: a tree of nodes with
// switches that provoke every error a real drive gives (no medium, write
// protection, a full medium, writes that do not read back as written).
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/drive.h"

namespace memdrive {

using dos::detail::Components;
using dos::detail::DriveFile;
using dos::detail::DriveKind;
using dos::detail::Entry;

// Keeps a drive's contents as a tree of nodes that MemDrive walks from its root, answering with
// DOS error numbers. Files and directories share one node type: dir tells them apart, files use
// data, directories use children. Opening or creating hands out a MemFile that works directly on
// the node's bytes, with no buffer between. It shares ownership of the node, so the bytes outlive
// a removed entry, but it holds the drive by plain pointer, so the drive must outlive writes and
// flushes. A test may change the switches in sw while files are open, since they are read at the
// time of each call.
struct Node {
  bool dir = false;
  std::uint8_t attributes = 0;
  std::uint16_t date = dos::pack_date(1994, 5, 31), time = dos::pack_time(6, 22, 0);
  std::vector<unsigned char> data;
  // Names are looked up exactly as given, so callers must agree on one case. The map also makes
  // list return children sorted by name, not in order of creation.
  std::map<std::string, std::shared_ptr<Node>> children;
};

struct Switches {
  // Only check_ready looks at this; the other methods work on regardless, so the caller has to ask
  // first.
  bool ready = true;
  bool protect = false;
  bool corrupt_writes = false;  // every written block reads back with its first byte flipped
  // Only the bytes in data count, with no rounding up to sectors. The default of 1048576 gives
  // 2048 sectors.
  std::uint64_t capacity = 1 << 20;  // bytes of file data the medium holds
  int flushes = 0;
  // When not empty, list shows it as the first entry of the root; stat and open do not find it, as
  // it is no node.
  std::string label;
};

class MemDrive;

class MemFile : public DriveFile {
 public:
  MemFile(std::shared_ptr<Node> node, MemDrive* drive, bool writable) : node_(std::move(node)), drive_(drive), writable_(writable) {}
  int read(std::uint32_t offset, void* buffer, std::uint32_t count, std::uint32_t* done) override;
  int write(std::uint32_t offset, const void* buffer, std::uint32_t count, std::uint32_t* done) override;
  // Taken from the node on each call, so growth through another open file shows at once.
  std::uint32_t size() const override { return static_cast<std::uint32_t>(node_->data.size()); }
  int truncate(std::uint32_t size) override {
    node_->data.resize(size);
    return 0;
  }
  int get_stamp(std::uint16_t* date, std::uint16_t* time) override {
    *date = node_->date;
    *time = node_->time;
    return 0;
  }
  // The stamp waits here until close, so get_stamp still returns the node's old one until then.
  int set_stamp(std::uint16_t date, std::uint16_t time) override {
    stamp_set_ = true;
    date_ = date;
    time_ = time;
    return 0;
  }
  int flush() override;
  int close() override {
    if (stamp_set_) {
      node_->date = date_;
      node_->time = time_;
    }
    return 0;
  }

 private:
  std::shared_ptr<Node> node_;
  MemDrive* drive_;
  bool writable_;
  bool stamp_set_ = false;
  std::uint16_t date_ = 0, time_ = 0;
};

class MemDrive : public dos::detail::Drive {
 public:
  // The root is a nameless directory, which find returns for an empty path.
  explicit MemDrive(DriveKind kind = DriveKind::fixed) : kind_(kind), root_(std::make_shared<Node>()) { root_->dir = true; }

  Switches sw;

  DriveKind kind() const override { return kind_; }
  int check_ready() override { return sw.ready ? 0 : dos::ERROR_NOT_READY; }
  bool write_protected() const override { return sw.protect; }

  int list(const Components& directory, std::vector<Entry>& out) override {
    auto d = find(directory);
    // A missing directory is always a path error here, even if only its last component is absent,
    // so find's finer error is not asked for.
    if (!d) return dos::ERROR_PATH_NOT_FOUND;
    if (!d->dir) return dos::ERROR_PATH_NOT_FOUND;
    // Cleared only after the checks, so a failed call leaves the caller's entries as they were.
    out.clear();
    if (directory.empty() && !sw.label.empty()) out.push_back(Entry{sw.label, dos::_A_VOLID, 0, 0, 0});
    if (!directory.empty()) {
      out.push_back(Entry{".", dos::_A_SUBDIR, 0, d->date, d->time});
      out.push_back(Entry{"..", dos::_A_SUBDIR, 0, d->date, d->time});
    }
    for (auto& [name, n] : d->children)
      out.push_back(Entry{name, n->attributes, static_cast<std::uint32_t>(n->data.size()), n->date, n->time});
    return 0;
  }
  // Works for directories as well; the root comes back with an empty name.
  int stat(const Components& path, Entry& out) override {
    int e = 0;
    auto n = find(path, &e);
    if (!n) return e;
    out = Entry{path.empty() ? "" : path.back(), n->attributes, static_cast<std::uint32_t>(n->data.size()), n->date, n->time};
    return 0;
  }
  int open(const Components& path, unsigned access, std::unique_ptr<DriveFile>& out) override {
    int e = 0;
    auto n = find(path, &e);
    if (!n) return e;
    if (n->dir) return dos::ERROR_ACCESS_DENIED;
    // An access of 0 means reading only; any other value counts as writing and must pass both this
    // check and the write protection.
    if (access != 0 && (n->attributes & dos::_A_RDONLY)) return dos::ERROR_ACCESS_DENIED;
    if (access != 0 && sw.protect) return dos::ERROR_WRITE_PROTECT;
    out = std::make_unique<MemFile>(n, this, access != 0);
    return 0;
  }
  int create(const Components& path, std::uint8_t attributes, std::unique_ptr<DriveFile>& out) override {
    if (sw.protect) return dos::ERROR_WRITE_PROTECT;
    std::shared_ptr<Node> parent;
    int e = parent_of(path, parent);
    if (e) return e;
    // For a new name operator[] inserts an empty pointer. The refusal below needs a filled slot,
    // so no path leaves an empty pointer in the tree.
    auto& slot = parent->children[path.back()];
    if (slot) {
      if (slot->dir || (slot->attributes & dos::_A_RDONLY)) return dos::ERROR_ACCESS_DENIED;
      // The node is reused, so files already open on it see it become empty.
      slot->data.clear();
    } else {
      slot = std::make_shared<Node>();
    }
    // A read-only attribute binds later opens; the file handed out here is writable all the same.
    slot->attributes = attributes | dos::_A_ARCH;
    out = std::make_unique<MemFile>(slot, this, true);
    return 0;
  }
  int remove(const Components& path) override {
    if (sw.protect) return dos::ERROR_WRITE_PROTECT;
    std::shared_ptr<Node> parent;
    int e = parent_of(path, parent);
    if (e) return e;
    auto it = parent->children.find(path.back());
    if (it == parent->children.end()) return dos::ERROR_FILE_NOT_FOUND;
    if (it->second->dir || (it->second->attributes & dos::_A_RDONLY)) return dos::ERROR_ACCESS_DENIED;
    // A file still open keeps its node, but the node is off the tree and no longer counts as used
    // space.
    parent->children.erase(it);
    return 0;
  }
  int rename(const Components& from, const Components& to) override {
    if (sw.protect) return dos::ERROR_WRITE_PROTECT;
    std::shared_ptr<Node> a, b;
    int e = parent_of(from, a);
    if (!e) e = parent_of(to, b);
    if (e) return e;
    auto it = a->children.find(from.back());
    if (it == a->children.end()) return dos::ERROR_FILE_NOT_FOUND;
    // Nothing is overwritten: an existing target is refused, and so is renaming an entry to its
    // own name.
    if (b->children.count(to.back())) return dos::ERROR_ACCESS_DENIED;
    // This copy keeps the node alive, as erase drops the map's reference and invalidates the
    // iterator.
    auto node = it->second;
    a->children.erase(it);
    b->children[to.back()] = node;
    return 0;
  }
  int make_directory(const Components& path) override {
    if (sw.protect) return dos::ERROR_WRITE_PROTECT;
    std::shared_ptr<Node> parent;
    int e = parent_of(path, parent);
    if (e) return e;
    if (parent->children.count(path.back())) return dos::ERROR_ACCESS_DENIED;
    auto n = std::make_shared<Node>();
    n->dir = true;
    n->attributes = dos::_A_SUBDIR;
    parent->children[path.back()] = n;
    return 0;
  }
  int remove_directory(const Components& path) override {
    if (sw.protect) return dos::ERROR_WRITE_PROTECT;
    std::shared_ptr<Node> parent;
    int e = parent_of(path, parent);
    if (e) return e;
    auto it = parent->children.find(path.back());
    if (it == parent->children.end() || !it->second->dir) return dos::ERROR_PATH_NOT_FOUND;
    // Only an empty directory goes, since erasing the node would drop its whole subtree.
    if (!it->second->children.empty()) return dos::ERROR_ACCESS_DENIED;
    parent->children.erase(it);
    return 0;
  }
  int set_attributes(const Components& path, std::uint8_t attributes) override {
    if (sw.protect) return dos::ERROR_WRITE_PROTECT;
    int e = 0;
    auto n = find(path, &e);
    if (!n) return e;
    // The byte is replaced whole. Whether the node is a directory rests on dir, so that does not
    // change.
    n->attributes = attributes;
    return 0;
  }
  int set_stamp(const Components& path, std::uint16_t date, std::uint16_t time) override {
    if (sw.protect) return dos::ERROR_WRITE_PROTECT;
    int e = 0;
    auto n = find(path, &e);
    if (!n) return e;
    n->date = date;
    n->time = time;
    return 0;
  }
  int space(dos::detail::Space& out) override {
    std::uint64_t used = used_bytes(*root_);
    out.bytes_per_sector = 512;
    out.sectors_per_cluster = 1;
    out.total_clusters = static_cast<std::uint32_t>(sw.capacity / 512);
    // The comparison keeps the unsigned subtraction from wrapping when a test lowers the capacity
    // below what is used. Part sectors are dropped: with 1000 bytes used of 1048576, 2046 of 2048
    // clusters are free.
    out.free_clusters = static_cast<std::uint32_t>((sw.capacity > used ? sw.capacity - used : 0) / 512);
    return 0;
  }

  // Sums the tree afresh on each call, so there is no counter to keep in step with writes and
  // removals.
  std::uint64_t used_bytes(const Node& n) const {
    std::uint64_t s = n.data.size();
    for (auto& [k, c] : n.children) s += used_bytes(*c);
    return s;
  }
  std::uint64_t room() const {
    std::uint64_t used = used_bytes(*root_);
    return sw.capacity > used ? sw.capacity - used : 0;
  }
  std::shared_ptr<Node> root() { return root_; }

 private:
  std::shared_ptr<Node> find(const Components& path, int* error = nullptr) {
    auto n = root_;
    for (std::size_t i = 0; i < path.size(); ++i) {
      if (!n->dir) {
        if (error) *error = dos::ERROR_PATH_NOT_FOUND;
        return nullptr;
      }
      auto it = n->children.find(path[i]);
      if (it == n->children.end()) {
        // Only a missing last component is a missing file. For \WORK\X, no X in WORK gives file
        // not found, while no WORK gives path not found.
        if (error) *error = i + 1 == path.size() ? dos::ERROR_FILE_NOT_FOUND : dos::ERROR_PATH_NOT_FOUND;
        return nullptr;
      }
      n = it->second;
    }
    return n;
  }
  // Finds the directory that holds the last component, which itself need not exist. The root has
  // no parent and is refused, so after success callers may use path.back().
  int parent_of(const Components& path, std::shared_ptr<Node>& out) {
    if (path.empty()) return dos::ERROR_ACCESS_DENIED;
    Components up(path.begin(), path.end() - 1);
    auto p = find(up);
    if (!p || !p->dir) return dos::ERROR_PATH_NOT_FOUND;
    out = p;
    return 0;
  }

  DriveKind kind_;
  std::shared_ptr<Node> root_;
};

inline int MemFile::read(std::uint32_t offset, void* buffer, std::uint32_t count, std::uint32_t* done) {
  *done = 0;
  // Reading at or past the end is no error: the call succeeds with done at 0.
  if (offset >= node_->data.size()) return 0;
  std::uint32_t n = std::min<std::uint32_t>(count, static_cast<std::uint32_t>(node_->data.size() - offset));
  std::memcpy(buffer, node_->data.data() + offset, n);
  *done = n;
  return 0;
}

inline int MemFile::write(std::uint32_t offset, const void* buffer, std::uint32_t count, std::uint32_t* done) {
  *done = 0;
  if (!writable_) return dos::ERROR_ACCESS_DENIED;
  if (drive_->sw.protect) return dos::ERROR_WRITE_PROTECT;
  // Added in 64 bits, because an offset near the 32-bit limit plus count could wrap.
  std::uint64_t end = static_cast<std::uint64_t>(offset) + count;
  std::uint64_t grow = end > node_->data.size() ? end - node_->data.size() : 0;
  std::uint64_t room = drive_->room();
  // Only growth needs room, so overwriting works on a full drive. With a capacity of 8 and 10
  // bytes written to a new file, grow is 10, room 8 and count becomes 8. The call still returns 0,
  // so the caller must compare done with what it asked for.
  if (grow > room) count -= static_cast<std::uint32_t>(grow - room);
  if (offset + count > node_->data.size()) node_->data.resize(offset + count);
  std::memcpy(node_->data.data() + offset, buffer, count);
  // The write reports full success, so only reading the block back reveals the change.
  if (drive_->sw.corrupt_writes && count) node_->data[offset] ^= 0xFF;
  *done = count;
  return 0;
}

inline int MemFile::flush() {
  ++drive_->sw.flushes;
  return 0;
}

}  // namespace memdrive
