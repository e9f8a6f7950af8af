// The HTTP server of the web front end, on 127.0.0.1 only.
//
//   GET  /?k=SECRET          the page (sets the secret cookie)
//   GET  /page/NAME          the page's CSS and JavaScript modules
//   GET  /api/state?since=V  the screen, once a version newer than V exists (or after ~25 s)
//   GET  /api/resources      names and sizes of the program's bitmaps and icons
//   GET  /api/image/KEY      one of them as PNG (KEY "b3" bitmap 3, "i0" icon 0)
//   POST /api/input          window input (see actions.h), JSON
//   POST /api/tray           diskette actions, JSON
// Every request must pass check_request (request_check.h), else 403.
// Server threads read only the published state; everything else runs on the
// program's UI thread through the runner.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/web/state_slot.h"
#include "platform/win/resource_data.h"

namespace ui::web {

class PageServer {
 public:
  // Runs a task on the program's UI thread (default: post_to_ui_thread).
  using Runner = std::function<void(std::function<void()>)>;

  PageServer(StateSlot& slot, const win::res::ResourceTable* resources, std::string secret);
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  void set_runner(Runner runner);
  // Called on the UI thread after a tray action succeeded.
  void set_on_tray_change(std::function<void()> callback);
  // How long a request waits for the UI thread before answering 202 (queued).
  void set_ui_wait(std::chrono::milliseconds wait);
  void set_poll_timeout(std::chrono::milliseconds timeout);

  // Binds 127.0.0.1:port (0: a free port) and serves on threads of its own.
  bool start(int port, std::string& error);
  void stop();
  int port() const;
  std::string secret() const;
  // http://127.0.0.1:PORT/?k=SECRET
  std::string address() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui::web
