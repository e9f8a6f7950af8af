// explode on streams built bit by bit: every length class, every distance
// class with both widths of low bits, overlapping copies and the end marker.
#include <gtest/gtest.h>

#include "tests/dcl/dcl_support.h"
#include "tests/dcl/slow_explode.h"

namespace dcltest {
namespace {

// Copies len bytes from distance back, one at a time, as the format defines.
void expect_copy(Bytes& want, unsigned len, unsigned distance) {
  for (unsigned i = 0; i < len; ++i) want.push_back(want[want.size() - distance]);
}

TEST(DclStream, LiteralsThenEndMarker) {
  BitStream b = stream_header(4);
  put_literal(b, 'A');
  put_literal(b, 0x00);
  put_literal(b, 0xff);
  put_end(b);
  Result r = explode_bytes(b.bytes());
  EXPECT_EQ(r.code, dcl::CMP_NO_ERROR);
  EXPECT_EQ(r.out, (Bytes{'A', 0x00, 0xff}));
}

TEST(DclStream, EndMarkerBitsAreAsDocumented) {
  BitStream b = stream_header(6);
  put_end(b);
  EXPECT_EQ(b.bytes(), (Bytes{0x00, 0x06, 0x01, 0xff}));
}

TEST(DclStream, EveryLengthClassWithItsExtraBits) {
  // The first and last length of every length code, for each dictionary.
  const unsigned lengths[] = {2,  3,  4,  5,  6,  7,  8,  9,   10,  11,  12,  15,  16,  23,
                              24, 39, 40, 71, 72, 135, 136, 263, 264, 300, 517, 518};
  for (unsigned dict_code : {4u, 5u, 6u}) {
    BitStream b = stream_header(dict_code);
    Bytes want;
    for (uint8_t c : {'a', 'b', 'c', 'd', 'e'}) {
      put_literal(b, c);
      want.push_back(c);
    }
    for (unsigned len : lengths) {
      put_copy(b, len, 5, dict_code);
      expect_copy(want, len, 5);
      put_literal(b, static_cast<uint8_t>(len));  // keeps the copies apart
      want.push_back(static_cast<uint8_t>(len));
    }
    put_end(b);
    Result r = explode_bytes(b.bytes());
    ASSERT_EQ(r.code, dcl::CMP_NO_ERROR) << "dictionary code " << dict_code;
    EXPECT_TRUE(r.out == want) << "dictionary code " << dict_code;
  }
}

TEST(DclStream, EveryDistanceClassAndBothLowBitWidths) {
  for (unsigned dict_code : {4u, 5u, 6u}) {
    BitStream b = stream_header(dict_code);
    Bytes want = random_bytes(4096, dict_code);  // history for the farthest distance
    for (uint8_t c : want) put_literal(b, c);
    for (unsigned h = 0; h < 64; ++h) {
      // Length 2 has 2 low bits; longer copies have dict_code low bits.
      for (unsigned low : {0u, 3u}) {
        unsigned d = (h << 2) + low + 1;
        put_copy(b, 2, d, dict_code);
        expect_copy(want, 2, d);
      }
      const unsigned top = (1u << dict_code) - 1;
      for (unsigned low : {0u, top}) {
        unsigned d = (h << dict_code) + low + 1;
        put_copy(b, 3, d, dict_code);
        expect_copy(want, 3, d);
      }
    }
    put_end(b);
    Result r = explode_bytes(b.bytes());
    ASSERT_EQ(r.code, dcl::CMP_NO_ERROR) << "dictionary code " << dict_code;
    EXPECT_TRUE(r.out == want) << "dictionary code " << dict_code;
  }
}

TEST(DclStream, OverlappingCopiesRepeatAPattern) {
  struct Case {
    unsigned pattern, len;
  };
  const Case cases[] = {{1, 518}, {2, 17}, {3, 10}, {7, 100}, {8, 9}, {9, 300}, {16, 40}};
  for (const Case& c : cases) {
    BitStream b = stream_header(4);
    Bytes want;
    for (unsigned i = 0; i < c.pattern; ++i) {
      put_literal(b, static_cast<uint8_t>('a' + i));
      want.push_back(static_cast<uint8_t>('a' + i));
    }
    put_copy(b, c.len, c.pattern, 4);
    expect_copy(want, c.len, c.pattern);
    put_end(b);
    Result r = explode_bytes(b.bytes());
    ASSERT_EQ(r.code, dcl::CMP_NO_ERROR);
    EXPECT_TRUE(r.out == want) << "pattern " << c.pattern << " length " << c.len;
  }
}

TEST(DclStream, LongOutputKeepsTheWindowAcrossWrites) {
  // Far copies right after the decoder has handed its first blocks over.
  BitStream b = stream_header(6);
  Bytes want = random_bytes(9000, 99);
  for (uint8_t c : want) put_literal(b, c);
  for (unsigned d : {4096u, 4000u, 1u, 4096u, 2500u}) {
    for (int i = 0; i < 40; ++i) {
      put_copy(b, 518, d, 6);
      expect_copy(want, 518, d);
    }
  }
  put_end(b);
  Result r = explode_bytes(b.bytes(), {1, 13, 500});
  ASSERT_EQ(r.code, dcl::CMP_NO_ERROR);
  EXPECT_TRUE(r.out == want);
  EXPECT_TRUE(slow_explode(b.bytes()).out == want);
}

}  // namespace
}  // namespace dcltest
