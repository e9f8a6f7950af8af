// The latest published picture of the screen, shared between the UI thread
// (which publishes) and the server's event thread (which only reads it). A
// listener hears of every new version, so that waiting requests (long polls)
// are answered without a thread of their own.
#pragma once

#include <cstdint>
#include <functional>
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
  // Stores a new state (a JSON object) under the next version; the last one
  // closes the slot with it, so that whoever reads it learns that it is the last.
  void publish(std::string json, bool last = false);
  View latest() const;
  // No more versions will come: the program has ended.
  void close();
  // Called after every publish and at close, on the thread that did it.
  void set_listener(std::function<void()> listener);

 private:
  void notify();
  mutable std::mutex mutex_;
  View view_;
  std::shared_ptr<const std::function<void()>> listener_;
};

}  // namespace ui::web
