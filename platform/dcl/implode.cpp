// implode: compresses into the library's stream (binary mode).
//
// Matches come from two hash tables over the input kept in the work area: a
// 3-byte hash with chains (bounded depth) for copies of length 3 and more
// within the dictionary, and a 2-byte hash remembering the latest position of
// each pair for copies of length 2 (at most 256 bytes back). The parse is chosen
// by a shortest-path search over short segments of the input: every position
// offers a literal and the cheapest copy of each length found there, priced in
// exact bits (the codes are fixed), and the segment ends where all paths meet.
// Positions inside a long copy are entered into the tables but not searched
// (except the one after its start and its last two), and a very long copy is
// taken at once: both trade a little size for speed. Where no copy starts and
// no path is pending, literals are written directly without the search's
// bookkeeping, which makes incompressible stretches cheap.
// The input is always read until the buffer is full, so the output does not
// depend on how read_buf slices it.
//
// The tables hold stream positions modulo 65536 and are never cleared while
// the input slides by, so an entry may be stale: every candidate is checked
// against the bytes, and a chain is followed only while its distances grow
// and stay inside the dictionary and the bytes seen so far.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/dcl/codes.h"
#include "platform/dcl/dcl.h"

namespace dcl {
namespace detail {
namespace {

constexpr unsigned LOOKAHEAD_ROOM = 2560;              // buffer behind the history
constexpr unsigned SEGMENT = 256;                      // positions searched before a segment may end
constexpr unsigned SEGMENT_MAX = SEGMENT + MAX_MATCH;  // positions a segment can reach
constexpr unsigned LOOKAHEAD = SEGMENT_MAX + 3;        // bytes wanted ahead of a segment start
constexpr unsigned HASH2_BITS = 11;
constexpr unsigned OUT_SIZE = 1024;
constexpr unsigned MAX_CHAIN = 24;  // chain links followed per position
constexpr unsigned NICE_LEN = 32;   // a copy this long is taken without searching further
constexpr unsigned SKIP_LEN = 4;    // of a copy this long only the next and the last two positions are searched
constexpr unsigned LAZY_MAX = 12;   // ... and of one this long only the last two
static_assert(SKIP_LEN >= 4, "the last two positions of a skipped copy are copies of length 3 or more");

static_assert(LOOKAHEAD < LOOKAHEAD_ROOM, "a segment fits behind the history");

// One position of a segment: the cheapest way found to reach it and the step
// that got there (len 1 = literal), packed as price << 32 | len << 16 | dist so
// that keeping the cheaper of two is one unsigned minimum (ties go to the
// shorter step). Reversed into forward steps for output.
using Node = uint64_t;
constexpr Node make_node(unsigned price, unsigned len, unsigned dist) {
  return static_cast<uint64_t>(price) << 32 | len << 16 | dist;
}
constexpr unsigned node_price(Node n) { return static_cast<unsigned>(n >> 32); }
constexpr unsigned node_len(Node n) { return static_cast<unsigned>(n >> 16) & 0xffff; }
constexpr unsigned node_dist(Node n) { return static_cast<unsigned>(n) & 0xffff; }

// The state for one dictionary size. The history and the chains are only as
// long as the dictionary, and the room a smaller one leaves goes to a larger
// 3-byte hash table (fewer unrelated positions on a chain).
template <unsigned DICT_SIZE>
struct ImplodeState {
  static constexpr unsigned DICT = DICT_SIZE;
  static constexpr unsigned HISTORY = DICT;  // bytes kept behind the next byte to encode
  static constexpr unsigned BUF_SIZE = HISTORY + LOOKAHEAD_ROOM;
  static constexpr unsigned HASH3_BITS = DICT_SIZE == 1024 ? 13 : 12;
  static constexpr unsigned CHAIN_SLOTS = DICT;  // one chain link per position of the window
  static constexpr unsigned K = dict_code_for(DICT);  // low distance bits of copies longer than 2

