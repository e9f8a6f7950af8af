// The page's HTTP server: connections, their deadlines and limits, and the
// exchanges through which handlers answer, all on one event thread.
//
// A connection goes idle -> reading -> waiting -> writing and back to idle
// (kept alive), or on to closing (the answer sent, the client's leftovers
// drained for a moment so that it reads the answer before the close) and
// closed. Every step runs on the event thread; an exchange answered from
// another thread posts its answer there.
#include "platform/ui/web/http_server.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <cerrno>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

namespace ui::web {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using error_code = boost::system::error_code;

// Impl accepts sockets and wraps each in a Session, which reads a request, passes it to the
// handler with a fresh Exchange and writes the answer that comes back. Sessions are listed only by
// weak pointers: a session lives through the pending operations that capture it, and through self_
// while it waits for an answer. An Exchange likewise holds its session weakly and reaches it
// through the Gate, so a late answer finds either the right session or nothing. Session state has
// no locks, because it is touched only on the event thread. Completion handlers test phase_ first,
// since a cancelled operation still calls its handler.
constexpr std::size_t first_read = 4096;
constexpr std::chrono::milliseconds linger{1000};  // draining a closing connection
constexpr std::chrono::milliseconds accept_pause{50};

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // plain char can hold for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The way into the event thread, shared with exchanges that may outlive the
// server: once closed, posts are dropped.
struct Gate {
  std::mutex mutex;
  net::io_context* io = nullptr;
  void post(std::function<void()> fn) {
    // Held across the post itself, so that close() cannot return while another thread is still
    // using the io_context. After close() the context may be destroyed.
    std::lock_guard lock(mutex);
    if (io != nullptr) net::post(*io, std::move(fn));
  }
  void close() {
    std::lock_guard lock(mutex);
    io = nullptr;
  }
};

class Session;

class Exchange : public HttpExchange, public std::enable_shared_from_this<Exchange> {
 public:
  Exchange(std::weak_ptr<Session> session, std::shared_ptr<Gate> gate)
      : session_(std::move(session)), gate_(std::move(gate)) {}
  // Takes effect in two steps: the flag is claimed on the calling thread, the delivery runs later
  // on the event thread.
  void answer(HttpAnswer answer) override;
  void on_gone(std::function<void()> fn) override { gone_ = std::move(fn); }
  void on_timeout(std::chrono::milliseconds wait, std::function<void()> fn) override;

  // Set by the first answer or by the session's close, whichever comes first; whoever finds it
  // already true gives up. Atomic because answers come from any thread.
  std::atomic<bool> answered{false};
  std::function<void()> gone_;  // event thread

 private:
  std::weak_ptr<Session> session_;
  std::shared_ptr<Gate> gate_;
};

}  // namespace

std::vector<std::string> HttpRequest::values(std::string_view name) const {
  std::vector<std::string> out;
  // Repeated headers stay separate entries, so a caller can see that a header was sent twice. The
  // comparison is exact, which works because dispatch() stored the names in lower case.
  for (const auto& [n, v] : headers) {
    if (n == name) out.push_back(v);
  }
  return out;
}

std::string HttpRequest::value(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (n == name) return v;
  }
  return "";
}

