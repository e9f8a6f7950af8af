// The page's HTTP server on its own, against raw connections: deadlines,
// header and body limits, refusals that close, the connection caps, and
// waiting requests that hear their client go.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/ui/web/http_server.h"
#include "tests/ui_web/raw_http.h"

namespace ui::web {
namespace {

using namespace std::chrono_literals;

// Resident memory of this process, in bytes.
long resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string word;
  // Reads word by word, so the number wanted is simply the word after "VmRSS:". The kernel gives
  // it in kB, hence the factor of 1024. Without such an entry the result is 0.
  while (status >> word) {
    if (word == "VmRSS:") {
      long kb = 0;
      status >> kb;
      return kb * 1024;
    }
  }
  return 0;
}

// A server whose handler answers /hello, refuses everything else but /wait,
// and keeps /wait waiting (it hears when the client goes).
class Server {
 public:
  explicit Server(HttpLimits limits = {}) : http_(limits) {
    http_.set_common_headers({{"X-Test", "yes"}});
    std::string error;
    // Port 0 lets the system pick a free port, so tests can run side by side; port() then tells
    // which one it is.
    started_ = http_.start("127.0.0.1", 0, [this](const HttpRequest& r, const std::shared_ptr<HttpExchange>& e) {
      handle(r, e);
    }, error);
  }
  int port() const { return http_.port(); }
  bool started() const { return started_; }
  HttpServer& http() { return http_; }

  // The counters are atomic because the tests poll them while the server is handling requests.
  std::atomic<int> requests{0};
  std::atomic<int> gone{0};
  std::mutex mutex;
  // The exchange of the latest /wait only, guarded by mutex. Holding it here lets a test answer
  // the request from a thread of its own.
  std::shared_ptr<HttpExchange> waiting;

 private:
  void handle(const HttpRequest& request, const std::shared_ptr<HttpExchange>& exchange) {
    ++requests;
    if (request.path == "/wait") {
      {
        std::lock_guard lock(mutex);
        waiting = exchange;
      }
      exchange->on_gone([this] { ++gone; });
      // The ms parameter sets how long the request waits before it is answered "late". The
      // callback holds the shared pointer, so the exchange is still there when the time runs out.
      exchange->on_timeout(std::chrono::milliseconds(std::atoi(request.param("ms").c_str())),
                           [exchange] { exchange->answer({200, "text/plain", "late", {}}); });
      return;
    }
    // Both path and method have to match: a POST to /hello falls through to the 415 below.
    if (request.path == "/hello" && request.method == "GET") return exchange->answer({200, "text/plain", "hi", {}});
    exchange->answer({415, "text/plain", "no", {}});
  }

  // Declared after the counters, the mutex and the waiting exchange, so it is destroyed before
  // them, and its handler, which uses them through this, does not outlive them.
  HttpServer http_;
  bool started_ = false;
};

TEST(HttpServer, SlowClientsNeverHoldUpOthersAndAreCutOffAtTheDeadline) {
  HttpLimits limits;
  limits.request_deadline = 1000ms;
  Server server(limits);
  ASSERT_TRUE(server.started());
  // 50 connections sending their headers one byte a second.
  std::vector<std::unique_ptr<rawhttp::Connection>> slow;
  for (int i = 0; i < 50; ++i) slow.push_back(std::make_unique<rawhttp::Connection>(server.port()));
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    const std::string request = rawhttp::get(server.port(), "/hello");
    for (std::size_t byte = 0; byte < request.size() && !stop; ++byte) {
      for (auto& c : slow) c->send(request.substr(byte, 1));
      // The second between two bytes is slept in ten parts, so that stop is noticed within about
      // 100 ms and the join below is quick.
      for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(100ms);
    }
  });
  // Ten rounds with a pause of 100 ms each take at least one second, which is the deadline given
  // to the slow connections. Each good request must still be answered within a second of its own.
  for (int i = 0; i < 10; ++i) {
    rawhttp::Connection good(server.port());
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(good.send(rawhttp::get(server.port(), "/hello")));
    rawhttp::Answer answer = good.read(1s, 0ms);
    EXPECT_EQ(answer.status, 200) << i;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << i;
    std::this_thread::sleep_for(100ms);
  }
  stop = true;
  trickle.join();
  // By now every slow connection has passed its deadline.
  int closed = 0;
  // One time limit is shared by all 50 connections, so the whole loop waits about 1.5 seconds at
  // most, not that long for each. When it is used up, left may be zero or negative, and the 1 ms
  // floor still gives the remaining connections a quick look.
  auto until = std::chrono::steady_clock::now() + 1500ms;
  for (auto& c : slow) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    closed += c->closed_within(std::max(left, 1ms)) ? 1 : 0;
  }
  EXPECT_EQ(closed, 50);
  // Only the ten good requests reached the handler; a request whose headers are not complete is
  // not passed on.
  EXPECT_EQ(server.requests, 10);
}

