// Backings of an image: a host file read and written with pread/pwrite and
// watched through its stat identity, or a buffer in memory.
#include "platform/dos/fat/backing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dos::fat::detail {
namespace {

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

class FileBacking : public Backing {
 public:
  FileBacking(std::string path, int fd, bool writable) : path_(std::move(path)), fd_(fd), writable_(writable) {
    struct stat st {};
    if (fstat(fd_, &st) == 0) seen_ = identity_of(st);
  }
  ~FileBacking() override {
    if (fd_ >= 0) ::close(fd_);
  }
  std::uint64_t size() const override { return static_cast<std::uint64_t>(seen_.size); }

  bool read(std::uint64_t offset, void* buffer, std::size_t count) override {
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

  bool sync() override { return ::fsync(fd_) == 0; }

  int check_changed() override {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 21;
    Identity now = identity_of(st);
    if (now == seen_) return 0;
    if (now.dev != seen_.dev || now.ino != seen_.ino) {
      // Replaced by another file: follow the name, as a new medium in the drive.
      int fd = ::open(path_.c_str(), (writable_ ? O_RDWR : O_RDONLY) | O_CLOEXEC);
      if (fd < 0) return 21;
      ::close(fd_);
      fd_ = fd;
      if (fstat(fd_, &st) != 0) return 21;
      now = identity_of(st);
    }
    seen_ = now;
    return 1;
  }

  void note_own_writes() override {
    struct stat st {};
    if (fstat(fd_, &st) == 0) seen_ = identity_of(st);
  }

 private:
  std::string path_;
  int fd_;
  bool writable_;
  Identity seen_;
};

class MemoryBacking : public Backing {
 public:
  explicit MemoryBacking(std::shared_ptr<std::vector<std::uint8_t>> image) : image_(std::move(image)) {}
  std::uint64_t size() const override { return image_->size(); }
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
    else if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? 2 : 5;
  }
  if (fd < 0) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? 2 : 5;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 5;
  }
  out = std::make_unique<FileBacking>(path, fd, writable);
  return 0;
}

std::unique_ptr<Backing> memory_backing(std::shared_ptr<std::vector<std::uint8_t>> image) {
  return std::make_unique<MemoryBacking>(std::move(image));
}

}  // namespace dos::fat::detail