// Walks the query part by part and returns the first match. With "since=3&changes=1" and the name
// "changes", the first part "since=3" does not match, eight characters are dropped, and
// "changes=1" yields "1". A parameter without "=" gives "", the same as a missing one.
std::string HttpRequest::param(std::string_view name) const {
  std::string_view q = query;
  while (!q.empty()) {
    std::size_t amp = q.find('&');
    std::string_view part = q.substr(0, amp);
    std::size_t eq = part.find('=');
    if (part.substr(0, eq) == name) return eq == std::string_view::npos ? "" : std::string(part.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    q.remove_prefix(amp + 1);
  }
  return "";
}

struct HttpServer::Impl {
  net::io_context io{1};  // first: destroyed last, after everything that refers to it
  HttpLimits limits;
  HttpFields common;
  HttpHandler handler;
  // Shared with every exchange, so it may outlive this Impl; start() opens it and stop() closes
  // it.
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  tcp::acceptor acceptor{io};
  net::steady_timer accept_retry{io};
  // Arrival order matters: admit() and promote() search from the front, so the longest-held
  // connection that fits is the one closed.
  std::vector<std::weak_ptr<Session>> sessions;  // in the order they came
  std::thread thread;
  std::atomic<int> port{0};
  // Counts a connection from admit() to close_now(), so those still draining are included although
  // prune() has dropped them from the list.
  std::atomic<std::size_t> open_count{0};
  bool stopping = false;
  // Set before finish() closes the sessions, because each close_now() calls maybe_finish() again
  // and must find nothing left to do.
  bool finished = false;
  net::steady_timer grace_timer{io};

  explicit Impl(HttpLimits l) : limits(l) {}
  // Once stopping: ends when no answer is under way.
  void maybe_finish();
  void finish();
  void accept();
  void admit(tcp::socket socket);
  bool promote(Session& session);
  void prune();
  void close_all();
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
 public:
  enum class Phase { idle, reading, waiting, writing, closing, closed };

  Session(tcp::socket socket, HttpServer::Impl& server)
      : server_(server),
        stream_(std::move(socket)),
        buffer_(server.limits.header_bytes + server.limits.body_bytes + first_read),
        timer_(server.io) {}

  void start() { read_request(); }
  // A closing session no longer counts: it has sent its last answer, so prune() drops it and it
  // takes up no place among strangers or known connections.
  bool open() const { return phase_ != Phase::closed && phase_ != Phase::closing; }
  bool known() const { return known_; }
  bool idle() const { return phase_ == Phase::idle; }
  // Marks the sessions a shutdown waits for. One that is idle or still reading has no answer under
  // way and is simply closed.
  bool busy() const { return phase_ == Phase::waiting || phase_ == Phase::writing; }

  // Ends the connection now; a request waiting for its answer hears that its client went.
  void close_now() {
    // Makes a second call harmless, which matters because the callback and maybe_finish() below
    // can lead back here.
    if (phase_ == Phase::closed) return;
    std::function<void()> gone;
    if (phase_ == Phase::waiting && exchange_) {
      // From here on answer() returns at once on any thread, without posting anything. The
      // callback is moved out first because resetting exchange_ may destroy it.
      exchange_->answered = true;
      gone = std::move(exchange_->gone_);
    }
    phase_ = Phase::closed;
    exchange_.reset();
    auto keep = std::move(self_);  // this may be the last hold on the session
    timer_.cancel();
    error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.socket().close(ignored);
    --server_.open_count;
    // Runs only after the session is fully closed, so the callback sees a settled state.
    // maybe_finish() comes last, as this may have been the answer a shutdown was waiting for.
    if (gone) gone();
    server_.maybe_finish();
  }

  void deliver(const Exchange* exchange, HttpAnswer answer) {
    // Drops an answer that arrives after the close, or that belongs to an earlier request on this
    // connection.
    if (phase_ != Phase::waiting || exchange_.get() != exchange) return;
    timer_.cancel();
    if (watching_) {
      error_code ignored;
      stream_.socket().cancel(ignored);  // the watch for the client's going
    }
    exchange_.reset();
    // Ends the self-reference once the wait is over; the local copy keeps the session alive until
    // respond() has started the write, whose handler then holds it.
    auto keep = std::move(self_);
    respond(std::move(answer), keep_alive_);
  }

  void arm_timer(const Exchange* exchange, std::chrono::milliseconds wait, std::function<void()> fn) {
    if (phase_ != Phase::waiting || exchange_.get() != exchange) return;
    // Setting a new expiry cancels a wait already pending, whose handler gets an error and
    // returns. That is how a later call replaces an earlier one.
    timer_.expires_after(wait);
    timer_.async_wait([self = shared_from_this(), exchange, fn = std::move(fn)](error_code ec) {
      if (ec || self->phase_ != Phase::waiting || self->exchange_.get() != exchange) return;
      fn();
    });
  }

 private:
  // Waits for the first byte of the next request for as long as a kept-alive
  // connection may idle; the rest must then come within the request deadline.
  void read_request() {
    phase_ = Phase::idle;
    // A parser serves one message only, so each request gets a new one with the limits set again.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.limits.header_bytes));
    parser_->body_limit(server_.limits.body_bytes);
    // A client may send several requests without waiting. The previous read can leave the start of
    // the next one in the buffer, and waiting for the socket then could stall although the data is
    // here.
    if (buffer_.size() > 0) return read_rest();  // the client sent it already
    stream_.expires_after(server_.limits.idle_timeout);
    stream_.async_read_some(buffer_.prepare(first_read), [self = shared_from_this()](error_code ec, std::size_t n) {
      if (self->phase_ != Phase::idle) return;
      self->buffer_.commit(n);
      if (ec) return self->close_now();
      self->read_rest();
    });
  }

  void read_rest() {
    phase_ = Phase::reading;
    // Set once for the whole read, however many pieces the request arrives in, so sending slowly
    // does not extend it.
    stream_.expires_after(server_.limits.request_deadline);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](error_code ec, std::size_t) {
      if (self->phase_ != Phase::reading) return;
      if (ec) return self->refuse_or_close(ec);
      self->dispatch();
    });
  }

  void refuse_or_close(error_code ec) {
    // The limit errors share a category with the parse errors, so they must be picked out before
    // the general 400 below.
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
      return refuse(431, "the request's headers are too large");
    }
    if (ec == http::error::body_limit) return refuse(413, "the request's body is too large");
    // Any other error of the HTTP category means malformed input. The two exceptions mean that the
    // client ended the connection, so there is nobody to answer.
    if (ec.category() == make_error_code(http::error::bad_target).category() && ec != http::error::end_of_stream &&
        ec != http::error::partial_message) {
      return refuse(400, "not a well-formed request");
    }
    close_now();  // timed out, reset or ended half-way
  }

  void refuse(int status, const std::string& message) {
    HttpAnswer answer;
    answer.status = status;
    // The message goes in unescaped, so it must hold no quotes, backslashes or control characters;
    // the callers here pass fixed texts.
    answer.body = "{\"error\":\"" + message + "\"}";
    respond(std::move(answer), false);
  }

  void dispatch() {
    auto& message = parser_->get();
    // Counts fields, repeated names included: with the default of 100, a request with 100 fields
    // passes and one with 101 is refused.
    if (static_cast<std::size_t>(std::distance(message.begin(), message.end())) > server_.limits.header_lines) {
      return refuse(431, "the request has too many header lines");
    }
    HttpRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    std::size_t question = request.target.find('?');
    // Without a "?" the position is npos, so the path is the whole target and the query stays
    // empty.
    request.path = request.target.substr(0, question);
    if (question != std::string::npos) request.query = request.target.substr(question + 1);
    for (const auto& field : message) {
      request.headers.emplace_back(lower(field.name_string()), std::string(field.value()));
    }
    request.body = std::move(message.body());
    error_code ec;
    tcp::endpoint peer = stream_.socket().remote_endpoint(ec);
    if (!ec) request.peer = peer.address().to_string();
    // Read before parser_.reset(), which destroys the message that this reference points into.
    keep_alive_ = message.keep_alive();
    parser_.reset();

    phase_ = Phase::waiting;
    // The wait for an answer has no stream deadline, or a long poll would be cut off. A handler
    // sets its own limit through on_timeout.
    stream_.expires_never();
    auto exchange = std::make_shared<Exchange>(weak_from_this(), server_.gate);
    exchange_ = exchange;
    self_ = shared_from_this();  // nothing else may hold it while the answer is awaited
    server_.handler(request, exchange);
    // The handler may have answered already. That answer is still queued, since answer() always
    // posts, but watching the socket would be pointless.
    if (phase_ == Phase::waiting && exchange_ == exchange && !exchange->answered) watch();
  }

  // While a request waits, a client that closes its end is noticed: the
  // socket turns readable with nothing to read.
  void watch() {
    watching_ = true;
    stream_.socket().async_wait(tcp::socket::wait_read,
                                [self = shared_from_this(), exchange = exchange_.get()](error_code ec) {
                                  self->watching_ = false;
                                  if (ec || self->phase_ != Phase::waiting || self->exchange_.get() != exchange) return;
                                  char c = 0;
                                  // Peeking leaves the byte in the socket for the next
                                  // read_request(). A result of 0 means the client closed its end;
                                  // an empty socket or an interrupted call just renews the watch.
                                  ssize_t n = ::recv(self->stream_.socket().native_handle(), &c, 1,
                                                     MSG_PEEK | MSG_DONTWAIT);
                                  if (n > 0) return;  // it sent its next request: still there
                                  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                                    return self->watch();
                                  }
                                  self->close_now();
                                });
  }

  void respond(HttpAnswer answer, bool keep_alive) {
    bool keep = keep_alive && answer.status < 400 && !server_.stopping;
    // Runs while phase_ is still waiting, so this session counts as busy should closing another
    // one reach maybe_finish(). If no place is free it stays a stranger and tries again with its
    // next successful answer.
    if (answer.status < 400 && !known_) known_ = server_.promote(*this);
    phase_ = Phase::writing;
    response_ = std::make_shared<http::response<http::string_body>>();
    response_->version(11);
    response_->result(static_cast<unsigned>(answer.status));
    for (const auto& [name, value] : server_.common) response_->set(name, value);
    // set() replaces a field of the same name, so an answer's own headers win over the common
    // ones, and its content_type wins over both.
    for (const auto& [name, value] : answer.headers) response_->set(name, value);
    if (!answer.content_type.empty()) response_->set(http::field::content_type, answer.content_type);
    response_->body() = std::move(answer.body);
    response_->keep_alive(keep);
    // Must follow the body, from whose size it sets Content-Length.
    response_->prepare_payload();
    stream_.expires_after(server_.limits.write_deadline);
    http::async_write(stream_, *response_, [self = shared_from_this(), keep](error_code ec, std::size_t) {
      if (self->phase_ != Phase::writing) return;
      self->response_.reset();
      if (ec) return self->close_now();
      if (keep) return self->read_request();
      if (self->server_.stopping) return self->close_now();
      self->close_gracefully();
    });
  }

  // The answer is out: stop sending, read what the client still sends for a
  // moment (closing with unread data would reset the connection and could
  // lose the answer at the client), then close.
  void close_gracefully() {
    phase_ = Phase::closing;
    error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    // One deadline for the whole drain; the reads in drain() do not renew it, so a client that
    // keeps sending is still cut off after the linger time.
    stream_.expires_after(linger);
    drain();
  }

  void drain() {
    stream_.async_read_some(net::buffer(drain_), [self = shared_from_this()](error_code ec, std::size_t) {
      if (self->phase_ != Phase::closing) return;
      if (ec) return self->close_now();
      self->drain();
    });
  }

  HttpServer::Impl& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  net::steady_timer timer_;
  std::shared_ptr<Exchange> exchange_;
  std::shared_ptr<Session> self_;  // while waiting; released by the answer or the close
  // The write refers to the response without copying it, so it has to stay here until the write
  // handler runs.
  std::shared_ptr<http::response<http::string_body>> response_;
  std::array<char, 4096> drain_{};
  Phase phase_ = Phase::idle;
  bool keep_alive_ = false;
  bool known_ = false;
  bool watching_ = false;
};

