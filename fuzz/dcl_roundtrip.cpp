// Fuzz target: implode then explode gives the input back, for every
// dictionary and however the input is sliced into read calls. The first byte
// chooses the dictionary and the slicing.
#include <cstdint>
#include <cstdlib>

#include "tests/dcl/dcl_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned dsize = 1024u << (data[0] % 3);
  const unsigned slice = data[0] / 3 % 5 == 0 ? 0 : 1u << (data[0] / 3 % 5 * 2);
  const dcltest::Bytes input(data + 1, data + size);
  const dcltest::Result packed = dcltest::implode_bytes(input, dsize, {slice});
  if (packed.code != dcl::CMP_NO_ERROR) std::abort();
  if (packed.out != dcltest::implode_bytes(input, dsize).out) std::abort();  // slicing changes nothing
  const dcltest::Result unpacked = dcltest::explode_bytes(packed.out, {slice});
  if (unpacked.code != dcl::CMP_NO_ERROR || unpacked.out != input) std::abort();
  return 0;
}
