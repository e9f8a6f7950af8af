// The drive of a connected share: DOS paths turned into paths on the share,
// directory listings with DOS names, attributes and stamps as the server
// keeps them.
//
// A path reaches the server only as names the drive made of checked DOS
// components (or names the server itself listed), each percent-encoded into
// the URL: nothing in a path can reach above the share or change what the
// URL means.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/dos/hostdir/hostdir.h"
#include "platform/dos/share/share_internal.h"

namespace dos::share::detail {

namespace {

using dos::detail::Components;
using dos::detail::DriveFile;
using dos::detail::DriveKind;
using dos::detail::Entry;

// One entry of a directory as the server lists it.
struct Listed {
  std::string host;  // the server's name
  std::string dos;   // the DOS name shown for it
  std::uint16_t attributes = 0;
  std::uint64_t size = 0;
  std::time_t mtime = 0;
};

Entry entry_of(const std::string& name, std::uint8_t attributes, std::uint64_t size, std::time_t mtime) {
  Entry e;
  e.name = name;
  e.attributes = attributes;
  e.size = (attributes & dos::_A_SUBDIR) ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFF));
  dos::hostdir::detail::dos_stamp_from_host(mtime, &e.date, &e.time);
  return e;
}

// The attribute bits DOS knows, of the server's (which has more: normal, compressed ...).
std::uint8_t dos_bits(std::uint32_t server_attributes) {
  return static_cast<std::uint8_t>(server_attributes & (dos::_A_RDONLY | dos::_A_HIDDEN | dos::_A_SYSTEM |
                                                        dos::_A_SUBDIR | dos::_A_ARCH));
}

std::string join(const std::string& dir, const std::string& name) { return dir.empty() ? name : dir + "/" + name; }

std::string parent_of(const std::string& host_path) {
  std::size_t slash = host_path.rfind('/');
  return slash == std::string::npos ? "" : host_path.substr(0, slash);
}

class ShareDrive final : public dos::detail::Drive {
 public:
  explicit ShareDrive(std::shared_ptr<Connection> c) : c_(std::move(c)) {}

  DriveKind kind() const override { return DriveKind::remote; }
  int check_ready() override { return 0; }

  int list(const Components& directory, std::vector<Entry>& out) override {
    out.clear();
    std::lock_guard<std::mutex> lock(c_->mutex);
    std::string dir;
    if (int e = host_path(directory, directory.size(), &dir)) return e == dos::ERROR_FILE_NOT_FOUND ? 3 : e;
    std::vector<Listed> entries;
    Listed self;
    if (int e = read_directory(dir, &entries, &self)) return e;
    if (!directory.empty()) {
      out.push_back(entry_of(".", dos::_A_SUBDIR, 0, self.mtime));
      out.push_back(entry_of("..", dos::_A_SUBDIR, 0, self.mtime));
    }
    for (const Listed& l : entries) out.push_back(entry_of(l.dos, dos_bits(l.attributes), l.size, l.mtime));
    return 0;
  }

  int stat(const Components& path, Entry& out) override {
    std::lock_guard<std::mutex> lock(c_->mutex);
    std::string host;
    struct stat st {};
    if (int e = existing(path, &host, &st)) return e;
    std::uint8_t attributes = attributes_at(path, host, st);
    out = entry_of(path.back(), attributes, static_cast<std::uint64_t>(st.st_size), st.st_mtime);
    return 0;
  }

  int open(const Components& path, unsigned access, std::unique_ptr<DriveFile>& out) override {
    if (path.empty()) return dos::ERROR_ACCESS_DENIED;
    std::lock_guard<std::mutex> lock(c_->mutex);
    std::string host;
    if (int e = host_path(path, path.size(), &host)) return e;
    int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    struct stat st {};
    return open_host(path, host, flags, false, out, &st);
  }

  int create(const Components& path, std::uint8_t attributes, std::unique_ptr<DriveFile>& out) override {
    if (path.empty()) return dos::ERROR_ACCESS_DENIED;
    std::lock_guard<std::mutex> lock(c_->mutex);
    std::string host;
    if (int e = target_path(path, &host)) return e;
    struct stat st {};
    if (int e = open_host(path, host, O_RDWR | O_CREAT | O_TRUNC, attributes & dos::_A_RDONLY, out, &st)) return e;
    // A created file has the archive bit and whatever else was asked for;
    // one cut keeps nothing of its old bits either.
    std::uint8_t wanted = static_cast<std::uint8_t>((attributes & (dos::_A_HIDDEN | dos::_A_SYSTEM)) | dos::_A_ARCH);
    if (!st.st_mode || attributes_of_mode(st.st_mode) != wanted) {
      if (int e = set_dos_attributes(*c_, host, wanted, false)) {
        out.reset();
        return e;
      }
    }
    return 0;
  }

