// The drive interface over a FAT volume: listing, lookup, open and create,
// delete, rename, directories, attributes, stamps and space. Every call that
// changes the volume ends with the write-back of what it changed.
#include <algorithm>
#include <cstring>

#include "platform/dos/fat/bytes.h"
#include "platform/dos/fat/volume.h"

namespace dos::fat::detail {
namespace {

using dos::detail::DriveFile;
using dos::detail::Entry;

bool dot_name(const std::string& name) { return name == "." || name == ".."; }

Entry entry_of(const std::uint8_t* e) {
  Entry out;
  std::uint8_t attr = e[dirent::attributes];
  out.name = from_short_name(e, (attr & kVolume) != 0);
  out.attributes = attr;
  // Directories and labels are listed with size 0, whatever their size field holds.
  out.size = (attr & (kDirectory | kVolume)) ? 0 : load32(e + dirent::file_size);
  out.date = load16(e + dirent::write_date);
  out.time = load16(e + dirent::write_time);
  return out;
}

// Builds an entry from nothing: the memset also leaves the size at 0, so a file made this way is
// empty. `name` must not point into `e`, as it would be cleared before it is copied.
void fill_entry(std::uint8_t* e, const std::uint8_t name[11], std::uint8_t attributes, std::uint32_t cluster,
                Stamp stamp) {
  std::memset(e, 0, 32);
  std::memcpy(e, name, 11);
  e[dirent::attributes] = attributes;
  store16(e + dirent::create_time, stamp.time);
  store16(e + dirent::create_date, stamp.date);
  store16(e + dirent::access_date, stamp.date);
  store16(e + dirent::write_time, stamp.time);
  store16(e + dirent::write_date, stamp.date);
  store16(e + dirent::cluster, cluster);
}

// Calls that work on the volume take its mutex, stop if v_->state holds an error, and make their
// checks before they change anything. Once the FAT or a directory may have been changed in memory,
// they return through finish(), on errors too, and not directly.
class FatDrive : public dos::detail::Drive {
 public:
  explicit FatDrive(std::shared_ptr<Volume> v) : v_(std::move(v)) {}

  dos::detail::DriveKind kind() const override { return v_->kind; }
  bool write_protected() const override { return v_->read_only; }

  // Unlike the other calls it does not stop at v_->state: the result of refresh() is the answer.
  int check_ready() override {
    std::lock_guard lock(v_->mutex);
    return v_->refresh();
  }

  int list(const Components& directory, std::vector<Entry>& out) override {
    out.clear();
    std::lock_guard lock(v_->mutex);
    if (v_->state) return v_->state;
    Dir d;
    if (int rc = v_->resolve_dir(directory, directory.size(), d)) return rc;
    for (std::uint32_t i = 0; i < d.entries; ++i) {
      const std::uint8_t* e = v_->entry(v_->slot_of(d, i));
      if (!e) return dos::ERROR_READ_FAULT;
      if (e[0] == dirent::end_marker) break;
      if (e[0] == dirent::deleted || e[dirent::attributes] == dirent::long_name) continue;
      // The volume label is listed in the root only.
      if ((e[dirent::attributes] & kVolume) && d.cluster != 0) continue;
      out.push_back(entry_of(e));
    }
    if (d.cluster != 0) {
      // A subdirectory always shows "." and ".." first, even on an image that lost them.
      for (const char* dot : {"..", "."}) {
        auto it = std::find_if(out.begin(), out.end(), [&](const Entry& x) { return x.name == dot; });
        Entry e;
        if (it != out.end()) {
          e = *it;
          out.erase(it);
        } else {
          e.name = dot;
          e.attributes = kDirectory;
        }
        out.insert(out.begin(), e);
      }
    }
    return 0;
  }

  int stat(const Components& path, Entry& out) override {
    std::lock_guard lock(v_->mutex);
    if (v_->state) return v_->state;
    // The root has no entry of its own, so a bare directory entry is made up for it.
    if (path.empty()) {
      out = Entry{};
      out.attributes = kDirectory;
      return 0;
    }
    Dir parent;
    Found f;
    if (int rc = v_->lookup(path, parent, f)) return rc;
    out = entry_of(f.raw);
    return 0;
  }