void Exchange::answer(HttpAnswer answer) {
  // An atomic swap: of two threads answering at once, exactly one sees false and goes on.
  if (answered.exchange(true)) return;
  // Posted even from the event thread, so deliver() never runs inside the handler that answers.
  // Holding self keeps the exchange's address from being reused before deliver() compares it.
  gate_->post([session = session_, self = shared_from_this(), answer = std::move(answer)]() mutable {
    if (auto s = session.lock()) s->deliver(self.get(), std::move(answer));
  });
}

void Exchange::on_timeout(std::chrono::milliseconds wait, std::function<void()> fn) {
  if (auto s = session_.lock()) s->arm_timer(this, wait, std::move(fn));
}

}  // namespace

void HttpServer::Impl::prune() {
  // remove_if keeps the remaining entries in order, as the search for the oldest needs.
  sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                [](const std::weak_ptr<Session>& w) {
                                  auto s = w.lock();
                                  return !s || !s->open();
                                }),
                 sessions.end());
}

void HttpServer::Impl::accept() {
  acceptor.async_accept([this](error_code ec, tcp::socket socket) {
    // Closing the acceptor completes the pending accept with an error; returning here keeps it
    // from being retried.
    if (!acceptor.is_open()) return;
    if (ec) {
      // Out of descriptors, most likely: try again shortly rather than spin.
      accept_retry.expires_after(accept_pause);
      accept_retry.async_wait([this](error_code e) {
        if (!e) accept();
      });
      return;
    }
    admit(std::move(socket));
    accept();
  });
}

