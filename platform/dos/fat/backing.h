// Where an image's bytes live: a host file (pread/pwrite) or a buffer in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dos::fat::detail {

class Backing {
 public:
  virtual ~Backing() = default;
  virtual std::uint64_t size() const = 0;
  // Whole transfers only: false when fewer bytes than asked could be moved.
  virtual bool read(std::uint64_t offset, void* buffer, std::size_t count) = 0;
  virtual bool write(std::uint64_t offset, const void* buffer, std::size_t count) = 0;
  virtual bool sync() = 0;
  // True when reads and writes are copies in memory (no system call each).
  virtual bool mapped() const = 0;
  // 0 when the image is as we last saw it; 1 when another program changed or
  // replaced it (the backing is then reopened and size() is current);
  // dos::ERROR_NOT_READY when the image is gone.
  virtual int check_changed() = 0;
  // Takes the image's current state as ours after we wrote to it.
  virtual void note_own_writes() = 0;
};

// 0, dos::ERROR_FILE_NOT_FOUND or dos::ERROR_ACCESS_DENIED. writable is
// cleared when the file may only be read.
int open_file_backing(const std::string& path, bool& writable, std::unique_ptr<Backing>& out);
std::unique_ptr<Backing> memory_backing(std::shared_ptr<std::vector<std::uint8_t>> image);

}  // namespace dos::fat::detail
