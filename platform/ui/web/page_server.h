// The HTTP server of the web front end, on 127.0.0.1 only.
//
//   GET  /                   the page (it holds nothing secret)
//   GET  /page/NAME          the page's CSS and JavaScript modules
//   GET  /api/state?since=V  the screen, once a version newer than V exists (or after ~25 s);
//        &changes=1          from a page that holds version V: only what changed since
//                            (changes_json, "base": V), while V is still known
//   GET  /api/resources      names and sizes of the program's bitmaps and icons
//   GET  /api/image/KEY      one of them as PNG (KEY "b3" bitmap 3, "i0" icon 0)
//   POST /api/input          window input (see actions.h), application/json
//   POST /api/tray           diskette actions, application/json
//
// Every request must pass check_request (request_check.h), else 403; /api/
// needs the secret in the X-Vr-Key header. At most max_polls state requests
// wait at once (429 beyond); a POST of another type than JSON gets 415. No
// answer sets a cookie; every answer forbids framing and allows only the
// page's own scripts. The connections' limits are HttpServer's.
// Everything that touches the program runs on its UI thread through the
// runner; the server's event thread reads only the published state.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/web/http_server.h"
#include "platform/ui/web/state_slot.h"
#include "platform/win/resource_data.h"

namespace ui::web {

class PageServer {
 public:
  // Runs a task on the program's UI thread (default: post_to_ui_thread).
  using Runner = std::function<void(std::function<void()>)>;

  static constexpr std::size_t max_polls = 8;

  PageServer(StateSlot& slot, const win::res::ResourceTable* resources, std::string secret,
             HttpLimits limits = {});
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  void set_runner(Runner runner);
  // Called on the UI thread after a tray action.
  void set_on_tray_change(std::function<void()> callback);
  // How long a request waits for the UI thread before answering 202 (queued).
  void set_ui_wait(std::chrono::milliseconds wait);
  void set_poll_timeout(std::chrono::milliseconds timeout);

  // Binds 127.0.0.1:port (0: a free port) and serves on a thread of its own.
  bool start(int port, std::string& error);
  // Answers the waiting polls that the program has ended, then stops.
  void stop();
  int port() const;
  std::string secret() const;
  // http://127.0.0.1:PORT/#k=SECRET
  std::string address() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui::web
