// A diskette drive over the FAT driver: media in and out, write protection,
// and open files that belong to the medium they were opened on.
#include "platform/machine/diskette_drive.h"

#include <sys/stat.h>

#include "platform/dos/watch/watch.h"

namespace machine::detail {

using namespace dos::detail;

namespace {

// An open file of one medium: once that medium has left the drive, every call
// fails instead of writing into whatever image is in the drive now.
class DisketteFile : public DriveFile {
 public:
  DisketteFile(const DisketteDrive* drive, std::shared_ptr<Drive> volume, std::unique_ptr<DriveFile> inner)
      : drive_(drive), generation_(drive->generation()), volume_(std::move(volume)), inner_(std::move(inner)) {}

  int read(std::uint32_t offset, void* buffer, std::uint32_t count, std::uint32_t* done) override {
    *done = 0;
    int r = same_medium();
    return r ? r : inner_->read(offset, buffer, count, done);
  }
  int write(std::uint32_t offset, const void* buffer, std::uint32_t count, std::uint32_t* done) override {
    *done = 0;
    int r = same_medium();
    return r ? r : inner_->write(offset, buffer, count, done);
  }
  std::uint32_t size() const override { return inner_->size(); }
  int truncate(std::uint32_t size) override {
    int r = same_medium();
    return r ? r : inner_->truncate(size);
  }
  int get_stamp(std::uint16_t* date, std::uint16_t* time) override { return inner_->get_stamp(date, time); }
  int set_stamp(std::uint16_t date, std::uint16_t time) override { return inner_->set_stamp(date, time); }
  int flush() override {
    int r = same_medium();
    return r ? r : inner_->flush();
  }
  int close() override {
    int r = same_medium();
    return r ? r : inner_->close();
  }

 private:
  int same_medium() const {
    if (drive_->generation() == generation_) return 0;
    return drive_->image().empty() ? dos::ERROR_NOT_READY : dos::ERROR_WRONG_DISK;
  }
  // Members in this order: the inner file goes before the volume it lives on.
  const DisketteDrive* drive_;
  std::uint64_t generation_;
  std::shared_ptr<Drive> volume_;
  std::unique_ptr<DriveFile> inner_;
};

}  // namespace

void DisketteDrive::set_medium(const std::string& image, bool write_protect) {
  image_ = image;
  protect_ = write_protect;
  ++generation_;
  volume_.reset();
  opened_ = false;
  open_error_ = 0;
}

int DisketteDrive::medium(Drive*& out) {
  out = nullptr;
  if (image_.empty()) return dos::ERROR_NOT_READY;
  if (!opened_ || open_error_) {
    opened_ = true;
    volume_.reset();
    struct stat st;
    if (::stat(image_.c_str(), &st) != 0) {
      open_error_ = dos::ERROR_NOT_READY;  // the image file is gone: as good as no diskette
    } else if (static_cast<std::uint64_t>(st.st_size) > dos::fat::format_bytes(capacity_)) {
      open_error_ = dos::ERROR_NOT_DOS_DISK;  // a medium this drive cannot read
    } else {
      int r = dos::fat::open_volume(image_, DriveKind::removable, protect_, volume_);
      open_error_ = r == 0 ? 0 : r == dos::ERROR_FILE_NOT_FOUND ? dos::ERROR_NOT_READY : dos::ERROR_NOT_DOS_DISK;
      if (r) volume_.reset();
    }
  }
  if (open_error_) return open_error_;
  out = volume_.get();
  return 0;
}

std::unique_ptr<DriveFile> DisketteDrive::wrap(std::unique_ptr<DriveFile> file) {
  if (!file) return file;
  return std::make_unique<DisketteFile>(this, volume_, std::move(file));
}

int DisketteDrive::check_ready() {
  dos::watch::PollScope one_read;  // the state file and the image: one read of the change notices
  if (before_call) before_call();
  Drive* v = nullptr;
  int r = medium(v);
  return r ? r : v->check_ready();
}

#define VR_FORWARD(call)        \
  Drive* v = nullptr;           \
  if (int r = medium(v)) return r; \
  return v->call

int DisketteDrive::list(const Components& directory, std::vector<Entry>& out) { VR_FORWARD(list(directory, out)); }
int DisketteDrive::stat(const Components& path, Entry& out) { VR_FORWARD(stat(path, out)); }
int DisketteDrive::remove(const Components& path) { VR_FORWARD(remove(path)); }
int DisketteDrive::rename(const Components& from, const Components& to) { VR_FORWARD(rename(from, to)); }
int DisketteDrive::make_directory(const Components& path) { VR_FORWARD(make_directory(path)); }
int DisketteDrive::remove_directory(const Components& path) { VR_FORWARD(remove_directory(path)); }
int DisketteDrive::set_attributes(const Components& path, std::uint8_t attributes) {
  VR_FORWARD(set_attributes(path, attributes));
}
int DisketteDrive::set_stamp(const Components& path, std::uint16_t date, std::uint16_t time) {
  VR_FORWARD(set_stamp(path, date, time));
}
int DisketteDrive::space(Space& out) { VR_FORWARD(space(out)); }
#undef VR_FORWARD

int DisketteDrive::open(const Components& path, unsigned access, std::unique_ptr<DriveFile>& out) {
  Drive* v = nullptr;
  if (int r = medium(v)) return r;
  std::unique_ptr<DriveFile> file;
  int r = v->open(path, access, file);
  if (r == 0) out = wrap(std::move(file));
  return r;
}

int DisketteDrive::create(const Components& path, std::uint8_t attributes, std::unique_ptr<DriveFile>& out) {
  Drive* v = nullptr;
  if (int r = medium(v)) return r;
  std::unique_ptr<DriveFile> file;
  int r = v->create(path, attributes, file);
  if (r == 0) out = wrap(std::move(file));
  return r;
}

}  // namespace machine::detail
