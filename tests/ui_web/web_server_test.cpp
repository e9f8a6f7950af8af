// The page server in-process, in front of the test program: the request
// checks against real HTTP, the state, input that reaches the program and
// input that must be refused.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/machine/machine.h"
#include "platform/ui/program_start.h"
#include "platform/ui/ui.h"
#include "platform/ui/web/actions.h"
#include "platform/ui/web/page_server.h"
#include "platform/ui/web/state_slot.h"
#include "platform/win/frontend.h"
#include "platform/win/windows.h"
#include "tests/support/test_machine.h"
#include "tests/ui_web/completed_state.h"
#include "tests/ui_web/raw_http.h"
#include "tests/ui_web/test_program.h"

namespace {

using nlohmann::json;

// Fixture that runs the whole page server and its test program inside the test process. SetUp
// starts the program on a thread of its own, takes port and key from the page address and fetches
// a first state. The tests then send input with post() and watch for its effect with wait_for(),
// which keeps version_ and state_ up to date for the find helpers. TearDown ends the program and
// joins the thread.
class WebServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine_.ok()) << machine_.error();
    // run_web returns when the program ends, so it needs its own thread. It writes exit_code_
    // there; TearDown reads the value after join(), so the two threads do not race for it.
    ui_thread_ = std::thread([this] {
      ui::WebOptions options;
      options.open_browser = false;
      exit_code_ = ui::run_web(webtest::test_program(), options);
    });
    // The address stays empty until the server is up. 500 rounds of 10 ms give it about 5 seconds
    // before the check below fails the test.
    for (int i = 0; i < 500 && ui::detail::page_address().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    address_ = ui::detail::page_address();
    ASSERT_FALSE(address_.empty());
    // http://127.0.0.1:PORT/#k=SECRET
    ASSERT_TRUE(ui::detail::is_page_address(address_)) << address_;
    std::size_t colon = address_.rfind(':');
    port_ = std::stoi(address_.substr(colon + 1));
    secret_ = address_.substr(address_.find("#k=") + 3);
    // Any state will do here: version_ is still 0, so this fetches the first one published. Tests
    // rely on state_ being filled from here on.
    state_ = wait_for([](const json&) { return true; });
  }

  // GoogleTest calls this even after a failed assertion in SetUp or in the test, which matters
  // because destroying a thread that is still joinable would terminate the whole test run.
  void TearDown() override {
    if (ui_thread_.joinable()) {
      // End the program through its own menu.
      json main = find_window("Web Test");
      // The window comes from the last state kept in state_. If SetUp never got one, find_window
      // gives null and the quit message below has to end the program alone.
      if (!main.is_null()) post("/api/input", {{"action", "menu"}, {"hwnd", main["h"]}, {"id", webtest::kMenuExit}});
      // Should a test have left a modal box up, the program still ends.
      win::frontend::post_to_ui_thread([] { PostQuitMessage(0); });
      ui_thread_.join();
      EXPECT_EQ(exit_code_, 0);
    }
  }

  // A state request can be held open until there is something new, so the read timeout is
  // generous. A new client per call also lets helpers be used while a test has a client of its
  // own.
  httplib::Client client() {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(30, 0);
    return c;
  }
  httplib::Headers auth() { return {{"X-Vr-Key", secret_}}; }

  // Returns the HTTP status, or -1 if no answer came at all. The key is added only when no headers
  // are passed: a caller with headers of its own must include X-Vr-Key, or it tests a request
  // without one.
  int post(const std::string& path, const json& body, httplib::Headers headers = {}) {
    auto c = client();
    if (headers.empty()) headers = auth();
    auto res = c.Post(path.c_str(), headers, body.dump(), "application/json");
    return res ? res->status : -1;
  }

  // Polls the state until pred holds (at most ~10 s); returns it.
  json wait_for(const std::function<bool(const json&)>& pred) {
    auto c = client();
    for (int i = 0; i < 100; ++i) {
      // Asking with the last version seen lets the server hold the request until it has something
      // newer, so this loop needs no sleep of its own.
      auto res = c.Get(("/api/state?since=" + std::to_string(version_)).c_str(), auth());
      if (!res || res->status != 200) return json();
      json data = json::parse(res->body);
      // Moves on even if pred then rejects the state, so the next round asks for a later one. It
      // is set before pred runs, which lets a predicate compare version_ itself.
      version_ = data["version"].get<std::uint64_t>();
      // state_ changes on a match and not otherwise, so after a successful return state_ and
      // version_ belong together. After a failed wait state_ still holds the last match, while
      // version_ may be further on.
      if (!data["state"].is_null() && pred(data["state"])) return state_ = data["state"];
      if (data["closed"].get<bool>()) return json();
      if (!data["state"].is_null()) version_ = data["version"].get<std::uint64_t>();
    }
    return json();
  }

  // Returns the first window with exactly this text, or null if there is none. Leaving out the
  // state, or passing a null one, searches state_ instead.
  json find_window(const std::string& text, const json& state = json()) {
    const json& s = state.is_null() ? state_ : state;
    if (s.is_null()) return json();
    for (const json& w : s["windows"]) {
      if (w["text"] == text) return w;
    }
    return json();
  }
  // Looks for a child window by its id. The test for a parent (p not 0) keeps a top-level window
  // with the same number from being taken for the control. There must be a state to search, as
  // null is not handled here.
  json find_control(int id, const json& state = json()) {
    const json& s = state.is_null() ? state_ : state;
    for (const json& w : s["windows"]) {
      if (w["id"] == id && w["p"] != 0) return w;
    }
    return json();
  }
  // Static and given its state explicitly, so that the predicates passed to wait_for can call it
  // without capturing the fixture.
  static bool control_text_is(const json& state, int id, const std::string& text) {
    for (const json& w : state["windows"]) {
      if (w["id"] == id && w["p"] != 0 && w["text"] == text) return true;
    }
    return false;
  }

  vrtest::TestMachine machine_{vrtest::no_diskette()};
  std::thread ui_thread_;
  // Starts at -1 so that the 0 expected in TearDown can only come from run_web having returned it.
  int exit_code_ = -1;
  std::string address_;
  int port_ = 0;
  std::string secret_;
  std::uint64_t version_ = 0;
  json state_;
};

