// The newer Linux calls the drive uses, each with the older way as fallback:
// openat2 (a look-up the kernel keeps below the drive's folder), getxattrat,
// setxattrat and removexattrat (an extended attribute relative to a
// directory, so that reaching it walks no path from the root of the host) and
// renameat2's no-replace form (a rename that never takes the place of an
// entry). A kernel without one of them says ENOSYS once (for getxattrat also
// EPERM, which filters of unknown calls give and a mere read of an attribute
// never does); from then on this process goes the old way. A change of an
// attribute refused with EPERM is tried the old way too: where that works,
// the new call was filtered, and the old way is kept.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/dos/hostdir/host_state.h"
#include "platform/dos/hostdir/hostdir.h"

namespace dos::hostdir::detail {
namespace {

// The same numbers on every architecture.
#ifndef SYS_getxattrat
constexpr long kGetxattrat = 464;
#else
constexpr long kGetxattrat = SYS_getxattrat;
#endif
#ifndef SYS_setxattrat
constexpr long kSetxattrat = 463;
#else
constexpr long kSetxattrat = SYS_setxattrat;
#endif
#ifndef SYS_removexattrat
constexpr long kRemovexattrat = 466;
#else
constexpr long kRemovexattrat = SYS_removexattrat;
#endif

// The kernel's argument block of getxattrat and setxattrat.
struct XattrArgs {
  alignas(8) std::uint64_t value;
  std::uint32_t size;
  std::uint32_t flags;
};

std::atomic<bool> have_openat2{true};
std::atomic<bool> have_getxattrat{true};
std::atomic<bool> have_setxattrat{true};
std::atomic<bool> have_renameat2{true};

// One change of an attribute: the call relative to the directory where the
// kernel has it (r is its result), else `old_way`. EPERM from the new call
// may be a filter of unknown calls: the old way then decides, and when it
// works the new call is not tried again.
template <class OldWay>
int change_xattr(long r, OldWay old_way) {
  if (r == 0) return 0;
  if (errno != ENOSYS && errno != EPERM) return -1;
  int e = errno;
  int old = old_way();
  if (e == ENOSYS || old == 0) have_setxattrat = false;
  return old;
}

}  // namespace

void use_new_calls(bool on) {
  have_openat2 = on;
  have_getxattrat = on;
  have_setxattrat = on;
  have_renameat2 = on;
}

int rename_no_replace(const RootDir::At& from, const RootDir::At& to) {
  if (have_renameat2.load(std::memory_order_relaxed)) {
    if (renameat2(from.dir, from.name, to.dir, to.name, RENAME_NOREPLACE) == 0) return 0;
    if (errno == ENOSYS) have_renameat2 = false;
    // EINVAL: a host file system without the no-replace form (or a rename
    // that no form allows, which the plain one then refuses too).
    if (errno != ENOSYS && errno != EINVAL) return -1;
  }
  // Check, then rename, both relative to the same directories: a moment's
  // window against a host program making the target meanwhile.
  struct stat there {};
  if (fstatat(to.dir, to.name, &there, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return renameat(from.dir, from.name, to.dir, to.name);
}

bool can_open_beneath() { return have_openat2.load(std::memory_order_relaxed); }

int open_beneath(int root_fd, const char* relative, int flags, mode_t mode) {
  if (root_fd < 0 || !can_open_beneath()) {
    errno = ENOSYS;
    return -1;
  }
  struct open_how how {};
  how.flags = static_cast<std::uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  for (;;) {
    long fd = syscall(SYS_openat2, root_fd, relative, &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    if (errno == EINTR) continue;
    if (errno == ENOSYS) have_openat2 = false;
    return -1;
  }
}

ssize_t get_xattr_at(const RootDir::At& where, const std::string& path, const char* name, void* buffer,
                     std::size_t size) {
  if (where.name != nullptr && have_getxattrat.load(std::memory_order_relaxed)) {
    XattrArgs args{};
    args.value = reinterpret_cast<std::uintptr_t>(buffer);
    args.size = static_cast<std::uint32_t>(size);
    // "." for the directory itself: an O_PATH descriptor takes no empty path here.
    long n = syscall(kGetxattrat, where.dir, where.name[0] ? where.name : ".", AT_SYMLINK_NOFOLLOW, name, &args,
                     sizeof args);
    if (n >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<ssize_t>(n);
    have_getxattrat = false;
  }
  return getxattr(path.c_str(), name, buffer, size);
}

int set_xattr_at(const RootDir::At& where, const std::string& path, const char* name, const void* value,
                 std::size_t size) {
  auto old_way = [&] { return setxattr(path.c_str(), name, value, size, 0); };
  if (where.name == nullptr || !have_setxattrat.load(std::memory_order_relaxed)) return old_way();
  XattrArgs args{};
  args.value = reinterpret_cast<std::uintptr_t>(value);
  args.size = static_cast<std::uint32_t>(size);
  long r = syscall(kSetxattrat, where.dir, where.name[0] ? where.name : ".", AT_SYMLINK_NOFOLLOW, name, &args,
                   sizeof args);
  return change_xattr(r, old_way);
}

int remove_xattr_at(const RootDir::At& where, const std::string& path, const char* name) {
  auto old_way = [&] { return removexattr(path.c_str(), name); };
  if (where.name == nullptr || !have_setxattrat.load(std::memory_order_relaxed)) return old_way();
  long r = syscall(kRemovexattrat, where.dir, where.name[0] ? where.name : ".", AT_SYMLINK_NOFOLLOW, name);
  return change_xattr(r, old_way);
}

}  // namespace dos::hostdir::detail
