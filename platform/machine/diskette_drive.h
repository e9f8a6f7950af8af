// A diskette drive: a removable drive that may hold a medium (a FAT image
// opened through the FAT driver), write-protected or not. Without a medium it
// is not ready (21); a medium it cannot read gives 26. Files opened on one
// medium stop working when the medium changes (21, or 34 when another one is in).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/dos/drive.h"
#include "platform/dos/fat/fat.h"

namespace machine::detail {

class DisketteDrive : public dos::detail::Drive {
 public:
  DisketteDrive(char letter, dos::fat::Format capacity) : letter_(letter), capacity_(capacity) {}

  // Called at the start of every DOS call, before the medium is looked at
  // (the machine uses it to notice a change of the state file).
  std::function<void()> before_call;

  // Puts a medium in (image "" takes it out). Opening errors show at the next call.
  void set_medium(const std::string& image, bool write_protect);
  const std::string& image() const { return image_; }
  bool protect() const { return protect_; }
  dos::fat::Format capacity() const { return capacity_; }
  std::uint64_t generation() const { return generation_; }
  char letter() const { return letter_; }

  dos::detail::DriveKind kind() const override { return dos::detail::DriveKind::removable; }
  int check_ready() override;
  int list(const dos::detail::Components& directory, std::vector<dos::detail::Entry>& out) override;
  int stat(const dos::detail::Components& path, dos::detail::Entry& out) override;
  int open(const dos::detail::Components& path, unsigned access, std::unique_ptr<dos::detail::DriveFile>& out) override;
  int create(const dos::detail::Components& path, std::uint8_t attributes,
             std::unique_ptr<dos::detail::DriveFile>& out) override;
  int remove(const dos::detail::Components& path) override;
  int rename(const dos::detail::Components& from, const dos::detail::Components& to) override;
  int make_directory(const dos::detail::Components& path) override;
  int remove_directory(const dos::detail::Components& path) override;
  int set_attributes(const dos::detail::Components& path, std::uint8_t attributes) override;
  int set_stamp(const dos::detail::Components& path, std::uint16_t date, std::uint16_t time) override;
  int space(dos::detail::Space& out) override;
  bool write_protected() const override { return protect_; }

 private:
  int medium(dos::detail::Drive*& out);  // the open volume, or the reason there is none
  std::unique_ptr<dos::detail::DriveFile> wrap(std::unique_ptr<dos::detail::DriveFile> file);

  char letter_;
  dos::fat::Format capacity_;
  std::string image_;
  bool protect_ = false;
  std::uint64_t generation_ = 1;
  std::shared_ptr<dos::detail::Drive> volume_;
  int open_error_ = 0;
  bool opened_ = false;
};

}  // namespace machine::detail