TEST_F(WebServer, ShowsTheProgramsWindows) {
  ASSERT_FALSE(state_.is_null());
  json main = find_window("Web Test");
  ASSERT_FALSE(main.is_null());
  EXPECT_EQ(main["cls"], "WebTestClass");
  ASSERT_TRUE(main.contains("menu"));
  EXPECT_EQ(main["menu"][0]["t"], "&File");
  // The disabled control has to be listed too, marked as not enabled, rather than left out of the
  // state.
  EXPECT_EQ(find_control(webtest::kOff)["en"], false);
  EXPECT_EQ(find_control(webtest::kList)["items"], json({"one", "two", "three"}));
  EXPECT_EQ(state_["tray"]["drives"][0]["letter"], "A");
}

TEST_F(WebServer, RefusesRequestsWithoutSecretOrFromElsewhere) {
  auto c = client();
  struct Case {
    const char* name;
    httplib::Headers headers;
    const char* path;
  };
  const Case cases[] = {
      {"no secret", {}, "/api/state"},
      {"no secret for the pictures", {}, "/api/resources"},
      {"wrong secret", {{"X-Vr-Key", "0123456789abcdef0123456789abcdef"}}, "/api/state"},
      {"foreign origin", {{"X-Vr-Key", secret_}, {"Origin", "http://evil.example"}}, "/api/state"},
      {"foreign host", {{"X-Vr-Key", secret_}, {"Host", "evil.example:" + std::to_string(port_)}}, "/api/state"},
  };
  for (const Case& k : cases) {
    auto res = c.Get(k.path, k.headers);
    ASSERT_TRUE(res) << k.name;
    EXPECT_EQ(res->status, 403) << k.name;
  }
  json main = find_window("Web Test");
  // post() adds no key when headers are given, so the right one is passed here. The foreign Origin
  // is then the one thing wrong with the request.
  EXPECT_EQ(post("/api/input", {{"action", "menu"}, {"hwnd", main["h"]}, {"id", webtest::kMenuMessage}}, {{"Origin", "http://evil.example"}, {"X-Vr-Key", secret_}}), 403);

  // The page's own files hold nothing secret: served without the key, and never with a cookie.
  for (const char* path : {"/", "/page/app.js"}) {
    auto res = c.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 200) << path;
    EXPECT_FALSE(res->has_header("Set-Cookie")) << path;
    EXPECT_EQ(res->body.find(secret_), std::string::npos) << path;
  }
}

