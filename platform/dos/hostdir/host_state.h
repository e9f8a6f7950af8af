// Internals of the host-folder drive shared by the drive and its open files:
// the folder's canonical root, the cache of short-name listings, and the store
// of DOS attributes (extended attributes, or memory where the host refuses them).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/dos/drive.h"
#include "platform/dos/watch/watch.h"

namespace dos::hostdir::detail {

// The drive's folder, held open: host paths below it are handed to the kernel
// relative to it, so that each look-up walks only the part inside the drive.
struct RootDir {
  std::string path;  // canonical
  int fd = -1;       // O_PATH on it; -1: paths go whole
  // The (directory, name) pair for a canonical host path; the path itself when
  // it is not below the folder (or the folder is not held open).
  struct At {
    int dir;
    const char* name;
  };
  At at(const std::string& host_path) const;
};

// Opens `relative` (below the folder held open by root_fd) with one call that
// the kernel keeps inside the folder: no ".." above it, no symbolic link on
// the way or at the end (ELOOP). -1 with errno; ENOSYS where the kernel (or
// this process, after use_new_calls(false)) has no such call.
int open_beneath(int root_fd, const char* relative, int flags, mode_t mode = 0);
bool can_open_beneath();
// Renames `from` to `to` unless `to` exists (then -1 with EEXIST): renameat2
// with RENAME_NOREPLACE, or where the host has no such form a look at `to`
// and renameat. 0, or -1 with errno.
int rename_no_replace(const RootDir::At& from, const RootDir::At& to);
// An extended attribute of the entry `where` (a link itself, not followed),
// relative to its directory where the kernel can; else by `path`.
ssize_t get_xattr_at(const RootDir::At& where, const std::string& path, const char* name, void* buffer,
                     std::size_t size);
// Sets or removes an extended attribute of `where` (not followed if a link)
// the same way; else by `path`. 0, or -1 with errno.
int set_xattr_at(const RootDir::At& where, const std::string& path, const char* name, const void* value,
                 std::size_t size);
int remove_xattr_at(const RootDir::At& where, const std::string& path, const char* name);

// One directory's names as DOS sees them: (DOS name, host name), sorted by DOS name.
using Listing = std::vector<std::pair<std::string, std::string>>;

// A host errno as a DOS error number; `fallback` for anything unexpected.
int dos_error(int host_errno, int fallback);

// DOS attributes of host files and directories.
//
// Files: read-only is the owner write bit; hidden, system and archive are in
// user.DOSATTRIB ("0x.."), archive when the attribute is absent. A clear
// archive bit is trusted only while user.vorlane.clean still names the file's
// modification time and size. Directories: every bit in user.DOSATTRIB.
class AttributeStore {
 public:
  explicit AttributeStore(bool use_xattrs) : use_xattrs_(use_xattrs) {}

  // Attributes of the entry at `path` whose stat is `st` (directory bit included).
  // `where`, when given, names the same entry relative to a directory held
  // open (no link at its end), which is cheaper to reach than the whole path.
  std::uint8_t read(const std::string& path, const struct stat& st, const RootDir::At& where = {-1, nullptr});
  // Sets read-only, hidden, system and archive (bits outside 0x27 ignored). 0 or a DOS error.
  // `where` as for read().
  int write(const std::string& path, const struct stat& st, std::uint8_t attributes,
            const RootDir::At& where = {-1, nullptr});
  // A file cut by the drive (fd open on it) takes the hidden, system and
  // archive bits `bits`, archive among them. 0 or a DOS error.
  int set_after_cut(int fd, const struct stat& st, std::uint8_t bits);
  // A file written through the drive: archive set. fd is open on it.
  void mark_changed(int fd, const struct stat& st);
  // Our own change of a file's stamp: when its archive bit was clear, it stays clear.
  // `before` is the stat before the change; `path` (or `where`, as for read()) is stat'ed afresh.
  void keep_clean_after_stamp(const std::string& path, const struct stat& before,
                              const RootDir::At& where = {-1, nullptr});
  // The entry is gone (deleted through the drive).
  void forget(const struct stat& st);
  // The drive has just made the file or directory at `path` without any
  // attribute: a clear archive bit asked for the file next is written without
  // first looking whether the file holds it already (it holds none of its own;
  // writing it again would change nothing), and attributes written for the
  // directory next remove no clean mark (it has none).
  void note_made(const std::string& path);
  // The drive renamed `from` to `to`: a file just made keeps that under its new name.
  void note_renamed(const std::string& from, const std::string& to);

 private:
  struct Memory {
    std::uint8_t bits = 0;
    bool has_clean = false;
    std::string clean;
  };
  using Key = std::pair<dev_t, ino_t>;

  // What a file's (or directory's) extended attributes held when they were
  // last read. Every change of them also moves the entry's change time, so
  // they are known while its stat shows the same change time, provided that
  // time was already a clock tick old when they were read (a change within
  // the same tick could keep it).
  struct Seen {
    struct timespec ctime {};
    bool bits_read = false, has_bits = false, clean_read = false, has_clean = false;
    std::uint8_t bits = 0;
    std::string clean;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const { return std::hash<ino_t>()(k.second) * 31 + std::hash<dev_t>()(k.first); }
  };
  Seen* seen(const struct stat& st);
  Seen* remember(const struct stat& st, Seen* known);

