// Files on the test machine for the compression tests: sources of chosen
// kinds with known stamps and attributes, and the bytes of what the job wrote.
#pragma once

#include <filesystem>
#include <string>

#include "platform/dos/dos.h"
#include "tests/dcl/dcl_support.h"
#include "tests/support/test_machine.h"
#include "vrlite/compress/compressed_file.h"

namespace jobtest {

using dcltest::Bytes;

inline std::string as_string(const Bytes& b) { return std::string(b.begin(), b.end()); }
inline Bytes as_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A stamp that no file gets by accident: 14 March 1994, 10:20:30.
inline constexpr unsigned SOURCE_DATE = dos::pack_date(1994, 3, 14);
inline constexpr unsigned SOURCE_TIME = dos::pack_time(10, 20, 30);

// Writes a file of C: (its folders made on the host) and gives it the stamp
// above and the attributes.
inline void put_source(const vrtest::TestMachine& m, const std::string& path, const Bytes& data,
                       unsigned attributes = dos::_A_ARCH) {
  std::filesystem::create_directories(m.host_path(path).parent_path());
  m.write(path, as_string(data));
  dos::set_file_stamp(path.c_str(), SOURCE_DATE, SOURCE_TIME);
  dos::_dos_setfileattr(path.c_str(), attributes);
}

// The stream of a compressed file: everything after the signature; empty and
// a failure when the signature is not there.
inline ::testing::AssertionResult stream_of(const std::string& file, Bytes& stream) {
  std::string sig(reinterpret_cast<const char*>(COMPRESSED_SIGNATURE), SIGNATURE_SIZE);
  if (file.size() < SIGNATURE_SIZE || file.compare(0, SIGNATURE_SIZE, sig) != 0)
    return ::testing::AssertionFailure() << "no signature in a file of " << file.size() << " bytes";
  stream.assign(file.begin() + SIGNATURE_SIZE, file.end());
  return ::testing::AssertionSuccess();
}

// The stamp and attributes of a file through the DOS layer.
struct FileFacts {
  bool exists = false;
  unsigned date = 0, time = 0, attributes = 0;
  std::uint32_t size = 0;
};
inline FileFacts facts(const std::string& path) {
  FileFacts f;
  dos::stat_t info{};
  if (dos::_stat(path.c_str(), &info) != 0) return f;
  f.exists = true;
  f.date = info.date;
  f.time = info.time;
  f.attributes = info.attributes;
  f.size = info.size;
  return f;
}

}  // namespace jobtest
