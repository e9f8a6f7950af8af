// Who may talk to the page server: only this computer (peer 127.0.0.1), only
// under the address the server printed (Host), only from the page itself
// (Origin, when the browser sends one) and only with the secret (in the
// query of the first request, then in a cookie or the X-Vr-Key header).
#pragma once

#include <string>

namespace ui::web {

struct RequestFacts {
  std::string peer;        // remote address
  std::string host;        // Host header ("" when missing)
  bool has_origin = false;
  std::string origin;      // Origin header
  std::string query_key;   // ?k=
  std::string cookie;      // the whole Cookie header
  std::string header_key;  // X-Vr-Key
};

enum class Refusal { none, peer, host, origin, secret };

Refusal check_request(const RequestFacts& facts, int port, const std::string& secret);
const char* refusal_text(Refusal refusal);

// The value of one cookie of a Cookie header ("" when absent).
std::string cookie_value(const std::string& header, const std::string& name);

inline constexpr const char* secret_cookie = "vrkey";

}  // namespace ui::web
