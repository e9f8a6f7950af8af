// The fixed code tables of the implode stream, shared by implode and explode.
//
// Format notes:
//  - Bits are taken from each byte starting at its least significant bit.
//  - Plain fields (literal bytes, extra length bits, low distance bits) are
//    stored least significant bit first.
//  - Huffman codes are canonical, sent most significant bit first, and every
//    code bit is stored inverted. The tables below turn each code into the
//    value that, written LSB first, produces exactly those stream bits, and
//    index the decoders by the next stream bits.
//  - A symbol is a flag bit (0 literal, 1 copy); a copy is a length code with
//    extra bits, then (unless it is the end marker, length 519) a distance code
//    H and k low bits: k = 2 for length 2, else the dictionary code 4..6;
//    distance = (H << k) + low + 1.
#pragma once

#include <bit>
#include <cstdint>

// Both coders move their bit buffers to and from the stream with plain
// 64-bit copies, which put the first stream byte in the low-order bits only
// on a little-endian host.
static_assert(std::endian::native == std::endian::little,
              "the implode and explode bit buffers assume a little-endian host");

namespace dcl::detail {

constexpr unsigned MIN_MATCH = 2;
constexpr unsigned MAX_MATCH = 518;
constexpr unsigned END_LENGTH = 519;  // length value of the end-of-stream marker
constexpr unsigned MAX_DICT = 4096;
constexpr unsigned MAX_LEN2_DISTANCE = 256;  // a length-2 copy has only 2 low bits

constexpr uint8_t LEN_CODE_BITS[16] = {2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};
constexpr uint16_t LEN_BASE[16] = {3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
constexpr uint8_t LEN_EXTRA[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

constexpr uint8_t dist_code_bits(unsigned h) {
  return h == 0 ? 2 : h <= 2 ? 4 : h <= 6 ? 5 : h <= 21 ? 6 : h <= 47 ? 7 : 8;
}

// Canonical codes from code lengths (symbols sorted by length, then number).
template <unsigned N>
struct Canonical {
  uint16_t code[N] = {};
};

template <unsigned N>
constexpr Canonical<N> canonical(const uint8_t (&bits)[N]) {
  Canonical<N> c;
  unsigned next = 0, prev_len = 0;
  bool first = true;
  for (unsigned len = 1; len <= 16; ++len) {
    for (unsigned s = 0; s < N; ++s) {
      if (bits[s] != len) continue;
      if (first) {
        next = 0;
        first = false;
      } else {
        next = (next + 1) << (len - prev_len);
      }
      prev_len = len;
      c.code[s] = static_cast<uint16_t>(next);
    }
  }
  return c;
}

// The LSB-first value that puts code `code` of `n` bits into the stream
// most significant bit first and inverted.
constexpr uint32_t stream_value(unsigned code, unsigned n) {
  uint32_t v = 0;
  for (unsigned i = 0; i < n; ++i) v |= (((code >> (n - 1 - i)) & 1u) ^ 1u) << i;
  return v;
}

constexpr uint8_t DIST_CODE_BITS_TABLE[64] = {
#define D(h) dist_code_bits(h)
    D(0),  D(1),  D(2),  D(3),  D(4),  D(5),  D(6),  D(7),  D(8),  D(9),  D(10), D(11), D(12),
    D(13), D(14), D(15), D(16), D(17), D(18), D(19), D(20), D(21), D(22), D(23), D(24), D(25),
    D(26), D(27), D(28), D(29), D(30), D(31), D(32), D(33), D(34), D(35), D(36), D(37), D(38),
    D(39), D(40), D(41), D(42), D(43), D(44), D(45), D(46), D(47), D(48), D(49), D(50), D(51),
    D(52), D(53), D(54), D(55), D(56), D(57), D(58), D(59), D(60), D(61), D(62), D(63)
#undef D
};

// Encoding: a code value (LSB first) and its bit count.
struct Code {
  uint16_t value;
  uint8_t bits;
};

// Length 2..519 -> length code with its extra bits, as one field.
struct LengthCodes {
  Code of[END_LENGTH + 1] = {};
};

constexpr LengthCodes make_length_codes() {
  LengthCodes t;
  auto c = canonical(LEN_CODE_BITS);
  for (unsigned s = 0; s < 16; ++s) {
    unsigned count = 1u << LEN_EXTRA[s];
    for (unsigned e = 0; e < count; ++e) {
      unsigned len = LEN_BASE[s] + e;
      if (len > END_LENGTH) break;
      uint32_t v = stream_value(c.code[s], LEN_CODE_BITS[s]) | (e << LEN_CODE_BITS[s]);
      t.of[len] = Code{static_cast<uint16_t>(v), static_cast<uint8_t>(LEN_CODE_BITS[s] + LEN_EXTRA[s])};
    }
  }
  return t;
}

struct DistanceCodes {
  Code of[64] = {};
};

constexpr DistanceCodes make_distance_codes() {
  DistanceCodes t;
  auto c = canonical(DIST_CODE_BITS_TABLE);
  for (unsigned h = 0; h < 64; ++h)
    t.of[h] = Code{static_cast<uint16_t>(stream_value(c.code[h], DIST_CODE_BITS_TABLE[h])),
                   DIST_CODE_BITS_TABLE[h]};
  return t;
}

inline constexpr LengthCodes LENGTH_CODES = make_length_codes();
inline constexpr DistanceCodes DISTANCE_CODES = make_distance_codes();

// Decoding: indexed by the next 7 (lengths) or 8 (distances) stream bits.
struct Decoded {
  uint8_t symbol;
  uint8_t bits;  // code length
};

template <unsigned N, unsigned PEEK>
struct DecodeTable {
  Decoded at[1u << PEEK] = {};
};

template <unsigned N, unsigned PEEK>
constexpr DecodeTable<N, PEEK> make_decode_table(const uint8_t (&bits)[N]) {
  DecodeTable<N, PEEK> t;
  auto c = canonical(bits);
  for (unsigned s = 0; s < N; ++s) {
    uint32_t v = stream_value(c.code[s], bits[s]);
    for (uint32_t hi = 0; hi < (1u << (PEEK - bits[s])); ++hi)
      t.at[v | (hi << bits[s])] = Decoded{static_cast<uint8_t>(s), bits[s]};
  }
  return t;
}

inline constexpr DecodeTable<16, 7> LENGTH_DECODE = make_decode_table<16, 7>(LEN_CODE_BITS);
inline constexpr DecodeTable<64, 8> DISTANCE_DECODE = make_decode_table<64, 8>(DIST_CODE_BITS_TABLE);

// Exact bit cost of a copy of `len` (2..518) at `distance` with dictionary code k.
constexpr unsigned copy_cost(unsigned len, unsigned distance, unsigned k) {
  unsigned low = len == 2 ? 2 : k;
  return 1 + LENGTH_CODES.of[len].bits + DIST_CODE_BITS_TABLE[(distance - 1) >> low] + low;
}
constexpr unsigned LITERAL_COST = 9;

// Dictionary size <-> dictionary code.
constexpr unsigned dict_code_for(unsigned dsize) {
  return dsize == 1024 ? 4 : dsize == 2048 ? 5 : dsize == 4096 ? 6 : 0;
}

}  // namespace dcl::detail
