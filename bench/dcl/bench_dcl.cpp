// Benchmark of implode and explode against StormLib, side by side in one run.
//
//   bench_dcl [--dict 1024|2048|4096] [--repeat N] [--no-optimal] FILE...
//
// For each file: implode with both, explode each stream with both and check
// that every result equals the input, then print throughputs (best of N runs),
// the ratio ours/StormLib (the two timed alternately), the output sizes and their ratio, and the size of
// the exhaustive optimal-parse reference relative to StormLib.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/dcl/optimal_parse.h"
#include "bench/dcl/stormlib_peer.h"
#include "platform/dcl/dcl.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

Bytes read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Allocates its work area on every call, as peer::storm_implode does, so both timings carry that
// cost. write_sink only appends, so out must be empty on entry; race clears it before each run.
unsigned our_implode(const Bytes& data, unsigned dsize, Bytes& out) {
  std::vector<char> work(dcl::CMP_BUFFER_SIZE);
  peer::Source src{data.data(), data.size(), 0, 0};
  // The callbacks find their ends by position: read_source takes element 0 and write_sink element
  // 1, so the order must not change.
  void* param[2] = {&src, &out};
  unsigned type = dcl::CMP_BINARY;
  return dcl::implode(peer::read_source, peer::write_sink, work.data(), param, &type, &dsize);
}

unsigned our_explode(const Bytes& stream, Bytes& out) {
  std::vector<char> work(dcl::EXP_BUFFER_SIZE);
  peer::Source src{stream.data(), stream.size(), 0, 0};
  void* param[2] = {&src, &out};
  return dcl::explode(peer::read_source, peer::write_sink, work.data(), param);
}

// Times a and b alternately, `repeat` times each, and keeps the best time of
// each in seconds, so that both see the same machine load.
template <typename A, typename B>
void race(int repeat, Bytes& out_a, A a, double& t_a, Bytes& out_b, B b, double& t_b) {
  // Any real run is shorter than this start value, so the first round replaces it, provided repeat
  // is at least 1.
  t_a = t_b = 1e30;
  for (int i = 0; i < repeat; ++i) {
    // Clearing keeps the vector's capacity, so with several rounds the growth of the output is
    // paid in the first one and the best time can leave it out. Afterwards out_a and out_b hold
    // the last round's output, which the caller checks.
    out_a.clear();
    auto t0 = Clock::now();
    a(out_a);
    auto t1 = Clock::now();
    out_b.clear();
    b(out_b);
    auto t2 = Clock::now();
    t_a = std::min(t_a, std::chrono::duration<double>(t1 - t0).count());
    t_b = std::min(t_b, std::chrono::duration<double>(t2 - t1).count());
  }
}