  // Access 0 only reads; 1 and 2 need write permission. A read-only file gives ERROR_ACCESS_DENIED
  // even on a write-protected volume, because the file's attribute is tested first.
  int open(const Components& path, unsigned access, std::unique_ptr<DriveFile>& out) override {
    std::lock_guard lock(v_->mutex);
    if (v_->state) return v_->state;
    if (access > 2) return dos::ERROR_INVALID_ACCESS;
    if (path.empty()) return dos::ERROR_ACCESS_DENIED;
    Dir parent;
    Found f;
    if (int rc = v_->lookup(path, parent, f)) return rc;
    if (f.is_directory()) return dos::ERROR_ACCESS_DENIED;
    if (access != 0) {
      if (f.attributes() & kReadOnly) return dos::ERROR_ACCESS_DENIED;
      if (v_->read_only) return dos::ERROR_WRITE_PROTECT;
    }
    int rc = 0;
    auto node = v_->open_node(f, rc);
    if (!node) return rc;
    out = make_file(v_, node, access);
    return 0;
  }

  // Makes a new empty file or empties an existing one, reusing its slot. Both branches leave
  // f.slot and f.raw describing the entry as it now is, and the common end opens it from there.
  int create(const Components& path, std::uint8_t attributes, std::unique_ptr<DriveFile>& out) override {
    std::lock_guard lock(v_->mutex);
    if (v_->state) return v_->state;
    if (path.empty() || dot_name(path.back())) return dos::ERROR_ACCESS_DENIED;
    std::uint8_t name[11];
    Dir parent;
    Found f;
    int rc = v_->lookup(path, parent, f);
    if (rc && rc != dos::ERROR_FILE_NOT_FOUND) return rc;
    // lookup() answers ERROR_FILE_NOT_FOUND for a last name that cannot be a short name as well as
    // for a free one. This test separates the two before a slot is taken.
    if (!to_short_name(path.back(), name)) return dos::ERROR_PATH_NOT_FOUND;
    // Directory and label bits in the request are dropped and the archive bit is always set, so
    // 0x11 (read-only, directory) is stored as 0x21.
    std::uint8_t attr = static_cast<std::uint8_t>((attributes & (kReadOnly | kHidden | kSystem)) | kArchive);
    Stamp now = now_stamp();
    if (rc == 0) {
      if (f.is_directory() || (f.attributes() & kReadOnly)) return dos::ERROR_ACCESS_DENIED;
      if (v_->read_only) return dos::ERROR_WRITE_PROTECT;
      // Truncate: give back the chain, through the open node when there is one.
      if (v_->is_open(f.slot.position())) {
        int orc = 0;
        auto node = v_->open_node(f, orc);
        if (node) {
          v_->shrink(*node, 0);
          node->size = 0;
          node->stamp_fixed = false;
        } else {
          v_->fat.free_chain(f.first_cluster());
        }
      } else if (f.first_cluster()) {
        v_->fat.free_chain(f.first_cluster());
      }
      std::uint8_t* e = v_->entry(f.slot);
      if (!e) return v_->finish(dos::ERROR_READ_FAULT);
      // Emptying a file keeps its creation stamp: it is saved here and put back after fill_entry()
      // has replaced it.
      std::uint16_t cdate = load16(e + dirent::create_date), ctime = load16(e + dirent::create_time);
      // The name needs a copy, because fill_entry() clears the entry before it writes the name.
      std::uint8_t stored[11];
      std::memcpy(stored, e, 11);
      fill_entry(e, stored, attr, 0, now);
      store16(e + dirent::create_date, cdate);
      store16(e + dirent::create_time, ctime);
      v_->mark_dirty(f.slot.sector);
      // The copy made by lookup() still has the old first cluster and size, so it is refreshed
      // before open_node() gets it.
      std::memcpy(f.raw, e, 32);
    } else {
      if (v_->read_only) return dos::ERROR_WRITE_PROTECT;
      Slot s;
      if (int arc = v_->add_slot(parent, s)) return v_->finish(arc);
      std::uint8_t* e = v_->entry(s);
      if (!e) return v_->finish(dos::ERROR_READ_FAULT);
      fill_entry(e, name, attr, 0, now);
      v_->mark_dirty(s.sector);
      // The failed lookup left `f` unfilled, so the new slot and entry are entered by hand.
      f.slot = s;
      std::memcpy(f.raw, e, 32);
    }
    int orc = 0;
    auto node = v_->open_node(f, orc);
    if (!node) return v_->finish(orc);
    out = make_file(v_, node, 2);  // a created file is open for reading and writing
    return v_->finish(0);
  }

