// The exhaustive optimal-parse reference encoder (see optimal_parse.h).
#include "bench/dcl/optimal_parse.h"

#include <algorithm>
#include <cstdint>

#include "platform/dcl/codes.h"

namespace reference {

using namespace dcl::detail;

namespace {

// The cheapest known arrival at one position: price is the total in bits from the start of the
// data, len and dist the last step taken to get there. A len of 1 marks a literal.
struct Step {
  uint32_t price;
  uint16_t len;
  uint16_t dist;
};

// Packs values least significant bit first. put leaves fewer than 8 bits pending, so a 32-bit
// value still fits the buffer; v must have no bits set above its lowest n, or they would corrupt
// the next value.
struct BitWriter {
  std::vector<unsigned char> out;
  uint64_t buf = 0;
  unsigned count = 0;
  void put(uint32_t v, unsigned n) {
    buf |= static_cast<uint64_t>(v) << count;
    count += n;
    while (count >= 8) {
      out.push_back(static_cast<unsigned char>(buf));
      buf >>= 8;
      count -= 8;
    }
  }
  void finish() {
    if (count) out.push_back(static_cast<unsigned char>(buf));
    count = 0;
  }
};

}  // namespace

std::vector<unsigned char> optimal_implode(const std::vector<unsigned char>& data, unsigned dsize) {
  const unsigned k = dict_code_for(dsize);
  const size_t n = data.size();
  // Each step leads to a later position, so step[p] is final when the loop reaches p. The literal
  // from p - 1 guarantees that p has been reached, so UINT32_MAX is never added to.
  std::vector<Step> step(n + 1, Step{UINT32_MAX, 0, 0});
  step[0].price = 0;

  // Exact chains: every earlier position with the same 3 bytes, and the
  // latest position of every byte pair.
  std::vector<int32_t> head3(1u << 24, -1), prev(n, -1), last2(1u << 16, -1);
  std::vector<uint16_t> best_dist(MAX_MATCH + 1);

  for (size_t p = 0; p < n; ++p) {
    const uint32_t price = step[p].price;
    const unsigned max_len = static_cast<unsigned>(std::min<size_t>(MAX_MATCH, n - p));
    step[p + 1] = std::min(step[p + 1], Step{price + LITERAL_COST, 1, 0},
                           [](const Step& a, const Step& b) { return a.price < b.price; });
    if (max_len >= 2) {
      unsigned key2 = data[p] | data[p + 1] << 8;
      // Read before the slot is overwritten, or the match would be p itself at distance 0.
      int32_t q = last2[key2];
      last2[key2] = static_cast<int32_t>(p);
      if (q >= 0 && p - q <= MAX_LEN2_DISTANCE) {
        unsigned d = static_cast<unsigned>(p - q);
        uint32_t c = price + copy_cost(2, d, k);
        if (c < step[p + 2].price) step[p + 2] = Step{c, 2, static_cast<uint16_t>(d)};
      }
    }
    if (max_len >= 3) {
      unsigned key3 = data[p] | data[p + 1] << 8 | data[p + 2] << 16;
      int32_t q = head3[key3];
      prev[p] = q;
      head3[key3] = static_cast<int32_t>(p);
      // Lengths up to best were already offered by a nearer position. If the nearest match has
      // length 5 and a farther one 8, the second offers only 6 to 8.
      unsigned best = 2;
      for (; q >= 0 && p - q <= dsize; q = prev[q]) {
        unsigned len = 3;
        while (len < max_len && data[q + len] == data[p + len]) ++len;
        if (len <= best) continue;
        unsigned d = static_cast<unsigned>(p - q);
        // One flag bit, the distance code and k low bits; with k = 4, distance 100 is stored as
        // 99, giving code index 6 and low bits 3.
        uint32_t base = price + 1 + DIST_CODE_BITS_TABLE[(d - 1) >> k] + k;
        for (unsigned l = best + 1; l <= len; ++l) {
          uint32_t c = base + LENGTH_CODES.of[l].bits;
          if (c < step[p + l].price) step[p + l] = Step{c, static_cast<uint16_t>(l), static_cast<uint16_t>(d)};
        }
        best = len;
        if (best == max_len) break;
      }
    }
  }

  // Walk back from the end, then write forward.
  std::vector<size_t> path;
  for (size_t at = n; at > 0; at -= step[at].len) path.push_back(at);
  BitWriter w;
  w.out = {0, static_cast<unsigned char>(k)};
  size_t from = 0;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const Step& s = step[*it];
    if (s.len == 1) {
      w.put(static_cast<uint32_t>(data[from]) << 1, 9);
    } else {
      const unsigned low = s.len == 2 ? 2 : k;
      const Code lc = LENGTH_CODES.of[s.len];
      const Code dc = DISTANCE_CODES.of[(s.dist - 1u) >> low];
      w.put(1, 1);
      w.put(lc.value, lc.bits);
      w.put(dc.value, dc.bits);
      w.put((s.dist - 1u) & ((1u << low) - 1), low);
    }
    from = *it;
  }
  // The end marker is a length code with no distance after it, and it is written for empty input
  // too.
  const Code end = LENGTH_CODES.of[END_LENGTH];
  w.put(1, 1);
  w.put(end.value, end.bits);
  w.finish();
  return w.out;
}

}  // namespace reference