TEST(HttpServer, OversizedHeadersGet431AndAreNeverHeld) {
  Server server;
  ASSERT_TRUE(server.started());
  const std::string line = "X-Pad: " + std::string(1000, 'a') + "\r\n";
  // Each of the three requests breaks a limit in its own way: by total size, by the number of
  // lines, or by the length of a single line.
  std::string huge = "GET /hello HTTP/1.1\r\nHost: x\r\n";
  while (huge.size() < 1024 * 1024) huge += line;
  huge += "\r\n";
  std::string many_lines = "GET /hello HTTP/1.1\r\nHost: x\r\n";
  for (int i = 0; i < 101; ++i) many_lines += "X-" + std::to_string(i) + ": 1\r\n";
  many_lines += "\r\n";
  const std::string one_long = "GET /hello HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(17 * 1024, 'b') + "\r\n\r\n";
  struct Case {
    const char* name;
    const std::string& request;
  };
  const Case cases[] = {{"1 MB of headers", huge}, {"101 header lines", many_lines}, {"one 17 KB header", one_long}};
  // Measured after the big request strings are built, so their memory is not counted as growth.
  long before = resident_bytes();
  for (const Case& c : cases) {
    rawhttp::Connection connection(server.port());
    // Sending runs beside reading because the server may answer and close before it has taken the
    // whole megabyte. On one thread, a send that blocks would keep the test from reading the
    // answer.
    std::thread sender([&] { connection.send(c.request); });
    rawhttp::Answer answer = connection.read(5s, 2s);
    sender.join();
    EXPECT_EQ(answer.status, 431) << c.name;
    EXPECT_EQ(answer.header("X-Test"), "yes") << c.name;
    EXPECT_TRUE(answer.closed) << c.name;
  }
  // The limit of 4 MB is for all three requests together.
  EXPECT_LT(resident_bytes() - before, 4L * 1024 * 1024);
  EXPECT_EQ(server.requests, 0);
  // 100 lines are still fine.
  std::string hundred = "GET /hello HTTP/1.1\r\n";
  // 99 lines and the Host line make exactly 100, the largest number that passes.
  for (int i = 0; i < 99; ++i) hundred += "X-" + std::to_string(i) + ": 1\r\n";
  hundred += "Host: x\r\n\r\n";
  rawhttp::Connection fine(server.port());
  fine.send(hundred);
  EXPECT_EQ(fine.read().status, 200);
}

TEST(HttpServer, ARefusalClosesTheConnectionAndItsLeftoversAreNeverRead) {
  HttpLimits limits;
  limits.body_bytes = 1000;
  Server server(limits);
  ASSERT_TRUE(server.started());
  struct Case {
    const char* name;
    std::string bytes;
    int status;
  };
  // Added behind each bad request in the same send, so it already lies in the connection when the
  // refusal is made. If it were served, a second answer would follow and the connection would not
  // be seen to close.
  const std::string next = rawhttp::get(server.port(), "/hello");
  const Case cases[] = {
      {"refused by the handler", rawhttp::post(server.port(), "/refused", "text/plain", "{}") + next, 415},
      {"a body too large", rawhttp::post(server.port(), "/hello", "application/json", std::string(2000, ' ')) + next,
       413},
      {"not HTTP", "HELLO THERE\r\n\r\n" + next, 400},
      {"a bad header", "GET /hello HTTP/1.1\r\nHost x\r\n\r\n" + next, 400},
  };
  for (const Case& c : cases) {
    int seen = server.requests;
    rawhttp::Connection connection(server.port());
    ASSERT_TRUE(connection.send(c.bytes)) << c.name;
    rawhttp::Answer answer = connection.read();
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_TRUE(answer.closed) << c.name;
    // One call is allowed for because the first case is refused by the handler itself, which
    // counts it.
    EXPECT_LE(server.requests - seen, 1) << c.name;  // the GET behind it was never served
    // The next request, on a connection of its own, is served.
    rawhttp::Connection again(server.port());
    again.send(next);
    EXPECT_EQ(again.read().status, 200) << c.name;
  }
  // A good answer keeps the connection for the next request.
  rawhttp::Connection kept(server.port());
  // Both requests go out in one send, so the server has to keep the bytes behind the first one and
  // serve them as the second request.
  kept.send(next + next);
  EXPECT_EQ(kept.read().status, 200);
  rawhttp::Answer second = kept.read();
  EXPECT_EQ(second.status, 200);
  EXPECT_FALSE(second.closed);
}

