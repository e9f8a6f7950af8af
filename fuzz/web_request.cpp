// Fuzz target: what the page server reads from a request before anything
// reaches the program: the JSON of input and tray requests, the request
// checks (headers), query parameters, the form of a page address handed
// over by another instance, and the text conversions.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/ui/program_start.h"
#include "platform/ui/web/actions.h"
#include "platform/ui/web/http_server.h"
#include "platform/ui/web/request_check.h"
#include "platform/ui/web/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  nlohmann::json request = nlohmann::json::parse(text, nullptr, false);
  if (!request.is_discarded()) {
    ui::web::InputAction input;
    ui::web::TrayAction tray;
    std::string error;
    ui::web::parse_input(request, input, error);
    ui::web::parse_tray(request, tray, error);
  }
  // The same bytes as headers: split at the first newlines, and as a query.
  ui::web::RequestFacts facts;
  std::size_t a = text.find('\n');
  std::size_t b = a == std::string::npos ? std::string::npos : text.find('\n', a + 1);
  facts.peer = "127.0.0.1";
  facts.hosts.push_back(text.substr(0, a));
  if (a != std::string::npos) {
    facts.origins.push_back(text.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
  }
  if (b != std::string::npos) facts.header_key = text.substr(b + 1);
  ui::web::check_request(facts, 8080, "0123456789abcdef0123456789abcdef");
  ui::web::HttpRequest http;
  http.query = text;
  http.param("since");
  ui::detail::is_page_address(text);
  std::string utf8 = ui::web::to_utf8(text);
  ui::web::from_utf8(utf8);
  ui::web::from_utf8(text);
  return 0;
}
