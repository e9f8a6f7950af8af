// Files of the host folders behind a test's drives and shares, written and
// read directly (not through the DOS layer), for what an independent client
// put there or finds there.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vrtest {

// Writes bytes to path, making its folders first.
inline void host_write(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The bytes of path ("" when it cannot be read).
inline std::string host_read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace vrtest