  int remove(const Components& path) override {
    std::lock_guard lock(v_->mutex);
    if (v_->state) return v_->state;
    if (path.empty()) return dos::ERROR_ACCESS_DENIED;
    Dir parent;
    Found f;
    if (int rc = v_->lookup(path, parent, f)) return rc;
    if (f.is_directory() || (f.attributes() & kReadOnly)) return dos::ERROR_ACCESS_DENIED;
    if (v_->read_only) return dos::ERROR_WRITE_PROTECT;
    // Must come before the chain is freed: an open handle would otherwise read and write clusters
    // that may belong to another file.
    if (v_->is_open(f.slot.position())) return dos::ERROR_SHARING_VIOLATION;
    // An empty file has first cluster 0 and no chain to give back.
    if (f.first_cluster()) v_->fat.free_chain(f.first_cluster());
    v_->delete_entry(parent, f.slot);
    return v_->finish(0);
  }

  // Moves only the directory entry; the data clusters stay where they are. All refusals come
  // before the first change, including a full check of the destination.
  int rename(const Components& from, const Components& to) override {
    std::lock_guard lock(v_->mutex);
    if (v_->state) return v_->state;
    if (from.empty() || to.empty() || dot_name(from.back()) || dot_name(to.back())) return dos::ERROR_ACCESS_DENIED;
    Dir from_dir;
    Found f;
    if (int rc = v_->lookup(from, from_dir, f)) return rc;
    Dir to_dir;
    std::vector<std::uint32_t> visited;
    // `visited` collects the first cluster of each directory on the way to the target, the root as
    // 0, for the test below.
    if (int rc = v_->resolve_dir(to, to.size() - 1, to_dir, &visited)) return rc;
    std::uint8_t name[11];
    if (!to_short_name(to.back(), name)) return dos::ERROR_PATH_NOT_FOUND;
    Found existing;
    int rc = v_->find(to_dir, name, existing);
    // An existing target is never replaced. Renaming an entry to its own short name is refused
    // here as well, since the search finds the entry itself.
    if (rc == 0) return dos::ERROR_ACCESS_DENIED;
    if (rc != dos::ERROR_FILE_NOT_FOUND) return rc;
    // If \A starts at cluster 5, a move to \A\B\C passes cluster 5 on the way and is refused; it
    // would cut the directory off from the root. Cluster 0 is left out because it stands for the
    // root in the list.
    if (f.is_directory() && f.first_cluster() != 0 &&
        std::find(visited.begin(), visited.end(), f.first_cluster()) != visited.end())
      return dos::ERROR_ACCESS_DENIED;  // into itself or below itself
    if (v_->read_only) return dos::ERROR_WRITE_PROTECT;
    // The remembered path may lead through the old name. A file's name is never part of a
    // directory path, so files do not need this.
    if (f.is_directory()) v_->paths_changed();

    std::uint64_t old_position = f.slot.position();
    Slot target;
    if (to_dir.cluster == from_dir.cluster) {
      // The old long name is removed while the entry still has the old short name; the slot itself
      // is used again.
      v_->delete_long_name(from_dir, f.slot);
      target = f.slot;
    } else {
      // The new slot is found before the old entry is touched, so a full target directory leaves
      // the source as it was.
      if (int arc = v_->add_slot(to_dir, target)) return v_->finish(arc);
    }
    std::uint8_t* e = v_->entry(target);
    if (!e) return v_->finish(dos::ERROR_READ_FAULT);
    // Copying the whole entry keeps first cluster, size, attributes and stamps; then only the name
    // changes.
    std::memcpy(e, f.raw, 32);
    std::memcpy(e, name, 11);
    // These flags describe the letter case of the old name.
    e[dirent::case_flags] = 0;
    v_->mark_dirty(target.sector);
    if (to_dir.cluster != from_dir.cluster) {
      // The old entry goes only after the new one has been written.
      v_->delete_entry(from_dir, f.slot);
      if (f.is_directory() && f.first_cluster() != 0) {
        // The moved directory's ".." names its new parent.
        Dir moved;
        // ".." is the second entry, index 1. Its bytes are checked first, so that a directory
        // without it does not get another entry damaged.
        if (v_->load_dir(f.first_cluster(), moved) == 0 && moved.entries > 1) {
          Slot dd = v_->slot_of(moved, 1);
          std::uint8_t* p = v_->entry(dd);
          if (p && p[0] == '.' && p[1] == '.') {
            // A move into the root stores 0 here, which resolve_walk() takes as the root.
            store16(p + dirent::cluster, to_dir.cluster);
            v_->mark_dirty(dd.sector);
          }
        }
      }
    }
    // Open files are registered by the position of their entry, so an open file must be registered
    // again under its new slot. A registration whose node is gone is just dropped.
    auto it = v_->nodes.find(old_position);
    if (it != v_->nodes.end()) {
      if (auto node = it->second.lock()) {
        node->slot = target;
        node->position = target.position();
        std::memcpy(node->name, name, 11);
        // The erase has to come first: in the same directory both positions are equal, and erasing
        // afterwards would remove the new registration.
        v_->nodes.erase(it);
        v_->nodes[node->position] = node;
      } else {
        v_->nodes.erase(it);
      }
    }
    return v_->finish(0);
  }

