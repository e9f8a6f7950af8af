// Backings of an image: a host file, mapped into memory (or read and written
// with pread/pwrite where it cannot be mapped) and watched through its stat
// identity, or a buffer in memory.
#include "platform/dos/fat/backing.h"
#include "platform/dos/fat/fat.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/dos/watch/watch.h"

namespace dos::fat::detail {
namespace {

// A copy to or from the mapping that the host cannot back (another program
// cut the image short in the middle of one of our calls, or the host disk is
// full) raises SIGBUS. The guard turns that into a failed transfer, which the
// driver reports as an error, instead of the end of the program.
// volatile: the handler reads it between the stores around the copy.
thread_local sigjmp_buf* volatile copy_guard = nullptr;
struct sigaction previous_sigbus {};

void on_sigbus(int signal, siginfo_t* info, void* context) {
  if (copy_guard) siglongjmp(*copy_guard, 1);
  // Not one of our copies: it goes to whoever handled SIGBUS before us, and
  // the guard stays for the copies to come.
  const struct sigaction& before = previous_sigbus;
  if (before.sa_flags & SA_SIGINFO) {
    if (before.sa_sigaction) before.sa_sigaction(signal, info, context);
    return;
  }
  if (before.sa_handler == SIG_IGN && info && info->si_code == SI_USER) return;  // sent, and ignored before us
  if (before.sa_handler == SIG_DFL || before.sa_handler == SIG_IGN) {
    // The default: the program ends. A fault comes again when the handler
    // returns, and is then taken the default way.
    ::signal(SIGBUS, SIG_DFL);
    if (info && info->si_code <= 0) ::raise(SIGBUS);
    return;
  }
  before.sa_handler(signal);
}

void install_sigbus_guard() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa {};
    sa.sa_sigaction = on_sigbus;
    // SA_NODEFER: the signal stays unblocked in the handler, so the jump out
    // of it needs no saved signal mask (no system call per copy).
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGBUS, &sa, &previous_sigbus);
  });
}

bool guarded_copy(void* to, const void* from, std::size_t count) {
  sigjmp_buf here;
  sigjmp_buf* const outer = copy_guard;
  if (sigsetjmp(here, 0) != 0) {
    copy_guard = outer;
    return false;
  }
  copy_guard = &here;
  std::memcpy(to, from, count);
  copy_guard = outer;
  return true;
}

struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  bool operator==(const Identity& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

Identity identity_of(const struct stat& st) {
  Identity id;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.size = st.st_size;
  id.mtime = st.st_mtim;
  return id;
}

class FileBacking;

// Every image file open: those written through their mapping and not stamped
// since are stamped at exit too, since drives that are still mounted then are
// never let go.
struct Images {
  std::mutex mutex;
  std::vector<FileBacking*> backings;
  static Images& get() {
    static Images* u = [] {
      auto* made = new Images;  // never destroyed: used by the exit handler
      std::atexit(stamp_all);
      return made;
    }();
    return *u;
  }
  static void stamp_all();
  static void release_all();
  void add(FileBacking* b) {
    std::lock_guard<std::mutex> lock(mutex);
    backings.push_back(b);
  }
  void remove(FileBacking* b) {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = backings.begin(); it != backings.end(); ++it)
      if (*it == b) {
        backings.erase(it);
        return;
      }
  }
};

// The image is mapped into memory where it can be, so that a call moves its
// sectors with plain copies instead of a system call per run of sectors.
//
// Whether another program changed the image is known without a system call
// per look where the host allows: the kernel's notices name the image when
// any program writes it, changes its stamp or puts another file in its place,
// and processes of ours that write through their mapping (which the kernel
// reports to nobody) bump the image's shared counter. Only then do we look at
// the image itself. Our own writes set the modification time once, when the
// image is flushed or let go.
//
// Without notices or without the counter, we look at the image's stat at
// every call. Writes through a mapping do not reliably change the file's
// modification time, so after writing we then set it ourselves, to a value we
// pick: one call that both tells other programs the image changed and lets us
// know the stamp we will see at our next look without asking for it.
class FileBacking : public Backing {
 public:
  FileBacking(std::string path, int fd, bool writable, const struct stat& st)
      : path_(std::move(path)), fd_(fd), writable_(writable) {
    // The image is looked at by its name in its folder, held open: a short
    // lookup instead of the whole path.
    std::size_t cut = path_.find_last_of('/');
    std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : path_.substr(0, cut);
    folder_fd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    name_ = cut == std::string::npos ? path_ : path_.substr(cut + 1);
    // Made after the file was opened: its first look is a full one, which
    // covers a change in between.
    watch_ = std::make_unique<dos::watch::WatchedName>(folder, name_);
    counter_ = std::make_unique<dos::watch::SharedCounter>(st.st_dev, st.st_ino);
    adopt(st);
    Images::get().add(this);
  }
  ~FileBacking() override {
    if (unstamped_) stamp();
    Images::get().remove(this);
    unmap();
    if (fd_ >= 0) ::close(fd_);
    if (folder_fd_ >= 0) ::close(folder_fd_);
  }
  std::uint64_t size() const override { return static_cast<std::uint64_t>(seen_.size); }
  bool mapped() const override { return map_ != nullptr; }

