// The compression library: implode and explode over caller-supplied callbacks.
//
// implode writes a stream of the library's format: two header bytes (literal mode,
// dictionary code 4/5/6), then symbols in a bit stream. explode reads it back.
// Only binary mode (literals as raw bytes) is supported; ASCII mode is refused
// with CMP_INVALID_MODE by both sides.
//
// Calling convention: the two functions have the library's signatures and
// results, but live in namespace dcl so that they never clash at link time
// with another library exporting C symbols of the same name. Callers write
// `using dcl::implode; using dcl::explode;` (or call dcl::implode directly).
//
// Work areas: implode needs CMP_BUFFER_SIZE bytes, explode EXP_BUFFER_SIZE
// bytes, supplied by the caller (any alignment). All state lives there; neither
// function allocates memory. Both are deterministic: the same input gives the
// same output however read_buf slices it.
//
// Callbacks:
//  - read_buf(buf, size, param): copy up to *size bytes into buf and return how
//    many were copied; 0 means the input has ended. Short reads are fine.
//  - write_buf(buf, size, param): take *size bytes from buf (at most a few
//    kilobytes at a time).
#pragma once

namespace dcl {

constexpr unsigned CMP_BUFFER_SIZE = 35256;  // implode work area
constexpr unsigned EXP_BUFFER_SIZE = 12574;  // explode work area

// Literal modes (the `type` argument of implode, the first stream byte).
constexpr unsigned CMP_BINARY = 0;  // literals stored as raw 8-bit values
constexpr unsigned CMP_ASCII = 1;   // literals Huffman-coded (not supported)

// Results of implode and explode.
constexpr unsigned CMP_NO_ERROR = 0;          // done
constexpr unsigned CMP_INVALID_DICTSIZE = 1;  // dsize not 1024/2048/4096, or bad dictionary code in a stream
constexpr unsigned CMP_INVALID_MODE = 2;      // type not binary, or a stream not in binary mode
constexpr unsigned CMP_BAD_DATA = 3;          // damaged or truncated stream (explode only)
constexpr unsigned CMP_ABORT = 4;             // aborted (never returned by this implementation)

using ReadBuf = unsigned (*)(char* buf, unsigned* size, void* param);
using WriteBuf = void (*)(char* buf, unsigned* size, void* param);

// Compresses everything read_buf delivers, writes the stream through write_buf
// (end marker and final byte included) and returns CMP_NO_ERROR;
// CMP_INVALID_DICTSIZE or CMP_INVALID_MODE for bad arguments (nothing written).
unsigned implode(ReadBuf read_buf, WriteBuf write_buf, char* work_buf, void* param,
                 unsigned* type, unsigned* dsize);

// Decompresses one stream up to its end marker (bytes after it are not read
// beyond the current input block and are ignored). Returns CMP_NO_ERROR,
// CMP_INVALID_MODE (ASCII or unknown literal mode), CMP_INVALID_DICTSIZE
// (dictionary code not 4..6) or CMP_BAD_DATA (invalid code, distance before the
// start of the output, input ended before the end marker). On CMP_BAD_DATA the
// output already handed to write_buf is a prefix of what the stream decodes to.
unsigned explode(ReadBuf read_buf, WriteBuf write_buf, char* work_buf, void* param);

// How the last explode on work_buf ended, for a caller that checks a stream
// rather than only decoding it (our own addition to the library's interface).
struct ExplodeEnd {
  // After CMP_NO_ERROR: how many of the bytes read_buf handed over lie after
  // the end marker's last byte. The stream's length is the bytes handed over
  // minus these.
  unsigned unread;
  // After CMP_BAD_DATA: the stream ended (read_buf gave no more) before its
  // end marker; false when the data itself is damaged.
  bool input_short;
};
ExplodeEnd explode_end(const char* work_buf);

}  // namespace dcl
