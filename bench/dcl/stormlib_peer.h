// StormLib's implode and explode (Debian libstorm-dev), the independent
// implementation of the same stream used as an oracle and as the peer in the
// benchmark. Its C symbols do not clash with ours, which live in namespace dcl.
#pragma once

#include <cstring>
#include <vector>

extern "C" {
unsigned int implode(unsigned int (*read_buf)(char* buf, unsigned int* size, void* param),
                     void (*write_buf)(char* buf, unsigned int* size, void* param), char* work_buf, void* param,
                     unsigned int* type, unsigned int* dsize);
unsigned int explode(unsigned int (*read_buf)(char* buf, unsigned int* size, void* param),
                     void (*write_buf)(char* buf, unsigned int* size, void* param), char* work_buf, void* param);
}

namespace peer {

// StormLib's work areas hold pointers and are larger than the library's on a
// 64-bit host; this is comfortably more than either needs.
constexpr unsigned STORM_WORK_SIZE = 65536;

struct Source {
  const unsigned char* data;
  size_t size;
  size_t pos;
  size_t slice;  // most bytes handed per read (0: as many as asked)
};

inline unsigned int read_source(char* buf, unsigned int* size, void* param) {
  Source* src = static_cast<Source*>(static_cast<void**>(param)[0]);
  size_t n = *size;
  if (src->slice != 0 && n > src->slice) n = src->slice;
  if (n > src->size - src->pos) n = src->size - src->pos;
  if (n != 0) std::memcpy(buf, src->data + src->pos, n);
  src->pos += n;
  return static_cast<unsigned int>(n);
}

inline void write_sink(char* buf, unsigned int* size, void* param) {
  auto* sink = static_cast<std::vector<unsigned char>*>(static_cast<void**>(param)[1]);
  sink->insert(sink->end(), buf, buf + *size);
}

// Runs StormLib's implode (binary mode) over data; returns its result.
inline unsigned storm_implode(const std::vector<unsigned char>& data, unsigned dsize,
                              std::vector<unsigned char>& out) {
  std::vector<char> work(STORM_WORK_SIZE);
  Source src{data.data(), data.size(), 0, 0};
  void* param[2] = {&src, &out};
  unsigned type = 0;
  return implode(read_source, write_sink, work.data(), param, &type, &dsize);
}

// Runs StormLib's explode over a stream; returns its result.
inline unsigned storm_explode(const std::vector<unsigned char>& stream, std::vector<unsigned char>& out) {
  std::vector<char> work(STORM_WORK_SIZE);
  Source src{stream.data(), stream.size(), 0, 0};
  void* param[2] = {&src, &out};
  return explode(read_source, write_sink, work.data(), param);
}

}  // namespace peer
