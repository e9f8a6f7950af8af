// Stand-in for libFuzzer's driver when the tree is built without clang: feeds
// LLVMFuzzerTestOneInput every file of the given corpus folders (or files), then
// a fixed number of inputs made by mutating them with a seeded generator, so an
// ordinary build still exercises every fuzz target on each test run.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void mutate(std::vector<uint8_t>& v, std::mt19937& rng) {
  int steps = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < steps; ++i) {
    switch (rng() % 5) {
      case 0:  // flip a bit
        if (!v.empty()) v[rng() % v.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        break;
      case 1:  // set a random byte
        if (!v.empty()) v[rng() % v.size()] = static_cast<uint8_t>(rng());
        break;
      case 2:  // truncate
        if (!v.empty()) v.resize(rng() % v.size());
        break;
      case 3:  // insert random bytes
        for (int n = static_cast<int>(rng() % 16); n > 0; --n)
          v.insert(v.begin() + static_cast<long>(v.empty() ? 0 : rng() % v.size()), static_cast<uint8_t>(rng()));
        break;
      case 4:  // interesting values
        if (v.size() >= 2) {
          static const uint16_t values[] = {0, 1, 0x7f, 0x80, 0xff, 0x100, 0x7fff, 0x8000, 0xffff};
          size_t at = rng() % (v.size() - 1);
          uint16_t x = values[rng() % (sizeof values / sizeof values[0])];
          v[at] = static_cast<uint8_t>(x);
          v[at + 1] = static_cast<uint8_t>(x >> 8);
        }
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 1000;
  std::vector<std::vector<uint8_t>> seeds;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0) {
      runs = std::atol(argv[i] + 7);
      continue;
    }
    std::filesystem::path p(argv[i]);
    if (std::filesystem::is_directory(p)) {
      for (auto& e : std::filesystem::recursive_directory_iterator(p))
        if (e.is_regular_file()) seeds.push_back(read_all(e.path()));
    } else if (std::filesystem::exists(p)) {
      seeds.push_back(read_all(p));
    }
  }
  if (seeds.empty()) seeds.emplace_back();
  for (auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());
  std::mt19937 rng(12345);
  for (long r = 0; r < runs; ++r) {
    std::vector<uint8_t> v = seeds[rng() % seeds.size()];
    mutate(v, rng);
    LLVMFuzzerTestOneInput(v.data(), v.size());
  }
  std::printf("replayed %zu seeds and %ld mutations\n", seeds.size(), runs);
  return 0;
}