// Makes room before adding. With max_strangers at 64 and 64 held, the first stranger in the list
// is closed, whatever it is doing, and the newcomer becomes the 64th.
void HttpServer::Impl::admit(tcp::socket socket) {
  prune();
  std::size_t strangers = 0;
  for (const auto& w : sessions) {
    if (auto s = w.lock(); s && !s->known()) ++strangers;
  }
  if (strangers >= limits.max_strangers) {
    for (const auto& w : sessions) {
      if (auto s = w.lock(); s && !s->known()) {
        s->close_now();
        break;
      }
    }
  }
  auto session = std::make_shared<Session>(std::move(socket), *this);
  sessions.push_back(session);
  ++open_count;
  session->start();
}

// Decides whether a session may become known. With all places taken, the earliest known connection
// that is between requests gives up its place; if all are in use the answer is false and none is
// closed.
bool HttpServer::Impl::promote(Session& session) {
  prune();
  std::size_t known = 0;
  for (const auto& w : sessions) {
    if (auto s = w.lock(); s && s->known()) ++known;
  }
  if (known < limits.max_known) return true;
  for (const auto& w : sessions) {
    if (auto s = w.lock(); s && s.get() != &session && s->known() && s->idle()) {
      s->close_now();
      return true;
    }
  }
  return false;
}

