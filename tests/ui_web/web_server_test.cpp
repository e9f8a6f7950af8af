// The page server in-process, in front of the test program: the request
// checks against real HTTP, the state, input that reaches the program and
// input that must be refused.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "platform/machine/machine.h"
#include "platform/ui/program_start.h"
#include "platform/ui/ui.h"
#include "platform/win/frontend.h"
#include "platform/win/windows.h"
#include "tests/support/test_machine.h"
#include "tests/ui_web/test_program.h"

namespace {

using nlohmann::json;

class WebServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(machine_.ok()) << machine_.error();
    ui_thread_ = std::thread([this] {
      ui::WebOptions options;
      options.open_browser = false;
      exit_code_ = ui::run_web(webtest::test_program(), options);
    });
    for (int i = 0; i < 500 && ui::detail::page_address().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    address_ = ui::detail::page_address();
    ASSERT_FALSE(address_.empty());
    // http://127.0.0.1:PORT/?k=SECRET
    std::size_t colon = address_.rfind(':');
    port_ = std::stoi(address_.substr(colon + 1));
    secret_ = address_.substr(address_.find("?k=") + 3);
    state_ = wait_for([](const json&) { return true; });
  }

  void TearDown() override {
    if (ui_thread_.joinable()) {
      // End the program through its own menu.
      json main = find_window("Web Test");
      if (!main.is_null()) post("/api/input", {{"action", "menu"}, {"hwnd", main["h"]}, {"id", webtest::kMenuExit}});
      // Should a test have left a modal box up, the program still ends.
      win::frontend::post_to_ui_thread([] { PostQuitMessage(0); });
      ui_thread_.join();
      EXPECT_EQ(exit_code_, 0);
    }
  }

  httplib::Client client() {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(30, 0);
    return c;
  }
  httplib::Headers auth() { return {{"X-Vr-Key", secret_}}; }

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
      auto res = c.Get(("/api/state?since=" + std::to_string(version_)).c_str(), auth());
      if (!res || res->status != 200) return json();
      json data = json::parse(res->body);
      version_ = data["version"].get<std::uint64_t>();
      if (!data["state"].is_null() && pred(data["state"])) return state_ = data["state"];
      if (data["closed"].get<bool>()) return json();
      if (!data["state"].is_null()) version_ = data["version"].get<std::uint64_t>();
    }
    return json();
  }

  json find_window(const std::string& text, const json& state = json()) {
    const json& s = state.is_null() ? state_ : state;
    if (s.is_null()) return json();
    for (const json& w : s["windows"]) {
      if (w["text"] == text) return w;
    }
    return json();
  }
  json find_control(int id, const json& state = json()) {
    const json& s = state.is_null() ? state_ : state;
    for (const json& w : s["windows"]) {
      if (w["id"] == id && w["p"] != 0) return w;
    }
    return json();
  }
  static bool control_text_is(const json& state, int id, const std::string& text) {
    for (const json& w : state["windows"]) {
      if (w["id"] == id && w["p"] != 0 && w["text"] == text) return true;
    }
    return false;
  }

  vrtest::TestMachine machine_{vrtest::no_diskette()};
  std::thread ui_thread_;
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
      {"no secret for the page", {}, "/"},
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
  EXPECT_EQ(post("/api/input", {{"action", "menu"}, {"hwnd", main["h"]}, {"id", webtest::kMenuMessage}}, {{"Origin", "http://evil.example"}, {"X-Vr-Key", secret_}}), 403);

  // The page with the secret in its address sets the cookie the page's calls use.
  auto page = c.Get(("/?k=" + secret_).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->get_header_value("Set-Cookie").find("vrkey=" + secret_), std::string::npos);
  EXPECT_NE(page->body.find("app.js"), std::string::npos);
  auto with_cookie = c.Get("/page/app.js", {{"Cookie", "vrkey=" + secret_}});
  ASSERT_TRUE(with_cookie);
  EXPECT_EQ(with_cookie->status, 200);
  EXPECT_EQ(c.Get("/page/app.js")->status, 403);
}

