// A temporary host folder for the host-folder drive tests, with small helpers
// to put files into it and read them back the way a host program would.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dos/drive.h"

namespace hostdir_test {

class HostFolder {
 public:
  HostFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vr-hostdir-XXXXXX";
    path_ = mkdtemp(pattern.data());
  }
  ~HostFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string at(const std::string& relative) const { return path_ + "/" + relative; }

  void put(const std::string& relative, const std::string& content) const {
    std::filesystem::path p = at(relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  void dir(const std::string& relative) const { std::filesystem::create_directories(at(relative)); }
  std::string get(const std::string& relative) const {
    std::ifstream in(at(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& relative) const {
    struct stat st {};
    return lstat(at(relative).c_str(), &st) == 0;
  }
  std::string xattr(const std::string& relative, const char* name) const {
    char buffer[64];
    ssize_t n = getxattr(at(relative).c_str(), name, buffer, sizeof buffer);
    return n < 0 ? std::string("(none)") : std::string(buffer, static_cast<std::size_t>(n));
  }

 private:
  std::string path_;
};

// Reads a whole file through the drive; "(error N)" on failure.
inline std::string read_through(dos::detail::Drive& drive, const dos::detail::Components& path) {
  std::unique_ptr<dos::detail::DriveFile> file;
  if (int e = drive.open(path, 0, file)) return "(error " + std::to_string(e) + ")";
  std::string out(file->size(), '\0');
  std::uint32_t done = 0;
  file->read(0, out.data(), static_cast<std::uint32_t>(out.size()), &done);
  file->close();
  out.resize(done);
  return out;
}

// Creates a file through the drive with the given content. 0 or the error.
inline int write_through(dos::detail::Drive& drive, const dos::detail::Components& path, const std::string& content,
                         std::uint8_t attributes = 0) {
  std::unique_ptr<dos::detail::DriveFile> file;
  if (int e = drive.create(path, attributes, file)) return e;
  std::uint32_t done = 0;
  int e = file->write(0, content.data(), static_cast<std::uint32_t>(content.size()), &done);
  int c = file->close();
  return e ? e : c;
}

}  // namespace hostdir_test
