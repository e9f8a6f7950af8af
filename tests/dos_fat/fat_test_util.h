// Helpers of the FAT driver tests: scratch folders, shell commands (mtools,
// fsck.fat), DOS paths as component lists, whole-file reads and writes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/fat/fat.h"
#include "tests/support/host_shell.h"

namespace fattest {

using dos::detail::Components;
using dos::detail::Drive;
using dos::detail::DriveFile;
using dos::detail::DriveKind;
using dos::detail::Entry;

// Gives the FAT tests a scratch folder and short calls for working on disk images in it. blank
// makes an image inside a TempDir, open_image turns its path into a Drive, and write_file,
// read_file and names work on that Drive, passing their DOS path strings through path first. The
// folder goes with its TempDir, so do not copy one: the copy's destructor would remove the same
// folder.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/vr-fat-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

using vrtest::fsck_clean;
using vrtest::Shell;
inline Shell run(const std::string& command) { return vrtest::run_shell(command); }

// "DIR\\FILE.TXT" -> {"DIR", "FILE.TXT"}; "" -> root.
inline Components path(const std::string& dos) {
  Components c;
  std::string part;
  for (char ch : dos) {
    if (ch == '\\') {
      // Empty parts are dropped: "\\A\\\\B" gives {"A", "B"}.
      if (!part.empty()) c.push_back(part);
      part.clear();
    } else {
      part += ch;
    }
  }
  if (!part.empty()) c.push_back(part);
  return c;
}

inline std::shared_ptr<Drive> open_image(const std::string& image, bool read_only = false,
                                         DriveKind kind = DriveKind::removable) {
  std::shared_ptr<Drive> d;
  int rc = dos::fat::open_volume(image, kind, read_only, d);
  // A failed open is recorded but does not end the test; the caller still gets d.
  EXPECT_EQ(rc, 0) << image;
  return d;
}

inline int write_file(Drive& d, const std::string& p, const std::string& data, std::uint8_t attributes = 0) {
  std::unique_ptr<DriveFile> f;
  if (int rc = d.create(path(p), attributes, f)) return rc;
  std::uint32_t done = 0;
  int rc = f->write(0, data.data(), static_cast<std::uint32_t>(data.size()), &done);
  // A short write that reports success still counts as a failure.
  if (rc == 0 && done != data.size()) rc = 39;
  // Closed even after a failed write, whose error then wins over the one from close.
  int crc = f->close();
  return rc ? rc : crc;
}

inline int read_file(Drive& d, const std::string& p, std::string& out) {
  std::unique_ptr<DriveFile> f;
  out.clear();
  if (int rc = d.open(path(p), 0, f)) return rc;
  out.resize(f->size());
  std::uint32_t done = 0;
  int rc = f->read(0, out.data(), static_cast<std::uint32_t>(out.size()), &done);
  // Cut to the bytes really read, so a short read leaves no zero padding.
  out.resize(done);
  f->close();
  return rc;
}

inline std::vector<std::string> names(Drive& d, const std::string& dir) {
  std::vector<Entry> list;
  std::vector<std::string> out;
  // The marker tells a failed listing from an empty one.
  if (d.list(path(dir), list) != 0) return {"<error>"};
  for (auto& e : list) out.push_back(e.name);
  return out;
}

inline std::string pattern(std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23, as the low bits of such a generator repeat quickly; seed 0 starts with
    // byte 0xC6.
    c = static_cast<char>(x >> 16);
  }
  return s;
}

inline std::string slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened gives "", just like an empty one.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string blank(const TempDir& t, const std::string& name = "a.img",
                         dos::fat::Format f = dos::fat::Format::f1440K, const char* label = nullptr) {
  std::string img = t / name;
  EXPECT_EQ(dos::fat::create_blank_image(img, f, label), 0);
  return img;
}

}  // namespace fattest