  bool get_bits(const std::string& path, int fd, const struct stat& st, std::uint8_t* bits,
                const RootDir::At& where = {-1, nullptr});
  bool get_clean(const std::string& path, const struct stat& st, std::string* clean,
                 const RootDir::At& where = {-1, nullptr});
  // fresh: the entry was just made by the drive, so it holds no attribute yet.
  int put(const std::string& path, int fd, const struct stat& st, std::uint8_t bits, bool clean,
          const RootDir::At& where = {-1, nullptr}, bool fresh = false);
  void fall_back();

  std::mutex mutex_;
  bool use_xattrs_;
  std::map<Key, Memory> memory_;
  std::unordered_map<Key, Seen, KeyHash> seen_;
  std::string last_made_;
};

// What identifies the version of a file's content: modification time with
// nanoseconds, and size.
std::string content_version(const struct stat& st);

// The listings of recently seen directories, checked before each use against
// the directory's own stat (and, where the host gives them, change notices),
// and kept up to date with the drive's own changes.
class ListingCache {
 public:
  // The listing of the canonical directory `dir` whose stat is `st`; null and
  // *error (a DOS error number) on a host failure. With fresh false, a listing
  // that may have missed a host change of the last moment can be returned, and
  // *racy says so: good enough to find a name, not to say a name is missing.
  std::shared_ptr<const Listing> get(const std::string& dir, const struct stat& st, int* error, bool fresh = true,
                                     bool* racy = nullptr);
  // The cached listing of `dir`, unchecked: a hint of what the directory
  // held when last looked at, for callers whose use of it stays sound when it
  // is out of date. Null when none is cached.
  std::shared_ptr<const Listing> peek(const std::string& dir);
  // The cached listing of `dir` when it is followed through change notices
  // with no news since and was read from the directory with this device and
  // inode number: exact, as get() would return it, without a look at the
  // directory. Null otherwise (get() then decides). `*regular`, when given,
  // says whether `host` is known as a regular file (see known_regular).
  std::shared_ptr<const Listing> followed(const std::string& dir, dev_t device, ino_t inode,
                                          const std::string& host = std::string(), bool* regular = nullptr);
  // The drive made `name` (a valid upper-case 8.3 name that no entry showed)
  // in `dir`; `regular_file` when it is a regular file (made or renamed so).
  void note_added(const std::string& dir, const std::string& name, bool regular_file = false);
  // The drive made the directory `dir`, whose stat just after is `st`.
  void note_new_directory(const std::string& dir, const struct stat& st);
  // The drive removed the host entry `host` from `dir`.
  void note_removed(const std::string& dir, const std::string& host);
  void invalidate(const std::string& dir);
  // True when the cached listing of `dir`, still matching its stat `st` and
  // not racy, had `host` as a regular file when the directory was read, or
  // the drive has made it one since (the directory's stat changes when an
  // entry is replaced by one of another kind).
  bool known_regular(const std::string& dir, const struct stat& st, const std::string& host);

 private:
  struct Item {
    struct stat st {};
    // The directory followed through change notices since before it was
    // read: while nobody else changes its entries, the listing (with the
    // drive's own changes) is exact, whatever its stamps say.
    std::unique_ptr<dos::watch::WatchedFolder> watch;
    bool racy = false;  // read or changed within a clock tick of the directory's last change
    // The drive's own changes are in the listing but not in `st`, which is
    // from before them; they were all done by this time (ns, real time).
    long long own_until = 0;
    std::shared_ptr<const Listing> listing;
    bool own_names = false;  // every entry of `listing` is shown under its own host name
    std::shared_ptr<const std::unordered_set<std::string>> regular;  // host names read as regular files
  };
  void store(const std::string& dir, const struct stat& st, bool racy, std::shared_ptr<const Listing> listing,
             std::shared_ptr<const std::unordered_set<std::string>> regular,
             std::unique_ptr<dos::watch::WatchedFolder> watch = nullptr);
  void note_own_change(Item& item, std::shared_ptr<const Listing> listing, const std::string& name);
  bool current(Item& item, const struct stat& st);
  std::mutex mutex_;
  std::unordered_map<std::string, Item> items_;
};

// Reads a directory's host names (without "." and "..") and maps them;
// `regular` (when given) gets the names the directory says are regular files.
bool read_listing(const std::string& dir, Listing* out, int* error,
                  std::unordered_set<std::string>* regular = nullptr);

// What a drive and its open files share.
struct Shared {
  Shared(std::string root_path, bool use_xattrs);
  ~Shared();
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;
  std::string root;  // canonical host path of the drive's folder
  RootDir root_dir;
  AttributeStore attributes;
  ListingCache listings;
};

// An open host file of the drive: fd is owned by it. created: made or
// truncated by the drive (already counts as changed). read_only_at_close: made
// read-only when closed, so that it can be written through this handle first.
// opened: what a look at fd right after it was opened found, or null; it gives
// the size and stamp asked for before the handle first reads or writes.
std::unique_ptr<dos::detail::DriveFile> open_host_file(std::shared_ptr<Shared> shared, int fd, std::string path,
                                                       bool created, bool read_only_at_close,
                                                       const struct stat* opened = nullptr);

}  // namespace dos::hostdir::detail
