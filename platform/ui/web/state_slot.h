// The latest published picture of the screen, shared between the UI thread
// (which publishes) and the server's event thread (which only reads it). A
// listener hears of every new version, so that waiting requests (long polls)
// are answered without a thread of their own.
//
// The last few versions are kept in pieces (each window's object and each
// other key), a piece unchanged from the version before shared with it, so
// that a page holding one of them can be sent only what changed since.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/web/snapshot.h"

namespace ui::web {

class StateSlot {
 public:
  // One published version.
  struct State {
    std::uint64_t version = 0;
    std::string json;  // the whole object
    // Its pieces (none when it was published whole): a piece equal to the
    // one of the version before is the same object.
    std::vector<std::shared_ptr<const std::string>> fields;
    std::vector<std::shared_ptr<const std::string>> windows;
    bool parted = false;
  };
  struct View {
    std::uint64_t version = 0;
    std::shared_ptr<const std::string> json;  // null before the first publish
    std::shared_ptr<const State> state;       // likewise
    bool closed = false;
  };
  // How many of the latest versions stay known as bases for changes.
  static constexpr std::size_t kept_versions = 8;

  // Stores a new state (a JSON object) under the next version; the last one
  // closes the slot with it, so that whoever reads it learns that it is the last.
  void publish(std::string json, bool last = false);
  void publish(const SnapshotParts& parts, bool last = false);
  View latest() const;
  // One of the versions kept, or null when it is not (any more).
  std::shared_ptr<const State> find(std::uint64_t version) const;
  // No more versions will come: the program has ended.
  void close();
  // Called after every publish and at close, on the thread that did it.
  void set_listener(std::function<void()> listener);

 private:
  void store(std::shared_ptr<State> state, bool last);
  void notify();
  mutable std::mutex mutex_;
  View view_;
  std::deque<std::shared_ptr<const State>> history_;  // oldest first, the latest last
  std::shared_ptr<const std::function<void()>> listener_;
};

// What changed from base to now, as a state object the page completes from
// base: the keys whose value changed, and the window list in which each run
// of windows unchanged from base is {"same":[first, count]}, the indexes of
// those windows in base's list. Both must be parted (else: now's whole JSON).
std::string changes_json(const StateSlot::State& base, const StateSlot::State& now);

}  // namespace ui::web
