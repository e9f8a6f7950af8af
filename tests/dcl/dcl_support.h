// Helpers for the compression library's tests: running implode and explode
// over byte vectors with chosen read slices, building streams bit by bit, and
// making inputs of different kinds.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/dcl/dcl.h"

namespace dcltest {

using Bytes = std::vector<uint8_t>;

// Input handed out in slices: slices[i % size] bytes per read call (0 = all asked).
struct Feed {
  const Bytes* data = nullptr;
  size_t pos = 0;
  std::vector<unsigned> slices;
  size_t calls = 0;
  size_t reads_after_end = 0;
  Bytes out;
  size_t largest_write = 0;
};

inline unsigned feed_read(char* buf, unsigned* size, void* param) {
  Feed* f = static_cast<Feed*>(param);
  size_t n = *size;
  if (!f->slices.empty()) {
    unsigned slice = f->slices[f->calls % f->slices.size()];
    if (slice != 0 && n > slice) n = slice;
  }
  ++f->calls;
  if (f->pos >= f->data->size()) ++f->reads_after_end;
  n = std::min(n, f->data->size() - f->pos);
  if (n) std::memcpy(buf, f->data->data() + f->pos, n);
  f->pos += n;
  return static_cast<unsigned>(n);
}

inline void feed_write(char* buf, unsigned* size, void* param) {
  Feed* f = static_cast<Feed*>(param);
  f->out.insert(f->out.end(), buf, buf + *size);
  f->largest_write = std::max<size_t>(f->largest_write, *size);
}

struct Result {
  unsigned code;
  Bytes out;
  size_t largest_write;
  size_t fed = 0;          // input bytes handed to the library
  dcl::ExplodeEnd end{};   // explode only
};

inline Result implode_bytes(const Bytes& in, unsigned dsize = 1024, std::vector<unsigned> slices = {},
                            unsigned type = dcl::CMP_BINARY) {
  std::vector<char> work(dcl::CMP_BUFFER_SIZE);
  Feed f;
  f.data = &in;
  f.slices = std::move(slices);
  unsigned code = dcl::implode(feed_read, feed_write, work.data(), &f, &type, &dsize);
  return {code, std::move(f.out), f.largest_write};
}

// `fill`: the byte the work area holds before explode starts.
inline Result explode_bytes(const Bytes& in, std::vector<unsigned> slices = {}, char fill = 0) {
  std::vector<char> work(dcl::EXP_BUFFER_SIZE, fill);
  Feed f;
  f.data = &in;
  f.slices = std::move(slices);
  unsigned code = dcl::explode(feed_read, feed_write, work.data(), &f);
  return {code, std::move(f.out), f.largest_write, f.pos, dcl::explode_end(work.data())};
}

// ---- streams built bit by bit ----

// Canonical codes from code lengths, built here independently of the library.
inline std::vector<unsigned> canonical_codes(const std::vector<unsigned>& lengths) {
  std::vector<unsigned> codes(lengths.size());
  unsigned code = 0, prev = 0;
  bool first = true;
  for (unsigned len = 1; len <= 16; ++len)
    for (size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s] == len) {
        code = first ? 0 : (code + 1) << (len - prev);
        first = false;
        prev = len;
        codes[s] = code;
      }
  return codes;
}

inline const std::vector<unsigned> LEN_LENGTHS = {2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};
inline const std::vector<unsigned> LEN_BASES = {3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
inline const std::vector<unsigned> LEN_EXTRA_BITS = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
inline std::vector<unsigned> dist_lengths() {
  std::vector<unsigned> v;
  for (unsigned h = 0; h < 64; ++h) v.push_back(h == 0 ? 2 : h <= 2 ? 4 : h <= 6 ? 5 : h <= 21 ? 6 : h <= 47 ? 7 : 8);
  return v;
}

class BitStream {
 public:
  // A plain field of n bits, least significant bit first.
  void put_bits(unsigned value, unsigned n) {
    for (unsigned i = 0; i < n; ++i) put_bit((value >> i) & 1);
  }
  // A Huffman code: most significant bit first, every bit inverted.
  void put_code(unsigned code, unsigned n) {
    for (unsigned i = n; i-- > 0;) put_bit(((code >> i) & 1) ^ 1);
  }
  void put_bit(unsigned b) {
    if (count_ % 8 == 0) bytes_.push_back(0);
    bytes_.back() |= static_cast<uint8_t>(b << (count_ % 8));
    ++count_;
  }
  void put_byte(uint8_t b) {  // header bytes, at a byte boundary
    bytes_.push_back(b);
    count_ += 8;
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  size_t count_ = 0;
};

// Symbol writers over BitStream, one field at a time.
inline void put_literal(BitStream& b, uint8_t byte) {
  b.put_bits(0, 1);     // flag: literal
  b.put_bits(byte, 8);  // the byte
}

inline void put_length(BitStream& b, unsigned len) {
  static const std::vector<unsigned> codes = canonical_codes(LEN_LENGTHS);
  unsigned s = 0;
  while (!(LEN_BASES[s] <= len && len < LEN_BASES[s] + (1u << LEN_EXTRA_BITS[s]))) ++s;
  b.put_code(codes[s], LEN_LENGTHS[s]);           // length code
  b.put_bits(len - LEN_BASES[s], LEN_EXTRA_BITS[s]);  // extra length bits
}

inline void put_copy(BitStream& b, unsigned len, unsigned distance, unsigned dict_code) {
  static const std::vector<unsigned> lengths = dist_lengths();
  static const std::vector<unsigned> codes = canonical_codes(lengths);
  const unsigned low = len == 2 ? 2 : dict_code;
  const unsigned h = (distance - 1) >> low;
  b.put_bits(1, 1);                                 // flag: copy
  put_length(b, len);                               // length code and extra bits
  b.put_code(codes[h], lengths[h]);                 // distance code: high bits
  b.put_bits((distance - 1) & ((1u << low) - 1), low);  // low distance bits
}

inline void put_end(BitStream& b) {
  b.put_bits(1, 1);  // flag: copy
  put_length(b, 519);  // length 519: symbol 15, extra bits all ones
}

inline BitStream stream_header(unsigned dict_code, unsigned mode = 0) {
  BitStream b;
  b.put_byte(static_cast<uint8_t>(mode));       // literal mode
  b.put_byte(static_cast<uint8_t>(dict_code));  // dictionary code
  return b;
}

// ---- inputs ----

inline Bytes random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Words from a small vocabulary: plenty of short and long repeats.
inline Bytes text_bytes(size_t n, uint32_t seed) {
  static const char* words[] = {"the ", "backup ", "diskette ", "file ", "restore ", "of ", "and ",
                                "compressed ", "directory ", "C:\\DATA\\", "is ", "a ", "to ", "\r\n"};
  std::mt19937 rng(seed);
  Bytes v;
  while (v.size() < n) {
    const char* w = words[rng() % (sizeof words / sizeof words[0])];
    v.insert(v.end(), w, w + std::strlen(w));
  }
  v.resize(n);
  return v;
}

// Machine-code-like data: structured records with small counters and noise.
inline Bytes binary_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes v;
  uint32_t counter = 0;
  while (v.size() < n) {
    switch (rng() % 4) {
      case 0: v.insert(v.end(), {0x55, 0x48, 0x89, 0xe5}); break;
      case 1: for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(counter >> (8 * i))); counter += 4; break;
      case 2: v.push_back(static_cast<uint8_t>(rng() & 0x0f)); break;
      default: v.insert(v.end(), rng() % 24, 0); break;
    }
  }
  v.resize(n);
  return v;
}

}  // namespace dcltest
