// The page server: request checks, the page's files, the long-polled state,
// pictures, and the input and tray requests handed to the UI thread.
#include "platform/ui/web/page_server.h"

#include <atomic>
#include <cctype>
#include <iostream>
#include <list>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/ui/program_start.h"
#include "platform/ui/web/actions.h"
#include "platform/ui/web/page_assets.h"
#include "platform/ui/web/png.h"
#include "platform/ui/web/request_check.h"
#include "platform/win/frontend.h"

namespace ui::web {
namespace {

// Checks each request, then answers it from the compiled-in files, the state slot or the pictures,
// or passes it to the UI thread. Handlers run on the HTTP server's event thread, which alone
// touches the list of waiting polls. A state request with nothing new joins that list and leaves
// it through a newer state, its timeout or the client's going. Changes in the slot reach the list
// through a listener that posts to the event thread. Input and tray requests run through the
// runner, while a timer answers for them if the UI thread is slow.
constexpr std::chrono::milliseconds stop_grace{500};
// A page between two polls when the program ends comes back within this and
// hears that it has ended.
constexpr std::chrono::milliseconds last_poll_linger{300};

// The page's policy: its own scripts, styles and pictures (drawn from blobs
// it fetched itself), requests to itself only, never inside a frame.
const HttpFields common_headers = {
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob:; connect-src 'self'; "
     "base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
    {"X-Frame-Options", "DENY"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"Cross-Origin-Opener-Policy", "same-origin"},
    {"Cross-Origin-Resource-Policy", "same-origin"},
    {"Cache-Control", "no-store"},
};

// A request's path as the log shows it: printable, short.
std::string printable(const std::string& text) {
  std::string out;
  // Anything unprintable becomes "?", so a line break in a path cannot split the log line.
  for (char c : text.substr(0, 100)) out.push_back(std::isprint(static_cast<unsigned char>(c)) ? c : '?');
  return out;
}

void log_line(const std::string& text) { std::cerr << "web: " << text << std::endl; }

HttpAnswer json_answer(int status, std::string body) {
  HttpAnswer answer;
  answer.status = status;
  answer.body = std::move(body);
  return answer;
}

HttpAnswer error_answer(int status, const std::string& message) {
  // Built by the JSON library, so quotes and control characters in the message come out escaped.
  return json_answer(status, nlohmann::json({{"error", message}}).dump());
}

// application/json, with or without parameters (charset).
bool is_json(const std::string& content_type) {
  // "Application/JSON ; charset=utf-8" is cut at the semicolon, trimmed to "Application/JSON" and
  // lowered before the comparison. An empty or blank value has no first character to find and is
  // rejected before the substr.
  std::string type = content_type.substr(0, content_type.find(';'));
  std::size_t b = type.find_first_not_of(" \t");
  std::size_t e = type.find_last_not_of(" \t");
  if (b == std::string::npos) return false;
  type = type.substr(b, e - b + 1);
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return type == "application/json";
}

bool parse_version(const std::string& text, std::uint64_t& out) {
  // Nineteen digits reach at most 9999999999999999999, which still fits in 64 bits; twenty might
  // not. An empty text passes as 0, so a request without "since" counts as holding no version.
  if (text.size() > 19) return false;
  out = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    out = out * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

}  // namespace

struct PageServer::Impl {
  StateSlot& slot;
  const win::res::ResourceTable* resources;
  std::string secret;
  // Where UI work is sent; set_runner replaces it.
  Runner runner = [](std::function<void()> task) { win::frontend::post_to_ui_thread(std::move(task)); };
  std::function<void()> on_tray_change;
  std::chrono::milliseconds ui_wait{2000};
  std::chrono::milliseconds poll_timeout{25000};

  // State requests waiting for a newer version (event thread only).
  struct Poll {
    // Lets a poll be removed later by value, without keeping an iterator that another removal
    // could invalidate.
    std::uint64_t id;
    std::uint64_t since;
    bool changes;  // the page holds version since and takes what changed from it
    std::shared_ptr<HttpExchange> exchange;
  };
  std::list<Poll> polls;
  std::uint64_t next_poll = 0;
  bool stopped = false;
  // Set on the event thread and read by stop() on its caller's thread, hence atomic.
  std::atomic<bool> followed{false};  // a page has asked for the state

  HttpServer http;  // last: stopped and gone before what its handlers use

  Impl(StateSlot& s, const win::res::ResourceTable* r, std::string k, HttpLimits limits)
      : slot(s), resources(r), secret(std::move(k)), http(limits) {}

