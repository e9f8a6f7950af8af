// The page server: request checks, the page's files, the long-polled state,
// pictures, and the input and tray requests handed to the UI thread.
#include "platform/ui/web/page_server.h"

#include <httplib.h>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/ui/web/actions.h"
#include "platform/ui/web/page_assets.h"
#include "platform/ui/web/png.h"
#include "platform/ui/web/request_check.h"
#include "platform/win/frontend.h"

namespace ui::web {
namespace {

constexpr std::size_t max_body = 64 * 1024;

void log_line(const std::string& text) { std::cerr << "web: " << text << std::endl; }

void set_json(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body, "application/json");
}

void set_error(httplib::Response& res, int status, const std::string& message) {
  set_json(res, status, nlohmann::json({{"error", message}}).dump());
}

// The outcome of a task on the UI thread, shared with the waiting server thread.
struct Pending {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  ActionResult result;
};

}  // namespace

struct PageServer::Impl {
  StateSlot& slot;
  const win::res::ResourceTable* resources;
  std::string secret;
  Runner runner = [](std::function<void()> task) { win::frontend::post_to_ui_thread(std::move(task)); };
  std::function<void()> on_tray_change;
  std::chrono::milliseconds ui_wait{2000};
  std::chrono::milliseconds poll_timeout{25000};
  httplib::Server server;
  std::thread thread;
  std::atomic<int> bound_port{0};

  Impl(StateSlot& s, const win::res::ResourceTable* r, std::string k)
      : slot(s), resources(r), secret(std::move(k)) {}

  // Runs work on the UI thread and waits for it a while; a program busy in a
  // long run gets the request at its next pump, and the page hears 202.
  void run_on_ui(httplib::Response& res, std::function<ActionResult()> work) {
    auto pending = std::make_shared<Pending>();
    runner([pending, work = std::move(work)] {
      ActionResult result = work();
      std::lock_guard lock(pending->mutex);
      pending->result = result;
      pending->finished = true;
      pending->done.notify_all();
    });
    std::unique_lock lock(pending->mutex);
    if (!pending->done.wait_for(lock, ui_wait, [&] { return pending->finished; })) {
      set_json(res, 202, R"({"queued":true})");
      return;
    }
    if (pending->result.status != 200) {
      set_error(res, pending->result.status, pending->result.message);
    } else {
      set_json(res, 200, R"({"ok":true})");
    }
  }

  const win::res::Image* image_for(const std::string& key) const {
    if (resources == nullptr || key.size() < 2 || key.size() > 6) return nullptr;
    std::size_t index = 0;
    for (std::size_t i = 1; i < key.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(key[i]))) return nullptr;
      index = index * 10 + static_cast<std::size_t>(key[i] - '0');
    }
    if (key[0] == 'b' && index < resources->bitmap_count) return &resources->bitmaps[index];
    if (key[0] == 'i' && index < resources->icon_count) return &resources->icons[index];
    return nullptr;
  }

  void install_routes();
};