  int make_directory(const Components& path) override {
    std::lock_guard lock(v_->mutex);
    if (v_->state) return v_->state;
    if (path.empty() || dot_name(path.back())) return dos::ERROR_ACCESS_DENIED;
    Dir parent;
    Found f;
    int rc = v_->lookup(path, parent, f);
    if (rc == 0) return dos::ERROR_ACCESS_DENIED;
    if (rc != dos::ERROR_FILE_NOT_FOUND) return rc;
    std::uint8_t name[11];
    if (!to_short_name(path.back(), name)) return dos::ERROR_PATH_NOT_FOUND;
    if (v_->read_only) return dos::ERROR_WRITE_PROTECT;
    // The cluster is taken before the slot, so the entry never names a directory without storage.
    std::uint32_t c = v_->fat.allocate(0, 0);
    if (!c) return dos::ERROR_ACCESS_DENIED;
    Slot s;
    if (int arc = v_->add_slot(parent, s)) {
      // The slot could not be had, so the cluster is given back. It is a chain of one, and
      // clearing its entry is enough.
      v_->fat.set(c, kFree);
      return v_->finish(arc);
    }
    Stamp now = now_stamp();
    // Everything after the two dot entries must read as unused.
    v_->zero_cluster(c);
    std::uint8_t dot[11], dotdot[11];
    to_short_name(".", dot);
    to_short_name("..", dotdot);
    std::uint32_t first = v_->layout.cluster_sector(c);
    std::uint8_t* d = v_->sector(first);
    fill_entry(d, dot, kDirectory, c, now);
    // For a parent that is the root this stores cluster 0, the form path resolution expects.
    fill_entry(d + 32, dotdot, kDirectory, parent.cluster, now);
    v_->mark_dirty(first);
    std::uint8_t* e = v_->entry(s);
    if (!e) return v_->finish(dos::ERROR_READ_FAULT);
    fill_entry(e, name, kDirectory, c, now);
    v_->mark_dirty(s.sector);
    return v_->finish(0);
  }

