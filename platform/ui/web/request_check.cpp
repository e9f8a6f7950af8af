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

}  // namespace

Refusal check_request(const RequestFacts& facts, int port, const std::string& secret) {
  if (facts.peer != "127.0.0.1") return Refusal::peer;
  // Two of either could be read one way here and another way by a proxy or browser.
  if (facts.hosts.size() > 1 || facts.origins.size() > 1) return Refusal::duplicate;
  const std::string p = std::to_string(port);
  const std::string host = facts.hosts.empty() ? "" : lower(facts.hosts[0]);
  if (host != "127.0.0.1:" + p && host != "localhost:" + p) return Refusal::host;
  if (!facts.origins.empty()) {
    const std::string origin = lower(facts.origins[0]);
    if (origin != "http://127.0.0.1:" + p && origin != "http://localhost:" + p) return Refusal::origin;
  }
  if (facts.needs_secret && !same_secret(facts.header_key, secret)) return Refusal::secret;
  return Refusal::none;
}

const char* refusal_text(Refusal refusal) {
  switch (refusal) {
    case Refusal::none: return "accepted";
    case Refusal::peer: return "peer is not 127.0.0.1";
    case Refusal::host: return "foreign Host";
    case Refusal::origin: return "foreign Origin";
    case Refusal::duplicate: return "two Host or two Origin headers";
    case Refusal::secret: return "no secret";
  }
  return "refused";
}

}  // namespace ui::web
