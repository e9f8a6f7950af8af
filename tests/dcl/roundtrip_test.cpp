// Round trips through implode and explode: kinds and sizes of input, every
// dictionary, read slices, write sizes, and the arguments implode refuses.
#include <gtest/gtest.h>

#include "tests/dcl/dcl_support.h"

namespace dcltest {
namespace {

struct Input {
  std::string name;
  Bytes data;
};

// Random stretches of every size between copies of earlier bytes (near and
// far, short and long): incompressible runs that end in a copy at any point.
Bytes patchwork_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes v;
  while (v.size() < n) {
    const size_t noise = rng() % 3 == 0 ? rng() % 3000 : rng() % 12;
    for (size_t i = 0; i < noise; ++i) v.push_back(static_cast<uint8_t>(rng()));
    if (v.size() < 2) continue;
    const size_t dist = 1 + rng() % std::min<size_t>(v.size(), rng() % 2 ? 300 : 4500);
    const size_t len = rng() % 4 == 0 ? 2 + rng() % 600 : 2 + rng() % 6;
    for (size_t i = 0; i < len; ++i) v.push_back(v[v.size() - dist]);
  }
  v.resize(n);
  return v;
}

std::vector<Input> inputs() {
  std::vector<Input> v = {
      {"empty", {}},
      {"one byte", {0x41}},
      {"two bytes", {0x00, 0xff}},
      {"run of one byte", Bytes(100000, 'A')},
      {"run of zeros after a literal", [] { Bytes b(5000, 0); b[0] = 7; return b; }()},
      {"two-byte pattern", [] { Bytes b; for (int i = 0; i < 3000; ++i) b.push_back(i % 2 ? 'b' : 'a'); return b; }()},
      {"text", text_bytes(200000, 1)},
      {"binary", binary_bytes(200000, 2)},
      {"random", random_bytes(100000, 3)},
      {"random stretches between copies", patchwork_bytes(150000, 4)},
  };
  // Lengths on the edges of the window and of the callers' 32767-byte buffers.
  for (size_t n : {4095u, 4096u, 4097u, 32766u, 32767u, 32768u, 65534u, 65535u})
    v.push_back({"text of " + std::to_string(n), text_bytes(n, static_cast<uint32_t>(n))});
  return v;
}

TEST(DclRoundTrip, EveryInputWithEveryDictionary) {
  for (const Input& in : inputs()) {
    for (unsigned dsize : {1024u, 2048u, 4096u}) {
      SCOPED_TRACE(in.name + ", dictionary " + std::to_string(dsize));
      Result packed = implode_bytes(in.data, dsize);
      ASSERT_EQ(packed.code, dcl::CMP_NO_ERROR);
      ASSERT_GE(packed.out.size(), 4u);
      EXPECT_EQ(packed.out[0], 0);                                        // binary mode
      EXPECT_EQ(packed.out[1], dsize == 1024 ? 4 : dsize == 2048 ? 5 : 6);  // dictionary code
      Result unpacked = explode_bytes(packed.out);
      ASSERT_EQ(unpacked.code, dcl::CMP_NO_ERROR);
      EXPECT_TRUE(unpacked.out == in.data);
    }
  }
}

TEST(DclRoundTrip, OutputDoesNotDependOnReadSlices) {
  const std::vector<std::vector<unsigned>> slicings = {{1}, {7, 1, 300, 4096, 2}, {32767}, {5000, 1, 1, 3}};
  for (const Input& in : {Input{"text", text_bytes(70000, 5)}, Input{"binary", binary_bytes(70000, 6)},
                          Input{"random", random_bytes(20000, 7)},
                          Input{"random stretches between copies", patchwork_bytes(70000, 8)}}) {
    SCOPED_TRACE(in.name);
    const Result whole = implode_bytes(in.data);
    ASSERT_EQ(whole.code, dcl::CMP_NO_ERROR);
    for (const auto& slices : slicings) {
      Result sliced = implode_bytes(in.data, 1024, slices);
      ASSERT_EQ(sliced.code, dcl::CMP_NO_ERROR);
      EXPECT_TRUE(sliced.out == whole.out) << "implode with slices of " << slices[0];
      Result unpacked = explode_bytes(whole.out, slices);
      ASSERT_EQ(unpacked.code, dcl::CMP_NO_ERROR);
      EXPECT_TRUE(unpacked.out == in.data) << "explode with slices of " << slices[0];
    }
  }
}

TEST(DclRoundTrip, ExplodeNeedsNoZeroedWorkArea) {
  // Callers hand explode a work area as it comes from the allocator, which may
  // hold anything: what a stream decodes to, or how it fails, may not depend
  // on it. A copy reaching one byte before the output would read the history.
  BitStream reaching = stream_header(4);
  for (int i = 0; i < 3; ++i) put_literal(reaching, 'a');
  put_copy(reaching, 3, 4, 4);
  put_end(reaching);
  const Bytes text = text_bytes(40000, 9);
  const Bytes packed_text = implode_bytes(text, 4096).out;
  const std::vector<Bytes> streams = {
      packed_text,
      implode_bytes(patchwork_bytes(40000, 10), 2048).out,
      implode_bytes({}).out,
      Bytes(packed_text.begin(), packed_text.begin() + static_cast<long>(packed_text.size() / 2)),  // cut short
      reaching.bytes(),
  };
  for (size_t i = 0; i < streams.size(); ++i) {
    const Result clean = explode_bytes(streams[i]);
    for (char fill : {'\xff', '\x5a', '\x01'}) {
      const Result dirty = explode_bytes(streams[i], {}, fill);
      EXPECT_EQ(dirty.code, clean.code) << "stream " << i << ", fill " << int(fill);
      EXPECT_TRUE(dirty.out == clean.out) << "stream " << i << ", fill " << int(fill);
      EXPECT_EQ(dirty.end.input_short, clean.end.input_short) << "stream " << i;
    }
  }
}

TEST(DclRoundTrip, WritesComeInBlocksOfAFewKilobytes) {
  const Bytes data = Bytes(300000, 'z');  // long copies make explode's output grow fastest
  Result packed = implode_bytes(data);
  ASSERT_EQ(packed.code, dcl::CMP_NO_ERROR);
  EXPECT_LE(packed.largest_write, 8192u);
  Result unpacked = explode_bytes(packed.out);
  ASSERT_EQ(unpacked.code, dcl::CMP_NO_ERROR);
  EXPECT_LE(unpacked.largest_write, 8192u);
  EXPECT_TRUE(unpacked.out == data);
}

TEST(DclImplode, IncompressibleDataGrowsOnlyByTheLiteralFlags) {
  const Bytes data = random_bytes(50000, 11);
  Result packed = implode_bytes(data);
  ASSERT_EQ(packed.code, dcl::CMP_NO_ERROR);
  EXPECT_LE(packed.out.size(), data.size() * 9 / 8 + 5);
}

TEST(DclImplode, RepetitiveDataShrinks) {
  Result packed = implode_bytes(Bytes(100000, 0));
  ASSERT_EQ(packed.code, dcl::CMP_NO_ERROR);
  EXPECT_LT(packed.out.size(), 560u);  // 22 bits per copy of 518 bytes
  Result text = implode_bytes(text_bytes(100000, 12));
  EXPECT_LT(text.out.size(), 40000u);
}

// A random block repeated: every copy lies at exactly the dictionary's
// distance, so the whole window must still be at hand after the input slides.
TEST(DclImplode, FindsCopiesAtTheFarEdgeOfTheWindow) {
  for (unsigned dsize : {1024u, 2048u, 4096u}) {
    SCOPED_TRACE("dictionary " + std::to_string(dsize));
    const Bytes block = random_bytes(dsize, 13);
    Bytes data;
    for (int i = 0; i < 8; ++i) data.insert(data.end(), block.begin(), block.end());
    Result packed = implode_bytes(data, dsize);
    ASSERT_EQ(packed.code, dcl::CMP_NO_ERROR);
    // The block's literals, then copies of 518 bytes, under 4 bytes each.
    EXPECT_LT(packed.out.size(), dsize * 9 / 8 + dsize / 16 + 32);
    EXPECT_EQ(explode_bytes(packed.out).out, data);
  }
}

TEST(DclImplode, EmptyInputIsTheHeaderAndTheEndMarker) {
  // flag 1, seven 0 bits (length code 1111111 inverted), eight 1 bits (extra 255)
  EXPECT_EQ(implode_bytes({}, 1024).out, (Bytes{0x00, 0x04, 0x01, 0xff}));
  EXPECT_EQ(implode_bytes({}, 2048).out, (Bytes{0x00, 0x05, 0x01, 0xff}));
  EXPECT_EQ(implode_bytes({}, 4096).out, (Bytes{0x00, 0x06, 0x01, 0xff}));
}

TEST(DclImplode, RefusesBadArgumentsAndWritesNothing) {
  struct Case {
    unsigned type, dsize, result;
  };
  const Case cases[] = {
      {dcl::CMP_BINARY, 0, dcl::CMP_INVALID_DICTSIZE},    {dcl::CMP_BINARY, 512, dcl::CMP_INVALID_DICTSIZE},
      {dcl::CMP_BINARY, 1000, dcl::CMP_INVALID_DICTSIZE}, {dcl::CMP_BINARY, 8192, dcl::CMP_INVALID_DICTSIZE},
      {dcl::CMP_ASCII, 1024, dcl::CMP_INVALID_MODE},      {7, 4096, dcl::CMP_INVALID_MODE},
  };
  for (const Case& c : cases) {
    Result r = implode_bytes(text_bytes(100, 1), c.dsize, {}, c.type);
    EXPECT_EQ(r.code, c.result) << "type " << c.type << " dsize " << c.dsize;
    EXPECT_TRUE(r.out.empty());
  }
}

TEST(DclImplode, ChoosesTheCheapestCodingOfAShortRun) {
  // "A" then nine more: a literal and one copy of 9 at distance 1 is the cheapest.
  BitStream want = stream_header(4);
  put_literal(want, 'A');
  put_copy(want, 9, 1, 4);
  put_end(want);
  EXPECT_EQ(implode_bytes(Bytes(10, 'A')).out, want.bytes());
}

}  // namespace
}  // namespace dcltest