  int remove(const Components& path) override {
    if (path.empty()) return dos::ERROR_ACCESS_DENIED;
    std::lock_guard<std::mutex> lock(c_->mutex);
    std::string host;
    struct stat st {};
    if (int e = existing(path, &host, &st)) return e;
    if (S_ISDIR(st.st_mode) || (attributes_of_mode(st.st_mode) & dos::_A_RDONLY)) return dos::ERROR_ACCESS_DENIED;
    errno = 0;
    if (c_->smb->unlink(c_->ctx)(c_->ctx, url_of(*c_, host).c_str()) != 0)
      return dos_error(errno, dos::ERROR_ACCESS_DENIED);
    return 0;
  }

  int rename(const Components& from, const Components& to) override {
    if (from.empty() || to.empty()) return dos::ERROR_ACCESS_DENIED;
    std::lock_guard<std::mutex> lock(c_->mutex);
    std::string source, target;
    struct stat st {};
    if (int e = existing(from, &source, &st)) return e;
    // The library replaces an existing target; DOS refuses.
    if (int e = target_path(to, &target)) return e;
    if (int e = must_be_free(to, target)) return e;
    errno = 0;
    if (c_->smb->rename(c_->ctx)(c_->ctx, url_of(*c_, source).c_str(), c_->ctx, url_of(*c_, target).c_str()) != 0)
      return dos_error(errno, dos::ERROR_ACCESS_DENIED);
    return 0;
  }

  int make_directory(const Components& path) override {
    if (path.empty()) return dos::ERROR_ACCESS_DENIED;
    std::lock_guard<std::mutex> lock(c_->mutex);
    std::string host;
    if (int e = target_path(path, &host)) return e;
    if (int e = must_be_free(path, host)) return e;
    errno = 0;
    if (c_->smb->mkdir(c_->ctx)(c_->ctx, url_of(*c_, host).c_str(), 0777) != 0)
      return errno == ENOENT ? dos::ERROR_PATH_NOT_FOUND : dos_error(errno, dos::ERROR_ACCESS_DENIED);
    return 0;
  }

  int remove_directory(const Components& path) override {
    if (path.empty()) return dos::ERROR_ACCESS_DENIED;
    std::lock_guard<std::mutex> lock(c_->mutex);
    std::string host;
    int e = host_path(path, path.size(), &host);
    struct stat st {};
    if (!e) e = stat_host(path, host, &st);
    if (e == dos::ERROR_FILE_NOT_FOUND || (!e && !S_ISDIR(st.st_mode))) return dos::ERROR_PATH_NOT_FOUND;
    if (e) return e;
    errno = 0;
    if (c_->smb->rmdir(c_->ctx)(c_->ctx, url_of(*c_, host).c_str()) != 0)
      return dos_error(errno, dos::ERROR_ACCESS_DENIED);
    return 0;
  }

  int set_attributes(const Components& path, std::uint8_t attributes) override {
    if (path.empty()) return dos::ERROR_ACCESS_DENIED;
    std::lock_guard<std::mutex> lock(c_->mutex);
    std::string host;
    struct stat st {};
    if (int e = existing(path, &host, &st)) return e;
    bool dir = S_ISDIR(st.st_mode);
    if ((attributes & dos::_A_VOLID) || ((attributes & dos::_A_SUBDIR) && !dir)) return dos::ERROR_ACCESS_DENIED;
    return set_dos_attributes(*c_, host, attributes, dir);
  }

  int set_stamp(const Components& path, std::uint16_t date, std::uint16_t time) override {
    if (path.empty()) return dos::ERROR_ACCESS_DENIED;
    std::lock_guard<std::mutex> lock(c_->mutex);
    std::string host;
    struct stat st {};
    if (int e = existing(path, &host, &st)) return e;
    return set_times(*c_, host, date, time, attributes_at(path, host, st), S_ISDIR(st.st_mode));
  }

  int space(dos::detail::Space& out) override {
    std::lock_guard<std::mutex> lock(c_->mutex);
    struct statvfs vfs {};
    std::string url = url_of(*c_, "");
    errno = 0;
    if (c_->smb->statvfs(c_->ctx)(c_->ctx, url.data(), &vfs) != 0) return dos_error(errno, dos::ERROR_NOT_READY);
    // The library reports sectors in f_bsize bytes and allocation units of f_frsize sectors.
    std::uint64_t unit = std::uint64_t{vfs.f_bsize ? vfs.f_bsize : 512} * (vfs.f_frsize ? vfs.f_frsize : 1);
    out = dos::hostdir::detail::dos_space(static_cast<std::uint64_t>(vfs.f_blocks) * unit,
                                          static_cast<std::uint64_t>(vfs.f_bavail) * unit);
    return 0;
  }

