// Publishing the screen from the UI thread.
#include "platform/ui/web/web_front_end.h"

#include <algorithm>
#include <utility>

#include "platform/machine/machine.h"
#include "platform/ui/web/actions.h"
#include "platform/ui/web/snapshot.h"
#include "platform/win/windows.h"

namespace ui::web {
namespace {

// Gathers the screen's state on the UI thread and decides when it goes to the slot. The pump and
// idle hooks both lead to publish_if_changed, which checks the change count and the dirty flag
// against the last publish and holds back while the program is busy. publish then reads the window
// tree, combines it with machine facts and system metrics, and passes the parts on.
std::string image_key(const win::res::Image* image) {
  const win::res::ResourceTable* table = win::frontend::resources();
  if (table == nullptr || image == nullptr) return "";
  // An image is named by its position in the table's array, so the third bitmap is "b2".
  if (table->bitmaps != nullptr && image >= table->bitmaps && image < table->bitmaps + table->bitmap_count) {
    return "b" + std::to_string(image - table->bitmaps);
  }
  if (table->icons != nullptr && image >= table->icons && image < table->icons + table->icon_count) {
    return "i" + std::to_string(image - table->icons);
  }
  return "";
}

RECT client_rect(const win::frontend::WindowInfo& w) {
  RECT r{};
  GetClientRect(w.hwnd, &r);
  POINT origin{0, 0};
  ClientToScreen(w.hwnd, &origin);
  // GetClientRect reports left and top as 0, so right and bottom are the size: origin (10, 40)
  // with 200 by 100 gives (10, 40, 210, 140).
  return RECT{origin.x, origin.y, origin.x + r.right, origin.y + r.bottom};
}

}  // namespace

std::string current_snapshot(std::uint64_t beeps, unsigned last_beep) {
  return joined_json(current_snapshot_parts(win::frontend::window_tree(), beeps, last_beep));
}

SnapshotParts current_snapshot_parts(const std::vector<win::frontend::WindowInfo>& tree, std::uint64_t beeps,
                                     unsigned last_beep) {
  ScreenFacts screen;
  const machine::Machine& m = machine::current();
  screen.width = m.screen_width;
  screen.height = m.screen_height;
  screen.caption_height = GetSystemMetrics(SM_CYCAPTION);
  screen.menu_height = GetSystemMetrics(SM_CYMENU);
  screen.min_track_width = GetSystemMetrics(SM_CXMINTRACK);
  screen.min_track_height = GetSystemMetrics(SM_CYMINTRACK);
  screen.beeps = beeps;
  screen.last_beep = last_beep;
  screen.diskettes = machine::diskettes();
  screen.images = machine::images();
  screen.blank_formats = blank_formats();
  return snapshot_parts(tree, screen, client_rect, image_key);
}

void WebFrontEnd::publish(bool last) {
  // The count is taken before the tree is read, so a change that comes later still differs from it
  // and gets published next time.
  published_count_ = win::frontend::change_count();
  dirty_ = false;
  last_publish_ = std::chrono::steady_clock::now();
  std::vector<win::frontend::WindowInfo> tree = win::frontend::window_tree();
  slot_.publish(current_snapshot_parts(tree, beeps_, last_beep_), last);
  if (first_window_) {
    bool shown = std::any_of(tree.begin(), tree.end(), [](const auto& w) { return w.parent == nullptr && w.visible; });
    // The exchange empties first_window_ before the call, so the callback runs once even if it
    // leads to another publish.
    if (shown) std::exchange(first_window_, nullptr)();
  }
}

void WebFrontEnd::publish_if_changed(bool idle) {
  if (!dirty_ && win::frontend::change_count() == published_count_) return;
  // A change held back here is not lost: the count and the flag stay as they are, so a later pump
  // or idle call finds it again.
  if (!idle && std::chrono::steady_clock::now() - last_publish_ < busy_interval) return;
  publish();
}

void WebFrontEnd::on_pump() { publish_if_changed(false); }

void WebFrontEnd::on_idle(int timeout_ms) {
  (void)timeout_ms;
  publish_if_changed(true);
}

void WebFrontEnd::on_beep(unsigned type) {
  ++beeps_;
  last_beep_ = type;
  dirty_ = true;
}

}  // namespace ui::web
