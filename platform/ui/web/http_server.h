// A small HTTP/1.1 server for the page, on one event thread of its own
// (Boost.Beast over Asio): no thread per connection and none per request
// that waits for its answer (long polls, work on the program's UI thread).
//
// What it holds to, whatever a client sends or fails to send:
//  - a request's header and body must arrive within request_deadline of its
//    first byte; a kept-alive connection idle for idle_timeout is closed;
//  - headers beyond header_bytes in all or header_lines lines get 431, a body
//    beyond body_bytes 413, anything that is not HTTP 400; only header_bytes
//    plus body_bytes are ever held for one connection;
//  - every answer of status 400 or more closes its connection, so that a
//    refused request's leftovers are never read as the next request;
//  - a connection that has not yet had a request answered with success is a
//    stranger: at most max_strangers are kept (the oldest goes when another
//    arrives) and at most max_known of the others, so that a flood of idle or
//    slow connections never shuts out the connections the page already uses;
//  - a waiting request whose client goes away is noticed at once.
// Handlers run on the event thread and must not block; they answer through
// the exchange they are handed, then or later, from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui::web {

struct HttpLimits {
  std::size_t header_bytes = 16 * 1024;  // request line and header fields together
  std::size_t header_lines = 100;        // header fields
  std::size_t body_bytes = 64 * 1024;
  std::chrono::milliseconds request_deadline{5000};  // from a request's first byte to its last
  std::chrono::milliseconds idle_timeout{10000};     // between requests of a kept-alive connection
  std::chrono::milliseconds write_deadline{5000};    // for an answer to be taken
  std::size_t max_strangers = 64;
  std::size_t max_known = 32;
};

using HttpFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string target;  // as sent: "/api/state?since=3"
  std::string path;    // the target before '?'
  std::string query;   // the target after '?'
  HttpFields headers;  // names in lower case, in the order sent
  std::string body;
  std::string peer;    // the client's address, "127.0.0.1"

  // Every value of one header (name in lower case), in the order sent.
  std::vector<std::string> values(std::string_view name) const;
  // The first value of one header, "" when it is missing.
  std::string value(std::string_view name) const;
  // The value of one query parameter (not decoded), "" when it is missing.
  std::string param(std::string_view name) const;
};

struct HttpAnswer {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  HttpFields headers;  // besides the server's common headers
};

// One request waiting for its answer.
class HttpExchange {
 public:
  virtual ~HttpExchange() = default;
  // Sends the answer; only the first call counts. Any thread, also after the
  // client or the server has gone (then nothing happens).
  virtual void answer(HttpAnswer answer) = 0;
  // Event thread, before answering: fn runs there if the client goes away
  // before the answer is sent.
  virtual void on_gone(std::function<void()> fn) = 0;
  // Event thread, before answering: fn runs there once wait has passed
  // without an answer (one timer for each exchange; a later call replaces it).
  virtual void on_timeout(std::chrono::milliseconds wait, std::function<void()> fn) = 0;
};

using HttpHandler = std::function<void(const HttpRequest&, const std::shared_ptr<HttpExchange>&)>;

class HttpServer {
 public:
  explicit HttpServer(HttpLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Headers sent with every answer, the server's own refusals included.
  void set_common_headers(HttpFields headers);
  // Listens on address:port (0: a free port) and serves on its event thread.
  bool start(const std::string& address, int port, HttpHandler handler, std::string& error);
  // Stops taking connections, lets the answers under way go out for at most
  // grace (requests still waiting then are dropped), closes every connection
  // and ends the event thread.
  void stop(std::chrono::milliseconds grace = std::chrono::milliseconds(0));
  int port() const;
  // Runs fn on the event thread (any thread; nothing happens once stopped).
  void post(std::function<void()> fn);

  // Connections held now (event thread state, read for tests).
  std::size_t connection_count() const;

  struct Impl;  // the event thread's state, shared with the connections

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui::web
