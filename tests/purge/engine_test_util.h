// Helpers of the engine tests: files put on the machine's drives through the
// DOS layer, a drive's tree read back, the image in a diskette drive, and a
// run of the engine test program under a script.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/machine/machine.h"
#include "tests/purge/engine_program.h"
#include "tests/support/test_machine.h"

namespace enginetest {

// A file made through the DOS layer, its directory made first when missing,
// with the given attributes and, when date is not 0xFFFF, that stamp.
inline void put_file(const std::string& path, const std::string& bytes = "data", unsigned attributes = 0,
                     unsigned date = 0xFFFF, unsigned time = 0) {
  std::string directory = path.substr(0, path.rfind('\\'));
  for (std::size_t at = 3; at <= directory.size(); ++at) {
    if (at == directory.size() || directory[at] == '\\') dos::_mkdir(directory.substr(0, at).c_str());
  }
  int handle = -1;
  ASSERT_EQ(dos::_dos_creat(path.c_str(), dos::_A_NORMAL, &handle), 0u) << path;
  unsigned written = 0;
  ASSERT_EQ(dos::_dos_write(handle, bytes.data(), static_cast<unsigned>(bytes.size()), &written), 0u) << path;
  if (date != 0xFFFF) {
    ASSERT_EQ(dos::_dos_setftime(handle, date, time), 0u) << path;
  }
  ASSERT_EQ(dos::_dos_close(handle), 0u) << path;
  if (attributes != 0) {
    ASSERT_EQ(dos::_dos_setfileattr(path.c_str(), attributes), 0u) << path;
  }
}

inline void put_directory(const std::string& path) { ASSERT_EQ(dos::_mkdir(path.c_str()), 0) << path; }

// Every name below directory (which ends with a backslash), hidden and system
// ones included, sorted; directories end with a backslash.
inline std::vector<std::string> tree(const std::string& directory) {
  std::vector<std::string> out;
  dos::find_t entry;
  std::string pattern = directory + "*.*";
  unsigned mask = dos::_A_HIDDEN | dos::_A_SYSTEM | dos::_A_SUBDIR | dos::_A_RDONLY | dos::_A_ARCH;
  std::vector<std::string> below;
  for (unsigned r = dos::_dos_findfirst(pattern.c_str(), mask, &entry); r == 0; r = dos::_dos_findnext(&entry)) {
    std::string name = entry.name;
    if (name == "." || name == "..") continue;
    if (entry.attrib & dos::_A_SUBDIR) {
      out.push_back(directory + name + "\\");
      below.push_back(directory + name + "\\");
    } else {
      out.push_back(directory + name);
    }
  }
  for (const std::string& sub : below) {
    std::vector<std::string> more = tree(sub);
    out.insert(out.end(), more.begin(), more.end());
  }
  std::sort(out.begin(), out.end());
  return out;
}

inline bool exists(const std::string& path) {
  unsigned attributes = 0;
  return dos::_dos_getfileattr(path.c_str(), &attributes) == 0;
}

// The host image in a diskette drive ("" when it is empty).
inline std::string image_in(char drive) {
  auto it = machine::current().media.find(drive);
  return it == machine::current().media.end() ? "" : it->second;
}

inline vrtest::RunResult run_engines(const std::string& script, const ui::script::Options& options = {}) {
  return vrtest::run_program(engine_program(), script, options);
}

}  // namespace enginetest