 private:
  // The host path of the first `count` components. A component with no '~'
  // is its own name on the server, which finds it whatever its case; one with
  // a '~' may be an alias, looked up in its directory's listing. A name with
  // code page bytes is none the server holds (it would take them for UTF-8):
  // server names with such characters show under aliases, as on host folders.
  // 0, 2 (the last is missing), 3 (a directory on the way is missing) or a
  // server error.
  int host_path(const Components& path, std::size_t count, std::string* out) {
    out->clear();
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& name = path[i];
      if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
        return dos::ERROR_PATH_NOT_FOUND;
      if (!dos::hostdir::is_valid_83(name))
        return i + 1 == count ? dos::ERROR_FILE_NOT_FOUND : dos::ERROR_PATH_NOT_FOUND;
      if (name.find('~') == std::string::npos) {
        *out = join(*out, name);
        continue;
      }
      std::vector<Listed> entries;
      int e = read_directory(*out, &entries, nullptr);
      if (e) return e;
      auto it = std::find_if(entries.begin(), entries.end(), [&](const Listed& l) { return l.dos == name; });
      if (it == entries.end()) return i + 1 == count ? dos::ERROR_FILE_NOT_FOUND : dos::ERROR_PATH_NOT_FOUND;
      *out = join(*out, it->host);
    }
    return 0;
  }

  // An entry that must exist: its host path and stat. 0, 2, 3 or a server error.
  int existing(const Components& path, std::string* host, struct stat* st) {
    if (int e = host_path(path, path.size(), host)) return e;
    return stat_host(path, *host, st);
  }

  // The host path for a name to be made: an existing entry's own when the
  // last component names one (an alias), else the component itself.
  int target_path(const Components& path, std::string* out) {
    int e = host_path(path, path.size(), out);
    if (e != dos::ERROR_FILE_NOT_FOUND) return e;
    if (int d = host_path(path, path.size() - 1, out)) return d == dos::ERROR_FILE_NOT_FOUND ? 3 : d;
    if (!dos::hostdir::is_valid_83(path.back())) return dos::ERROR_PATH_NOT_FOUND;  // no name the share takes
    *out = join(*out, path.back());
    return 0;
  }

  // The DOS attributes of an existing entry whose stat is `st`. A file's come
  // with its mode; only the listing of its parent carries a directory's
  // hidden, system and archive bits.
  std::uint8_t attributes_at(const Components& path, const std::string& host, const struct stat& st) {
    if (!S_ISDIR(st.st_mode)) return attributes_of_mode(st.st_mode);
    std::vector<Listed> entries;
    if (!path.empty() && read_directory(parent_of(host), &entries, nullptr) == 0) {
      std::string name = host.substr(host.rfind('/') + 1);
      for (const Listed& l : entries)
        if (l.host == name) return static_cast<std::uint8_t>(dos_bits(l.attributes) | dos::_A_SUBDIR);
    }
    return dos::_A_SUBDIR;
  }

  // 0 when nothing has the name `host` yet (and its directory exists), 5 when something has, 3.
  int must_be_free(const Components& path, const std::string& host) {
    struct stat st {};
    int e = stat_host(path, host, &st);
    if (e == 0) return dos::ERROR_ACCESS_DENIED;
    return e == dos::ERROR_FILE_NOT_FOUND ? 0 : e;
  }

  // Stats a host path: 0, 2 (missing), 3 (its directory missing) or a server error.
  int stat_host(const Components& path, const std::string& host, struct stat* st) {
    errno = 0;
    if (c_->smb->stat(c_->ctx)(c_->ctx, url_of(*c_, host).c_str(), st) == 0) return 0;
    int e = errno;
    if (e == ENOENT) return missing(path, host);
    return dos_error(e, dos::ERROR_ACCESS_DENIED);
  }

  // What a missing host path means: 2 when its directory is there, else 3.
  int missing(const Components& path, const std::string& host) {
    if (path.size() <= 1) return dos::ERROR_FILE_NOT_FOUND;
    struct stat st {};
    std::string dir = parent_of(host);
    errno = 0;
    if (c_->smb->stat(c_->ctx)(c_->ctx, url_of(*c_, dir).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      return dos::ERROR_FILE_NOT_FOUND;
    return dos::ERROR_PATH_NOT_FOUND;
  }

  // Opens a host file; *st gets its stat as the open handle gives it (zero
  // when the server does not say).
  int open_host(const Components& path, const std::string& host, int flags, bool read_only_at_close,
                std::unique_ptr<DriveFile>& out, struct stat* st) {
    errno = 0;
    SMBCFILE* f = c_->smb->open(c_->ctx)(c_->ctx, url_of(*c_, host).c_str(), flags, 0666);
    if (!f) {
      int e = errno;
      if (e == ENOENT) return (flags & O_CREAT) ? dos::ERROR_PATH_NOT_FOUND : missing(path, host);
      return dos_error(e, dos::ERROR_ACCESS_DENIED);
    }
    // A handle open for writing only may not be allowed to read its own
    // attributes: the path then tells them (and the size, which a write
    // past the end relies on).
    *st = {};
    if (c_->smb->fstat(c_->ctx)(c_->ctx, f, st) != 0 &&
        c_->smb->stat(c_->ctx)(c_->ctx, url_of(*c_, host).c_str(), st) != 0)
      *st = {};
    auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(st->st_size), 0xFFFFFFFF));
    out = open_share_file(c_, f, host, size, read_only_at_close);
    return 0;
  }

  // A directory's entries with their DOS names (without "." and ".."); `self`
  // gets the directory's own entry where the server lists it.
  int read_directory(const std::string& dir, std::vector<Listed>* out, Listed* self) {
    out->clear();
    errno = 0;
    SMBCFILE* d = c_->smb->opendir(c_->ctx)(c_->ctx, url_of(*c_, dir).c_str());
    if (!d) {
      int e = errno;
      return e == ENOENT || e == ENOTDIR ? dos::ERROR_PATH_NOT_FOUND : dos_error(e, dos::ERROR_PATH_NOT_FOUND);
    }
    while (const struct libsmb_file_info* info = c_->smb->readdirplus(c_->ctx)(c_->ctx, d)) {
      std::string name = info->name ? info->name : "";
      Listed l;
      l.host = name;
      l.attributes = info->attrs;
      l.size = info->size;
      l.mtime = info->mtime_ts.tv_sec;
      if (name == ".") {
        if (self) *self = l;
        continue;
      }
      if (name.empty() || name == "..") continue;
      out->push_back(std::move(l));
    }
    c_->smb->closedir(c_->ctx)(c_->ctx, d);
    std::vector<std::string> names;
    names.reserve(out->size());
    for (const Listed& l : *out) names.push_back(l.host);
    auto mapped = dos::hostdir::dos_names(names);
    for (std::size_t i = 0; i < out->size(); ++i) (*out)[i].dos = mapped[i].second;
    return 0;
  }

  std::shared_ptr<Connection> c_;
};

}  // namespace