  void handle(const HttpRequest& request, const std::shared_ptr<HttpExchange>& exchange);
  void serve_api(const HttpRequest& request, const std::shared_ptr<HttpExchange>& exchange);
  void serve_state(const HttpRequest& request, const std::shared_ptr<HttpExchange>& exchange);
  void wake_polls();
  HttpAnswer state_answer(const StateSlot::View& view, std::uint64_t since, bool changes) const;
  HttpAnswer resources_answer() const;
  HttpAnswer image_answer(const std::string& key) const;

  // Runs work on the UI thread and answers with its result; a program busy in
  // a long run gets the request at its next pump, and the page hears 202.
  void run_on_ui(const std::shared_ptr<HttpExchange>& exchange, std::function<ActionResult()> work) {
    // The task and the timer below both try to answer, and the exchange takes only the first.
    // After a 202 the work still runs, but its result is no longer sent.
    runner([exchange, work = std::move(work)] {
      ActionResult result = work();
      exchange->answer(result.status == 200 ? json_answer(200, R"({"ok":true})")
                                            : error_answer(result.status, result.message));
    });
    exchange->on_timeout(ui_wait, [exchange] { exchange->answer(json_answer(202, R"({"queued":true})")); });
  }
};

void PageServer::Impl::handle(const HttpRequest& request, const std::shared_ptr<HttpExchange>& exchange) {
  RequestFacts facts;
  facts.peer = request.peer;
  // All values are passed on, not just the first, so the check can see a repeated Host or Origin.
  facts.hosts = request.values("host");
  facts.origins = request.values("origin");
  facts.header_key = request.value(secret_header);
  // True only when the path starts with "/api/"; the page's own files are served without the
  // secret, though the other facts are still checked.
  facts.needs_secret = request.path.rfind("/api/", 0) == 0;
  Refusal refusal = check_request(facts, http.port(), secret);
  if (refusal != Refusal::none) {
    log_line("refused " + printable(request.method) + " " + printable(request.path) + ": " + refusal_text(refusal));
    HttpAnswer answer;
    answer.status = 403;
    answer.content_type = "text/plain";
    // The same text for every refusal; the reason goes only to the log.
    answer.body = "Forbidden\n";
    return exchange->answer(std::move(answer));
  }
  if (facts.needs_secret) return serve_api(request, exchange);
  if (request.method != "GET") return exchange->answer(error_answer(405, "only GET here"));

  // Browsers ask for this by themselves; an empty success spares them a 404.
  if (request.path == "/favicon.ico") return exchange->answer(json_answer(204, ""));
  std::string name;
  if (request.path == "/" || request.path == "/index.html") {
    name = "index.html";
  } else if (request.path.rfind("/page/", 0) == 0) {
    // Drops the six characters of "/page/", so "/page/app.js" becomes "app.js".
    name = request.path.substr(6);
  }
  // Looked up in the compiled-in table, never on disk. Unknown paths leave the name empty and end
  // in the same 404 as a missing file.
  const PageAsset* asset = name.empty() ? nullptr : find_page_asset(name);
  if (asset == nullptr) return exchange->answer(error_answer(404, "no such file"));
  HttpAnswer answer;
  answer.content_type = page_asset_type(name);
  answer.body.assign(reinterpret_cast<const char*>(asset->data), asset->size);
  // Replaces the common "no-store", so the browser may keep these files but must ask again before
  // using them. index.html keeps "no-store".
  if (name != "index.html") answer.headers.emplace_back("Cache-Control", "no-cache");
  exchange->answer(std::move(answer));
}

// GET requests are answered from the event thread; the two POST requests change something and go
// through run_on_ui.
void PageServer::Impl::serve_api(const HttpRequest& request, const std::shared_ptr<HttpExchange>& exchange) {
  const std::string& path = request.path;
  if (request.method == "GET") {
    if (path == "/api/state") return serve_state(request, exchange);
    if (path == "/api/resources") return exchange->answer(resources_answer());
    // "/api/image/" is eleven characters, so "/api/image/b3" asks for the key "b3".
    if (path.rfind("/api/image/", 0) == 0) return exchange->answer(image_answer(path.substr(11)));
    return exchange->answer(error_answer(404, "no such request"));
  }
  if (request.method != "POST") return exchange->answer(error_answer(405, "only GET and POST here"));
  if (path != "/api/input" && path != "/api/tray") return exchange->answer(error_answer(404, "no such request"));
  // Only JSON: a page of another site can send text or a form without asking, never JSON.
  if (!is_json(request.value("content-type"))) {
    return exchange->answer(error_answer(415, "requests are application/json"));
  }
  // With exceptions turned off, bad input yields a discarded value, which must be tested before
  // the parse functions see it. The error text is then still empty, and "malformed JSON" stands in
  // for it.
  nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
  std::string error;
  if (path == "/api/input") {
    InputAction action;
    if (body.is_discarded() || !parse_input(body, action, error)) {
      return exchange->answer(error_answer(400, error.empty() ? "malformed JSON" : error));
    }
    // The action is captured by value because the request and this function's locals are gone by
    // the time the UI thread runs the task.
    return run_on_ui(exchange, [action] { return perform_input(action); });
  }
  TrayAction action;
  if (body.is_discarded() || !parse_tray(body, action, error)) {
    return exchange->answer(error_answer(400, error.empty() ? "malformed JSON" : error));
  }
  // Copied here on the event thread and called on the UI thread after the action, whether or not
  // the action succeeded.
  auto changed = on_tray_change;
  run_on_ui(exchange, [action, changed] {
    ActionResult result = perform_tray(action);
    if (changed) changed();
    return result;
  });
}

// The whole state, or (for a page that holds version since, while it is still
// known) what changed from it, with "base": since.
HttpAnswer PageServer::Impl::state_answer(const StateSlot::View& view, std::uint64_t since, bool changes) const {
  // Left without its closing brace; each return below adds the state and closes the object.
  std::string head = "{\"version\":" + std::to_string(view.version) + ",\"closed\":" + (view.closed ? "true" : "false");
  if (!view.state) return json_answer(200, head + ",\"state\":null}");
  // Version 0 means the page holds nothing to build on. When the slot no longer has the version,
  // or either state is not parted, the whole state is sent instead.
  std::shared_ptr<const StateSlot::State> base = changes && since > 0 ? slot.find(since) : nullptr;
  if (base && base->parted && view.state->parted) {
    return json_answer(200, head + ",\"base\":" + std::to_string(since) +
                                ",\"state\":" + changes_json(*base, *view.state) + "}");
  }
  // The state is already serialized JSON, so it is inserted as it is, not quoted.
  return json_answer(200, head + ",\"state\":" + view.state->json + "}");
}

void PageServer::Impl::serve_state(const HttpRequest& request, const std::shared_ptr<HttpExchange>& exchange) {
  std::uint64_t since = 0;
  if (!parse_version(request.param("since"), since)) return exchange->answer(error_answer(400, "bad since"));
  const std::string changes_param = request.param("changes");
  if (!changes_param.empty() && changes_param != "1") return exchange->answer(error_answer(400, "bad changes"));
  const bool changes = changes_param == "1";
  followed = true;
  StateSlot::View view = slot.latest();
  // With since=3, a latest version of 5 is answered at once, while a latest version of 3 waits. A
  // closed slot is answered whatever the version.
  if (view.closed || (view.json && view.version > since)) return exchange->answer(state_answer(view, since, changes));
  if (polls.size() >= max_polls) return exchange->answer(error_answer(429, "too many waiting requests"));
  std::uint64_t id = ++next_poll;
  // No change is missed between reading the slot and this line: a wake-up posted meanwhile runs on
  // this same thread after the handler returns, and then finds the poll in the list.
  polls.push_back(Poll{id, since, changes, exchange});
  // Removes by id, so it does nothing if the poll has already left the list.
  auto forget = [this, id] { polls.remove_if([id](const Poll& p) { return p.id == id; }); };
  exchange->on_gone(forget);
  exchange->on_timeout(poll_timeout, [this, exchange, forget, since, changes] {
    forget();
    // Sends the latest state even if it is no newer than the page's, so a quiet period ends in a
    // normal answer and the page can ask again.
    exchange->answer(state_answer(slot.latest(), since, changes));
  });
}

void PageServer::Impl::wake_polls() {
  StateSlot::View view = slot.latest();
  for (auto it = polls.begin(); it != polls.end();) {
    if (view.closed || (view.json && view.version > it->since)) {
      // Each poll is answered against its own version. answer() only posts the delivery, so no
      // callback changes the list during this loop.
      it->exchange->answer(state_answer(view, it->since, it->changes));
      it = polls.erase(it);
    } else {
      ++it;
    }
  }
}

HttpAnswer PageServer::Impl::resources_answer() const {
  nlohmann::json list = nlohmann::json::array();
  auto add = [&](const win::res::Image* images, std::size_t count, char kind) {
    for (std::size_t i = 0; i < count; ++i) {
      const win::res::Image& image = images[i];
      // The key is the kind's letter and the position in its table, such as "b0" or "i12";
      // image_answer() takes the same keys apart.
      nlohmann::json entry = {{"key", std::string(1, kind) + std::to_string(i)}, {"w", image.width}, {"h", image.height}};
      // An image carries either a name or a numeric id, and the entry gets whichever applies.
      if (image.name.name != nullptr) {
        entry["name"] = image.name.name;
      } else {
        entry["id"] = image.name.id;
      }
      list.push_back(std::move(entry));
    }
  };
  if (resources != nullptr) {
    add(resources->bitmaps, resources->bitmap_count, 'b');
    add(resources->icons, resources->icon_count, 'i');
  }
  return json_answer(200, list.dump());
}

HttpAnswer PageServer::Impl::image_answer(const std::string& key) const {
  const win::res::Image* image = nullptr;
  std::size_t index = 0;
  // One letter and one to five digits, which keeps the index at 99999 or below. For "b12" the loop
  // makes 1, then 12, and bitmap 12 is chosen if the table is that long.
  bool digits = key.size() >= 2 && key.size() <= 6;
  for (std::size_t i = 1; digits && i < key.size(); ++i) {
    digits = std::isdigit(static_cast<unsigned char>(key[i])) != 0;
    index = index * 10 + static_cast<std::size_t>(key[i] - '0');
  }
  if (digits && resources != nullptr) {
    if (key[0] == 'b' && index < resources->bitmap_count) image = &resources->bitmaps[index];
    if (key[0] == 'i' && index < resources->icon_count) image = &resources->icons[index];
  }
  if (image == nullptr || image->pixels == nullptr) return error_answer(404, "no such picture");
  HttpAnswer answer;
  answer.content_type = "image/png";
  answer.body = encode_png(image->width, image->height, image->pixels);
  // Overrides the common "no-store": the browser itself may reuse a picture for an hour, shared
  // caches may not.
  answer.headers.emplace_back("Cache-Control", "private, max-age=3600");
  return answer;
}

PageServer::PageServer(StateSlot& slot, const win::res::ResourceTable* resources, std::string secret,
                       HttpLimits limits)
    : impl_(std::make_unique<Impl>(slot, resources, std::move(secret), limits)) {}

PageServer::~PageServer() { stop(); }

// These settings are read on the event thread without a lock, so they belong before start().
void PageServer::set_runner(Runner runner) { impl_->runner = std::move(runner); }
void PageServer::set_on_tray_change(std::function<void()> callback) { impl_->on_tray_change = std::move(callback); }
void PageServer::set_ui_wait(std::chrono::milliseconds wait) { impl_->ui_wait = wait; }
void PageServer::set_poll_timeout(std::chrono::milliseconds timeout) { impl_->poll_timeout = timeout; }

bool PageServer::start(int port, std::string& error) {
  // Checked before anything listens, so the server never runs with a missing or short secret.
  if (impl_->secret.size() < 32) {
    error = "no secret for the page";
    return false;
  }
  // Must come before the start, since the event thread reads these headers without a lock.
  impl_->http.set_common_headers(common_headers);
  Impl* impl = impl_.get();
  // Bound to the loopback address, so only this machine can connect.
  if (!impl->http.start("127.0.0.1", port,
                        [impl](const HttpRequest& request, const std::shared_ptr<HttpExchange>& exchange) {
                          impl->handle(request, exchange);
                        },
                        error)) {
    return false;
  }
  // The slot's listener may be called on another thread, so it only posts; wake_polls() itself
  // must run on the event thread, where the list lives.
  impl->slot.set_listener([impl] { impl->http.post([impl] { impl->wake_polls(); }); });
  return true;
}

void PageServer::stop() {
  // Port 0 means the server never started. A second call, such as the destructor's after an
  // explicit stop, ends here too.
  if (impl_->http.port() == 0 || impl_->stopped) return;
  impl_->stopped = true;
  impl_->slot.close();  // the waiting polls hear that the program has ended
  // The server keeps running during this pause, so a page between polls can return and be told;
  // without a page that ever asked, there is no wait.
  if (impl_->followed) std::this_thread::sleep_for(last_poll_linger);
  impl_->http.stop(stop_grace);
  // The listener holds a plain pointer to Impl, and the slot is not owned here, so it must be
  // removed before Impl is destroyed. Calls made before this line post to a closed gate and are
  // dropped.
  impl_->slot.set_listener(nullptr);
}

int PageServer::port() const { return impl_->http.port(); }
std::string PageServer::secret() const { return impl_->secret; }
// Contains the secret, and the real port only once start() has succeeded; before that port() is 0.
std::string PageServer::address() const { return detail::make_page_address(port(), impl_->secret); }

}  // namespace ui::web
