// An open file of a share: reads and writes at absolute offsets, a short
// write when the share is full, and the stamp and read-only bit set through
// the handle applied when it is closed.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/hostdir/hostdir.h"
#include "platform/dos/share/share_internal.h"

namespace dos::share::detail {

namespace {

class ShareFile final : public dos::detail::DriveFile {
 public:
  ShareFile(std::shared_ptr<Connection> c, SMBCFILE* file, std::string host_path, std::uint32_t size,
            bool read_only_at_close)
      : c_(std::move(c)), file_(file), host_path_(std::move(host_path)), size_(size),
        read_only_at_close_(read_only_at_close) {}
  ~ShareFile() override {
    if (file_) close();
  }

  int read(std::uint32_t offset, void* buffer, std::uint32_t count, std::uint32_t* done) override {
    *done = 0;
    std::lock_guard<std::mutex> lock(c_->mutex);
    if (int e = seek(offset)) return e;
    auto* p = static_cast<char*>(buffer);
    while (*done < count) {
      errno = 0;
      std::uint32_t want = count - *done;
      ssize_t n = c_->smb->read(c_->ctx)(c_->ctx, file_, p + *done, want);
      if (n < 0) return dos_error(errno, dos::ERROR_READ_FAULT);
      *done += static_cast<std::uint32_t>(n);
      // The library reads all it is asked for unless the file ends first: no
      // need to ask the server again for the zero.
      if (static_cast<std::uint32_t>(n) < want) break;
    }
    return 0;
  }

  int write(std::uint32_t offset, const void* buffer, std::uint32_t count, std::uint32_t* done) override {
    *done = 0;
    if (count == 0) return 0;
    std::lock_guard<std::mutex> lock(c_->mutex);
    if (int e = seek(offset)) return e;
    const auto* p = static_cast<const char*>(buffer);
    while (*done < count) {
      errno = 0;
      ssize_t n = c_->smb->write(c_->ctx)(c_->ctx, file_, p + *done, count - *done);
      // A full share: what fits is written, and the short count says so.
      if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) break;
      if (n < 0) return dos_error(errno, dos::ERROR_WRITE_FAULT);
      if (n == 0) break;
      *done += static_cast<std::uint32_t>(n);
    }
    std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{offset} + *done, 0xFFFFFFFF);
    size_ = std::max(size_, static_cast<std::uint32_t>(end));
    return 0;
  }

  std::uint32_t size() const override { return size_; }

  int truncate(std::uint32_t size) override {
    std::lock_guard<std::mutex> lock(c_->mutex);
    errno = 0;
    if (c_->smb->ftruncate(c_->ctx)(c_->ctx, file_, static_cast<off_t>(size)) != 0)
      return dos_error(errno, dos::ERROR_WRITE_FAULT);
    size_ = size;
    return 0;
  }

  int get_stamp(std::uint16_t* date, std::uint16_t* time) override {
    if (stamp_set_) {
      *date = date_;
      *time = time_;
      return 0;
    }
    std::lock_guard<std::mutex> lock(c_->mutex);
    struct stat st {};
    errno = 0;
    if (c_->smb->fstat(c_->ctx)(c_->ctx, file_, &st) != 0 &&
        c_->smb->stat(c_->ctx)(c_->ctx, url_of(*c_, host_path_).c_str(), &st) != 0)
      return dos_error(errno, dos::ERROR_ACCESS_DENIED);
    dos::hostdir::detail::dos_stamp_from_host(st.st_mtime, date, time);
    return 0;
  }

  int set_stamp(std::uint16_t date, std::uint16_t time) override {
    stamp_set_ = true;
    date_ = date;
    time_ = time;
    return 0;
  }

  // Every write has reached the server when it returns; the client library
  // has no call that asks the server for more.
  int flush() override { return 0; }

  int close() override {
    if (!file_) return 0;
    std::lock_guard<std::mutex> lock(c_->mutex);
    // The attributes to keep through the stamp's setting, asked of the open
    // handle (one request; by path it takes three).
    bool finish = stamp_set_ || read_only_at_close_;
    struct stat st {};
    std::uint8_t bits = dos::_A_ARCH;
    bool known = finish && c_->smb->fstat(c_->ctx)(c_->ctx, file_, &st) == 0;
    errno = 0;
    int r = c_->smb->close(c_->ctx)(c_->ctx, file_) == 0 ? 0 : dos_error(errno, dos::ERROR_WRITE_FAULT);
    file_ = nullptr;
    if (!finish) return r;
    // A handle open for writing only may not read them: the path does.
    if (!known) known = c_->smb->stat(c_->ctx)(c_->ctx, url_of(*c_, host_path_).c_str(), &st) == 0;
    if (known) bits = attributes_of_mode(st.st_mode);
    if (read_only_at_close_) bits |= dos::_A_RDONLY;
    int e = stamp_set_ ? set_times(*c_, host_path_, date_, time_, bits, false)
                       : set_dos_attributes(*c_, host_path_, bits, false);
    if (e && !r) r = e;
    return r;
  }

 private:
  int seek(std::uint32_t offset) {
    errno = 0;
    if (c_->smb->lseek(c_->ctx)(c_->ctx, file_, static_cast<off_t>(offset), SEEK_SET) < 0)
      return dos_error(errno, dos::ERROR_SEEK);
    return 0;
  }

  std::shared_ptr<Connection> c_;
  SMBCFILE* file_;
  std::string host_path_;
  std::uint32_t size_;
  bool read_only_at_close_;
  bool stamp_set_ = false;
  std::uint16_t date_ = 0, time_ = 0;
};

}  // namespace

std::unique_ptr<dos::detail::DriveFile> open_share_file(std::shared_ptr<Connection> c, SMBCFILE* file,
                                                        std::string host_path, std::uint32_t size,
                                                        bool read_only_at_close) {
  return std::make_unique<ShareFile>(std::move(c), file, std::move(host_path), size, read_only_at_close);
}

}  // namespace dos::share::detail