// Whatever is asked, allowed or refused: no cookie, no framing, only the
// page's own scripts; and every refusal closes its connection.
TEST_F(WebServer, EveryAnswerForbidsFramingAndNoneSetsACookie) {
  // The requests are written out as raw text because several of them, such as the one with two
  // Host lines, are not what an ordinary HTTP client would send.
  const std::string key = "X-Vr-Key: " + secret_;
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_);
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  // In "two hosts" both lines are correct by themselves, so the repetition is what gets refused.
  // In "two origins" the page's own origin comes first: a check that looked at the first line
  // alone would let the foreign one through.
  const Case cases[] = {
      {"the page", rawhttp::get(port_, "/"), 200},
      {"the page with a key in the query", rawhttp::get(port_, "/?k=" + secret_), 200},
      {"a script", rawhttp::get(port_, "/page/app.js"), 200},
      {"the state", rawhttp::get(port_, "/api/state?since=0", {key}), 200},
      {"a picture", rawhttp::get(port_, "/api/image/b0", {key}), 200},
      {"no key", rawhttp::get(port_, "/api/state?since=0"), 403},
      {"no such file", rawhttp::get(port_, "/page/nothing.js"), 404},
      {"two hosts", "GET / HTTP/1.1\r\n" + host + "\r\n" + host + "\r\n\r\n", 403},
      {"two origins", rawhttp::get(port_, "/api/state?since=0", {key, "Origin: http://127.0.0.1:" + std::to_string(port_),
                                                                  "Origin: http://evil.example"}), 403},
      {"a text post", rawhttp::post(port_, "/api/input", "text/plain", "{}", {key}), 415},
      {"a form post", rawhttp::post(port_, "/api/input", "application/x-www-form-urlencoded", "a=b", {key}), 415},
      {"a bad since", rawhttp::get(port_, "/api/state?since=x", {key}), 400},
      {"bad changes", rawhttp::get(port_, "/api/state?since=0&changes=yes", {key}), 400},
      {"another method", "PUT /api/input HTTP/1.1\r\n" + host + "\r\n" + key + "\r\nContent-Length: 0\r\n\r\n", 405},
      {"too much header", rawhttp::get(port_, "/", {"X-Pad: " + std::string(20000, 'a')}), 431},
  };
  for (const Case& c : cases) {
    rawhttp::Connection connection(port_);
    ASSERT_TRUE(connection.send(c.request)) << c.name;
    // Refusals get an extra 300 ms in which the server can close the connection, since closed is
    // checked for them below. Accepted requests need no such wait.
    rawhttp::Answer answer = connection.read(std::chrono::seconds(5), std::chrono::milliseconds(c.status >= 400 ? 300 : 0));
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(answer.count("Set-Cookie"), 0) << c.name;
    EXPECT_NE(answer.header("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos) << c.name;
    EXPECT_NE(answer.header("Content-Security-Policy").find("script-src 'self'"), std::string::npos) << c.name;
    EXPECT_EQ(answer.header("X-Frame-Options"), "DENY") << c.name;
    if (c.status >= 400) {
      EXPECT_TRUE(answer.closed) << c.name;
    }
    // This matters most for the case with the key in the query: the page must not repeat it in its
    // text.
    EXPECT_EQ(answer.body.find(secret_), std::string::npos) << c.name;
  }
}

// Each of the three posts has one fault: the wrong content type, an origin whose port is off by
// one, or no key. The click itself is valid, so if a check were missing it would reach the button
// and change the status text.
TEST_F(WebServer, ARefusedPostChangesNothing) {
  json press = find_control(webtest::kPress);
  const std::string click = json({{"action", "click"}, {"hwnd", press["h"]}}).dump();
  const std::string key = "X-Vr-Key: " + secret_;
  for (const std::string& request :
       {rawhttp::post(port_, "/api/input", "text/plain", click, {key}),
        rawhttp::post(port_, "/api/input", "application/json", click,
                      {key, "Origin: http://127.0.0.1:" + std::to_string(port_ + 1)}),
        rawhttp::post(port_, "/api/input", "application/json", click)}) {
    rawhttp::Connection connection(port_);
    connection.send(request);
    EXPECT_GE(connection.read().status, 400);
  }
  // The same click with the key, as JSON, from the page: it arrives (and only it).
  ASSERT_EQ(post("/api/input", {{"action", "menu"}, {"hwnd", find_window("Web Test")["h"]}, {"id", webtest::kMenuBeep}}),
            200);
  // The beep serves as a marker. It is sent after the refused clicks, so once it shows in the
  // state, a click that had slipped through should have turned "Idle" into "Pressed".
  json s = wait_for([](const json& st) { return st["beeps"] == 1; });
  ASSERT_FALSE(s.is_null());
  EXPECT_TRUE(control_text_is(s, webtest::kStatus, "Idle"));
}

// Polls beyond the cap are refused at once; polls whose clients went make
// room again, and hold nothing up meanwhile.
TEST_F(WebServer, PollsAreCappedAndThoseDroppedMakeRoom) {
  const std::string key = "X-Vr-Key: " + secret_;
  // A version far ahead: they wait whatever the program publishes meanwhile.
  const std::string poll = rawhttp::get(port_, "/api/state?since=999999999", {key});
  std::vector<std::unique_ptr<rawhttp::Connection>> polls;
  // 200 has to be more than max_polls, or nothing would be refused. The connections stay in the
  // vector because destroying one drops its poll.
  for (int i = 0; i < 200; ++i) {
    polls.push_back(std::make_unique<rawhttp::Connection>(port_));
    polls.back()->send(poll);
  }
  int refused = 0;
  // A poll that is waiting sends nothing within the 50 ms and reads as status -1, so only those
  // turned away with 429 are counted.
  for (auto& p : polls) {
    rawhttp::Answer answer = p->read(std::chrono::milliseconds(50), std::chrono::milliseconds(0));
    if (answer.status == 429) ++refused;
  }
  EXPECT_EQ(refused, 200 - static_cast<int>(ui::web::PageServer::max_polls));
  polls.clear();  // every client goes

  // An ordinary request right after the mass disconnect must be answered within a second, which
  // shows that the dropped polls do not block the server.
  auto start = std::chrono::steady_clock::now();
  rawhttp::Connection next(port_);
  next.send(rawhttp::get(port_, "/api/resources", {key}));
  EXPECT_EQ(next.read(std::chrono::seconds(1), std::chrono::milliseconds(0)).status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // The room is back: as many polls wait again.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Fills the cap exactly. If the server still counted some of the dropped polls, a few of these
  // would get 429 instead of being left to wait.
  for (std::size_t i = 0; i < ui::web::PageServer::max_polls; ++i) {
    polls.push_back(std::make_unique<rawhttp::Connection>(port_));
    polls.back()->send(poll);
  }
  for (auto& p : polls) {
    EXPECT_EQ(p->read(std::chrono::milliseconds(50), std::chrono::milliseconds(0)).status, -1);  // still waiting
  }
}

// Pages that hold a version are sent what changed since, each from its own;
// completed, that is the whole state of the version sent. A status window
// counting up twenty times a second opens, moves and closes meanwhile; a page
// whose version is no longer known, or that holds none, gets everything.
TEST_F(WebServer, APageHoldingAVersionIsSentOnlyWhatChanged) {
  auto c = client();
  // Asks directly, without touching version_ or state_, so a test can play a page holding any
  // older version while wait_for keeps its own place.
  auto answer = [&](std::uint64_t since, bool changes) {
    std::string path = "/api/state?since=" + std::to_string(since) + (changes ? "&changes=1" : "");
    auto res = c.Get(path.c_str(), auth());
    return res && res->status == 200 ? json::parse(res->body) : json();
  };
  // What a page holding version since is sent, completed, beside the whole
  // state of the same version (asked again while the counter moved on).
  auto follow = [&](std::uint64_t since, const json& held) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      json changes = answer(since, true);
      json whole = answer(since, false);
      if (changes.is_null() || whole.is_null()) break;
      // The counter may publish between the two requests. If one answer is version 41 and the
      // other 42 they cannot be compared, so both are asked again, up to 50 times.
      if (changes["version"] != whole["version"]) continue;
      EXPECT_EQ(changes["base"], since);
      // Without this, a server that sent the full state every time and merely labelled it as
      // changes could pass the comparison below.
      EXPECT_LT(changes["state"].dump().size(), whole["state"].dump().size());
      EXPECT_EQ(webtest::completed_state(held, changes["state"]), whole["state"]);
      return whole["state"];
    }
    ADD_FAILURE() << "no answers of the same version";
    return json();
  };
  // Version and state are copied as a pair, because the wait_for calls below overwrite both
  // members.
  const std::uint64_t first = version_;
  const json first_state = state_;
  json main = find_window("Web Test");
  ASSERT_EQ(post("/api/input", {{"action", "menu"}, {"hwnd", main["h"]}, {"id", webtest::kMenuWork}}), 200);
  json counting = wait_for([](const json& s) { return control_text_is(s, 10, "1"); });
  ASSERT_FALSE(counting.is_null());
  // wait_for has just returned, so version_ is the version of exactly the state held in counting.
  const std::uint64_t second = version_;
  // Two pages, each a version of its own: the first from before the window opened.
  json a = follow(first, first_state);
  // The first page must be told of a window it has never seen, while this one already has the
  // window and needs just what moved on since.
  json b = follow(second, counting);
  ASSERT_FALSE(a.is_null());
  ASSERT_FALSE(b.is_null());
  EXPECT_FALSE(find_window("Working", a).is_null());
  // The counter has moved on past the versions kept: the first page gets everything.
  ASSERT_FALSE(wait_for([&](const json&) { return version_ > first + ui::web::StateSlot::kept_versions; }).is_null());
  // An answer without "base" is a whole state rather than changes, so late["state"] can be
  // searched as it stands.
  json late = answer(first, true);
  EXPECT_FALSE(late.contains("base"));
  EXPECT_FALSE(find_window("Working", late["state"]).is_null());
  // A fresh page, holding nothing, gets everything too.
  EXPECT_FALSE(answer(0, true).contains("base"));
  // The status window closes.
  ASSERT_FALSE(wait_for([](const json&) { return true; }).is_null());
  // A fresh pair from the wait above, taken while the window is still open. Following from it
  // after the close checks that changes can also remove windows.
  const std::uint64_t open = version_;
  const json open_state = state_;
  json cancel;
  // Both id and text are compared so that another control that happens to have the number 15 is
  // not clicked.
  for (const json& w : open_state["windows"]) {
    if (w["id"] == 15 && w["text"] == "Cancel") cancel = w;
  }
  ASSERT_FALSE(cancel.is_null());
  ASSERT_EQ(post("/api/input", {{"action", "click"}, {"hwnd", cancel["h"]}}), 200);
  ASSERT_FALSE(wait_for([&](const json& s) { return find_window("Working", s).is_null(); }).is_null());
  json closed = follow(open, open_state);
  EXPECT_TRUE(find_window("Working", closed).is_null());
  EXPECT_FALSE(find_window("Web Test", closed).is_null());
}

