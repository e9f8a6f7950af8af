// Opening an image as a drive.
#include "platform/dos/fat/fat.h"
#include "platform/dos/fat/volume.h"

namespace dos::fat {

namespace {
// The drive is made only once the volume has mounted; on an error the code is passed on and out
// stays as it was.
int open_with(std::unique_ptr<detail::Backing> backing, dos::detail::DriveKind kind, bool read_only,
              std::shared_ptr<dos::detail::Drive>& out) {
  auto v = std::make_shared<detail::Volume>(std::move(backing), kind, read_only);
  if (int rc = v->mount()) return rc;
  out = detail::make_drive(std::move(v));
  return 0;
}
}  // namespace

int open_volume(const std::string& host_path, dos::detail::DriveKind kind, bool read_only,
                std::shared_ptr<dos::detail::Drive>& out) {
  bool writable = !read_only;
  std::unique_ptr<detail::Backing> backing;
  if (int rc = detail::open_file_backing(host_path, writable, backing)) return rc;
  // The flag is taken from writable after the backing is opened, not from the read_only argument.
  return open_with(std::move(backing), kind, !writable, out);
}

int open_volume_memory(std::shared_ptr<std::vector<std::uint8_t>> image, dos::detail::DriveKind kind,
                       bool read_only, std::shared_ptr<dos::detail::Drive>& out) {
  // Refused before a backing is built, with the code mount() gives for an image without a usable
  // volume.
  if (!image) return dos::ERROR_NOT_DOS_DISK;
  return open_with(detail::memory_backing(std::move(image)), kind, read_only, out);
}

}  // namespace dos::fat