TEST_F(WebServer, InputReachesTheProgram) {
  json press = find_control(webtest::kPress);
  ASSERT_EQ(post("/api/input", {{"action", "click"}, {"hwnd", press["h"]}}), 200);
  EXPECT_FALSE(wait_for([](const json& s) { return control_text_is(s, webtest::kStatus, "Pressed"); }).is_null());

  json edit = find_control(webtest::kEdit);
  ASSERT_EQ(post("/api/input", {{"action", "mouse"}, {"hwnd", edit["h"]}, {"message", 0x201}, {"x", 3}, {"y", 3}}), 200);
  ASSERT_EQ(post("/api/input", {{"action", "mouse"}, {"hwnd", edit["h"]}, {"message", 0x202}, {"x", 3}, {"y", 3}}), 200);
  ASSERT_EQ(post("/api/input", {{"action", "type"}, {"text", "abc"}}), 200);  // to the focused edit
  EXPECT_FALSE(wait_for([](const json& s) { return control_text_is(s, webtest::kEdit, "abc"); }).is_null());
}

TEST_F(WebServer, MessageBoxAnsweredThroughThePage) {
  json main = find_window("Web Test");
  ASSERT_EQ(post("/api/input", {{"action", "menu"}, {"hwnd", main["h"]}, {"id", webtest::kMenuMessage}}), 200);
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
  json ok;
  for (const json& w : s["windows"]) {
    if (w["p"] == box["h"] && w["text"] == "OK") ok = w;
  }
  ASSERT_FALSE(ok.is_null());
  ASSERT_EQ(post("/api/input", {{"action", "click"}, {"hwnd", ok["h"]}}), 200);
  EXPECT_FALSE(wait_for([](const json& st) { return control_text_is(st, webtest::kStatus, "Answer OK"); }).is_null());
}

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
  EXPECT_EQ(post("/api/tray", {{"action", "insert"}, {"drive", "A"}, {"image", "../test.ini"}}), 404);
  EXPECT_EQ(post("/api/tray", {{"action", "eject"}, {"drive", "Q"}}), 404);
  auto image = c.Get("/api/image/b99", auth());
  EXPECT_EQ(image->status, 404);
  // Still alive and answering.
  json press = find_control(webtest::kPress);
  EXPECT_EQ(post("/api/input", {{"action", "click"}, {"hwnd", press["h"]}}), 200);
}

TEST_F(WebServer, TrayMakesABlankDiskette) {
  ASSERT_EQ(post("/api/tray", {{"action", "blank"}, {"drive", "A"}, {"format", "720K"}}), 200);
  json s = wait_for([](const json& st) { return st["tray"]["drives"][0]["image"] != ""; });
  ASSERT_FALSE(s.is_null());
  std::string image = s["tray"]["drives"][0]["image"];
  EXPECT_NE(std::find(s["tray"]["images"].begin(), s["tray"]["images"].end(), image), s["tray"]["images"].end());
  ASSERT_EQ(post("/api/tray", {{"action", "protect"}, {"drive", "A"}, {"on", true}}), 200);
  EXPECT_FALSE(wait_for([](const json& st) { return st["tray"]["drives"][0]["protected"] == true; }).is_null());
  ASSERT_EQ(post("/api/tray", {{"action", "eject"}, {"drive", "A"}}), 200);
  EXPECT_FALSE(wait_for([](const json& st) { return st["tray"]["drives"][0]["image"] == ""; }).is_null());
  ASSERT_EQ(post("/api/tray", {{"action", "insert"}, {"drive", "A"}, {"image", image}}), 200);
  EXPECT_FALSE(wait_for([&](const json& st) { return st["tray"]["drives"][0]["image"] == image; }).is_null());
}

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
  EXPECT_EQ(png->body.substr(1, 3), "PNG");
}

}  // namespace
