// Who may talk to the page server: only this computer (peer 127.0.0.1), only
// under the address the server printed (one Host header naming it), only
// from the page itself (at most one Origin header, naming it, when the
// browser sends one), and for the programming interface (/api/...) only with
// the secret in the X-Vr-Key header. The page's own files hold nothing
// secret and need no key; the browser never sends the key by itself (it
// lives in the address's fragment and the page's session storage, never in
// a cookie), so another site or another port can never make it send it.
#pragma once

#include <string>
#include <vector>

namespace ui::web {

struct RequestFacts {
  std::string peer;                  // remote address
  std::vector<std::string> hosts;    // every Host header
  std::vector<std::string> origins;  // every Origin header (none: not sent)
  std::string header_key;            // X-Vr-Key
  bool needs_secret = true;          // the programming interface, not the page's files
};

enum class Refusal { none, peer, host, origin, duplicate, secret };

Refusal check_request(const RequestFacts& facts, int port, const std::string& secret);
const char* refusal_text(Refusal refusal);

// The header that carries the secret.
inline constexpr const char* secret_header = "x-vr-key";

}  // namespace ui::web
