// explode on damaged streams: bad headers, truncation at every byte, copies
// reaching before the output, and bytes after the end marker.
#include <gtest/gtest.h>

#include "tests/dcl/dcl_support.h"
#include "tests/dcl/slow_explode.h"

namespace dcltest {
namespace {

bool is_prefix(const Bytes& a, const Bytes& b) { return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin()); }

TEST(DclBadData, Headers) {
  struct Case {
    Bytes stream;
    unsigned result;
  };
  const Case cases[] = {
      {{}, dcl::CMP_BAD_DATA},                          // no header
      {{0x00}, dcl::CMP_BAD_DATA},                      // half a header
      {{0x00, 0x04}, dcl::CMP_BAD_DATA},                // no end marker
      {{0x01, 0x04, 0x01, 0xff}, dcl::CMP_INVALID_MODE},  // ASCII mode
      {{0x02, 0x04, 0x01, 0xff}, dcl::CMP_INVALID_MODE},  // no such mode
      {{0x00, 0x03, 0x01, 0xff}, dcl::CMP_INVALID_DICTSIZE},
      {{0x00, 0x07, 0x01, 0xff}, dcl::CMP_INVALID_DICTSIZE},
      {{0x00, 0x04, 0x01, 0xff}, dcl::CMP_NO_ERROR},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(explode_bytes(c.stream).code, c.result) << ::testing::PrintToString(c.stream);
    EXPECT_EQ(slow_explode(c.stream).code, c.result);
  }
}

TEST(DclBadData, TruncationAtEveryByte) {
  const Bytes data = text_bytes(600, 21);
  const Bytes stream = implode_bytes(data).out;
  ASSERT_EQ(explode_bytes(stream).out, data);
  for (size_t cut = 0; cut < stream.size(); ++cut) {
    const Bytes head(stream.begin(), stream.begin() + static_cast<long>(cut));
    for (const auto& slices : std::vector<std::vector<unsigned>>{{}, {1}}) {
      Result r = explode_bytes(head, slices);
      EXPECT_EQ(r.code, dcl::CMP_BAD_DATA) << "cut at " << cut;
      EXPECT_TRUE(r.end.input_short) << "cut at " << cut;
      EXPECT_TRUE(is_prefix(r.out, data)) << "cut at " << cut;
    }
  }
}

TEST(DclBadData, TruncationInsideTheEndMarker) {
  // The end marker's last bits sit in the last byte; any bit missing is bad data.
  BitStream b = stream_header(4);
  put_literal(b, 'x');
  put_end(b);  // 9 + 16 bits: the marker ends in the fourth byte of the bit stream
  Bytes s = b.bytes();
  EXPECT_EQ(explode_bytes(s).code, dcl::CMP_NO_ERROR);
  s.pop_back();
  Result r = explode_bytes(s);
  EXPECT_EQ(r.code, dcl::CMP_BAD_DATA);
  EXPECT_TRUE(r.end.input_short);
}

TEST(DclBadData, CopyReachingBeforeTheOutput) {
  struct Case {
    unsigned literals, len, distance, result;
  };
  const Case cases[] = {
      {0, 3, 1, dcl::CMP_BAD_DATA},    // a copy as the first symbol
      {3, 3, 4, dcl::CMP_BAD_DATA},    // one byte too far
      {3, 3, 3, dcl::CMP_NO_ERROR},    // exactly to the first byte
      {3, 2, 4, dcl::CMP_BAD_DATA},    // length 2 with its own low bits
      {100, 2, 100, dcl::CMP_NO_ERROR},
      {100, 2, 101, dcl::CMP_BAD_DATA},
      {1000, 10, 1001, dcl::CMP_BAD_DATA},
  };
  for (const Case& c : cases) {
    BitStream b = stream_header(4);
    for (unsigned i = 0; i < c.literals; ++i) put_literal(b, static_cast<uint8_t>(i));
    put_copy(b, c.len, c.distance, 4);
    put_end(b);
    Result r = explode_bytes(b.bytes());
    EXPECT_EQ(r.code, c.result) << c.literals << " literals, copy " << c.len << " at " << c.distance;
    EXPECT_FALSE(r.end.input_short) << "damaged, not cut short";
    EXPECT_EQ(slow_explode(b.bytes()).code, c.result);
  }
}

TEST(DclBadData, BytesAfterTheEndMarkerAreIgnoredAndCounted) {
  // explode_end tells where the stream ended within what was handed over,
  // whatever the slices and however much follows it.
  for (size_t size : {size_t{0}, size_t{1}, size_t{20000}}) {
    const Bytes data = binary_bytes(size, 4);
    const Bytes stream = implode_bytes(data).out;
    for (size_t extra : {size_t{0}, size_t{1}, size_t{7}, size_t{5000}}) {
      Bytes file = stream;
      const Bytes garbage = random_bytes(extra, 5);
      file.insert(file.end(), garbage.begin(), garbage.end());
      for (const auto& slices : std::vector<std::vector<unsigned>>{{}, {1}, {3, 1000}}) {
        Result r = explode_bytes(file, slices);
        EXPECT_EQ(r.code, dcl::CMP_NO_ERROR);
        EXPECT_TRUE(r.out == data);
        EXPECT_EQ(r.fed - r.end.unread, stream.size()) << size << " bytes, " << extra << " after";
      }
    }
  }
}

TEST(DclBadData, StreamsOfOneRepeatedByteEnd) {
  // All-zero bits are an endless run of literals until the input runs out;
  // all-one bits are copies of length 3 at distance 1 before any output.
  for (uint8_t fill : {0x00, 0xff, 0x55, 0xaa}) {
    Bytes s = {0x00, 0x04};
    s.insert(s.end(), 100000, fill);
    Result r = explode_bytes(s);
    EXPECT_EQ(r.code, slow_explode(s).code) << int(fill);
    EXPECT_NE(r.code, dcl::CMP_NO_ERROR) << int(fill);
  }
}

}  // namespace
}  // namespace dcltest