// Needs both a zero result code and identical bytes. A mismatch is printed and returned but is not
// fatal, so the remaining checks still run.
bool check(const char* what, unsigned result, const Bytes& got, const Bytes& want) {
  if (result == 0 && got == want) return true;
  std::printf("  MISMATCH: %s (result %u, %zu bytes, want %zu)\n", what, result, got.size(), want.size());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned dsize = 1024;
  int repeat = 3;
  bool optimal = true;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dict") == 0 && i + 1 < argc) {
      dsize = static_cast<unsigned>(std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
      // At least one round, because the streams and times used below exist only after race has
      // run; text that is no number gives 0 and so becomes 1.
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--no-optimal") == 0) {
      optimal = false;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: bench_dcl [--dict N] [--repeat N] [--no-optimal] FILE...\n");
    return 2;
  }

  bool all_ok = true;
  std::printf("dictionary %u, binary mode, best of %d runs; x = ours / StormLib\n", dsize, repeat);
  for (const char* path : files) {
    const Bytes data = read_file(path);
    // Megabytes here are 10^6 bytes of uncompressed input, for explode as well: 5,000,000 bytes in
    // 0.05 s print as 100.0 MB/s.
    const double mb = static_cast<double>(data.size()) / 1e6;
    Bytes storm_stream, our_stream, tmp;
    unsigned r_storm = 0, r_ours = 0, r = 0;

    double t_storm_imp, t_our_imp;
    // Runs first because the explode races below need both streams. The lambdas store the result
    // codes by reference, so what remains is the code of the last round.
    race(repeat, storm_stream, [&](Bytes& o) { r_storm = peer::storm_implode(data, dsize, o); }, t_storm_imp,
         our_stream, [&](Bytes& o) { r_ours = our_implode(data, dsize, o); }, t_our_imp);
    bool ok = r_storm == 0 && r_ours == 0;

    // Each stream through each decoder, timed on both streams.
    Bytes tmp2;
    unsigned r2 = 0;
    double t_storm_exp_s, t_our_exp_s, t_storm_exp_o, t_our_exp_o;
    race(repeat, tmp, [&](Bytes& o) { r = peer::storm_explode(storm_stream, o); }, t_storm_exp_s,
         tmp2, [&](Bytes& o) { r2 = our_explode(storm_stream, o); }, t_our_exp_s);
    // Using &= rather than && makes each check run and print even after an earlier one failed.
    // Both checks must come before the next race, which overwrites tmp and tmp2.
    ok &= check("StormLib explode of StormLib stream", r, tmp, data);
    ok &= check("our explode of StormLib stream", r2, tmp2, data);
    race(repeat, tmp, [&](Bytes& o) { r = peer::storm_explode(our_stream, o); }, t_storm_exp_o,
         tmp2, [&](Bytes& o) { r2 = our_explode(our_stream, o); }, t_our_exp_o);
    ok &= check("StormLib explode of our stream", r, tmp, data);
    ok &= check("our explode of our stream", r2, tmp2, data);

    std::printf("\n%s: %zu bytes\n", path, data.size());
    // Speed ratios divide StormLib's time by ours, so above 1 means ours is faster: 0.20 s against
    // 0.10 s gives x 2.00.
    std::printf("  implode  StormLib %7.1f MB/s  ours %7.1f MB/s  x %.2f\n", mb / t_storm_imp, mb / t_our_imp,
                t_storm_imp / t_our_imp);
    std::printf("  explode  StormLib %7.1f MB/s  ours %7.1f MB/s  x %.2f   (StormLib's stream)\n",
                mb / t_storm_exp_s, mb / t_our_exp_s, t_storm_exp_s / t_our_exp_s);
    std::printf("  explode  StormLib %7.1f MB/s  ours %7.1f MB/s  x %.2f   (our stream)\n", mb / t_storm_exp_o,
                mb / t_our_exp_o, t_storm_exp_o / t_our_exp_o);
    const double storm_size = static_cast<double>(storm_stream.size());
    // The size ratio runs the other way, ours over StormLib's, so below 1 means ours is smaller:
    // 490,000 against 500,000 bytes gives x 0.9800.
    std::printf("  size     StormLib %zu (%.2f%%)  ours %zu (%.2f%%)  x %.4f\n", storm_stream.size(),
                100.0 * storm_size / static_cast<double>(data.size()), our_stream.size(),
                100.0 * static_cast<double>(our_stream.size()) / static_cast<double>(data.size()),
                static_cast<double>(our_stream.size()) / storm_size);
    if (optimal) {
      Bytes best = reference::optimal_implode(data, dsize);
      // Both explode helpers append, and no race clears tmp here, so it is emptied before each
      // decode.
      tmp.clear();
      r = our_explode(best, tmp);
      ok &= check("our explode of the reference stream", r, tmp, data);
      tmp.clear();
      r = peer::storm_explode(best, tmp);
      ok &= check("StormLib explode of the reference stream", r, tmp, data);
      std::printf("  optimal  %zu  x %.4f of StormLib; ours x %.4f of optimal\n", best.size(),
                  static_cast<double>(best.size()) / storm_size,
                  static_cast<double>(our_stream.size()) / static_cast<double>(best.size()));
    }
    std::printf("  checks   %s\n", ok ? "all streams round-trip both ways" : "FAILED");
    all_ok &= ok;
  }
  return all_ok ? 0 : 1;
}
