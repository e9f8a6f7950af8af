// explode: decodes an implode stream (binary mode, dictionaries of 1, 2 or 4 KB).
//
// The decoder keeps a 64-bit bit buffer filled from an input block; every
// symbol (at most 30 bits) is decoded from the buffer, and only then checked
// against the number of bits really present, so a stream that ends early is
// reported as bad data and never decoded from padding. Output goes to a buffer
// that keeps the last 4096 bytes as history in front of the bytes not yet
// handed to write_buf; a copy reaching before the start of the output is bad
// data. Every symbol consumes input, so the loop ends on any input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/dcl/codes.h"
#include "platform/dcl/dcl.h"

namespace dcl {
namespace detail {
namespace {

constexpr unsigned IN_SIZE = 2048;
constexpr unsigned HISTORY = MAX_DICT;
constexpr unsigned FLUSH_AT = HISTORY + 4096;           // output pending before a write
constexpr unsigned OUT_SIZE = FLUSH_AT + MAX_MATCH + 16;  // + one copy, + block-copy overshoot
constexpr unsigned MAX_SYMBOL_BITS = 1 + 7 + 8 + 8 + 6;

struct ExplodeState {
  ReadBuf read_buf;
  WriteBuf write_buf;
  void* param;
  uint64_t bitbuf;     // next stream bits, first bit in bit 0
  unsigned bitcount;   // valid bits in bitbuf
  unsigned in_pos;     // next unread byte of in[]
  unsigned in_len;     // bytes in in[]
  bool in_ended;       // read_buf reported the end
  unsigned unread;     // after the end marker: bytes of the last input block not used
  bool input_short;    // the stream needed more input than read_buf gave
  unsigned out_pos;    // next byte to write in out[]
  unsigned out_start;  // first byte of out[] that belongs to the output
  uint8_t in[IN_SIZE + 8];
  uint8_t out[OUT_SIZE];
};
static_assert(sizeof(ExplodeState) + alignof(ExplodeState) - 1 <= EXP_BUFFER_SIZE,
              "explode state must fit the library's work area");

ExplodeState* place_state(char* work_buf) {
  void* p = work_buf;
  size_t space = EXP_BUFFER_SIZE;
  p = std::align(alignof(ExplodeState), sizeof(ExplodeState), p, space);
  return static_cast<ExplodeState*>(p);
}

// Reads the next block of input; false when the input has ended.
bool fill_input(ExplodeState& s) {
  if (s.in_ended) return false;
  unsigned size = IN_SIZE;
  unsigned got = s.read_buf(reinterpret_cast<char*>(s.in), &size, s.param);
  if (got > IN_SIZE) got = IN_SIZE;  // a callback may not give more than asked
  if (got == 0) {
    s.in_ended = true;
    return false;
  }
  s.in_pos = 0;
  s.in_len = got;
  return true;
}

// Tops the bit buffer up to at least 56 bits, or to all remaining input. Bits
// above bitcount may hold the next input bytes already; refilling ORs the same
// values over them.
inline void refill(ExplodeState& s) {
  if (s.in_len - s.in_pos >= 8) {
    uint64_t word;
    std::memcpy(&word, s.in + s.in_pos, 8);  // little-endian host
    s.bitbuf |= word << s.bitcount;
    s.in_pos += (63 - s.bitcount) >> 3;
    s.bitcount |= 56;
    return;
  }
  while (s.bitcount < 56) {
    if (s.in_pos == s.in_len && !fill_input(s)) return;
    s.bitbuf |= static_cast<uint64_t>(s.in[s.in_pos++]) << s.bitcount;
    s.bitcount += 8;
  }
}

// Reads one header byte; -1 when the input ends first.
int header_byte(ExplodeState& s) {
  if (s.in_pos == s.in_len && !fill_input(s)) return -1;
  return s.in[s.in_pos++];
}

void flush_output(ExplodeState& s, unsigned end) {
  unsigned size = end - HISTORY;
  if (size != 0) s.write_buf(reinterpret_cast<char*>(s.out + HISTORY), &size, s.param);
}

// Hands the pending output over and keeps the last HISTORY bytes as history.
void slide_output(ExplodeState& s) {
  flush_output(s, s.out_pos);
  unsigned shift = s.out_pos - HISTORY;
  std::memmove(s.out, s.out + shift, HISTORY);
  s.out_start = s.out_start > shift ? s.out_start - shift : 0;
  s.out_pos = HISTORY;
}

// Copies len bytes from distance bytes back; the regions may overlap (a short
// distance repeats a pattern), and the destination has 16 bytes of slack.
inline void copy_match(uint8_t* dst, unsigned distance, unsigned len) {
  const uint8_t* src = dst - distance;
  if (distance >= 16) {
    uint8_t* end = dst + len;
    do {
      std::memcpy(dst, src, 16);
      dst += 16;
      src += 16;
    } while (dst < end);
  } else if (distance >= 8) {
    uint8_t* end = dst + len;
    do {
      std::memcpy(dst, src, 8);
      dst += 8;
      src += 8;
    } while (dst < end);
  } else if (distance == 1) {
    std::memset(dst, *src, len);
  } else {
    for (unsigned i = 0; i < len; ++i) dst[i] = src[i];
  }
}

// Length codes by the 7 stream bits after the flag: base length, bits up to the extra bits, extra bits.
struct LengthEntry {
  uint16_t base;
  uint8_t used;  // flag and code bits
  uint8_t extra;
};
constexpr auto make_length_entries() {
  struct {
    LengthEntry at[128] = {};
  } t;
  for (unsigned i = 0; i < 128; ++i) {
    const Decoded d = LENGTH_DECODE.at[i];
    t.at[i] = LengthEntry{LEN_BASE[d.symbol], static_cast<uint8_t>(1 + d.bits), LEN_EXTRA[d.symbol]};
  }
  return t;
}
constexpr auto LENGTH_ENTRIES = make_length_entries();

// The decoding loop. The bit buffer and positions live in locals: the byte
// stores into the output would otherwise force them back to memory each time.
// They are written back to the state around every call that uses it.
unsigned run(ExplodeState& s) {
  int mode = header_byte(s);
  int code = header_byte(s);
  if (mode < 0 || code < 0) {
    s.input_short = true;
    return CMP_BAD_DATA;
  }
  if (mode != static_cast<int>(CMP_BINARY)) return CMP_INVALID_MODE;
  if (code < 4 || code > 6) return CMP_INVALID_DICTSIZE;
  const unsigned k = static_cast<unsigned>(code);
  const uint64_t k_mask = (1u << k) - 1;

  uint8_t* const out = s.out;
  uint64_t bb = s.bitbuf;
  unsigned bc = s.bitcount;
  unsigned op = s.out_pos;
  unsigned start = s.out_start;
  unsigned ip = s.in_pos;
  unsigned il = s.in_len;
  for (;;) {
    if (il - ip >= 8) {
      uint64_t word;
      std::memcpy(&word, s.in + ip, 8);  // little-endian host
      bb |= word << bc;
      ip += (63 - bc) >> 3;
      bc |= 56;
    } else {
      s.bitbuf = bb;
      s.bitcount = bc;
      s.in_pos = ip;
      refill(s);
      bb = s.bitbuf;
      bc = s.bitcount;
      ip = s.in_pos;
      il = s.in_len;
    }
    // The bit buffer holds fewer bits than a symbol only once the input has
    // ended (refill tops it up to 56 otherwise): a symbol cut off there is a
    // stream cut short, not a damaged one.
    if ((bb & 1) == 0) {  // literal: flag and 8 bits
      if (bc < 9) {
        s.input_short = true;
        return CMP_BAD_DATA;
      }
      out[op++] = static_cast<uint8_t>(bb >> 1);
      bb >>= 9;
      bc -= 9;
      if ((bb & 1) == 0 && bc >= 9) {  // literals often come in runs
        out[op++] = static_cast<uint8_t>(bb >> 1);
        bb >>= 9;
        bc -= 9;
      }
    } else {
      const LengthEntry le = LENGTH_ENTRIES.at[(bb >> 1) & 0x7f];
      unsigned used = le.used;
      const unsigned len = le.base + static_cast<unsigned>((bb >> used) & ((1u << le.extra) - 1));
      used += le.extra;
      if (len == END_LENGTH) {
        if (used > bc) {
          s.input_short = true;
          return CMP_BAD_DATA;
        }
        // What is left in the bit buffer past the marker's last byte, and
        // the rest of the block, came after the stream.
        s.unread = (bc - used) / 8 + (il - ip);
        break;
      }
      const Decoded dc = DISTANCE_DECODE.at[(bb >> used) & 0xff];
      used += dc.bits;
      unsigned distance;
      if (len == 2) {
        distance = (static_cast<unsigned>(dc.symbol) << 2) + static_cast<unsigned>((bb >> used) & 3) + 1;
        used += 2;
      } else {
        distance = (static_cast<unsigned>(dc.symbol) << k) + static_cast<unsigned>((bb >> used) & k_mask) + 1;
        used += k;
      }
      if (used > bc) {
        s.input_short = true;
        return CMP_BAD_DATA;
      }
      if (distance > op - start) return CMP_BAD_DATA;
      bb >>= used;
      bc -= used;
      copy_match(out + op, distance, len);
      op += len;
    }
    if (op >= FLUSH_AT) {
      s.out_pos = op;
      slide_output(s);
      op = s.out_pos;
      start = s.out_start;
    }
  }
  flush_output(s, op);
  return CMP_NO_ERROR;
}

static_assert(MAX_SYMBOL_BITS <= 56, "a refilled bit buffer holds any symbol");

}  // namespace
}  // namespace detail

unsigned explode(ReadBuf read_buf, WriteBuf write_buf, char* work_buf, void* param) {
  detail::ExplodeState& s = *detail::place_state(work_buf);
  s.read_buf = read_buf;
  s.write_buf = write_buf;
  s.param = param;
  s.bitbuf = 0;
  s.bitcount = 0;
  s.in_pos = s.in_len = 0;
  s.in_ended = false;
  s.unread = 0;
  s.input_short = false;
  s.out_pos = s.out_start = detail::HISTORY;
  return detail::run(s);
}

ExplodeEnd explode_end(const char* work_buf) {
  const detail::ExplodeState& s = *detail::place_state(const_cast<char*>(work_buf));
  return ExplodeEnd{s.unread, s.input_short};
}

}  // namespace dcl