// Covers a click on a control, mouse messages and typed text, each confirmed by its effect in a
// later state and not just by the 200.
TEST_F(WebServer, InputReachesTheProgram) {
  json press = find_control(webtest::kPress);
  ASSERT_EQ(post("/api/input", {{"action", "click"}, {"hwnd", press["h"]}}), 200);
  EXPECT_FALSE(wait_for([](const json& s) { return control_text_is(s, webtest::kStatus, "Pressed"); }).is_null());

  json edit = find_control(webtest::kEdit);
  // The typed text below names no window, so these two mouse messages must come first: they give
  // the edit the focus that decides where "abc" goes.
  ASSERT_EQ(post("/api/input", {{"action", "mouse"}, {"hwnd", edit["h"]}, {"message", 0x201}, {"x", 3}, {"y", 3}}), 200);
  ASSERT_EQ(post("/api/input", {{"action", "mouse"}, {"hwnd", edit["h"]}, {"message", 0x202}, {"x", 3}, {"y", 3}}), 200);
  ASSERT_EQ(post("/api/input", {{"action", "type"}, {"text", "abc"}}), 200);  // to the focused edit
  EXPECT_FALSE(wait_for([](const json& s) { return control_text_is(s, webtest::kEdit, "abc"); }).is_null());
}

