// Fuzz target: setup scripts of any content load into an image that ends as
// it must, and every lookup over it (each section header found in it, each
// key and field of every line) stays inside the image and its buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "install/inf/inf.h"
#include "platform/win/frontend.h"

namespace {

bool started = false;

void check_field(LPCSTR line, int n) {
  char out[24];
  std::memset(out, '#', sizeof out);
  INFPARSEFIELD(line, n, out, 16);
  if (out[16] != '#' || std::strlen(out) > 15) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!started) {
    win::frontend::begin_program(nullptr, 640, 480, 64u << 20);
    started = true;
  }
  LPINF image = infLoadBytes(data, size);
  if (!image) return 0;
  HGLOBAL block = GlobalHandle(image);
  DWORD length = GlobalSize(block);
  // The image ends with NUL, NUL, 0x1A inside its block.
  const char* end = static_cast<const char*>(std::memchr(image, 0x1A, length));
  if (!end) std::abort();
  INFSETDEFAULT(image);
  // Every line that looks like a header names a section to look up.
  for (const char* p = image; p < image + length && static_cast<unsigned char>(*p) != 0x1A;) {
    std::size_t n = std::strlen(p);
    if (*p == '[') {
      std::string name(p + 1, n > 1 ? n - 1 : 0);
      std::size_t close = name.find(']');
      if (close != std::string::npos) name.resize(close);
      int lines = 0;
      for (LPSTR line = INFFINDSECTION(nullptr, name.c_str()); line && lines < 1000; line = INFNEXTLINE(line), ++lines) {
        for (int f = 0; f < 5; ++f) check_field(line, f);
        char key[24];
        INFPARSEFIELD(line, 0, key, sizeof key);
        char out[24];
        std::memset(out, '#', sizeof out);
        INFGETPROFILESTRING(nullptr, name.c_str(), key, out, 16);
        if (out[16] != '#') std::abort();
        std::string dotted = name + "." + key;
        INFLOOKUP(dotted.c_str(), out, 16);
      }
    }
    p += n + 1;
  }
  check_field(image, 3);
  INFCLOSE(image);
  return 0;
}