  // Removes a directory only if nothing but "." and ".." is left in it. A missing name and a name
  // that is a file both give ERROR_PATH_NOT_FOUND.
  int remove_directory(const Components& path) override {
    std::lock_guard lock(v_->mutex);
    if (v_->state) return v_->state;
    if (path.empty() || dot_name(path.back())) return dos::ERROR_ACCESS_DENIED;
    Dir parent;
    Found f;
    int rc = v_->lookup(path, parent, f);
    if (rc == dos::ERROR_FILE_NOT_FOUND) return dos::ERROR_PATH_NOT_FOUND;
    if (rc) return rc;
    if (!f.is_directory()) return dos::ERROR_PATH_NOT_FOUND;
    std::uint32_t c = f.first_cluster();
    // Also rules out 0, for which load_dir() would load the root and the wrong directory would be
    // examined.
    if (!v_->fat.valid_cluster(c)) return dos::ERROR_GEN_FAILURE;
    Dir d;
    if (int lrc = v_->load_dir(c, d)) return lrc;
    for (std::uint32_t i = 0; i < d.entries; ++i) {
      const std::uint8_t* e = v_->entry(v_->slot_of(d, i));
      if (!e) return dos::ERROR_READ_FAULT;
      if (e[0] == dirent::end_marker) break;
      if (e[0] == dirent::deleted || e[dirent::attributes] == dirent::long_name) continue;
      if (e[0] == '.' && (std::memcmp(e, ".          ", 11) == 0 || std::memcmp(e, "..         ", 11) == 0)) continue;
      // Whatever gets this far is content, a stray volume label included.
      return dos::ERROR_ACCESS_DENIED;
    }
    if (v_->read_only) return dos::ERROR_WRITE_PROTECT;
    std::vector<std::uint32_t> chain;
    // The clusters are collected before free_chain() clears the links between them;
    // forget_cluster() needs the list afterwards.
    v_->fat.chain(c, v_->layout.cluster_count, chain);
    v_->fat.free_chain(c);
    for (std::uint32_t x : chain) v_->forget_cluster(x);
    v_->delete_entry(parent, f.slot);
    return v_->finish(0);
  }

  int set_attributes(const Components& path, std::uint8_t attributes) override {
    std::lock_guard lock(v_->mutex);
    if (v_->state) return v_->state;
    if (path.empty()) return dos::ERROR_ACCESS_DENIED;
    Dir parent;
    Found f;
    if (int rc = v_->lookup(path, parent, f)) return rc;
    // The directory bit may be asked for only where it is already set. The entry's own bit is what
    // gets stored, so a call can neither add nor remove it.
    if ((attributes & kVolume) || ((attributes & kDirectory) && !f.is_directory())) return dos::ERROR_ACCESS_DENIED;
    if (v_->read_only) return dos::ERROR_WRITE_PROTECT;
    std::uint8_t* e = v_->entry(f.slot);
    if (!e) return dos::ERROR_READ_FAULT;
    e[dirent::attributes] = static_cast<std::uint8_t>((attributes & (kReadOnly | kHidden | kSystem | kArchive)) |
                                                      (f.attributes() & kDirectory));
    v_->mark_dirty(f.slot.sector);
    return v_->finish(0);
  }

  int set_stamp(const Components& path, std::uint16_t date, std::uint16_t time) override {
    std::lock_guard lock(v_->mutex);
    if (v_->state) return v_->state;
    if (path.empty()) return dos::ERROR_ACCESS_DENIED;
    Dir parent;
    Found f;
    if (int rc = v_->lookup(path, parent, f)) return rc;
    if (v_->read_only) return dos::ERROR_WRITE_PROTECT;
    std::uint8_t* e = v_->entry(f.slot);
    if (!e) return dos::ERROR_READ_FAULT;
    store16(e + dirent::write_date, date);
    store16(e + dirent::write_time, time);
    v_->mark_dirty(f.slot.sector);
    // An open file has its own stamp in its node, which has to follow the entry or it would still
    // hold the old one.
    auto it = v_->nodes.find(f.slot.position());
    if (it != v_->nodes.end())
      if (auto node = it->second.lock()) node->stamp = Stamp{date, time};
    return v_->finish(0);
  }

  int space(dos::detail::Space& out) override {
    std::lock_guard lock(v_->mutex);
    if (v_->state) return v_->state;
    out.total_clusters = v_->layout.cluster_count;
    // The table keeps this count up to date with each change, so no scan is needed.
    out.free_clusters = v_->fat.free_count();
    out.sectors_per_cluster = v_->layout.sectors_per_cluster;
    out.bytes_per_sector = v_->layout.bytes_per_sector;
    return 0;
  }

 private:
  std::shared_ptr<Volume> v_;
};

}  // namespace

// Callers see only the Drive interface; the drive shares ownership of the volume.
std::shared_ptr<dos::detail::Drive> make_drive(std::shared_ptr<Volume> volume) {
  return std::make_shared<FatDrive>(std::move(volume));
}

}  // namespace dos::fat::detail