  ReadBuf read_buf;
  WriteBuf write_buf;
  void* param;
  uint64_t bitbuf;     // output bits not yet stored, first bit in bit 0
  unsigned bitcount;
  unsigned out_len;    // bytes in out[]
  unsigned pos;        // next byte of buf[] to encode
  unsigned filled;     // bytes in buf[]
  uint64_t base;       // stream position of buf[0]
  bool in_ended;
  uint16_t head3[1u << HASH3_BITS];  // latest stream position (mod 65536) per 3-byte hash
  uint16_t head2[1u << HASH2_BITS];  // latest stream position per 2-byte hash
  uint16_t prev[CHAIN_SLOTS];        // previous position with the same 3-byte hash
  Node node[SEGMENT_MAX + 1];
  uint8_t buf[BUF_SIZE + 16];  // + slack for word loads past the data
  uint8_t out[OUT_SIZE + 8];
};
template <unsigned DICT>
constexpr bool fits_work_area = sizeof(ImplodeState<DICT>) + alignof(ImplodeState<DICT>) - 1 <= CMP_BUFFER_SIZE;
static_assert(fits_work_area<1024> && fits_work_area<2048> && fits_work_area<4096>,
              "implode state must fit the library's work area");

template <class State>
State* place_state(char* work_buf) {
  void* p = work_buf;
  size_t space = CMP_BUFFER_SIZE;
  p = std::align(alignof(State), sizeof(State), p, space);
  return static_cast<State*>(p);
}

// ---- input ----

template <class State>
void fill_input(State& s) {
  while (!s.in_ended && s.filled < State::BUF_SIZE) {
    unsigned size = State::BUF_SIZE - s.filled;
    unsigned got = s.read_buf(reinterpret_cast<char*>(s.buf + s.filled), &size, s.param);
    if (got == 0) {
      s.in_ended = true;
    } else {
      s.filled += std::min(got, State::BUF_SIZE - s.filled);
    }
  }
}

// Drops input older than the history and reads more behind it.
template <class State>
void slide_input(State& s) {
  if (s.pos > State::HISTORY) {
    unsigned shift = s.pos - State::HISTORY;
    std::memmove(s.buf, s.buf + shift, s.filled - shift);
    s.pos -= shift;
    s.filled -= shift;
    s.base += shift;
  }
  fill_input(s);
}

// ---- output ----

template <class State>
void flush_out(State& s) {
  unsigned size = s.out_len;
  if (size != 0) s.write_buf(reinterpret_cast<char*>(s.out), &size, s.param);
  s.out_len = 0;
}

// The bit writer works on a copy of the state's bit buffer held in locals
// (the byte stores into out[] would otherwise force it back to memory after
// every symbol); take() and give() move it in and out of the state.
template <class State>
struct BitWriter {
  State& s;
  uint64_t bitbuf;
  unsigned bitcount;
  unsigned out_len;

  explicit BitWriter(State& st) : s(st), bitbuf(st.bitbuf), bitcount(st.bitcount), out_len(st.out_len) {}
  void give() {
    s.bitbuf = bitbuf;
    s.bitcount = bitcount;
    s.out_len = out_len;
  }

  // Appends n (<= 32) bits, LSB first. Whole bytes go to out[] at once (the
  // store may run 8 bytes ahead into the slack; only complete bytes count).
  void put_bits(uint32_t value, unsigned n) {
    bitbuf |= static_cast<uint64_t>(value) << bitcount;
    bitcount += n;
    std::memcpy(s.out + out_len, &bitbuf, 8);  // little-endian host
    const unsigned bytes = bitcount >> 3;
    out_len += bytes;
    bitbuf >>= bytes * 8;
    bitcount &= 7;
    if (out_len >= OUT_SIZE) {
      s.out_len = out_len;
      flush_out(s);
      out_len = 0;
    }
  }

  void put_literal(uint8_t byte) { put_bits(static_cast<uint32_t>(byte) << 1, 9); }