void PageServer::Impl::install_routes() {
  server.set_payload_max_length(max_body);
  server.set_read_timeout(5, 0);
  server.set_write_timeout(5, 0);

  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    RequestFacts facts;
    facts.peer = req.remote_addr;
    facts.host = req.get_header_value("Host");
    facts.has_origin = req.has_header("Origin");
    facts.origin = req.get_header_value("Origin");
    facts.query_key = req.get_param_value("k");
    facts.cookie = req.get_header_value("Cookie");
    facts.header_key = req.get_header_value("X-Vr-Key");
    Refusal refusal = check_request(facts, bound_port.load(), secret);
    if (refusal == Refusal::none) return httplib::Server::HandlerResponse::Unhandled;
    log_line("refused " + req.method + " " + req.path + ": " + refusal_text(refusal));
    res.status = 403;
    res.set_content("Forbidden\n", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });

  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    if (res.status >= 400 && res.status != 403) {
      log_line(std::to_string(res.status) + " " + req.method + " " + req.path);
    }
  });

  auto serve_index = [this](const httplib::Request& req, httplib::Response& res) {
    const PageAsset* asset = find_page_asset("index.html");
    if (asset == nullptr) {
      set_error(res, 500, "the page is missing");
      return;
    }
    if (!req.get_param_value("k").empty()) {
      res.set_header("Set-Cookie", std::string(secret_cookie) + "=" + secret + "; Path=/; HttpOnly; SameSite=Strict");
    }
    res.set_header("Cache-Control", "no-store");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_content(reinterpret_cast<const char*>(asset->data), asset->size, page_asset_type("index.html"));
  };
  server.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  server.Get("/", serve_index);
  server.Get("/index.html", serve_index);

  server.Get("/page/([A-Za-z0-9_-]+\\.[a-z]+)", [](const httplib::Request& req, httplib::Response& res) {
    std::string name = req.matches[1];
    const PageAsset* asset = find_page_asset(name);
    if (asset == nullptr) {
      set_error(res, 404, "no such file");
      return;
    }
    res.set_header("Cache-Control", "no-cache");
    res.set_content(reinterpret_cast<const char*>(asset->data), asset->size, page_asset_type(name));
  });

  server.Get("/api/state", [this](const httplib::Request& req, httplib::Response& res) {
    std::string since_text = req.get_param_value("since");
    std::uint64_t since = 0;
    if (since_text.size() > 19) {
      set_error(res, 400, "bad since");
      return;
    }
    for (char c : since_text) {
      if (!std::isdigit(static_cast<unsigned char>(c))) {
        set_error(res, 400, "bad since");
        return;
      }
      since = since * 10 + static_cast<std::uint64_t>(c - '0');
    }
    StateSlot::View view = slot.wait_newer(since, poll_timeout);
    std::string body = "{\"version\":" + std::to_string(view.version) +
                       ",\"closed\":" + (view.closed ? "true" : "false") +
                       ",\"state\":" + (view.json ? *view.json : std::string("null")) + "}";
    set_json(res, 200, body);
  });

  server.Get("/api/resources", [this](const httplib::Request&, httplib::Response& res) {
    nlohmann::json list = nlohmann::json::array();
    auto add = [&](const win::res::Image* images, std::size_t count, char kind) {
      for (std::size_t i = 0; i < count; ++i) {
        const win::res::Image& image = images[i];
        nlohmann::json entry = {{"key", std::string(1, kind) + std::to_string(i)},
                                {"w", image.width},
                                {"h", image.height}};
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
    set_json(res, 200, list.dump());
  });

  server.Get("/api/image/([bi][0-9]+)", [this](const httplib::Request& req, httplib::Response& res) {
    const win::res::Image* image = image_for(req.matches[1]);
    if (image == nullptr || image->pixels == nullptr) {
      set_error(res, 404, "no such picture");
      return;
    }
    res.set_header("Cache-Control", "private, max-age=3600");
    res.set_content(encode_png(image->width, image->height, image->pixels), "image/png");
  });

  server.Post("/api/input", [this](const httplib::Request& req, httplib::Response& res) {
    nlohmann::json request = nlohmann::json::parse(req.body, nullptr, false);
    InputAction action;
    std::string error;
    if (request.is_discarded() || !parse_input(request, action, error)) {
      if (error.empty()) error = "malformed JSON";
      set_error(res, 400, error);
      return;
    }
    run_on_ui(res, [action] { return perform_input(action); });
  });

  server.Post("/api/tray", [this](const httplib::Request& req, httplib::Response& res) {
    nlohmann::json request = nlohmann::json::parse(req.body, nullptr, false);
    TrayAction action;
    std::string error;
    if (request.is_discarded() || !parse_tray(request, action, error)) {
      if (error.empty()) error = "malformed JSON";
      set_error(res, 400, error);
      return;
    }
    auto changed = on_tray_change;
    run_on_ui(res, [action, changed] {
      ActionResult result = perform_tray(action);
      if (changed) changed();
      return result;
    });
  });

  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) {
      res.set_content(nlohmann::json({{"error", "status " + std::to_string(res.status)}}).dump(), "application/json");
    }
  });
}

PageServer::PageServer(StateSlot& slot, const win::res::ResourceTable* resources, std::string secret)
    : impl_(std::make_unique<Impl>(slot, resources, std::move(secret))) {}

PageServer::~PageServer() { stop(); }

void PageServer::set_runner(Runner runner) { impl_->runner = std::move(runner); }
void PageServer::set_on_tray_change(std::function<void()> callback) { impl_->on_tray_change = std::move(callback); }
void PageServer::set_ui_wait(std::chrono::milliseconds wait) { impl_->ui_wait = wait; }
void PageServer::set_poll_timeout(std::chrono::milliseconds timeout) { impl_->poll_timeout = timeout; }

bool PageServer::start(int port, std::string& error) {
  if (impl_->secret.size() < 32) {
    error = "no secret for the page";
    return false;
  }
  impl_->install_routes();
  int bound = 0;
  if (port == 0) {
    bound = impl_->server.bind_to_any_port("127.0.0.1");
  } else if (impl_->server.bind_to_port("127.0.0.1", port)) {
    bound = port;
  }
  if (bound <= 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port);
    return false;
  }
  impl_->bound_port = bound;
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // A stop before the listening loop has begun would be missed by it.
  for (int i = 0; i < 2000 && !impl_->server.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void PageServer::stop() {
  if (!impl_->thread.joinable()) return;
  impl_->slot.close();
  impl_->server.stop();
  impl_->thread.join();
}

int PageServer::port() const { return impl_->bound_port.load(); }
std::string PageServer::secret() const { return impl_->secret; }

std::string PageServer::address() const {
  return "http://127.0.0.1:" + std::to_string(port()) + "/?k=" + impl_->secret;
}

}  // namespace ui::web
