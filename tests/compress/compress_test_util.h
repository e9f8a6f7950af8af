// Files on the test machine for the compression tests: sources of chosen
// kinds with known stamps and attributes, and the bytes of what the job wrote.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/drive.h"
#include "platform/machine/machine.h"
#include "tests/dcl/dcl_support.h"
#include "tests/support/host_shell.h"
#include "tests/support/test_machine.h"
#include "vrlite/compress/compressed_file.h"

namespace jobtest {

using dcltest::Bytes;

inline std::string as_string(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A fault plan with what `set` puts in it: fault_plan([](auto& p) { p.fail_write = 2; }).
template <typename Set>
dos::detail::FaultPlan fault_plan(Set set) {
  dos::detail::FaultPlan p;
  set(p);
  return p;
}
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

// Sources for round trips: empty, small, a few megabytes, incompressible,
// each with attributes of its own.
struct Sample {
  const char* name;
  Bytes data;
  unsigned attributes;
};
inline std::vector<Sample> samples() {
  return {
      {"empty", {}, dos::_A_ARCH},
      {"small", as_bytes("A small text file.\r\n"), dos::_A_ARCH | dos::_A_RDONLY},
      {"text of 3 MB", dcltest::text_bytes(3 << 20, 7), dos::_A_HIDDEN},
      {"binary", dcltest::binary_bytes(200000, 8), dos::_A_HIDDEN | dos::_A_SYSTEM},
      {"random", dcltest::random_bytes(300000, 9), dos::_A_NORMAL},
  };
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

// Blank diskettes of one format in the machine's diskette folder, the first
// of them in A:. name(i) is how a script inserts diskette i (from 1).
struct Diskettes {
  std::vector<std::string> images;  // host paths
  std::string name(int i) const {
    return "floppies/" + std::filesystem::path(images.at(i - 1)).filename().string();
  }
  std::string image(int i) const { return images.at(i - 1); }
};
inline Diskettes blank_diskettes(int count, const std::string& format = "360K") {
  Diskettes set;
  for (int i = 0; i < count; ++i) {
    std::string created;
    if (machine::insert_blank('A', format, &created) != 0) return set;
    set.images.push_back(created);
  }
  if (!set.images.empty()) machine::insert('A', set.images.front());
  return set;
}

// The script text with %1, %2 ... replaced by the names of the set's diskettes.
inline std::string with_diskettes(std::string script, const Diskettes& set) {
  for (int i = 1; i <= static_cast<int>(set.images.size()); ++i) {
    std::string key = "%" + std::to_string(i);
    for (std::size_t at; (at = script.find(key)) != std::string::npos;) script.replace(at, key.size(), set.name(i));
  }
  return script;
}

// A file of a diskette image as mtools reads it, "<missing>" when mtools
// cannot. path is a DOS path without drive ("\\DATA\\BIG.BIN").
inline std::string mtools_read(const std::string& image, std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  std::string out = image + ".mcopy";
  vrtest::Shell r = vrtest::run_shell("mcopy -n -o -i " + image + " '::" + path + "' " + out);
  std::ifstream in(out, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(out);
  return r.status == 0 ? bytes : "<missing>";
}

// The marker of diskette `disk` on image i of the set, as mtools reads it.
inline std::string marker_on(const Diskettes& set, int image, int disk) {
  char name[16];
  std::snprintf(name, sizeof name, "\\~BACKUP~.%.3d", disk);
  return mtools_read(set.image(image), name);
}

// A marker entry as the marker holds it.
inline std::string split_entry(const std::string& name, int first, int next) {
  return name + "," + std::to_string(first) + "," + std::to_string(next) + ",";
}

// The names a DOS search for pattern finds (hidden and system files too).
inline std::vector<std::string> names_in(const std::string& pattern) {
  std::vector<std::string> names;
  dos::find_t found{};
  for (unsigned r = dos::_dos_findfirst(pattern.c_str(), dos::_A_HIDDEN | dos::_A_SYSTEM, &found); r == 0;
       r = dos::_dos_findnext(&found))
    names.push_back(found.name);
  return names;
}

}  // namespace jobtest
