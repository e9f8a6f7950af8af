// What a compressed backup of a folder spends in the compressor alone: every
// file under the folder imploded in memory as its own stream (dictionary
// 1024, binary, as the backup writes them), by our implode and by StormLib's,
// alternately, on one thread. Beside the backup's own time it shows how much
// of it is compression and how much the rest (the walk, the DOS calls, the
// writes).
//
//   backup_compress_files [--rounds N] FOLDER
//
// Prints one line per implementation: "ours|stormlib SECONDS BYTES" (best of
// N rounds, the total of the streams), after checking that every stream of
// ours explodes back to its file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/dcl/stormlib_peer.h"
#include "platform/dcl/dcl.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

constexpr unsigned DICTIONARY = 1024;

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

unsigned our_implode(const Bytes& data, std::vector<char>& work, Bytes& out) {
  peer::Source src{data.data(), data.size(), 0, 0};
  void* param[2] = {&src, &out};
  unsigned type = dcl::CMP_BINARY, dsize = DICTIONARY;
  return dcl::implode(peer::read_source, peer::write_sink, work.data(), param, &type, &dsize);
}

// StormLib's, with its work area taken once as ours is (bench/dcl's helper
// takes a fresh one per call, which would weigh on thousands of small files).
unsigned storm_implode(const Bytes& data, std::vector<char>& work, Bytes& out) {
  peer::Source src{data.data(), data.size(), 0, 0};
  void* param[2] = {&src, &out};
  unsigned type = 0, dsize = DICTIONARY;
  return ::implode(peer::read_source, peer::write_sink, work.data(), param, &type, &dsize);
}

bool explodes_to(const Bytes& stream, const Bytes& want) {
  std::vector<char> work(dcl::EXP_BUFFER_SIZE);
  Bytes out;
  peer::Source src{stream.data(), stream.size(), 0, 0};
  void* param[2] = {&src, &out};
  return dcl::explode(peer::read_source, peer::write_sink, work.data(), param) == dcl::CMP_NO_ERROR && out == want;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  const char* folder = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      folder = argv[i];
    }
  }
  if (folder == nullptr) {
    std::fprintf(stderr, "usage: backup_compress_files [--rounds N] FOLDER\n");
    return 2;
  }
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  std::vector<Bytes> files;
  for (const auto& p : paths) files.push_back(read_file(p));

  std::vector<char> work(dcl::CMP_BUFFER_SIZE), storm_work(peer::STORM_WORK_SIZE);
  Bytes out;
  out.reserve(1 << 20);
  double ours = 1e30, theirs = 1e30;
  std::size_t our_bytes = 0, their_bytes = 0;
  // Alternating rounds, so that both see the same load.
  for (int r = 0; r < rounds; ++r) {
    auto t0 = Clock::now();
    our_bytes = 0;
    for (const Bytes& data : files) {
      out.clear();
      if (our_implode(data, work, out) != dcl::CMP_NO_ERROR) return 1;
      our_bytes += out.size();
    }
    auto t1 = Clock::now();
    their_bytes = 0;
    for (const Bytes& data : files) {
      out.clear();
      if (storm_implode(data, storm_work, out) != 0) return 1;
      their_bytes += out.size();
    }
    auto t2 = Clock::now();
    ours = std::min(ours, std::chrono::duration<double>(t1 - t0).count());
    theirs = std::min(theirs, std::chrono::duration<double>(t2 - t1).count());
  }
  for (const Bytes& data : files) {
    out.clear();
    our_implode(data, work, out);
    if (!explodes_to(out, data)) {
      std::fprintf(stderr, "a stream of ours does not explode back to its file\n");
      return 1;
    }
  }
  std::printf("ours %.4f %zu\nstormlib %.4f %zu\n", ours, our_bytes, theirs, their_bytes);
  return 0;
}
