// A handle on an open file of a FAT volume. Each call that changes the file
// rewrites its directory entry (size, first cluster, stamp) together with the
// FAT, so the entry always matches the chain on the image.
#include <algorithm>

#include "platform/dos/fat/volume.h"

namespace dos::fat::detail {
namespace {

constexpr std::uint64_t kMaxFileSize = 0xFFFFFFFFu;

std::uint32_t clusters_for(std::uint64_t bytes, std::uint32_t cluster_bytes) {
  return static_cast<std::uint32_t>((bytes + cluster_bytes - 1) / cluster_bytes);
}

class FatFile : public dos::detail::DriveFile {
 public:
  // Reads are allowed on every handle: the DOS layer enforces the open mode
  // itself and reads back written data through the same handle to verify it.
  FatFile(std::shared_ptr<Volume> v, std::shared_ptr<Node> n, bool can_write)
      : v_(std::move(v)), n_(std::move(n)), can_write_(can_write) {}

  int read(std::uint32_t offset, void* buffer, std::uint32_t count, std::uint32_t* done) override {
    *done = 0;
    std::lock_guard lock(v_->mutex);
    if (int rc = ready()) return rc;
    if (offset >= n_->size || count == 0) return 0;
    std::uint32_t len = std::min(count, n_->size - offset);
    if (!v_->transfer(*n_, offset, buffer, len, false)) return dos::ERROR_READ_FAULT;
    *done = len;
    return 0;
  }

  int write(std::uint32_t offset, const void* buffer, std::uint32_t count, std::uint32_t* done) override {
    *done = 0;
    std::lock_guard lock(v_->mutex);
    if (int rc = writable()) return rc;
    if (count == 0) return 0;
    std::uint64_t end = std::min<std::uint64_t>(static_cast<std::uint64_t>(offset) + count, kMaxFileSize);
    if (end <= offset) return 0;
    const std::uint32_t cs = v_->layout.cluster_bytes;
    const std::uint32_t keep = std::max<std::uint32_t>(static_cast<std::uint32_t>(n_->clusters.size()),
                                                       clusters_for(n_->size, cs));
    v_->grow(*n_, clusters_for(end, cs));
    std::uint64_t room = static_cast<std::uint64_t>(n_->clusters.size()) * cs;
    std::uint64_t stop = std::min(end, room);
    if (stop <= offset) {  // the medium is full before the offset: nothing fits
      v_->shrink(*n_, keep);
      return v_->finish(0);
    }
    bool ok = offset <= n_->size || v_->write_zeros(*n_, n_->size, offset);
    auto len = static_cast<std::uint32_t>(stop - offset);
    ok = ok && v_->transfer(*n_, offset, const_cast<void*>(buffer), len, true);
    if (!ok) {
      v_->shrink(*n_, keep);
      return v_->finish(dos::ERROR_WRITE_FAULT);
    }
    n_->size = std::max<std::uint32_t>(n_->size, static_cast<std::uint32_t>(stop));
    *done = len;
    int rc = v_->store_node(*n_, true);
    return v_->finish(rc);
  }

  std::uint32_t size() const override { return n_ ? n_->size : 0; }

  int truncate(std::uint32_t size) override {
    std::lock_guard lock(v_->mutex);
    if (int rc = writable()) return rc;
    const std::uint32_t cs = v_->layout.cluster_bytes;
    if (size <= n_->size) {
      n_->size = size;
      v_->shrink(*n_, clusters_for(size, cs));
    } else {
      const auto keep = static_cast<std::uint32_t>(n_->clusters.size());
      v_->grow(*n_, clusters_for(size, cs));
      if (n_->clusters.size() < clusters_for(size, cs)) {
        v_->shrink(*n_, keep);
        return v_->finish(dos::ERROR_HANDLE_DISK_FULL);
      }
      if (!v_->write_zeros(*n_, n_->size, size)) {
        v_->shrink(*n_, std::max(keep, clusters_for(n_->size, cs)));
        return v_->finish(dos::ERROR_WRITE_FAULT);
      }
      n_->size = size;
    }
    int rc = v_->store_node(*n_, true);
    return v_->finish(rc);
  }

  int get_stamp(std::uint16_t* date, std::uint16_t* time) override {
    std::lock_guard lock(v_->mutex);
    if (int rc = ready()) return rc;
    *date = n_->stamp.date;
    *time = n_->stamp.time;
    return 0;
  }

  // The stamp of an open file reaches its entry with the next change of the
  // file or at the latest when it is closed, as DOS keeps it until then.
  int set_stamp(std::uint16_t date, std::uint16_t time) override {
    std::lock_guard lock(v_->mutex);
    if (int rc = ready()) return rc;
    if (v_->read_only) return dos::ERROR_WRITE_PROTECT;
    n_->stamp.date = date;
    n_->stamp.time = time;
    n_->stamp_fixed = true;
    n_->stamp_unstored = true;
    return 0;
  }

  int flush() override {
    std::lock_guard lock(v_->mutex);
    if (int rc = ready()) return rc;
    int rc = v_->finish(0);
    if (rc == 0 && !v_->read_only && !v_->sync()) rc = dos::ERROR_WRITE_FAULT;
    return rc;
  }

  int close() override {
    std::lock_guard lock(v_->mutex);
    if (!n_) return dos::ERROR_INVALID_HANDLE;
    int rc = 0;
    if (n_->stamp_unstored) {
      // Another program may have changed the image since our last call.
      rc = v_->refresh();
      if (rc == 0) rc = ready();
      if (rc == 0) rc = v_->finish(v_->store_node(*n_, false));
    }
    n_.reset();
    return rc;
  }

 private:
  int ready() {
    if (!n_) return dos::ERROR_INVALID_HANDLE;
    return v_->revalidate(*n_);
  }
  int writable() {
    if (int rc = ready()) return rc;
    if (!can_write_) return dos::ERROR_ACCESS_DENIED;
    if (v_->read_only) return dos::ERROR_WRITE_PROTECT;
    return 0;
  }

  std::shared_ptr<Volume> v_;
  std::shared_ptr<Node> n_;
  bool can_write_;
};

}  // namespace

std::unique_ptr<dos::detail::DriveFile> make_file(std::shared_ptr<Volume> volume, std::shared_ptr<Node> node,
                                                  unsigned access) {
  return std::make_unique<FatFile>(std::move(volume), std::move(node), access != 0);
}

}  // namespace dos::fat::detail
