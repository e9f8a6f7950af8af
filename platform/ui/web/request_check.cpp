// The checks every request to the page server passes before it is served.
#include "platform/ui/web/request_check.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/web/secret.h"

namespace ui::web {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string cookie_value(const std::string& header, const std::string& name) {
  std::size_t start = 0;
  while (start <= header.size()) {
    std::size_t end = header.find(';', start);
    std::string part = trim(header.substr(start, end == std::string::npos ? std::string::npos : end - start));
    std::size_t eq = part.find('=');
    if (eq != std::string::npos && trim(part.substr(0, eq)) == name) return trim(part.substr(eq + 1));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

Refusal check_request(const RequestFacts& facts, int port, const std::string& secret) {
  if (facts.peer != "127.0.0.1") return Refusal::peer;
  const std::string p = std::to_string(port);
  const std::string host = lower(facts.host);
  if (host != "127.0.0.1:" + p && host != "localhost:" + p) return Refusal::host;
  if (facts.has_origin) {
    const std::string origin = lower(facts.origin);
    if (origin != "http://127.0.0.1:" + p && origin != "http://localhost:" + p) return Refusal::origin;
  }
  if (!same_secret(facts.query_key, secret) && !same_secret(cookie_value(facts.cookie, secret_cookie), secret) &&
      !same_secret(facts.header_key, secret)) {
    return Refusal::secret;
  }
  return Refusal::none;
}

const char* refusal_text(Refusal refusal) {
  switch (refusal) {
    case Refusal::none: return "accepted";
    case Refusal::peer: return "peer is not 127.0.0.1";
    case Refusal::host: return "foreign Host";
    case Refusal::origin: return "foreign Origin";
    case Refusal::secret: return "no secret";
  }
  return "refused";
}

}  // namespace ui::web