TEST_F(WebServer, MessageBoxAnsweredThroughThePage) {
  json main = find_window("Web Test");
  ASSERT_EQ(post("/api/input", {{"action", "menu"}, {"hwnd", main["h"]}, {"id", webtest::kMenuMessage}}), 200);
  // Windows other than message boxes may lack the "mb" field, hence value() with false as the
  // default instead of a plain lookup.
  json s = wait_for([](const json& st) {
    for (const json& w : st["windows"]) {
      if (w.value("mb", false)) return true;
    }
    return false;
  });
  ASSERT_FALSE(s.is_null());
  json box;
  for (const json& w : s["windows"]) {
    if (w.value("mb", false)) box = w;
  }
  EXPECT_EQ(box["text"], "Test");
  EXPECT_EQ(box["icon"], 0x20);
  // The main window is disabled while the box is up: input for it is refused.
  EXPECT_EQ(post("/api/input", {{"action", "click"}, {"hwnd", find_control(webtest::kPress, s)["h"]}}), 409);
  // The button is found through its parent, so an "OK" in some other window is not mistaken for
  // the one in the box.
  json ok;
  for (const json& w : s["windows"]) {
    if (w["p"] == box["h"] && w["text"] == "OK") ok = w;
  }
  ASSERT_FALSE(ok.is_null());
  ASSERT_EQ(post("/api/input", {{"action", "click"}, {"hwnd", ok["h"]}}), 200);
  EXPECT_FALSE(wait_for([](const json& st) { return control_text_is(st, webtest::kStatus, "Answer OK"); }).is_null());
}

