// An open file of a host-folder drive: reads and writes at absolute offsets,
// a short write when the host file system is full, the archive bit on the
// first change, and the last-write stamp and read-only bit applied at close.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/dos/hostdir/host_state.h"
#include "platform/dos/hostdir/hostdir.h"

namespace dos::hostdir::detail {
namespace {

// The most Linux moves in one read or write.
constexpr std::uint32_t kMaxTransfer = 0x7FFFF000;

class HostFile final : public dos::detail::DriveFile {
 public:
  HostFile(std::shared_ptr<Shared> shared, int fd, std::string path, bool created, bool read_only_at_close,
           const struct stat* opened)
      : shared_(std::move(shared)), fd_(fd), path_(std::move(path)), changed_(created),
        read_only_at_close_(read_only_at_close), size_known_(created) {
    if (opened != nullptr && !created) {
      as_opened_ = true;
      opened_size_ = static_cast<std::uint32_t>(std::min<off_t>(opened->st_size, 0xFFFFFFFF));
      opened_mtime_ = opened->st_mtim.tv_sec;
    }
  }
  ~HostFile() override {
    if (fd_ >= 0) close();
  }

  int read(std::uint32_t offset, void* buffer, std::uint32_t count, std::uint32_t* done) override {
    *done = 0;
    as_opened_ = false;
    auto* p = static_cast<char*>(buffer);
    while (*done < count) {
      std::uint32_t want = count - *done;
      ssize_t n = pread(fd_, p + *done, want, static_cast<off_t>(offset) + *done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return dos::ERROR_READ_FAULT;
      if (n == 0) break;
      *done += static_cast<std::uint32_t>(n);
      // A regular file reads short only at its end: no need to ask again for the zero.
      if (static_cast<std::uint32_t>(n) < want && want <= kMaxTransfer) break;
    }
    return 0;
  }

  int write(std::uint32_t offset, const void* buffer, std::uint32_t count, std::uint32_t* done) override {
    *done = 0;
    as_opened_ = false;
    if (count == 0) return 0;
    note_change();
    const auto* p = static_cast<const char*>(buffer);
    while (*done < count) {
      ssize_t n = pwrite(fd_, p + *done, count - *done, static_cast<off_t>(offset) + *done);
      if (n < 0 && errno == EINTR) continue;
      // A full medium: what fits is written, and the short count says so.
      if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) break;
      if (n < 0) return errno == EROFS ? dos::ERROR_WRITE_PROTECT : dos::ERROR_WRITE_FAULT;
      if (n == 0) break;
      *done += static_cast<std::uint32_t>(n);
    }
    if (size_known_ && *done) {
      std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{offset} + *done, 0xFFFFFFFF);
      size_ = std::max(size_, static_cast<std::uint32_t>(end));
    }
    return 0;
  }

  // The host's size, until this handle changes the file: from then on the
  // handle keeps count itself (each write asks for it, and a file being
  // written is ours). Before the first read or write, the look made when it
  // was opened.
  std::uint32_t size() const override {
    if (size_known_) return size_;
    if (as_opened_) return opened_size_;
    struct stat st {};
    if (fstat(fd_, &st) != 0) return 0;
    auto size = static_cast<std::uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
    if (changed_) {
      size_ = size;
      size_known_ = true;
    }
    return size;
  }

  int truncate(std::uint32_t size) override {
    as_opened_ = false;
    note_change();
    size_known_ = false;
    if (ftruncate(fd_, static_cast<off_t>(size)) != 0) return dos_error(errno, dos::ERROR_WRITE_FAULT);
    size_ = size;
    size_known_ = true;
    return 0;
  }

  int get_stamp(std::uint16_t* date, std::uint16_t* time) override {
    if (stamp_pending_) {
      *date = date_;
      *time = time_;
      return 0;
    }
    if (as_opened_) {
      dos_stamp_from_host(opened_mtime_, date, time);
      return 0;
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0) return dos::ERROR_READ_FAULT;
    dos_stamp_from_host(st.st_mtim.tv_sec, date, time);
    return 0;
  }

  int set_stamp(std::uint16_t date, std::uint16_t time) override {
    stamp_pending_ = true;
    date_ = date;
    time_ = time;
    return 0;
  }

  int flush() override { return fsync(fd_) == 0 ? 0 : dos::ERROR_WRITE_FAULT; }

  int close() override {
    if (fd_ < 0) return dos::ERROR_INVALID_HANDLE;
    int result = 0;
    if (stamp_pending_) {
      struct stat before {};
      bool known = !changed_ && fstat(fd_, &before) == 0;
      struct timespec times[2];
      times[0].tv_sec = 0;
      times[0].tv_nsec = UTIME_OMIT;
      times[1].tv_sec = host_time_from_dos(date_, time_);
      times[1].tv_nsec = 0;
      if (futimens(fd_, times) != 0) result = dos_error(errno, dos::ERROR_ACCESS_DENIED);
      else if (known && !changed_) shared_->attributes.keep_clean_after_stamp(path_, before);
    }
    if (read_only_at_close_) {
      struct stat st {};
      if (fstat(fd_, &st) == 0 && fchmod(fd_, st.st_mode & 07777 & ~mode_t(0222)) != 0 && result == 0)
        result = dos_error(errno, dos::ERROR_ACCESS_DENIED);
    }
    if (::close(fd_) != 0 && result == 0) result = dos::ERROR_WRITE_FAULT;
    fd_ = -1;
    return result;
  }

 private:
  // The first change of the content sets the archive bit.
  void note_change() {
    if (changed_) return;
    changed_ = true;
    struct stat st {};
    if (fstat(fd_, &st) == 0) shared_->attributes.mark_changed(fd_, st);
  }

  std::shared_ptr<Shared> shared_;
  int fd_;
  std::string path_;
  bool changed_;
  bool read_only_at_close_;
  bool stamp_pending_ = false;
  mutable bool size_known_;  // a file made or cut by the drive starts empty
  mutable std::uint32_t size_ = 0;
  // The look made at the open still describes the file: it has not been read
  // or written through this handle since.
  bool as_opened_ = false;
  std::uint32_t opened_size_ = 0;
  std::time_t opened_mtime_ = 0;
  std::uint16_t date_ = 0;
  std::uint16_t time_ = 0;
};

}  // namespace

std::unique_ptr<dos::detail::DriveFile> open_host_file(std::shared_ptr<Shared> shared, int fd, std::string path,
                                                       bool created, bool read_only_at_close,
                                                       const struct stat* opened) {
  return std::make_unique<HostFile>(std::move(shared), fd, std::move(path), created, read_only_at_close, opened);
}

}  // namespace dos::hostdir::detail
