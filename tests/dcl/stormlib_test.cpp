// Cross-checks with StormLib, an independent implementation of the stream:
// its explode reads our streams and ours reads its streams, for every
// dictionary size.
#include <gtest/gtest.h>

#include "bench/dcl/stormlib_peer.h"
#include "tests/dcl/dcl_support.h"

namespace dcltest {
namespace {

std::vector<std::pair<std::string, Bytes>> samples() {
  return {{"empty", {}},
          {"one byte", {0x5a}},
          {"run", Bytes(40000, 0)},
          {"text", text_bytes(120000, 31)},
          {"binary", binary_bytes(120000, 32)},
          {"random", random_bytes(40000, 33)},
          {"text of 32767", text_bytes(32767, 34)},
          {"binary of 4097", binary_bytes(4097, 35)}};
}

TEST(DclStormLib, StormLibExplodesOurStreams) {
  for (const auto& [name, data] : samples()) {
    if (data.empty()) continue;  // StormLib refuses streams of 4 bytes, its own empty one too
    for (unsigned dsize : {1024u, 2048u, 4096u}) {
      SCOPED_TRACE(name + ", dictionary " + std::to_string(dsize));
      Result packed = implode_bytes(data, dsize);
      ASSERT_EQ(packed.code, dcl::CMP_NO_ERROR);
      std::vector<unsigned char> out;
      EXPECT_EQ(peer::storm_explode(packed.out, out), 0u);
      EXPECT_TRUE(out == data);
    }
  }
}

TEST(DclStormLib, WeExplodeStormLibStreams) {
  for (const auto& [name, data] : samples()) {
    for (unsigned dsize : {1024u, 2048u, 4096u}) {
      SCOPED_TRACE(name + ", dictionary " + std::to_string(dsize));
      std::vector<unsigned char> stream;
      ASSERT_EQ(peer::storm_implode(data, dsize, stream), 0u);
      Result unpacked = explode_bytes(stream, {1, 4096, 77});
      EXPECT_EQ(unpacked.code, dcl::CMP_NO_ERROR);
      EXPECT_TRUE(unpacked.out == data);
    }
  }
}

}  // namespace
}  // namespace dcltest