// The statuses tell the kinds of refusal apart: 400 for a body that makes no sense, 404 for a
// window that does not exist, 409 for one that exists but is disabled, 413 for a body that is too
// large.
TEST_F(WebServer, BadInputIsRefusedAndTheProgramGoesOn) {
  struct Case {
    const char* name;
    std::string body;
    int status;
  };
  json off = find_control(webtest::kOff);
  const Case cases[] = {
      {"not JSON", "{click", 400},
      {"unknown action", R"({"action":"explode","hwnd":1})", 400},
      {"unknown window", R"({"action":"click","hwnd":123456789})", 404},
      {"disabled window", json({{"action", "click"}, {"hwnd", off["h"]}}).dump(), 409},
      {"oversized", std::string(200000, ' '), 413},
  };
  auto c = client();
  for (const Case& k : cases) {
    auto res = c.Post("/api/input", auth(), k.body, "application/json");
    ASSERT_TRUE(res) << k.name;
    EXPECT_EQ(res->status, k.status) << k.name;
  }
  // A name that leads out of the diskette folder is answered like an image that does not exist.
  EXPECT_EQ(post("/api/tray", {{"action", "insert"}, {"drive", "A"}, {"image", "../test.ini"}}), 404);
  EXPECT_EQ(post("/api/tray", {{"action", "eject"}, {"drive", "Q"}}), 404);
  auto image = c.Get("/api/image/b99", auth());
  EXPECT_EQ(image->status, 404);
  // Still alive and answering.
  json press = find_control(webtest::kPress);
  EXPECT_EQ(post("/api/input", {{"action", "click"}, {"hwnd", press["h"]}}), 200);
}