// Covers both kinds of idleness: a connection that has sent nothing at all, and one that was
// served once and then fell silent.
TEST(HttpServer, IdleConnectionsAreClosed) {
  HttpLimits limits;
  limits.idle_timeout = 300ms;
  Server server(limits);
  ASSERT_TRUE(server.started());
  rawhttp::Connection silent(server.port());
  rawhttp::Connection after_one(server.port());
  after_one.send(rawhttp::get(server.port(), "/hello"));
  EXPECT_EQ(after_one.read(1s, 0ms).status, 200);
  EXPECT_TRUE(silent.closed_within(2s));
  EXPECT_TRUE(after_one.closed_within(2s));
}

TEST(HttpServer, AFloodOfStrangersNeverShutsOutKnownConnections) {
  HttpLimits limits;
  limits.max_strangers = 4;
  limits.max_known = 2;
  Server server(limits);
  ASSERT_TRUE(server.started());
  // A connection counts as known once a request on it has been answered, so this is done before
  // the flood begins.
  rawhttp::Connection known(server.port());
  known.send(rawhttp::get(server.port(), "/hello"));
  ASSERT_EQ(known.read(1s, 0ms).status, 200);
  std::vector<std::unique_ptr<rawhttp::Connection>> strangers;
  for (int i = 0; i < 10; ++i) {
    strangers.push_back(std::make_unique<rawhttp::Connection>(server.port()));
    std::this_thread::sleep_for(10ms);  // in this order at the server
  }
  EXPECT_TRUE(strangers.front()->closed_within(1s));   // the oldest made room
  EXPECT_FALSE(strangers.back()->closed_within(200ms));  // the newest is kept
  known.send(rawhttp::get(server.port(), "/hello"));
  EXPECT_EQ(known.read(1s, 0ms).status, 200);
  // One known connection and at most four strangers, so no more than 5 of the 11 opened stay.
  EXPECT_LE(server.http().connection_count(), 1u + limits.max_strangers);
}

TEST(HttpServer, AWaitingRequestHearsItsClientGoAndTimesOut) {
  Server server;
  ASSERT_TRUE(server.started());
  {
    rawhttp::Connection waiter(server.port());
    waiter.send(rawhttp::get(server.port(), "/wait?ms=60000"));
    // Waits until the request has reached the handler. If the client left sooner, there might be
    // no exchange yet to hear it go.
    for (int i = 0; i < 100 && server.requests == 0; ++i) std::this_thread::sleep_for(10ms);
  }  // the client goes
  for (int i = 0; i < 100 && server.gone == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(server.gone, 1);

  rawhttp::Connection timed(server.port());
  timed.send(rawhttp::get(server.port(), "/wait?ms=100"));
  rawhttp::Answer answer = timed.read(2s, 0ms);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "late");

  // Answered from another thread, once only; and after the server has stopped, nothing happens.
  rawhttp::Connection later(server.port());
  later.send(rawhttp::get(server.port(), "/wait?ms=60000"));
  // The two /wait requests above were counted already, so a count of 3 means that this one has
  // come in.
  for (int i = 0; i < 100 && server.requests < 3; ++i) std::this_thread::sleep_for(10ms);
  std::shared_ptr<HttpExchange> exchange;
  {
    std::lock_guard lock(server.mutex);
    exchange = server.waiting;
  }
  ASSERT_NE(exchange, nullptr);
  std::thread([exchange] {
    exchange->answer({200, "text/plain", "first", {}});
    // The second answer must have no effect: the client reads "first", and the 500 is dropped.
    exchange->answer({500, "text/plain", "second", {}});
  }).join();
  EXPECT_EQ(later.read(2s, 0ms).body, "first");
  server.http().stop();
  // The local shared pointer keeps the exchange alive after the stop, so this call is made on a
  // valid object that has no connection left to write to.
  exchange->answer({200, "text/plain", "after", {}});
}

}  // namespace
}  // namespace ui::web
