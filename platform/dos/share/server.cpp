// Where a server is found: the text of a machine file's [network] entry.
// (Kept apart from the client: programs that only read machine files need
// nothing of it.)
#include <cctype>

#include "platform/dos/share/share.h"

namespace dos::share {

bool parse_server(const std::string& text, Server& out) {
  std::string rest = text;
  Server s;
  std::size_t at = rest.rfind('@');
  if (at != std::string::npos) {
    s.user = rest.substr(0, at);
    rest = rest.substr(at + 1);
    if (s.user.empty()) return false;
  }
  std::size_t colon = rest.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= rest.size()) return false;
  std::string host = rest.substr(0, colon), port = rest.substr(colon + 1);
  if (host.find(':') != std::string::npos && !(host.front() == '[' && host.back() == ']')) return false;
  unsigned long n = 0;
  for (char c : port) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    n = n * 10 + static_cast<unsigned long>(c - '0');
    if (n > 65535) return false;
  }
  if (n == 0) return false;
  for (char c : host + s.user)
    if (static_cast<unsigned char>(c) <= ' ') return false;
  s.host = host;
  s.port = static_cast<unsigned>(n);
  out = s;
  return true;
}

}  // namespace dos::share