  bool read(std::uint64_t offset, void* buffer, std::size_t count) override {
    if (map_) {
      if (offset > map_size_ || count > map_size_ - offset) return false;
      return count == 0 || guarded_copy(buffer, map_ + offset, count);
    }
    auto* p = static_cast<char*>(buffer);
    while (count > 0) {
      ssize_t n = ::pread(fd_, p, count, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      offset += static_cast<std::uint64_t>(n);
      count -= static_cast<std::size_t>(n);
    }
    return true;
  }

  bool write(std::uint64_t offset, const void* buffer, std::size_t count) override {
    if (!writable_) return false;
    if (map_) {
      if (offset > map_size_ || count > map_size_ - offset) return false;
      return count == 0 || guarded_copy(map_ + offset, buffer, count);
    }
    const auto* p = static_cast<const char*>(buffer);
    while (count > 0) {
      ssize_t n = ::pwrite(fd_, p, count, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      offset += static_cast<std::uint64_t>(n);
      count -= static_cast<std::size_t>(n);
    }
    return true;
  }

  bool sync() override {
    if (unstamped_) stamp();
    return ::fsync(fd_) == 0;
  }

  int check_changed() override {
    // Both asked each time: each look clears what it reports. Without
    // notices (changed() is then always true) or without the counter, the
    // image is looked at at every call.
    bool named = watch_->changed();
    if (!counter_->valid()) return look();
    bool theirs = counter_->changed();
    if (!theirs && !named) return 0;
    int rc = look();
    // Written through another process's mapping: the stat may not show it.
    return rc == 0 && theirs ? 1 : rc;
  }

  void note_own_writes() override {
    if (map_) counter_->bump();
    if (map_ && noticed()) {
      unstamped_ = true;
      return;
    }
    stamp();
  }

 private:
  bool noticed() const { return watch_->valid() && counter_->valid(); }

  // Sets the modification time after writes through the mapping, and takes
  // the image's state as ours.
  void stamp() {
    unstamped_ = false;
    struct stat st {};
    if (!map_ || !stamp_ourselves()) {
      if (map_) ::futimens(fd_, nullptr);  // the mapping changes no stamp by itself
      if (fstat(fd_, &st) == 0) seen_ = identity_of(st);
    }
  }

  // The image's stat against what we last saw: 0 the same, 1 changed or
  // replaced (then adopted), 21 gone.
  int look() {
    struct stat st {};
    bool by_folder = folder_fd_ >= 0 && !name_.empty();
    int found = by_folder ? ::fstatat(folder_fd_, name_.c_str(), &st, 0) : ::stat(path_.c_str(), &st);
    if (found != 0 || !S_ISREG(st.st_mode)) return dos::ERROR_NOT_READY;
    Identity now = identity_of(st);
    if (now == seen_) return 0;
    if (now.dev != seen_.dev || now.ino != seen_.ino) {
      // Replaced by another file: follow the name, as a new medium in the drive.
      int flags = (writable_ ? O_RDWR : O_RDONLY) | O_CLOEXEC;
      int fd = by_folder ? ::openat(folder_fd_, name_.c_str(), flags) : ::open(path_.c_str(), flags);
      if (fd < 0) return dos::ERROR_NOT_READY;
      unmap();
      ::close(fd_);
      fd_ = fd;
      unstamped_ = false;  // that was the file now gone
      if (fstat(fd_, &st) != 0) return dos::ERROR_NOT_READY;
      counter_ = std::make_unique<dos::watch::SharedCounter>(st.st_dev, st.st_ino);
    }
    adopt(st);
    return 1;
  }

  // Takes st as what we last saw, mapping the file at its present size.
  void adopt(const struct stat& st) {
    seen_ = identity_of(st);
    if (map_ && map_size_ == static_cast<std::uint64_t>(st.st_size)) return;
    unmap();
    if (st.st_size <= 0) return;
    // Writing into a hole of a sparse image through the mapping would fault
    // when the host disk is full; such an image gets its blocks first, and is
    // served by pwrite (which reports the full disk) when that fails.
    if (writable_ && st.st_blocks * 512 < st.st_size && ::posix_fallocate(fd_, 0, st.st_size) != 0) return;
    install_sigbus_guard();
    int prot = PROT_READ | (writable_ ? PROT_WRITE : 0);
    // Not populated in advance: pages mapped ahead are mapped for reading, and
    // the first write to each then costs a second fault, more than the first
    // touch of a page that was not mapped at all.
    int flags = MAP_SHARED;
    void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), prot, flags, fd_, 0);
    if (p == MAP_FAILED) return;  // pread and pwrite serve instead
    map_ = static_cast<std::uint8_t*>(p);
    map_size_ = static_cast<std::uint64_t>(st.st_size);
  }

