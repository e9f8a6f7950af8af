// --against: a file of the set compared, as it is read, with the file it
// backs up, and judged as Restore would see the pair.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/vrcheck/vrcheck.h"

namespace vrcheck {

class Comparer {
 public:
  // Does nothing when the set is not checked against a source.
  Comparer(Set& set, SetFile& file);
  ~Comparer();
  Comparer(const Comparer&) = delete;
  Comparer& operator=(const Comparer&) = delete;

  // The next bytes of the set's file.
  void feed(const char* bytes, unsigned count);
  // For check_compressed_file: param is the Comparer.
  static void sink(const char* bytes, unsigned count, void* param);
  // The file has been read: judges it (a file whose copy has a problem of
  // its own is not judged) and tells a difference.
  void finish();

 private:
  Set& set_;
  std::size_t file_;     // index into set.files (the vector may grow meanwhile)
  bool active_ = false;
  bool exists_ = false;
  int handle_ = -1;
  unsigned date_ = 0, time_ = 0;
  std::uint64_t size_ = 0;
  std::uint64_t offset_ = 0;
  bool differ_ = false;
  std::uint64_t first_difference_ = 0;
  std::vector<char> buffer_;
};

}  // namespace vrcheck
