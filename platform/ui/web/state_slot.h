// The latest published picture of the screen, shared between the UI thread
// (which publishes) and the server threads (which only read it). Readers can
// wait for a version newer than the one they have (long polling).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace ui::web {

class StateSlot {
 public:
  struct View {
    std::uint64_t version = 0;
    std::shared_ptr<const std::string> json;  // null before the first publish
    bool closed = false;
  };
  // Stores a new state (a JSON object) under the next version.
  void publish(std::string json);
  View latest() const;
  // Returns when a version newer than since exists, the slot is closed or the
  // timeout passed (then the latest state, which may be the same version).
  View wait_newer(std::uint64_t since, std::chrono::milliseconds timeout) const;
  // Wakes every waiter; no more waiting after this.
  void close();

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  View view_;
};

}  // namespace ui::web