  void unmap() {
    if (map_) ::munmap(map_, static_cast<std::size_t>(map_size_));
    map_ = nullptr;
    map_size_ = 0;
  }

  // Sets the modification time to a value later than the one we saw, and
  // remembers it. False when the host does not let us (not the file's owner)
  // or keeps a coarser time than we set.
  bool stamp_ourselves() {
    if (!exact_stamps_) return false;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    timespec last = seen_.mtime;
    if (now.tv_sec < last.tv_sec || (now.tv_sec == last.tv_sec && now.tv_nsec <= last.tv_nsec)) {
      now = last;
      if (++now.tv_nsec == 1000000000) {
        now.tv_nsec = 0;
        ++now.tv_sec;
      }
    }
    timespec times[2] = {{0, UTIME_OMIT}, now};
    if (::futimens(fd_, times) != 0) {
      exact_stamps_ = false;
      return false;
    }
    if (!stamps_checked_) {
      // Once: does the file system keep the time as we set it?
      struct stat st {};
      stamps_checked_ = true;
      if (fstat(fd_, &st) != 0 || st.st_mtim.tv_sec != now.tv_sec || st.st_mtim.tv_nsec != now.tv_nsec) {
        exact_stamps_ = false;
        if (fstat(fd_, &st) == 0) seen_ = identity_of(st);
        return true;
      }
    }
    seen_.mtime = now;
    return true;
  }

  std::string path_;
  int fd_;
  bool writable_;
  int folder_fd_ = -1;
  std::string name_;  // of the image in its folder
  Identity seen_;
  std::uint8_t* map_ = nullptr;
  std::uint64_t map_size_ = 0;
  bool exact_stamps_ = true;
  bool stamps_checked_ = false;
  std::unique_ptr<dos::watch::WatchedName> watch_;
  std::unique_ptr<dos::watch::SharedCounter> counter_;
  bool unstamped_ = false;  // written through the mapping since the stamp was last set

  friend struct Images;
};

void Images::stamp_all() {
  Images& u = get();
  std::lock_guard<std::mutex> lock(u.mutex);
  for (FileBacking* b : u.backings)
    if (b->unstamped_) b->stamp();
}

void Images::release_all() {
  Images& u = get();
  std::lock_guard<std::mutex> lock(u.mutex);
  for (FileBacking* b : u.backings) {
    if (b->unstamped_) b->stamp();
    b->unmap();  // later transfers, if any, go through pread and pwrite
  }
}

class MemoryBacking : public Backing {
 public:
  explicit MemoryBacking(std::shared_ptr<std::vector<std::uint8_t>> image) : image_(std::move(image)) {}
  std::uint64_t size() const override { return image_->size(); }
  bool mapped() const override { return true; }
  bool read(std::uint64_t offset, void* buffer, std::size_t count) override {
    if (offset > image_->size() || count > image_->size() - offset) return false;
    if (count) std::memcpy(buffer, image_->data() + offset, count);
    return true;
  }
  bool write(std::uint64_t offset, const void* buffer, std::size_t count) override {
    if (offset > image_->size() || count > image_->size() - offset) return false;
    if (count) std::memcpy(image_->data() + offset, buffer, count);
    return true;
  }
  bool sync() override { return true; }
  int check_changed() override { return 0; }
  void note_own_writes() override {}

 private:
  std::shared_ptr<std::vector<std::uint8_t>> image_;
};

}  // namespace

int open_file_backing(const std::string& path, bool& writable, std::unique_ptr<Backing>& out) {
  int fd = -1;
  if (writable) {
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) writable = false;
    else if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? dos::ERROR_FILE_NOT_FOUND : dos::ERROR_ACCESS_DENIED;
  }
  if (fd < 0) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? dos::ERROR_FILE_NOT_FOUND : dos::ERROR_ACCESS_DENIED;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return dos::ERROR_ACCESS_DENIED;
  }
  out = std::make_unique<FileBacking>(path, fd, writable, st);
  return 0;
}

std::unique_ptr<Backing> memory_backing(std::shared_ptr<std::vector<std::uint8_t>> image) {
  return std::make_unique<MemoryBacking>(std::move(image));
}

}  // namespace dos::fat::detail

namespace dos::fat {
void release_images() { detail::Images::release_all(); }
}  // namespace dos::fat
