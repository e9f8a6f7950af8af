// The web front end on the UI thread: publishes the screen into the state
// slot whenever it changed, coalescing updates to one every 200 ms while the
// program is busy and publishing at once when it waits for input. Five
// pictures a second is as fast as a person reads a status window's changing
// names and counts; more would only cost the browser, which shares the
// machine with the program, work that shows nothing new. The first change
// after a quiet moment, and the last one when the program comes to wait
// (its completion report), go out at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/web/snapshot.h"
#include "platform/ui/web/state_slot.h"
#include "platform/win/frontend.h"

namespace ui::web {

class WebFrontEnd : public win::frontend::FrontEnd {
 public:
  explicit WebFrontEnd(StateSlot& slot) : slot_(slot) {}
  void on_pump() override;
  void on_idle(int timeout_ms) override;
  void on_beep(unsigned type) override;
  // Something the window tree does not show changed (the drive tray).
  void mark_dirty() { dirty_ = true; }
  // Publishes now, whatever changed (UI thread); the last picture, when the
  // program has ended, tells the pages so.
  void publish(bool last = false);
  // Called once, at the first publish that holds a visible window.
  void on_first_window(std::function<void()> callback) { first_window_ = std::move(callback); }

  static constexpr std::chrono::milliseconds busy_interval{200};

 private:
  void publish_if_changed(bool idle);
  StateSlot& slot_;
  std::uint64_t published_count_ = ~std::uint64_t{0};
  bool dirty_ = true;
  std::uint64_t beeps_ = 0;
  unsigned last_beep_ = 0;
  std::chrono::steady_clock::time_point last_publish_{};
  std::function<void()> first_window_;
};

// The snapshot of the screen as it is now (UI thread).
std::string current_snapshot(std::uint64_t beeps, unsigned last_beep);
SnapshotParts current_snapshot_parts(const std::vector<win::frontend::WindowInfo>& tree, std::uint64_t beeps,
                                     unsigned last_beep);

}  // namespace ui::web