// Follows one diskette through the drive: made, write-protected, ejected and put back. Each step
// waits for the state to show it before the next is sent.
TEST_F(WebServer, TrayMakesABlankDiskette) {
  ASSERT_EQ(post("/api/tray", {{"action", "blank"}, {"drive", "A"}, {"format", "720K"}}), 200);
  json s = wait_for([](const json& st) { return st["tray"]["drives"][0]["image"] != ""; });
  ASSERT_FALSE(s.is_null());
  // The request names no file, so the name has to be read from the state. It is needed again to
  // insert the same image after the eject.
  std::string image = s["tray"]["drives"][0]["image"];
  EXPECT_NE(std::find(s["tray"]["images"].begin(), s["tray"]["images"].end(), image), s["tray"]["images"].end());
  ASSERT_EQ(post("/api/tray", {{"action", "protect"}, {"drive", "A"}, {"on", true}}), 200);
  EXPECT_FALSE(wait_for([](const json& st) { return st["tray"]["drives"][0]["protected"] == true; }).is_null());
  ASSERT_EQ(post("/api/tray", {{"action", "eject"}, {"drive", "A"}}), 200);
  EXPECT_FALSE(wait_for([](const json& st) { return st["tray"]["drives"][0]["image"] == ""; }).is_null());
  ASSERT_EQ(post("/api/tray", {{"action", "insert"}, {"drive", "A"}, {"image", image}}), 200);
  EXPECT_FALSE(wait_for([&](const json& st) { return st["tray"]["drives"][0]["image"] == image; }).is_null());
}

// A page cannot fill the host's disk with blank diskettes: the tray refuses a
// new one beyond 200 images, or when the disk would keep too little free.
TEST_F(WebServer, TrayRefusesBlankDiskettesBeyondItsLimits) {
  // The folder may not exist yet, so it is created before the files are written. One byte each is
  // enough, as the images are counted here and not read.
  const std::filesystem::path folder = machine::current().diskette_folder;
  std::filesystem::create_directories(folder);
  for (int i = 0; i < 199; ++i) std::ofstream(folder / ("OLD" + std::to_string(i) + ".IMG")).put('x');
  auto c = client();
  auto blank = [&] { return c.Post("/api/tray", auth(), R"({"action":"blank","drive":"A","format":"360K"})", "application/json"); };
  auto made = blank();  // the 200th
  ASSERT_TRUE(made);
  EXPECT_EQ(made->status, 200);
  // Empties drive A, so the refusal that follows comes from the number of images and not from a
  // diskette still in the drive.
  ASSERT_EQ(post("/api/tray", {{"action", "eject"}, {"drive", "A"}}), 200);
  auto refused = blank();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 409);
  EXPECT_NE(refused->body.find("200 images"), std::string::npos) << refused->body;
  // Still 200: the refused request must not leave a file behind.
  EXPECT_EQ(machine::images().size(), 200u);

  // Brings the count down to 190, well under the limit of 200, so the next refusal can only be
  // about free space.
  for (int i = 0; i < 10; ++i) std::filesystem::remove(folder / ("OLD" + std::to_string(i) + ".IMG"));
  ui::web::TrayLimits tight;
  tight.min_free_bytes = std::uint64_t{1} << 62;  // more than any disk holds
  ui::web::set_tray_limits(tight);
  auto no_room = blank();
  // The limits are set for the whole process, not for this fixture. They go back to the defaults
  // before the assertions, as a failing ASSERT would return early and leave the tight limit for
  // later tests.
  ui::web::set_tray_limits({});
  ASSERT_TRUE(no_room);
  EXPECT_EQ(no_room->status, 409);
  EXPECT_NE(no_room->body.find("MB free"), std::string::npos) << no_room->body;
  EXPECT_EQ(machine::images().size(), 190u);
  // With the default limits and 190 images the same request works again, which shows that the
  // tight limit alone caused the refusal.
  EXPECT_EQ(blank()->status, 200);
}

// The list and the image address go together: two pictures are listed, and b0 fetches one of them,
// while b99 in the test of bad input is beyond the list.
TEST_F(WebServer, PicturesAreServed) {
  auto c = client();
  auto list = c.Get("/api/resources", auth());
  ASSERT_TRUE(list);
  json names = json::parse(list->body);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0]["name"], "BTN_UP");
  auto png = c.Get("/api/image/b0", auth());
  ASSERT_TRUE(png);
  EXPECT_EQ(png->status, 200);
  EXPECT_EQ(png->get_header_value("Content-Type"), "image/png");
  // A PNG file begins with a byte that is not text, followed by the letters PNG, so the comparison
  // starts at offset 1.
  EXPECT_EQ(png->body.substr(1, 3), "PNG");
}

}  // namespace