void HttpServer::Impl::maybe_finish() {
  if (!stopping || finished) return;
  for (const auto& w : sessions) {
    if (auto s = w.lock(); s && s->busy()) return;
  }
  finish();
}

void HttpServer::Impl::finish() {
  if (finished) return;
  finished = true;
  grace_timer.cancel();
  close_all();
  // Makes run() return on the event thread, which lets the join in stop() complete.
  io.stop();
}

void HttpServer::Impl::close_all() {
  error_code ignored;
  acceptor.close(ignored);
  accept_retry.cancel();
  // Strong references are collected first, because close_now() can run callbacks and drop a
  // session's last holder while the loop is still going.
  std::vector<std::shared_ptr<Session>> all;
  for (const auto& w : sessions) {
    if (auto s = w.lock()) all.push_back(std::move(s));
  }
  sessions.clear();
  for (auto& s : all) s->close_now();
}

HttpServer::HttpServer(HttpLimits limits) : impl_(std::make_unique<Impl>(limits)) {}

HttpServer::~HttpServer() { stop(); }

void HttpServer::set_common_headers(HttpFields headers) { impl_->common = std::move(headers); }

bool HttpServer::start(const std::string& address, int port, HttpHandler handler, std::string& error) {
  Impl& s = *impl_;
  s.handler = std::move(handler);
  error_code ec;
  net::ip::address ip = net::ip::make_address(address, ec);
  tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
  // Each step runs only if those before it succeeded, so ec keeps the first failure for the
  // message.
  if (!ec) s.acceptor.open(endpoint.protocol(), ec);
  if (!ec) s.acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(endpoint, ec);
  if (!ec) s.acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message();
    error_code ignored;
    s.acceptor.close(ignored);
    return false;
  }
  // Asked from the socket rather than copied from the argument, because port 0 lets the system
  // choose.
  s.port = s.acceptor.local_endpoint(ec).port();
  {
    std::lock_guard lock(s.gate->mutex);
    s.gate->io = &s.io;
  }
  // Only queues the first accept. It runs on the caller's thread, which is fine as the event
  // thread does not exist yet.
  s.accept();
  s.thread = std::thread([&s] {
    for (;;) {
      try {
        // Returns normally once finish() stops the context. An exception leaves it without
        // stopping the context, so the loop can call it again directly.
        s.io.run();
        return;
      } catch (const std::exception& e) {
        // One request's handler failed; the others go on.
        std::cerr << "web: " << e.what() << std::endl;
      }
    }
  });
  return true;
}

void HttpServer::stop(std::chrono::milliseconds grace) {
  Impl& s = *impl_;
  // True before a successful start and after an earlier stop, so the destructor can call stop()
  // unconditionally.
  if (!s.thread.joinable()) return;
  s.gate->post([&s, grace] {
    error_code ignored;
    s.acceptor.close(ignored);
    s.stopping = true;
    s.grace_timer.expires_after(grace);
    s.grace_timer.async_wait([&s](error_code ec) {
      if (!ec) s.finish();
    });
    s.maybe_finish();
  });
  // Only after the shutdown task is posted, or the gate would drop that task and the join below
  // would never end.
  s.gate->close();
  s.thread.join();
}

int HttpServer::port() const { return impl_->port.load(); }

void HttpServer::post(std::function<void()> fn) { impl_->gate->post(std::move(fn)); }

std::size_t HttpServer::connection_count() const { return impl_->open_count.load(); }

}  // namespace ui::web
