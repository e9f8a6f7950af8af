// A plain decoder of the implode stream, written for clarity rather than
// speed: one bit at a time, Huffman codes matched bit by bit against the
// canonical codes. The tests and the fuzzer check the library's explode
// against it.
#pragma once

#include "tests/dcl/dcl_support.h"

namespace dcltest {

struct SlowResult {
  unsigned code;
  Bytes out;
};

inline SlowResult slow_explode(const Bytes& in) {
  SlowResult r{dcl::CMP_BAD_DATA, {}};
  if (in.size() < 2) return r;
  if (in[0] != 0) return {dcl::CMP_INVALID_MODE, {}};
  const unsigned k = in[1];
  if (k < 4 || k > 6) return {dcl::CMP_INVALID_DICTSIZE, {}};

  size_t bit = 16;
  const size_t total = in.size() * 8;
  bool ok = true;
  auto get = [&](unsigned n) {  // a plain field, LSB first
    unsigned v = 0;
    for (unsigned i = 0; i < n; ++i, ++bit) {
      if (bit >= total) {
        ok = false;
        return 0u;
      }
      v |= ((in[bit / 8] >> (bit % 8)) & 1u) << i;
    }
    return v;
  };
  auto decode = [&](const std::vector<unsigned>& lengths, const std::vector<unsigned>& codes) {
    unsigned code = 0;
    for (unsigned len = 1; len <= 8 && ok; ++len) {
      code = (code << 1) | (get(1) ^ 1);
      for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] == len && codes[s] == code) return static_cast<int>(s);
    }
    return -1;
  };
  static const std::vector<unsigned> len_codes = canonical_codes(LEN_LENGTHS);
  static const std::vector<unsigned> dist_len = dist_lengths();
  static const std::vector<unsigned> dist_codes = canonical_codes(dist_len);

  for (;;) {
    unsigned flag = get(1);
    if (!ok) return r;
    if (flag == 0) {
      unsigned byte = get(8);
      if (!ok) return r;
      r.out.push_back(static_cast<uint8_t>(byte));
      continue;
    }
    int s = decode(LEN_LENGTHS, len_codes);
    if (!ok || s < 0) return r;
    unsigned len = LEN_BASES[s] + get(LEN_EXTRA_BITS[s]);
    if (!ok) return r;
    if (len == 519) {
      r.code = dcl::CMP_NO_ERROR;
      return r;
    }
    int h = decode(dist_len, dist_codes);
    if (!ok || h < 0) return r;
    unsigned low = len == 2 ? 2 : k;
    unsigned distance = (static_cast<unsigned>(h) << low) + get(low) + 1;
    if (!ok || distance > r.out.size()) return r;
    for (unsigned i = 0; i < len; ++i) r.out.push_back(r.out[r.out.size() - distance]);
  }
}

}  // namespace dcltest
