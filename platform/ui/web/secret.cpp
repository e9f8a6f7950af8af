// Making and comparing the page's secret.
#include "platform/ui/web/secret.h"

#include <fcntl.h>
#include <unistd.h>

namespace ui::web {

// Makes the key as hex text and compares keys. make_secret reads on after a short read and returns
// "" on failure, never a partial key.
std::string make_secret() {
  unsigned char bytes[16];
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::read(fd, bytes + got, sizeof bytes - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != sizeof bytes) return "";
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : bytes) {
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 15]);
  }
  return text;
}

bool same_secret(const std::string& a, const std::string& b) {
  // Two empty strings don't match, so a failed make_secret admits nobody.
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char diff = 0;
  // Differing bits pile up in diff, whose value is tested only after the last character.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace ui::web
