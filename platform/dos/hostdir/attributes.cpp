// DOS attributes of host files: the owner write bit for read-only, the extended
// attribute user.DOSATTRIB ("0x..") for hidden, system and archive, and
// user.vorlane.clean, which says which version of a file's content the archive
// bit was cleared for. Without user extended attributes on the host file
// system, the same bits are kept in memory per file (device and inode).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/dos/dos.h"
#include "platform/dos/hostdir/host_state.h"

namespace dos::hostdir::detail {
namespace {

constexpr const char* attr_name = "user.DOSATTRIB";
constexpr const char* clean_name = "user.vorlane.clean";
constexpr std::uint8_t file_bits = dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_ARCH;
constexpr std::uint8_t dir_bits = dos::_A_RDONLY | dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_ARCH;

ssize_t get_xattr(const std::string& path, int fd, const RootDir::At& where, const char* name, char* buffer,
                  std::size_t size) {
  if (fd >= 0) return fgetxattr(fd, name, buffer, size);
  if (where.name != nullptr) return get_xattr_at(where, path, name, buffer, size);
  return getxattr(path.c_str(), name, buffer, size);
}

int set_xattr(const std::string& path, int fd, const RootDir::At& where, const char* name, const std::string& value) {
  if (fd >= 0) return fsetxattr(fd, name, value.data(), value.size(), 0);
  if (where.name != nullptr) return set_xattr_at(where, path, name, value.data(), value.size());
  return setxattr(path.c_str(), name, value.data(), value.size(), 0);
}

int remove_xattr(const std::string& path, int fd, const RootDir::At& where, const char* name) {
  if (fd >= 0) return fremovexattr(fd, name);
  if (where.name != nullptr) return remove_xattr_at(where, path, name);
  return removexattr(path.c_str(), name);
}

// "0x22", with or without a terminating NUL; false for anything else.
bool parse_bits(const char* text, ssize_t length, std::uint8_t* bits) {
  if (length < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  unsigned value = 0;
  ssize_t i = 2;
  for (; i < length && i < 6; ++i) {
    char c = text[i];
    int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (digit < 0) break;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  if (i == 2) return false;
  *bits = static_cast<std::uint8_t>(value);
  return true;
}

bool unsupported(int e) { return e == ENOTSUP || e == EOPNOTSUPP; }

// Far more than any clock tick of a host file system's stamps.
constexpr long long settled_ns = 50'000'000;
constexpr std::size_t max_seen = 4096;

long long ns_of(const struct timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

}  // namespace

int dos_error(int host_errno, int fallback) {
  switch (host_errno) {
    case ENOENT: return dos::ERROR_FILE_NOT_FOUND;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return dos::ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EEXIST: case ENOTEMPTY: case EBUSY: case EISDIR:
      return dos::ERROR_ACCESS_DENIED;
    case EMFILE: case ENFILE: return dos::ERROR_TOO_MANY_OPEN_FILES;
    case EROFS: return dos::ERROR_WRITE_PROTECT;
    case EXDEV: return dos::ERROR_NOT_SAME_DEVICE;
    case ENOMEM: return dos::ERROR_NOT_ENOUGH_MEMORY;
    default: return fallback;
  }
}

namespace {

// The decimal digits of value, at least `width` of them (zeros in front,
// for a value not below zero), written forward from `out`; the end of what
// was written.
char* put_decimal(char* out, long long value, int width = 1) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  for (long n = end - digits; n < width; ++n) *out++ = '0';
  return std::copy(digits, end, out);
}

}  // namespace

// "<seconds>.<nanoseconds, nine digits>:<size>", as "%lld.%09ld:%lld" writes
// it: the text stored in the clean mark, written out by hand because it is
// made for every file whose archive bit is cleared or looked at.
std::string content_version(const struct stat& st) {
  char text[64];
  char* end = put_decimal(text, static_cast<long long>(st.st_mtim.tv_sec));
  *end++ = '.';
  end = put_decimal(end, static_cast<long long>(st.st_mtim.tv_nsec), 9);
  *end++ = ':';
  end = put_decimal(end, static_cast<long long>(st.st_size));
  return std::string(text, end);
}

void AttributeStore::fall_back() { use_xattrs_ = false; }

AttributeStore::Seen* AttributeStore::seen(const struct stat& st) {
  auto it = seen_.find(Key(st.st_dev, st.st_ino));
  if (it == seen_.end()) return nullptr;
  if (ns_of(it->second.ctime) == ns_of(st.st_ctim)) return &it->second;
  seen_.erase(it);
  return nullptr;
}

// Where what is read now may be kept: `known` (what seen() found) when there
// is one, otherwise a new entry; null while the entry's last change is too
// recent to tell a later one by its change time.
AttributeStore::Seen* AttributeStore::remember(const struct stat& st, Seen* known) {
  if (known != nullptr) return known;
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  if (ns_of(now) - ns_of(st.st_ctim) <= settled_ns) return nullptr;
  if (seen_.size() >= max_seen) seen_.clear();
  Seen& s = seen_[Key(st.st_dev, st.st_ino)];
  s.ctime = st.st_ctim;
  return &s;
}

bool AttributeStore::get_bits(const std::string& path, int fd, const struct stat& st, std::uint8_t* bits,
                              const RootDir::At& where) {
  if (use_xattrs_) {
    Seen* known = seen(st);
    if (known != nullptr && known->bits_read) {
      *bits = known->bits;
      return known->has_bits;
    }
    Seen* keep = remember(st, known);
    char text[64];
    ssize_t n = get_xattr(path, fd, where, attr_name, text, sizeof text);
    if (n >= 0 || errno == ENODATA) {
      bool found = n >= 0 && parse_bits(text, n, bits);
      if (keep != nullptr) {
        keep->bits_read = true;
        keep->has_bits = found;
        keep->bits = found ? *bits : 0;
      }
      return found;
    }
    if (!unsupported(errno)) return false;
    fall_back();
  }
  auto it = memory_.find(Key(st.st_dev, st.st_ino));
  if (it == memory_.end()) return false;
  *bits = it->second.bits;
  return true;
}

bool AttributeStore::get_clean(const std::string& path, const struct stat& st, std::string* clean,
                               const RootDir::At& where) {
  if (use_xattrs_) {
    Seen* known = seen(st);
    if (known != nullptr && known->clean_read) {
      *clean = known->clean;
      return known->has_clean;
    }
    Seen* keep = remember(st, known);
    char text[64];
    ssize_t n = get_xattr(path, -1, where, clean_name, text, sizeof text);
    if (n < 0 && errno != ENODATA) return false;
    if (n >= 0) clean->assign(text, static_cast<std::size_t>(n));
    if (keep != nullptr) {
      keep->clean_read = true;
      keep->has_clean = n >= 0;
      keep->clean = n >= 0 ? *clean : std::string();
    }
    return n >= 0;
  }
  auto it = memory_.find(Key(st.st_dev, st.st_ino));
  if (it == memory_.end() || !it->second.has_clean) return false;
  *clean = it->second.clean;
  return true;
}

int AttributeStore::put(const std::string& path, int fd, const struct stat& st, std::uint8_t bits, bool clean,
                        const RootDir::At& where, bool fresh) {
  seen_.erase(Key(st.st_dev, st.st_ino));
  if (use_xattrs_) {
    // "0x%02X", written out by hand as the clean mark is.
    const char text[] = {'0', 'x', "0123456789ABCDEF"[bits >> 4], "0123456789ABCDEF"[bits & 0xF], 0};
    int r = 0;
    if (clean) {
      // The clean mark goes first: it differs from file to file and takes
      // the room inside the inode, so that the bits, the same for many files,
      // go where the host file system can share one block among all of them
      // (in the other order each file needs a block of its own). Stopped in
      // between, the file still reads as changed unless its bits were clear.
      r = set_xattr(path, fd, where, clean_name, content_version(st));
      if (r == 0) r = set_xattr(path, fd, where, attr_name, text);
    } else {
      // An entry the drive has just made has no clean mark to remove.
      r = set_xattr(path, fd, where, attr_name, text);
      if (r == 0 && !fresh && remove_xattr(path, fd, where, clean_name) != 0 && errno != ENODATA) r = -1;
    }
    if (r == 0) return 0;
    if (!unsupported(errno)) return dos_error(errno, dos::ERROR_ACCESS_DENIED);
    fall_back();
  }
  Memory& m = memory_[Key(st.st_dev, st.st_ino)];
  m.bits = bits;
  m.has_clean = clean;
  m.clean = clean ? content_version(st) : std::string();
  return 0;
}

std::uint8_t AttributeStore::read(const std::string& path, const struct stat& st, const RootDir::At& where) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::uint8_t bits = 0;
  if (S_ISDIR(st.st_mode)) {
    if (!get_bits(path, -1, st, &bits, where)) bits = 0;
    return static_cast<std::uint8_t>((bits & dir_bits) | dos::_A_SUBDIR);
  }
  std::uint8_t read_only = (st.st_mode & S_IWUSR) ? 0 : dos::_A_RDONLY;
  if (!get_bits(path, -1, st, &bits, where)) return static_cast<std::uint8_t>(dos::_A_ARCH | read_only);
  bits &= file_bits;
  if (!(bits & dos::_A_ARCH)) {
    // Cleared by us for one version of the content: any other version was
    // written since, by a host program.
    std::string clean;
    if (get_clean(path, st, &clean, where) && clean != content_version(st)) bits |= dos::_A_ARCH;
  }
  return static_cast<std::uint8_t>(bits | read_only);
}

int AttributeStore::write(const std::string& path, const struct stat& st, std::uint8_t attributes,
                          const RootDir::At& where) {
  std::lock_guard<std::mutex> lock(mutex_);
  bool just_made = !last_made_.empty() && path == last_made_;
  if (just_made) last_made_.clear();
  if (S_ISDIR(st.st_mode))
    return put(path, -1, st, static_cast<std::uint8_t>((attributes & dir_bits) | dos::_A_SUBDIR), false, where,
               just_made);

  mode_t mode = st.st_mode & 07777;
  std::uint8_t bits = attributes & file_bits;
  mode_t wanted = (attributes & dos::_A_RDONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
  // A clear archive bit asked again for the content it was cleared for (the
  // backup of a file backed up before) is already what the file holds.
  if (wanted == mode && !(bits & dos::_A_ARCH) && !just_made) {
    std::uint8_t now = 0;
    std::string clean;
    if (get_bits(path, -1, st, &now, where) && now == bits && get_clean(path, st, &clean, where) &&
        clean == content_version(st))
      return 0;
  }
  // Extended attributes of a file need write permission on it (unless we are
  // the superuser): a read-only file is opened up for the moment.
  bool opened_up = !(mode & S_IWUSR) && geteuid() != 0;
  if (opened_up && chmod(path.c_str(), mode | S_IWUSR) != 0) return dos_error(errno, dos::ERROR_ACCESS_DENIED);
  int result = put(path, -1, st, bits, !(bits & dos::_A_ARCH), where);
  if (result != 0) wanted = mode;
  if ((wanted != mode || opened_up) && chmod(path.c_str(), wanted) != 0 && result == 0)
    result = dos_error(errno, dos::ERROR_ACCESS_DENIED);
  return result;
}

int AttributeStore::set_after_cut(int fd, const struct stat& st, std::uint8_t bits) {
  std::lock_guard<std::mutex> lock(mutex_);
  bits &= file_bits;
  // With archive set the clean mark is never consulted: only a difference in
  // the bits themselves needs a write (a file without them reads as archive).
  std::uint8_t now = 0;
  if (get_bits(std::string(), fd, st, &now) ? (now & file_bits) == bits : bits == dos::_A_ARCH) return 0;
  return put(std::string(), fd, st, bits, false);
}

void AttributeStore::mark_changed(int fd, const struct stat& st) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::uint8_t bits = 0;
  // Without the attribute, or with archive set, the file reads as changed already.
  if (!get_bits(std::string(), fd, st, &bits) || (bits & dos::_A_ARCH)) return;
  put(std::string(), fd, st, static_cast<std::uint8_t>((bits & file_bits) | dos::_A_ARCH), false);
}

void AttributeStore::keep_clean_after_stamp(const std::string& path, const struct stat& before,
                                            const RootDir::At& where) {
  struct stat after {};
  int looked = where.name != nullptr && where.name[0] ? ::fstatat(where.dir, where.name, &after, AT_SYMLINK_NOFOLLOW)
                                                      : ::stat(path.c_str(), &after);
  if (looked != 0 || !S_ISREG(after.st_mode)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  std::uint8_t bits = 0;
  if (!get_bits(path, -1, after, &bits, where) || (bits & dos::_A_ARCH)) return;
  std::string clean;
  if (get_clean(path, after, &clean, where) && clean != content_version(before)) return;  // changed before us
  mode_t mode = after.st_mode & 07777;
  bool opened_up = !(mode & S_IWUSR) && geteuid() != 0 && chmod(path.c_str(), mode | S_IWUSR) == 0;
  put(path, -1, after, static_cast<std::uint8_t>(bits & file_bits), true, where);
  if (opened_up) chmod(path.c_str(), mode);
}

void AttributeStore::note_made(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  last_made_ = path;
}

void AttributeStore::note_renamed(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!last_made_.empty() && last_made_ == from) last_made_ = to;
}

void AttributeStore::forget(const struct stat& st) {
  std::lock_guard<std::mutex> lock(mutex_);
  memory_.erase(Key(st.st_dev, st.st_ino));
  seen_.erase(Key(st.st_dev, st.st_ino));
}

}  // namespace dos::hostdir::detail