int set_dos_attributes(Connection& c, const std::string& host_path, std::uint8_t attributes, bool directory) {
  unsigned value = attributes & (dos::_A_RDONLY | dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_ARCH);
  std::string url = url_of(c, host_path);
  errno = 0;
  int r;
  if (directory || value != 0) {
    if (directory) value |= dos::_A_SUBDIR;
    char text[8];
    int n = std::snprintf(text, sizeof text, "0x%02x", value);
    r = c.smb->setxattr(c.ctx)(c.ctx, url.c_str(), "system.dos_attr.mode", text, static_cast<std::size_t>(n), 0);
  } else {
    // An attribute value of 0 means "leave them" to the server: clearing
    // every bit of a file takes the mode that maps to none of them.
    r = c.smb->chmod(c.ctx)(c.ctx, url.c_str(), 0644);
  }
  return r == 0 ? 0 : dos_error(errno, dos::ERROR_ACCESS_DENIED);
}

int set_times(Connection& c, const std::string& host_path, std::uint16_t date, std::uint16_t time,
              std::uint8_t attributes, bool directory) {
  long t = static_cast<long>(dos::hostdir::detail::host_time_from_dos(date, time));
  unsigned value = (attributes & (dos::_A_RDONLY | dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_ARCH)) |
                   (directory ? dos::_A_SUBDIR : 0);
  std::string url = url_of(c, host_path);
  errno = 0;
  int r;
  if (value == 0) {
    // The library's way of setting times leaves a file with no attributes at all.
    struct timeval times[2] = {};
    times[0].tv_sec = times[1].tv_sec = t;
    r = c.smb->utimes(c.ctx)(c.ctx, url.c_str(), times);
  } else {
    // Attributes and times in one call (a MODE of 0 there would mean "leave them").
    char text[80];
    int n = std::snprintf(text, sizeof text, "MODE:0x%02x,A_TIME:%ld,M_TIME:%ld", value, t, t);
    r = c.smb->setxattr(c.ctx)(c.ctx, url.c_str(), "system.dos_attr.*", text, static_cast<std::size_t>(n), 0);
  }
  return r == 0 ? 0 : dos_error(errno, dos::ERROR_ACCESS_DENIED);
}

std::shared_ptr<dos::detail::Drive> make_drive(std::shared_ptr<Connection> c) {
  return std::make_shared<ShareDrive>(std::move(c));
}

}  // namespace dos::share::detail