  void put_copy(unsigned len, unsigned dist, unsigned k) {
    const Code lc = LENGTH_CODES.of[len];
    const unsigned low_bits = len == 2 ? 2 : k;
    const Code dc = DISTANCE_CODES.of[(dist - 1) >> low_bits];
    uint32_t v = 1u | (static_cast<uint32_t>(lc.value) << 1);
    unsigned n = 1 + lc.bits;
    v |= static_cast<uint32_t>(dc.value) << n;
    n += dc.bits;
    v |= ((dist - 1) & ((1u << low_bits) - 1)) << n;
    n += low_bits;
    put_bits(v, n);
  }
};

template <class State>
void put_end(State& s) {
  BitWriter w(s);
  const Code lc = LENGTH_CODES.of[END_LENGTH];
  w.put_bits(1u | (static_cast<uint32_t>(lc.value) << 1), 1 + lc.bits);
  if (w.bitcount > 0) s.out[w.out_len++] = static_cast<uint8_t>(w.bitbuf);  // padded with zero bits
  w.bitcount = 0;
  w.give();
  flush_out(s);
}

// ---- match finding ----

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline uint16_t load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Hashes of the first 3 and 2 bytes of a 4-byte word.
template <unsigned BITS>
inline unsigned hash3(uint32_t word) { return ((word & 0xffffffu) * 2654435761u) >> (32 - BITS); }
inline unsigned hash2(uint32_t word) { return ((word & 0xffffu) * 2654435761u) >> (32 - HASH2_BITS); }

// Length of the common prefix of a and b, at most max.
inline unsigned match_length(const uint8_t* a, const uint8_t* b, unsigned max) {
  unsigned n = 0;
  while (n + 8 <= max) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + static_cast<unsigned>(__builtin_ctzll(x ^ y)) / 8;
    n += 8;
  }
  while (n < max && a[n] == b[n]) ++n;
  return n;
}

// Enters buf position p into the hash tables without searching.
template <class State>
inline void insert(State& s, unsigned p) {
  const uint16_t p16 = static_cast<uint16_t>(s.base + p);
  const uint32_t word = load32(s.buf + p);
  if (p + 2 < s.filled) {
    unsigned h = hash3<State::HASH3_BITS>(word);
    s.prev[p16 & (State::CHAIN_SLOTS - 1)] = s.head3[h];
    s.head3[h] = p16;
  }
  if (p + 1 < s.filled) s.head2[hash2(word)] = p16;
}

// Enters buf positions from..to-1 (the inside of a copy), as insert() each.
template <class State>
inline void insert_run(State& s, unsigned from, unsigned to) {
  if (to + 2 > s.filled) {  // near the end of the data: some positions start no pair or triple
    for (unsigned q = from; q < to; ++q) insert(s, q);
    return;
  }
  uint16_t p16 = static_cast<uint16_t>(s.base + from);
  for (unsigned q = from; q < to; ++q, ++p16) {
    const uint32_t word = load32(s.buf + q);
    const unsigned h = hash3<State::HASH3_BITS>(word);
    s.prev[p16 & (State::CHAIN_SLOTS - 1)] = s.head3[h];
    s.head3[h] = p16;
    s.head2[hash2(word)] = p16;
  }
}

struct Match {
  uint16_t len;
  uint16_t dist;
};

// Finds copies for buf position p of at most max_len bytes and enters p into
// the tables. Writes copies of length >= 3 with strictly increasing lengths
// (each at the smallest distance found for it) to out and returns their
// count; *len2_dist gets the smallest distance found for a length-2 copy, or 0.
template <class State>
[[gnu::always_inline]] inline unsigned find_matches(State& s, unsigned p, unsigned max_len, Match* out, unsigned* len2_dist) {
  const uint8_t* cur = s.buf + p;
  const uint64_t abs = s.base + p;
  const uint16_t p16 = static_cast<uint16_t>(abs);
  *len2_dist = 0;
  if (max_len < 2) return 0;

  const uint16_t pair = load16(cur);
  const unsigned near = static_cast<unsigned>(std::min<uint64_t>(MAX_LEN2_DISTANCE, abs));
  const uint32_t word = load32(cur);  // bytes past the data are masked off by the hashes
  const unsigned h2 = hash2(word);
  const unsigned d2 = static_cast<uint16_t>(p16 - s.head2[h2]);
  s.head2[h2] = p16;
  unsigned len2 = d2 - 1u < near && load16(cur - d2) == pair ? d2 : 0;  // d2 == 0 wraps and fails
  if (max_len < 3) {
    *len2_dist = len2;
    return 0;
  }

  const unsigned h3 = hash3<State::HASH3_BITS>(word);
  const unsigned cand = s.head3[h3];
  s.prev[p16 & (State::CHAIN_SLOTS - 1)] = static_cast<uint16_t>(cand);
  s.head3[h3] = p16;

  const unsigned limit = static_cast<unsigned>(std::min<uint64_t>(State::DICT, abs));
  // The walk follows positions: the next link's slot is the position just
  // loaded, so the chain of dependent loads has no arithmetic in between.
  unsigned at = cand;
  unsigned dist = static_cast<uint16_t>(p16 - at);
  unsigned last = 0;
  unsigned best = 2;
  unsigned count = 0;
  for (unsigned depth = MAX_CHAIN; dist > last && dist <= limit;) {
    const uint8_t* c = cur - dist;
    const unsigned next = s.prev[at & (State::CHAIN_SLOTS - 1)];  // ahead of the comparisons, which often mispredict
    if (load16(c + best - 1) == load16(cur + best - 1) && load16(c) == pair) {
      const unsigned len = match_length(c, cur, max_len);
      if (len > best) {
        out[count++] = Match{static_cast<uint16_t>(len), static_cast<uint16_t>(dist)};
        best = len;
        if (len >= max_len || len >= NICE_LEN) break;
      }
    }
    if (--depth == 0) break;
    last = dist;
    at = next;
    dist = static_cast<uint16_t>(p16 - at);
  }
  // The 2-byte table may have lost the pair to another; the nearest longer copy serves too.
  if (len2 == 0 && count != 0 && out[0].dist <= near) len2 = out[0].dist;
  *len2_dist = len2;
  return count;
}

// ---- parsing ----

constexpr auto make_len_price() {
  struct {
    uint8_t of[MAX_MATCH + 1] = {};
  } t;
  for (unsigned l = MIN_MATCH; l <= MAX_MATCH; ++l) t.of[l] = static_cast<uint8_t>(1 + LENGTH_CODES.of[l].bits);
  return t;
}
constexpr auto LEN_PRICE = make_len_price();  // flag + length code + extra bits

inline void relax(Node& n, unsigned price, unsigned len, unsigned dist) { n = std::min(n, make_node(price, len, dist)); }

// Encodes from s.pos: first, directly, the literals of positions where no copy
// starts (incompressible stretches cost only the search), then, from the first
// position that has one, a segment chosen by the shortest-path search. Advances
// s.pos past what was written.
template <class State>
void encode_segment(State& s) {
  Match matches[MAX_CHAIN + 1];
  unsigned first_count, first_len2;
  {
    BitWriter w(s);
    const unsigned filled = s.filled;
    // Positions before stop have the lookahead a segment wants.
    const unsigned stop = s.in_ended ? filled : filled >= LOOKAHEAD ? filled - LOOKAHEAD + 1 : 0;
    unsigned pos = s.pos;
    for (;;) {
      const unsigned max_len = std::min(MAX_MATCH, std::min(filled - pos, SEGMENT_MAX));
      first_count = find_matches(s, pos, max_len, matches, &first_len2);
      if (first_count != 0 || first_len2 != 0) break;
      w.put_literal(s.buf[pos++]);
      if (pos >= stop) break;
    }
    w.give();
    s.pos = pos;
    if (first_count == 0 && first_len2 == 0) return;
  }

  const unsigned avail = s.filled - s.pos;
  const unsigned reach = std::min(avail, SEGMENT_MAX);
  Node* node = s.node;
  node[0] = make_node(0, 0, 0);
  unsigned ready = 0;  // nodes 0..ready are initialised

  unsigned furthest = 0;
  unsigned end = reach;
  // After the first position of a copy that is long but not very long the next
  // one is searched too (a literal and a longer copy may beat it); the rest of
  // the copy is skipped behind it.
  unsigned lazy_at = ~0u, lazy_resume = 0;
  for (unsigned j = 0; j < reach; ++j) {
    if (j >= SEGMENT && j == furthest) {  // every path passes through j
      end = j;
      break;
    }
    const unsigned p = s.pos + j;
    const unsigned max_len = std::min(MAX_MATCH, reach - j);
    unsigned len2_dist = first_len2;
    const unsigned count = j == 0 ? first_count : find_matches(s, p, max_len, matches, &len2_dist);
    if (count == 0 && len2_dist == 0 && j == furthest) {
      // Every path passes through j and goes on with a literal: the segment
      // ends behind it, and what follows starts without pending paths.
      node[j + 1] = make_node(node_price(node[j]) + LITERAL_COST, 1, 0);  // no step reached j + 1 yet
      end = j + 1;
      break;
    }
    const unsigned price = node_price(node[j]);
    const unsigned longest = count != 0 ? matches[count - 1].len : len2_dist != 0 ? 2 : 1;

    if (longest >= NICE_LEN) {  // take a long copy at once
      const Match m = matches[count - 1];
      const Node step = make_node(price + LEN_PRICE.of[m.len] + DIST_CODE_BITS_TABLE[(m.dist - 1u) >> State::K] + State::K,
                                  m.len, m.dist);
      // The segment ends behind it: only its end needs a node.
      node[j + m.len] = j + m.len <= ready ? std::min(node[j + m.len], step) : step;
      insert_run(s, p + 1, p + m.len);
      end = j + m.len;
      break;
    }
    if (ready < j + longest) {  // in blocks, so that this is rarely taken
      const unsigned to = std::min(j + longest + 16, reach);
      // All ones: above every price, so the first step to reach a node replaces it.
      std::memset(node + ready + 1, 0xff, (to - ready) * sizeof(Node));
      ready = to;
    }

    furthest = std::max(furthest, j + longest);
    if (longest >= SKIP_LEN) {
      // Paths rarely leave a long copy early: of the positions inside it only
      // the next and the last two are searched, so only those need prices.
      const Match& top = matches[count - 1];
      const unsigned near_dist = count >= 2 && matches[count - 2].len >= longest - 1 ? matches[count - 2].dist : top.dist;
      relax(node[j + longest - 1], price + copy_cost(longest - 1, near_dist, State::K), longest - 1, near_dist);
      relax(node[j + longest], price + copy_cost(longest, top.dist, State::K), longest, top.dist);
      if (j != lazy_at && longest < LAZY_MAX) {
        relax(node[j + 1], price + LITERAL_COST, 1, 0);
        lazy_at = j + 1;
        lazy_resume = j + longest - 1;
        continue;
      }
      insert_run(s, p + 1, p + longest - 1);
      j += longest - 2;
      continue;
    }
    relax(node[j + 1], price + LITERAL_COST, 1, 0);
    if (len2_dist != 0) relax(node[j + 2], price + copy_cost(2, len2_dist, State::K), 2, len2_dist);
    unsigned len = 3;
    for (unsigned m = 0; m < count; ++m) {
      const unsigned dist_price = price + DIST_CODE_BITS_TABLE[(matches[m].dist - 1u) >> State::K] + State::K;
      for (; len <= matches[m].len; ++len) relax(node[j + len], dist_price + LEN_PRICE.of[len], len, matches[m].dist);
    }
    if (j == lazy_at) {  // skip the rest of the long copy before it
      insert_run(s, s.pos + j + 1, s.pos + lazy_resume);
      j = lazy_resume - 1;
    }
  }

  // Turn the backward links into forward steps, then write them.
  unsigned at = end, step_len = 0, step_dist = 0;
  while (at > 0) {
    const unsigned l = node_len(node[at]), d = node_dist(node[at]);
    node[at] = make_node(0, step_len, step_dist);
    step_len = l;
    step_dist = d;
    at -= l;
  }
  node[0] = make_node(0, step_len, step_dist);
  BitWriter w(s);
  const uint8_t* const data = s.buf + s.pos;
  const unsigned k = State::K;
  for (unsigned j = 0; j < end; j += node_len(node[j])) {
    if (node_len(node[j]) == 1) {
      w.put_literal(data[j]);
    } else {
      w.put_copy(node_len(node[j]), node_dist(node[j]), k);
    }
  }
  w.give();
  s.pos += end;
}

template <unsigned DICT>
void implode_with(ReadBuf read_buf, WriteBuf write_buf, char* work_buf, void* param) {
  using State = ImplodeState<DICT>;
  State& s = *place_state<State>(work_buf);
  s.read_buf = read_buf;
  s.write_buf = write_buf;
  s.param = param;
  s.bitbuf = 0;
  s.bitcount = 0;
  s.pos = s.filled = 0;
  s.base = 0;
  s.in_ended = false;
  std::memset(s.head3, 0, sizeof s.head3);
  std::memset(s.head2, 0, sizeof s.head2);
  std::memset(s.prev, 0, sizeof s.prev);
  std::memset(s.buf, 0, sizeof s.buf);
  s.out[0] = static_cast<uint8_t>(CMP_BINARY);
  s.out[1] = static_cast<uint8_t>(State::K);
  s.out_len = 2;

  fill_input(s);
  for (;;) {
    if (!s.in_ended && s.filled - s.pos < LOOKAHEAD) slide_input(s);
    if (s.pos == s.filled) break;
    encode_segment(s);
  }
  put_end(s);
}

}  // namespace
}  // namespace detail

unsigned implode(ReadBuf read_buf, WriteBuf write_buf, char* work_buf, void* param, unsigned* type,
                 unsigned* dsize) {
  using namespace detail;
  const unsigned k = dict_code_for(*dsize);
  if (k == 0) return CMP_INVALID_DICTSIZE;
  if (*type != CMP_BINARY) return CMP_INVALID_MODE;
  switch (*dsize) {
    case 1024: implode_with<1024>(read_buf, write_buf, work_buf, param); break;
    case 2048: implode_with<2048>(read_buf, write_buf, work_buf, param); break;
    default: implode_with<4096>(read_buf, write_buf, work_buf, param); break;
  }
  return CMP_NO_ERROR;
}

}  // namespace dcl
