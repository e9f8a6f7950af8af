// The host-folder drive: DOS paths (lists of 8.3 components) looked up through
// each directory's short-name listing, confined to the drive's folder.
//
// Every component is matched against the names the folder's listing shows;
// host paths are only ever built from the canonical root, host names read
// from the directories themselves, and for new entries a checked 8.3 name.
// A symbolic link is followed only when its whole target resolves inside the
// folder; everything it reaches is addressed by that canonical path.
//
// The common case, a path of valid 8.3 names that are the host names
// themselves, is opened or made with one openat2 call relative to the folder,
// which the kernel keeps inside it and through no link (see plain_path);
// anything else, and any failure there, goes the full way.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/dos/dos_name.h"
#include "platform/dos/hostdir/host_state.h"
#include "platform/dos/hostdir/hostdir.h"
#include "platform/dos/watch/watch.h"

namespace dos::hostdir {
namespace {

using dos::detail::Components;
using dos::detail::DriveFile;
using dos::detail::DriveKind;
using dos::detail::Entry;
using detail::Listing;
using detail::RootDir;
using detail::Shared;

std::string join(const std::string& dir, const std::string& name) {
  // Made at its full length at once: no second allocation as it grows.
  bool root = dir == "/";
  std::string out;
  out.reserve(dir.size() + 1 + name.size());
  out += dir;
  if (!root) out += '/';
  out += name;
  return out;
}

std::string upper_of(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A component as the services hand it over: anything that could make a host
// path mean something else is refused before it is compared with any name.
bool acceptable(const std::string& component) {
  return !component.empty() && component != "." && component != ".." &&
         component.find('/') == std::string::npos && component.find('\0') == std::string::npos;
}

// An entry of the folder, found by its DOS name.
struct Found {
  std::string dir;   // canonical host directory holding the entry ("" for the root)
  std::string host;  // its host name there
  std::string dos;   // its DOS name
  std::string path;  // canonical host path of what it is (the link's target for a link)
  bool link = false;
  struct stat st {};  // of `path`
};

// A directory below the folder held open (O_PATH) for a few calls relative to
// it; fd -1 where the kernel cannot open it beneath the folder (the calls then
// go relative to the folder, as the rest of the drive's do).
class DirectoryHandle {
 public:
  DirectoryHandle(const RootDir& root, const std::string& dir) {
    RootDir::At where = root.at(dir);
    if (where.dir != root.fd || root.fd < 0) return;
    if (!where.name[0]) {
      fd = root.fd;
      return;
    }
    fd = detail::open_beneath(root.fd, where.name, O_PATH | O_DIRECTORY);
    owned_ = fd >= 0;
  }
  ~DirectoryHandle() {
    if (owned_) ::close(fd);
  }
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;
  int fd = -1;

 private:
  bool owned_ = false;
};

// The directory that files are being made in, held open (O_PATH) from one
// file to the next, so that each file's create, rename, stamp and attributes
// go relative to it with its own name instead of walking the path again; and
// in the same way a directory whose files take new stamps or attributes (the
// source of a backup, which clears their archive bits), where its files are
// then also opened for reading by their own names, never through a link.
//
// It was opened one component at a time below the folder, each component
// refused when it is a link, and each directory on the way (the folder first)
// followed through change notices before the next was opened in it. While
// none of them has news (the drive's own changes in the held directory are
// expected), the path still leads to this directory below the folder: a
// directory on the way renamed, removed or replaced (by a link or anything
// else) is an entry change of the one above it. At the first news it is let
// go and the path is resolved afresh.
struct HeldDirectory {
  HeldDirectory() = default;
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;
  ~HeldDirectory() {
    if (owned) ::close(fd);
  }
  // No news from the folder down to the directory, or with `depth`, down to
  // the directory that many components below the folder on the way. Reads
  // the pending notices once per PollScope, and once for all the directories
  // on the way when there is none.
  bool unchanged(std::size_t depth = SIZE_MAX) const {
    dos::watch::PollScope notices;
    for (std::size_t i = 0; i < watches.size() && i <= depth; ++i)
      if (watches[i]->changed()) return false;
    return true;
  }
  // The drive has just made, removed or renamed `name` in the directory.
  void expect(const std::string& name) { watches.back()->expect(name); }

  std::string relative;  // below the folder: "OUT/SUB", "" for the folder itself
  int fd = -1;
  bool owned = false;
  struct stat st {};  // of the directory, when it was opened
  // The folder, each directory on the way, and the directory itself (shared
  // with the next directory held, as far as their ways are the same).
  std::vector<std::shared_ptr<dos::watch::WatchedFolder>> watches;
};

// An entry of a plain path (see plain_path) reached without its directory's
// listing: the directory held open (O_PATH) and the entry's own name in it.
struct PlainEntry {
  PlainEntry() = default;
  PlainEntry(const PlainEntry&) = delete;
  PlainEntry& operator=(const PlainEntry&) = delete;
  ~PlainEntry() {
    if (owned) ::close(dir_fd);
  }
  RootDir::At at() const { return {dir_fd, name.c_str()}; }
  int dir_fd = -1;    // -1 until found
  bool owned = false;
  std::shared_ptr<HeldDirectory> held;  // what dir_fd belongs to, when it is the held directory
  std::string name;   // the DOS name, which is the host name
  std::string path;   // canonical host path
  struct stat st {};  // of the entry, a file or a directory
};

// The host path below the folder that the first `count` components name when
// each of them is its own host name: "DOCS/F00007.DOC" for DOCS\F00007.DOC.
// False when a component is no valid 8.3 name.
//
// Such a path needs no listing to be resolved. Valid 8.3 names claim their
// upper-case form before any alias is given, and of several host names with
// the same upper-case form the upper-case one itself sorts first and wins: a
// host entry whose name is a component's upper-case form is that component,
// whatever else its directory holds or gains. When every component is met as
// a real directory (no link) and the last as a regular file, that file is the
// one a full look-up would find.
//
// A valid 8.3 name is never empty, "." or "..", nor holds '/' or NUL: it is
// acceptable as a component as it is.
bool plain_path(const Components& path, std::size_t count, std::string* relative) {
  relative->clear();
  for (std::size_t i = 0; i < count; ++i) {
    if (!is_valid_83(path[i])) return false;
    if (i) relative->push_back('/');
    for (char c : path[i]) relative->push_back(dos::detail::upper_char(c));
  }
  return true;
}

const std::pair<std::string, std::string>* shown(const Listing& listing, const std::string& dos_name) {
  auto it = std::lower_bound(listing.begin(), listing.end(), dos_name,
                             [](const auto& item, const std::string& k) { return item.first < k; });
  return it == listing.end() || it->first != dos_name ? nullptr : &*it;
}

class HostDrive final : public dos::detail::Drive {
 public:
  HostDrive(std::shared_ptr<Shared> shared, DriveKind kind) : shared_(std::move(shared)), kind_(kind) {}

  DriveKind kind() const override { return kind_; }
  int check_ready() override { return 0; }

  int list(const Components& directory, std::vector<Entry>& out) override {
    out.clear();
    std::string dir;
    struct stat st {};
    if (int e = directory_of(directory, directory.size(), &dir, &st)) return e;
    int error = 0;
    auto listing = shared_->listings.get(dir, st, &error);
    if (!listing) return error;
    if (!directory.empty()) {
      Entry dot;
      dot.name = ".";
      dot.attributes = dos::_A_SUBDIR;
      detail::dos_stamp_from_host(st.st_mtim.tv_sec, &dot.date, &dot.time);
      out.push_back(dot);
      dot.name = "..";
      out.push_back(dot);
    }
    // Each entry is looked at relative to the directory, held open for the
    // while: one component to walk instead of the whole path.
    DirectoryHandle handle(shared_->root_dir, dir);
    for (const auto& [dos_name, host] : *listing) {
      Found f;
      if (examine(dir, host, dos_name, &f, handle.fd) == 0) out.push_back(entry_of(f, handle.fd));
    }
    return 0;
  }

  int stat(const Components& path, Entry& out) override {
    PlainEntry plain;
    if (plain_entry(path, &plain)) {
      out = entry_of(plain.path, plain.st, plain.name, plain.at());
      return 0;
    }
    Found f;
    if (int e = find(path, &f)) return e;
    out = entry_of(f);
    return 0;
  }

  int open(const Components& path, unsigned access, std::unique_ptr<DriveFile>& out) override {
    if (access > 2) return dos::ERROR_INVALID_ACCESS;
    if (open_plain_file(path, access, out)) return 0;
    switch (open_known_file(path, access, out)) {
      case Known::opened: return 0;
      case Known::missing: return dos::ERROR_FILE_NOT_FOUND;
      case Known::unsure: break;
    }
    Found f;
    if (int e = find(path, &f)) return e;
    if (S_ISDIR(f.st.st_mode)) return dos::ERROR_ACCESS_DENIED;
    if (access != 0 && !(f.st.st_mode & S_IWUSR)) return dos::ERROR_ACCESS_DENIED;
    int flags = (access == 0 ? O_RDONLY : O_RDWR) | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(f.path.c_str(), flags);
    if (fd < 0 && access == 1 && errno == EACCES) fd = ::open(f.path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return detail::dos_error(errno, dos::ERROR_ACCESS_DENIED);
    if (!same_file(fd, f.st)) {
      ::close(fd);
      return dos::ERROR_FILE_NOT_FOUND;
    }
    out = detail::open_host_file(shared_, fd, f.path, false, false);
    return 0;
  }

  int create(const Components& path, std::uint8_t attributes, std::unique_ptr<DriveFile>& out) override {
    if (path.empty()) return dos::ERROR_ACCESS_DENIED;
    std::uint8_t bits = static_cast<std::uint8_t>((attributes & (dos::_A_HIDDEN | dos::_A_SYSTEM)) | dos::_A_ARCH);
    bool read_only = attributes & dos::_A_RDONLY;
    if (create_plain_file(path, bits, read_only, out)) return 0;
    std::string dir;
    struct stat dir_st {};
    if (int e = directory_of(path, path.size() - 1, &dir, &dir_st)) return e;
    Found f;
    bool taken = false;
    int e = lookup(dir, dir_st, path.back(), &f, &taken, true);
    if (e == 0) {
      // An existing file is truncated and takes the new attributes.
      if (S_ISDIR(f.st.st_mode) || !(f.st.st_mode & S_IWUSR)) return dos::ERROR_ACCESS_DENIED;
      int fd = ::open(f.path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return detail::dos_error(errno, dos::ERROR_ACCESS_DENIED);
      // Cut only the file that was looked up.
      if (!same_file(fd, f.st) || ftruncate(fd, 0) != 0) {
        ::close(fd);
        return dos::ERROR_ACCESS_DENIED;
      }
      shared_->attributes.set_after_cut(fd, f.st, bits);
      out = detail::open_host_file(shared_, fd, f.path, true, read_only);
      return 0;
    }
    if (e != dos::ERROR_FILE_NOT_FOUND) return e;
    if (taken) return dos::ERROR_ACCESS_DENIED;
    if (!is_valid_83(path.back())) return dos::ERROR_PATH_NOT_FOUND;
    std::string name = upper_of(path.back());
    std::string host = join(dir, name);
    RootDir::At where = shared_->root_dir.at(host);
    int fd = ::openat(where.dir, where.name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return detail::dos_error(errno, dos::ERROR_ACCESS_DENIED);
    shared_->listings.note_added(dir, name, true);
    // A file without the attribute reads as archive: only other bits need it.
    struct stat st {};
    if (bits != dos::_A_ARCH && fstat(fd, &st) == 0) shared_->attributes.write(host, st, bits);
    else shared_->attributes.note_made(host);
    out = detail::open_host_file(shared_, fd, host, true, read_only);
    return 0;
  }

  // A new file of a plain path is made with O_EXCL after one look at its
  // directory (see create_plain_file); anything else is looked up in full.
  int create_new(const Components& path, std::uint8_t attributes, std::unique_ptr<DriveFile>& out) override {
    std::uint8_t bits = static_cast<std::uint8_t>((attributes & (dos::_A_HIDDEN | dos::_A_SYSTEM)) | dos::_A_ARCH);
    if (!path.empty() && create_plain_file(path, bits, attributes & dos::_A_RDONLY, out, false)) return 0;
    return Drive::create_new(path, attributes, out);
  }

  // A plain path whose directory's cached listing lacks the name: create_new
  // then makes the file with the one look at the directory it needs anyway.
  bool expects_missing(const Components& path) override {
    std::string relative;
    if (path.empty() || !detail::can_open_beneath() || !plain_path(path, path.size(), &relative)) return false;
    auto listing = shared_->listings.peek(plain_directory(relative));
    return listing && !shown(*listing, upper_of(path.back()));
  }

  int remove(const Components& path) override {
    if (path.empty()) return dos::ERROR_ACCESS_DENIED;
    Found f;
    if (int e = find(path, &f)) return e;
    if (S_ISDIR(f.st.st_mode) || !(f.st.st_mode & S_IWUSR)) return dos::ERROR_ACCESS_DENIED;
    std::string link_or_file = join(f.dir, f.host);
    RootDir::At where = shared_->root_dir.at(link_or_file);
    if (unlinkat(where.dir, where.name, 0) != 0) return detail::dos_error(errno, dos::ERROR_ACCESS_DENIED);
    shared_->listings.note_removed(f.dir, f.host);
    if (!f.link && f.st.st_nlink <= 1) shared_->attributes.forget(f.st);
    return 0;
  }

  int rename(const Components& from, const Components& to) override {
    if (from.empty() || to.empty()) return dos::ERROR_ACCESS_DENIED;
    if (rename_plain_file(from, to)) return 0;
    Found f;
    if (int e = find(from, &f)) return e;
    std::string dir, name;
    if (int e = free_name(to, &dir, &name)) return e;
    std::string source = join(f.dir, f.host);
    std::string target = join(dir, name);
    if (detail::rename_no_replace(shared_->root_dir.at(source), shared_->root_dir.at(target)) != 0)
      return detail::dos_error(errno, dos::ERROR_ACCESS_DENIED);
    shared_->listings.note_removed(f.dir, f.host);
    shared_->listings.note_added(dir, name, !f.link && S_ISREG(f.st.st_mode));
    if (S_ISDIR(f.st.st_mode)) {
      shared_->listings.invalidate(f.path);
      let_go_held();
    }
    shared_->attributes.note_renamed(source, target);
    return 0;
  }

  int make_directory(const Components& path) override {
    if (path.empty()) return dos::ERROR_ACCESS_DENIED;
    std::string dir, name;
    if (int e = free_name(path, &dir, &name)) return e;
    std::string made = join(dir, name);
    RootDir::At where = shared_->root_dir.at(made);
    if (mkdirat(where.dir, where.name, 0777) != 0) return detail::dos_error(errno, dos::ERROR_ACCESS_DENIED);
    note_own_change(dir, name);
    shared_->listings.note_added(dir, name);
    shared_->attributes.note_made(made);
    // Files are often made in a new directory at once: it starts with its
    // listing (empty, and racy like any listing of the moment of a change).
    struct stat st {};
    if (::fstatat(where.dir, where.name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
      shared_->listings.note_new_directory(made, st);
    return 0;
  }

  int remove_directory(const Components& path) override {
    if (path.empty()) return dos::ERROR_ACCESS_DENIED;
    Found f;
    int e = find(path, &f);
    if (e == dos::ERROR_FILE_NOT_FOUND) return dos::ERROR_PATH_NOT_FOUND;
    if (e) return e;
    if (!S_ISDIR(f.st.st_mode)) return dos::ERROR_PATH_NOT_FOUND;
    if (f.link) return dos::ERROR_ACCESS_DENIED;
    RootDir::At where = shared_->root_dir.at(f.path);
    if (!where.name[0]) return dos::ERROR_ACCESS_DENIED;  // the folder itself
    if (unlinkat(where.dir, where.name, AT_REMOVEDIR) != 0) return detail::dos_error(errno, dos::ERROR_ACCESS_DENIED);
    shared_->listings.note_removed(f.dir, f.host);
    shared_->listings.invalidate(f.path);
    let_go_held();
    shared_->attributes.forget(f.st);
    return 0;
  }

  int set_attributes(const Components& path, std::uint8_t attributes) override {
    return write_attributes(path, attributes, false);
  }

  // One look-up: the entry's kind decides the directory bit.
  int change_attributes(const Components& path, unsigned attributes) override {
    return write_attributes(path, attributes, true);
  }

  int set_stamp(const Components& path, std::uint16_t date, std::uint16_t time) override {
    if (path.empty()) return dos::ERROR_ACCESS_DENIED;
    // The stamp or attributes of the file just made and renamed in the held
    // directory: the notices read at its create serve this call too.
    dos::watch::PollScope notices(just_made(path));
    PlainEntry plain;
    Found f;
    bool quick = plain_entry(path, &plain, true, true);
    if (!quick)
      if (int e = find(path, &f)) return e;
    const std::string& host = quick ? plain.path : f.path;
    const struct stat& st = quick ? plain.st : f.st;
    RootDir::At where = quick ? plain.at() : shared_->root_dir.at(f.path);
    if (!where.name[0]) where = {AT_FDCWD, f.path.c_str()};  // the folder itself, through a link
    bool clean = S_ISREG(st.st_mode) && !(shared_->attributes.read(host, st, where) & dos::_A_ARCH);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = detail::host_time_from_dos(date, time);
    times[1].tv_nsec = 0;
    if (utimensat(where.dir, where.name, times, AT_SYMLINK_NOFOLLOW) != 0)
      return detail::dos_error(errno, dos::ERROR_ACCESS_DENIED);
    // Our own change of the stamp is no change of the content.
    if (clean) shared_->attributes.keep_clean_after_stamp(host, st, where);
    return 0;
  }

  int space(dos::detail::Space& out) override {
    // Asked of the folder held open: no walk of its path for each question.
    struct statvfs vfs {};
    int fd = shared_->root_dir.fd;
    if ((fd >= 0 ? fstatvfs(fd, &vfs) : statvfs(shared_->root.c_str(), &vfs)) != 0) return dos::ERROR_NOT_READY;
    std::uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    out = detail::dos_space(static_cast<std::uint64_t>(vfs.f_blocks) * unit,
                            static_cast<std::uint64_t>(vfs.f_bavail) * unit);
    return 0;
  }

 private:
  bool inside(const std::string& path) const {
    const std::string& root = shared_->root;
    if (root == "/") return true;
    return path.size() >= root.size() && path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/');
  }

  static bool same_file(int fd, const struct stat& expected) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == expected.st_dev && st.st_ino == expected.st_ino;
  }

  // The entry as DOS reports it. dir_fd: the entry's directory held open, or -1.
  Entry entry_of(const Found& f, int dir_fd = -1) {
    // Its attributes are read relative to a directory held open: its own
    // (unless it is a link, whose target's are wanted), or the folder's.
    RootDir::At where = dir_fd >= 0 && !f.link ? RootDir::At{dir_fd, f.host.c_str()} : shared_->root_dir.at(f.path);
    return entry_of(f.path, f.st, f.dos, where);
  }

  Entry entry_of(const std::string& path, const struct stat& st, const std::string& name, const RootDir::At& where) {
    Entry e;
    e.name = name;
    e.attributes = shared_->attributes.read(path, st, where);
    e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
    detail::dos_stamp_from_host(st.st_mtim.tv_sec, &e.date, &e.time);
    return e;
  }

  // Whether the host entry `host` of `dir` is visible, and what it is. 0, or 2
  // for an entry the drive does not show.
  // dir_fd: `dir` held open, or -1.
  int examine(const std::string& dir, const std::string& host, const std::string& dos_name, Found* out,
              int dir_fd = -1) {
    out->dir = dir;
    out->host = host;
    out->dos = dos_name;
    out->path = join(dir, host);
    out->link = false;
    RootDir::At where = dir_fd >= 0 ? RootDir::At{dir_fd, host.c_str()} : shared_->root_dir.at(out->path);
    if (::fstatat(where.dir, where.name, &out->st, AT_SYMLINK_NOFOLLOW | (where.name[0] ? 0 : AT_EMPTY_PATH)) != 0)
      return dos::ERROR_FILE_NOT_FOUND;
    if (S_ISLNK(out->st.st_mode)) {
      char* real = realpath(out->path.c_str(), nullptr);
      if (real == nullptr) return dos::ERROR_FILE_NOT_FOUND;  // dangling, or a loop
      out->path = real;
      std::free(real);
      out->link = true;
      if (!inside(out->path) || ::stat(out->path.c_str(), &out->st) != 0) return dos::ERROR_FILE_NOT_FOUND;
    }
    if (!S_ISREG(out->st.st_mode) && !S_ISDIR(out->st.st_mode)) return dos::ERROR_FILE_NOT_FOUND;
    return 0;
  }

  // Looks `component` up in the canonical directory `dir`. 0; 2 when missing
  // (*taken then says whether the name belongs to an entry the drive does not
  // show); 3 for a component that can be no name at all. `making`: the caller
  // makes the name when it is missing, with O_EXCL, so a host entry of the
  // same name made at this very moment fails that call instead: no need to
  // read the directory again to be sure it is missing.
  int lookup(const std::string& dir, const struct stat& dir_st, const std::string& component, Found* out,
             bool* taken = nullptr, bool making = false) {
    if (taken) *taken = false;
    if (!acceptable(component)) return dos::ERROR_PATH_NOT_FOUND;
    std::string key = upper_of(component);
    bool racy = false;
    int e = dos::ERROR_FILE_NOT_FOUND;
    for (bool fresh : {false, true}) {
      int error = 0;
      auto listing = shared_->listings.get(dir, dir_st, &error, fresh, &racy);
      if (!listing) return error;
      auto it = std::lower_bound(listing->begin(), listing->end(), key,
                                 [](const auto& item, const std::string& k) { return item.first < k; });
      if (it == listing->end() || it->first != key) {
        e = dos::ERROR_FILE_NOT_FOUND;
        if (taken) *taken = false;
      } else {
        e = examine(dir, it->second, it->first, out);
        if (taken) *taken = e != 0;
      }
      // What a listing that may be behind the folder cannot find, a fresh one may.
      if (e == 0 || !racy || making) break;
    }
    return e;
  }

  // The canonical host directory of a plain path's last component.
  std::string plain_directory(const std::string& relative) const {
    std::size_t slash = relative.rfind('/');
    return slash == std::string::npos ? shared_->root : join(shared_->root, relative.substr(0, slash));
  }

  // Opens a file of a plain path (see plain_path) that the cached listing of
  // its directory shows under its own name, with one call that resolves the
  // whole path: the kernel keeps the look-up inside the folder and refuses
  // any link on the way, so whatever it opens is below the folder, reached
  // through real directories of the names asked for. A look at what was
  // opened then rules out directories, pipes and devices (and, for writing,
  // read-only files). The listing is only a hint that the file is there:
  // when the folder has changed since, the open fails (a directory renamed or
  // turned into a link, the file gone or turned into a link) or opens what a
  // full look-up would open now; on any failure the full look-up decides.
  bool open_plain_file(const Components& path, unsigned access, std::unique_ptr<DriveFile>& out) {
    std::string relative;
    if (path.empty() || !detail::can_open_beneath() || !plain_path(path, path.size(), &relative)) return false;
    std::string dir = plain_directory(relative);
    auto listing = shared_->listings.peek(dir);
    const auto* item = listing ? shown(*listing, upper_of(path.back())) : nullptr;
    if (item == nullptr || item->first != item->second) return false;
    // A file opened for reading in a directory held (see HeldDirectory) is
    // opened there by its own name, never through a link. Reading alone holds
    // none: a notice read per file costs what the walk of the path saves, and
    // following a directory costs each read of its files a little.
    int flags = (access == 0 ? O_RDONLY : O_RDWR) | O_NONBLOCK | O_NOCTTY;
    std::shared_ptr<HeldDirectory> held = access == 0 ? current_held(plain_parent(relative)) : nullptr;
    int fd = held ? ::openat(held->fd, item->second.c_str(), flags | O_NOFOLLOW | O_CLOEXEC)
                  : detail::open_beneath(shared_->root_dir.fd, relative.c_str(), flags);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (access != 0 && !(st.st_mode & S_IWUSR))) {
      ::close(fd);
      return false;
    }
    out = detail::open_host_file(shared_, fd, join(dir, item->second), false, false, &st);
    return true;
  }

  // Makes the file of a plain path that its directory's listing lacks, with
  // one look at the directory and one call to make the file (one the listing
  // shows under its own name is cut instead, see cut_plain_file). Whether some host name stands for the DOS name (a differently cased twin,
  // a long name with that alias) only the directory's current listing can
  // tell: the look at the directory checks the cached one (a link there, or
  // another directory, fails that check). The file is then made with O_EXCL,
  // resolved as in open_plain_file: below the folder, in a real directory of
  // the names asked for, never over anything of that exact name. A listing
  // that may have missed a host change of the last moment is good enough
  // here, as in lookup(): a name made at this moment fails the O_EXCL. The
  // listing learns of the new name with no second look (see note_added).
  // With `cut` false a name the listing shows is left to the full look-up.
  bool create_plain_file(const Components& path, std::uint8_t bits, bool read_only, std::unique_ptr<DriveFile>& out,
                         bool cut = true) {
    std::string relative;
    if (!detail::can_open_beneath() || !plain_path(path, path.size(), &relative)) return false;
    std::string dir = plain_directory(relative);
    std::string name = upper_of(path.back());
    // Only a directory the drive has listed before under this canonical name.
    if (!shared_->listings.peek(dir)) return false;
    // One read of the change notices serves the held directory and the listing.
    dos::watch::PollScope notices;
    std::shared_ptr<HeldDirectory> held = held_directory(plain_parent(relative));
    // A followed listing of the held directory needs no look at it.
    std::shared_ptr<const Listing> listing;
    if (held) listing = shared_->listings.followed(dir, held->st.st_dev, held->st.st_ino);
    if (!listing) {
      struct stat dir_st {};
      if (held) {
        if (::fstat(held->fd, &dir_st) != 0 || !S_ISDIR(dir_st.st_mode)) return false;
      } else {
        RootDir::At where = shared_->root_dir.at(dir);
        if (::fstatat(where.dir, where.name, &dir_st, AT_SYMLINK_NOFOLLOW | (where.name[0] ? 0 : AT_EMPTY_PATH)) != 0 ||
            !S_ISDIR(dir_st.st_mode))
          return false;
      }
      int error = 0;
      listing = shared_->listings.get(dir, dir_st, &error, false);
      if (!listing) return false;
    }
    if (const auto* item = shown(*listing, name))
      return cut && item->first == item->second && cut_plain_file(relative, join(dir, name), bits, read_only, out);
    // Held no longer, the cached listing takes the new name where it is
    // instead of in a copy (see note_added).
    listing.reset();
    // In the held directory the name alone is made there, never through a
    // link (O_EXCL and O_NOFOLLOW: an entry of that name fails the call).
    int fd = held ? ::openat(held->fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)
                  : detail::open_beneath(shared_->root_dir.fd, relative.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return false;
    if (held) {
      held->expect(name);
      std::lock_guard<std::mutex> lock(held_mutex_);
      made_in_ = held;
      made_name_ = name;
    }
    shared_->listings.note_added(dir, name, true);
    std::string host = join(dir, name);
    // A file without the attribute reads as archive: only other bits need it.
    struct stat st {};
    if (bits != dos::_A_ARCH && fstat(fd, &st) == 0) shared_->attributes.write(host, st, bits);
    else shared_->attributes.note_made(host);
    out = detail::open_host_file(shared_, fd, host, true, read_only);
    return true;
  }

  // Cuts the existing file of a plain path whose directory's listing shows
  // it under its own name: it is that name for DOS whatever the listing's
  // age (see plain_path), reached as in open_plain_file, and cut once a look
  // at it shows a writable regular file. False (nothing cut) otherwise.
  bool cut_plain_file(const std::string& relative, const std::string& host, std::uint8_t bits, bool read_only,
                      std::unique_ptr<DriveFile>& out) {
    int fd = detail::open_beneath(shared_->root_dir.fd, relative.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR) || ftruncate(fd, 0) != 0) {
      ::close(fd);
      return false;
    }
    shared_->attributes.set_after_cut(fd, st, bits);
    out = detail::open_host_file(shared_, fd, host, true, read_only);
    return true;
  }

  // Renames a regular file of a plain path (see plain_entry) to a plain path
  // whose directory's listing lacks the name, with the calls relative to the
  // directories held open: the new name is made by the kernel only where no
  // entry has exactly that name, and the listing, checked against the
  // directory's stat, tells that no other host name stands for it (a listing
  // of the last moment is good enough, as for a new file in
  // create_plain_file). False (nothing renamed) when that does not apply: the
  // full look-up then decides.
  //
  // Within one directory a source that the listing knows as a regular file
  // (one the drive made, say) needs no look of its own: the look at the
  // directory, which the listing needs anyway, tells that no entry there has
  // changed since.
  bool rename_plain_file(const Components& from, const Components& to) {
    std::string from_relative, relative;
    if (!plain_path(from, from.size(), &from_relative) || !plain_path(to, to.size(), &relative)) return false;
    std::string from_dir = plain_directory(from_relative);
    std::string dir = plain_directory(relative);
    std::string name = upper_of(to.back());
    bool same_directory = dir == from_dir;
    // One read of the change notices serves the held directory and both looks
    // at the listing. For the file just made in the held directory, the read
    // made then serves its rename there too: whatever came since is as if it
    // had come just after the rename.
    bool as_read = same_directory && just_made(plain_parent(from_relative), upper_of(from.back()));
    dos::watch::PollScope notices(as_read);
    PlainEntry source;
    if (!plain_entry_of(from_relative, &source, !same_directory) ||
        (!same_directory && !S_ISREG(source.st.st_mode)))
      return false;
    // The target's directory, held open; the source's when it is the same.
    int dir_fd = source.dir_fd;
    bool owned = false;
    if (dir != from_dir) {
      std::size_t slash = relative.rfind('/');
      if (slash == std::string::npos) {
        dir_fd = shared_->root_dir.fd;
      } else {
        dir_fd = detail::open_beneath(shared_->root_dir.fd, relative.substr(0, slash).c_str(), O_PATH | O_DIRECTORY);
        if (dir_fd < 0) return false;
        owned = true;
      }
    }
    // The target directory's listing, and whether it knows the source (in
    // the same directory) as a regular file: a followed listing of the held
    // directory needs no look at the directory.
    std::shared_ptr<const Listing> listing;
    bool regular = !same_directory;
    if (source.held && same_directory)
      listing = shared_->listings.followed(dir, source.held->st.st_dev, source.held->st.st_ino, source.name, &regular);
    struct stat dir_st {};
    int error = 0;
    if (!listing && shared_->listings.peek(dir) && ::fstat(dir_fd, &dir_st) == 0 && S_ISDIR(dir_st.st_mode)) {
      listing = shared_->listings.get(dir, dir_st, &error, false);
      regular = !same_directory || shared_->listings.known_regular(dir, dir_st, source.name);
    }
    if (listing && !regular)
      regular = ::fstatat(dir_fd, source.name.c_str(), &source.st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(source.st.st_mode);
    bool done = listing && regular && !shown(*listing, name) &&
                detail::rename_no_replace(source.at(), RootDir::At{dir_fd, name.c_str()}) == 0;
    // Held no longer, the cached listing takes the change where it is instead
    // of in a copy (see note_added).
    listing.reset();
    if (owned) ::close(dir_fd);
    if (!done) return false;
    if (source.held && same_directory) {
      source.held->expect(source.name);
      source.held->expect(name);
      // Its stamp and attributes may follow, still as part of making it.
      if (as_read) {
        std::lock_guard<std::mutex> lock(held_mutex_);
        made_in_ = source.held;
        made_name_ = name;
      }
    }
    shared_->listings.note_removed(from_dir, source.name);
    shared_->listings.note_added(dir, name, true);
    shared_->attributes.note_renamed(source.path, join(dir, name));
    return true;
  }

  enum class Known { opened, missing, unsure };

  // Opens a file that the directory's current, settled listing shows as a
  // regular file without looking at it first: the open itself refuses links.
  // Missing when such a listing lacks the name; unsure when it is not so
  // simple, and the caller then looks the file up in full.
  Known open_known_file(const Components& path, unsigned access, std::unique_ptr<DriveFile>& out) {
    if (path.empty() || !acceptable(path.back())) return Known::unsure;
    std::string dir;
    struct stat dir_st {};
    if (directory_of(path, path.size() - 1, &dir, &dir_st) != 0) return Known::unsure;
    int error = 0;
    bool racy = false;
    auto listing = shared_->listings.get(dir, dir_st, &error, false, &racy);
    if (!listing) return Known::unsure;
    std::string key = upper_of(path.back());
    auto it = std::lower_bound(listing->begin(), listing->end(), key,
                               [](const auto& item, const std::string& k) { return item.first < k; });
    if (it == listing->end() || it->first != key) return racy ? Known::unsure : Known::missing;
    if (!shared_->listings.known_regular(dir, dir_st, it->second)) return Known::unsure;
    std::string host = join(dir, it->second);
    RootDir::At where = shared_->root_dir.at(host);
    if (!where.name[0]) return Known::unsure;
    int fd = ::openat(where.dir, where.name,
                      (access == 0 ? O_RDONLY : O_RDWR) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Known::unsure;
    // Reading needs no second look: the listing is settled and current, and
    // only an entry swapped during this very call could differ (its reads then
    // fail). Writing needs the owner's write bit, which only a look shows.
    struct stat st {};
    if (access != 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR))) {
      ::close(fd);
      return Known::unsure;
    }
    out = detail::open_host_file(shared_, fd, host, false, false);
    return Known::opened;
  }

  // Sets the attributes of the entry at `path`; with keep_kind, its directory
  // bit stays what its kind says (see Drive::change_attributes).
  int write_attributes(const Components& path, unsigned attributes, bool keep_kind) {
    if (path.empty()) return dos::ERROR_ACCESS_DENIED;
    // The stamp or attributes of the file just made and renamed in the held
    // directory: the notices read at its create serve this call too.
    dos::watch::PollScope notices(just_made(path));
    PlainEntry plain;
    Found f;
    bool quick = plain_entry(path, &plain, true, true);
    if (!quick)
      if (int e = find(path, &f)) return e;
    const struct stat& st = quick ? plain.st : f.st;
    bool dir = S_ISDIR(st.st_mode);
    if ((attributes & dos::_A_VOLID) || ((attributes & dos::_A_SUBDIR) && !dir)) return dos::ERROR_ACCESS_DENIED;
    if (keep_kind) attributes = (attributes & 0x27) | (dir ? dos::_A_SUBDIR : 0);
    auto value = static_cast<std::uint8_t>(attributes);
    return quick ? shared_->attributes.write(plain.path, st, value, plain.at())
                 : shared_->attributes.write(f.path, st, value);
  }

  // Finds the entry of a plain path (see plain_path) with one call that
  // resolves its directory, kept inside the folder and through no link, and
  // one look at the entry there under its own name, which is the entry DOS
  // means whatever else the directory holds. False when that does not find a
  // file or a directory (a name missing, a link, another kind of entry, a
  // path that is not plain): the full look-up then decides.
  // With `hold`, for a change to the entry: its directory is held for the
  // entries after it (a backup clears the archive bit of each file it reads).
  bool plain_entry(const Components& path, PlainEntry* out, bool look = true, bool hold = false) {
    std::string relative;
    return !path.empty() && plain_path(path, path.size(), &relative) && plain_entry_of(relative, out, look, hold);
  }

  // The same for the plain path's host form below the folder (see plain_path).
  bool plain_entry_of(std::string relative, PlainEntry* out, bool look = true, bool hold = false) {
    if (shared_->root_dir.fd < 0 || !detail::can_open_beneath()) return false;
    std::size_t slash = relative.rfind('/');
    int dir_fd = shared_->root_dir.fd;
    bool owned = false;
    if (slash != std::string::npos) {
      out->held = current_held(std::string_view(relative).substr(0, slash));
      if (!out->held && hold) out->held = held_directory(relative.substr(0, slash), Slot::reading);
      if (out->held) {
        dir_fd = out->held->fd;
      } else {
        relative[slash] = 0;
        dir_fd = detail::open_beneath(shared_->root_dir.fd, relative.c_str(), O_PATH | O_DIRECTORY);
        relative[slash] = '/';
        if (dir_fd < 0) return false;
        owned = true;
      }
    }
    out->dir_fd = dir_fd;
    out->owned = owned;
    out->name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    if (look && (::fstatat(dir_fd, out->name.c_str(), &out->st, AT_SYMLINK_NOFOLLOW) != 0 ||
                 (!S_ISREG(out->st.st_mode) && !S_ISDIR(out->st.st_mode)))) {
      if (out->owned) ::close(dir_fd);
      out->dir_fd = -1;
      out->owned = false;
      out->held.reset();
      return false;
    }
    out->path = join(shared_->root, relative);
    return true;
  }

  // The directory that the first `count` components of a plain path (see
  // plain_path) name, opened with one call that resolves them all: the kernel
  // keeps the look-up inside the folder and refuses any link on the way, so
  // what opens is a real directory of the names asked for, which is what the
  // look-up component by component would find. False when that call fails
  // (a component that is missing, a link, another kind of file): the full
  // look-up then decides.
  bool plain_directory_of(const Components& path, std::size_t count, std::string* dir, struct stat* st) {
    std::string relative;
    if (count == 0 || !detail::can_open_beneath() || !plain_path(path, count, &relative)) return false;
    int fd = detail::open_beneath(shared_->root_dir.fd, relative.c_str(), O_PATH | O_DIRECTORY);
    if (fd < 0) return false;
    bool found = ::fstat(fd, st) == 0 && S_ISDIR(st->st_mode);
    ::close(fd);
    if (found) *dir = join(shared_->root, relative);
    return found;
  }

  // Resolves the first `count` components of `path` as directories: 0 with the
  // canonical host directory and its stat, or 3.
  int directory_of(const Components& path, std::size_t count, std::string* dir, struct stat* st) {
    if (plain_directory_of(path, count, dir, st)) return 0;
    *dir = shared_->root;
    int fd = shared_->root_dir.fd;
    if ((fd >= 0 ? ::fstat(fd, st) : ::stat(dir->c_str(), st)) != 0) return dos::ERROR_PATH_NOT_FOUND;
    for (std::size_t i = 0; i < count; ++i) {
      Found f;
      int e = lookup(*dir, *st, path[i], &f);
      if (e == dos::ERROR_FILE_NOT_FOUND) e = dos::ERROR_PATH_NOT_FOUND;
      if (e) return e;
      if (!S_ISDIR(f.st.st_mode)) return dos::ERROR_PATH_NOT_FOUND;
      *dir = f.path;
      *st = f.st;
    }
    return 0;
  }

  // The canonical directory of the path's last part and the host name to make
  // for it, when no entry (shown or not) has that name yet and it is a valid
  // 8.3 name: 0, 5 (taken) or the look-up's error.
  int free_name(const Components& path, std::string* dir, std::string* name) {
    struct stat dir_st {};
    if (int e = directory_of(path, path.size() - 1, dir, &dir_st)) return e;
    Found existing;
    bool taken = false;
    int e = lookup(*dir, dir_st, path.back(), &existing, &taken, true);
    if (e == 0 || taken) return dos::ERROR_ACCESS_DENIED;
    if (e != dos::ERROR_FILE_NOT_FOUND) return e;
    if (!is_valid_83(path.back())) return dos::ERROR_PATH_NOT_FOUND;
    *name = upper_of(path.back());
    return 0;
  }

  // The directory part of a plain path's host form: "OUT/SUB" of
  // "OUT/SUB/F.TXT", "" for a file of the folder itself.
  static std::string plain_parent(const std::string& relative) {
    std::size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
  }

  // The directories held (see HeldDirectory): at most one that files are
  // made in, and a few whose existing files are changed (a backup clears the
  // archive bits of the files it reads, while its read-ahead opens files a
  // little ahead, often in the next directory), the one used longest ago let
  // go first.
  enum class Slot { making, reading };
  static constexpr std::size_t kReadingHeld = 4;

  // Whether `held` has no news on its way; one with news is let go.
  bool still_current(const std::shared_ptr<HeldDirectory>& held) {
    if (held->unchanged()) return true;
    std::lock_guard<std::mutex> lock(held_mutex_);
    if (held_ == held) held_.reset();
    reading_.erase(std::remove(reading_.begin(), reading_.end(), held), reading_.end());
    return false;
  }

  // The directory held in `which` when it is `relative` and nothing has
  // changed on the way to it; null otherwise.
  std::shared_ptr<HeldDirectory> current_held(std::string_view relative, Slot which) {
    std::shared_ptr<HeldDirectory> held;
    {
      std::lock_guard<std::mutex> lock(held_mutex_);
      if (which == Slot::making) {
        held = held_;
      } else {
        auto it = std::find_if(reading_.begin(), reading_.end(), [&](const auto& r) { return r->relative == relative; });
        if (it != reading_.end()) {
          held = *it;
          std::rotate(it, it + 1, reading_.end());  // used last
        }
      }
    }
    return held && held->relative == relative && still_current(held) ? held : nullptr;
  }
  // The directory held last in `which`, or null.
  std::shared_ptr<HeldDirectory> last_held(Slot which) {
    std::lock_guard<std::mutex> lock(held_mutex_);
    if (which == Slot::making) return held_;
    return reading_.empty() ? nullptr : reading_.back();
  }
  void keep_held(Slot which, const std::shared_ptr<HeldDirectory>& held) {
    std::lock_guard<std::mutex> lock(held_mutex_);
    if (which == Slot::making) {
      held_ = held;
      return;
    }
    reading_.push_back(held);
    if (reading_.size() > kReadingHeld) reading_.erase(reading_.begin());
  }
  // Any directory held, when it is `relative` and has no news.
  std::shared_ptr<HeldDirectory> current_held(std::string_view relative) {
    dos::watch::PollScope notices;
    std::vector<std::shared_ptr<HeldDirectory>> candidates;
    {
      std::lock_guard<std::mutex> lock(held_mutex_);
      if (held_ && held_->relative == relative) candidates.push_back(held_);
      for (const auto& r : reading_)
        if (r->relative == relative) candidates.push_back(r);
    }
    for (const auto& held : candidates)
      if (still_current(held)) return held;
    return nullptr;
  }

  // The directory `relative` held open: the one held already while nothing has
  // changed on the way to it, else opened anew in its place. Null where it
  // cannot be held (no change notices, a component missing or a link): the
  // caller then resolves the path from the folder as for any other call.
  std::shared_ptr<HeldDirectory> held_directory(const std::string& relative, Slot which = Slot::making) {
    if (auto held = current_held(relative, which)) return held;
    if (cannot_hold_) return nullptr;
    std::shared_ptr<HeldDirectory> before = last_held(which);
    auto held = std::make_shared<HeldDirectory>();
    held->relative = relative;
    held->fd = shared_->root_dir.fd;
    auto follow = [&] {
      held->watches.push_back(std::make_shared<dos::watch::WatchedFolder>(held->fd));
      return held->watches.back()->valid();
    };
    // The way shared with the directory held before (a sibling, a parent, a
    // child of it) is followed already: while it has no news, the path of
    // that part still leads to the directories followed, and only the rest
    // is opened and followed anew.
    std::size_t start = 0;
    std::size_t depth = before ? shared_depth(before->relative, relative, &start) : 0;
    if (before && before->unchanged(depth)) {
      held->watches.assign(before->watches.begin(), before->watches.begin() + static_cast<std::ptrdiff_t>(depth) + 1);
      if (depth) {
        std::string way = start == relative.size() ? relative : relative.substr(0, start - 1);
        held->fd = detail::open_beneath(shared_->root_dir.fd, way.c_str(), O_PATH | O_DIRECTORY);
        if (held->fd < 0) return nullptr;
        held->owned = true;
      }
    } else {
      start = 0;
      if (held->fd < 0 || !follow()) {
        // Without notices for the folder itself, none will come for the rest.
        cannot_hold_ = true;
        return nullptr;
      }
    }
    while (start < relative.size()) {
      std::size_t slash = std::min(relative.find('/', start), relative.size());
      std::string name = relative.substr(start, slash - start);
      int next = detail::open_beneath(held->fd, name.c_str(), O_PATH | O_DIRECTORY);
      if (next < 0) return nullptr;
      if (held->owned) ::close(held->fd);
      held->fd = next;
      held->owned = true;
      if (!follow()) return nullptr;
      start = slash + 1;
    }
    if (::fstat(held->fd, &held->st) != 0 || !S_ISDIR(held->st.st_mode)) return nullptr;
    keep_held(which, held);
    return held;
  }

  // Whether `name` in the directory `relative` is the file last made in the
  // held directory, still held; asked once, by its rename.
  bool just_made(const std::string& relative, const std::string& name) {
    std::lock_guard<std::mutex> lock(held_mutex_);
    bool made = made_last(relative, name);
    made_in_.reset();
    made_name_.clear();
    return made;
  }
  // The same for the file of a path that was made and renamed last, asked by
  // its stamp and attribute writes, as often as they come.
  bool just_made(const Components& path) {
    std::string relative;
    if (!plain_path(path, path.size(), &relative)) return false;
    std::size_t slash = relative.rfind('/');
    std::string_view whole(relative);
    std::string_view dir = slash == std::string::npos ? std::string_view() : whole.substr(0, slash);
    std::string_view name = whole.substr(slash == std::string::npos ? 0 : slash + 1);
    std::lock_guard<std::mutex> lock(held_mutex_);
    return made_last(dir, name);
  }
  // Holding held_mutex_: whether `name` in the directory `relative` is the
  // file the drive made (or made and renamed) last in the held directory,
  // which is still held.
  bool made_last(std::string_view relative, std::string_view name) const {
    return !made_name_.empty() && name == made_name_ && held_ && held_->relative == relative &&
           made_in_.lock() == held_;
  }

  // How many components the paths below the folder `a` and `b` share from
  // the start; *rest: where b's first component past them starts (its size
  // when it has none past them; 0 when they share none).
  static std::size_t shared_depth(const std::string& a, const std::string& b, std::size_t* rest) {
    std::size_t depth = 0;
    *rest = 0;
    for (std::size_t i = 0;; ++i) {
      bool a_end = i == a.size() || a[i] == '/';
      bool b_end = i == b.size() || b[i] == '/';
      if (a_end && b_end && i > 0) {
        ++depth;
        *rest = i == b.size() ? b.size() : i + 1;
        if (i == a.size() || i == b.size()) return depth;
        continue;
      }
      if (a_end || b_end || a[i] != b[i]) return depth;
    }
  }

  // The drive made or removed `name` in the directory `dir` (canonical):
  // where that lies on the way to the held directory, its notice is expected.
  void note_own_change(const std::string& dir, const std::string& name) {
    RootDir::At where = shared_->root_dir.at(dir);
    if (where.dir != shared_->root_dir.fd || where.dir < 0) return;
    std::string relative = where.name;
    std::size_t components =
        relative.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(relative.begin(), relative.end(), '/'));
    std::vector<std::shared_ptr<HeldDirectory>> all;
    {
      std::lock_guard<std::mutex> lock(held_mutex_);
      if (held_) all.push_back(held_);
      all.insert(all.end(), reading_.begin(), reading_.end());
    }
    // Directories held share the following of their common way: each
    // follower expects the one notice once.
    std::vector<dos::watch::WatchedFolder*> told;
    for (const auto& held : all) {
      std::size_t rest = 0;
      std::size_t depth = relative.empty() ? 0 : shared_depth(held->relative, relative, &rest);
      if (depth != components || depth >= held->watches.size()) continue;
      dos::watch::WatchedFolder* watch = held->watches[depth].get();
      if (std::find(told.begin(), told.end(), watch) != told.end()) continue;
      watch->expect(name);
      told.push_back(watch);
    }
  }

  // The drive renamed or removed a directory: whatever was held is let go.
  void let_go_held() {
    std::lock_guard<std::mutex> lock(held_mutex_);
    held_.reset();
    reading_.clear();
  }

  // Finds an entry by path; the root for the empty path. 0, 2 or 3.
  int find(const Components& path, Found* out) {
    if (path.empty()) {
      *out = Found();
      out->path = shared_->root;
      return ::stat(out->path.c_str(), &out->st) == 0 ? 0 : dos::ERROR_PATH_NOT_FOUND;
    }
    std::string dir;
    struct stat dir_st {};
    if (int e = directory_of(path, path.size() - 1, &dir, &dir_st)) return e;
    return lookup(dir, dir_st, path.back(), out);
  }

  std::shared_ptr<Shared> shared_;
  DriveKind kind_;
  std::mutex held_mutex_;
  std::shared_ptr<HeldDirectory> held_;       // see HeldDirectory: where files are made
  std::vector<std::shared_ptr<HeldDirectory>> reading_;  // where files are read from, the last used last
  std::weak_ptr<HeldDirectory> made_in_;  // where the drive made the file made_name_ last
  std::string made_name_;
  std::atomic<bool> cannot_hold_{false};
};

}  // namespace

namespace detail {

Shared::Shared(std::string root_path, bool use_xattrs) : root(std::move(root_path)), attributes(use_xattrs) {
  root_dir.path = root;
  root_dir.fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

Shared::~Shared() {
  if (root_dir.fd >= 0) ::close(root_dir.fd);
}

RootDir::At RootDir::at(const std::string& host_path) const {
  if (fd >= 0) {
    if (host_path == path) return {fd, ""};
    if (path == "/" && host_path.size() > 1 && host_path[0] == '/') return {fd, host_path.c_str() + 1};
    if (host_path.size() > path.size() && host_path.compare(0, path.size(), path) == 0 && host_path[path.size()] == '/')
      return {fd, host_path.c_str() + path.size() + 1};
  }
  return {AT_FDCWD, host_path.c_str()};
}

std::shared_ptr<dos::detail::Drive> open_folder_with(const std::string& root, DriveKind kind, bool use_xattrs) {
  char* real = realpath(root.c_str(), nullptr);
  if (real == nullptr) return nullptr;
  std::string canonical = real;
  std::free(real);
  struct stat st {};
  if (::stat(canonical.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  return std::make_shared<HostDrive>(std::make_shared<Shared>(canonical, use_xattrs), kind);
}

}  // namespace detail

std::shared_ptr<dos::detail::Drive> open_folder(const std::string& root, DriveKind kind) {
  return detail::open_folder_with(root, kind, true);
}

}  // namespace dos::hostdir
