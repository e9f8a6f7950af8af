// The published states, their listener, and the changes from one to another.
#include "platform/ui/web/state_slot.h"

#include <string_view>
#include <unordered_map>

namespace ui::web {

// Turns each published screen into a numbered state that no longer changes, and works out what
// separates two of them. Both publish overloads build a State and hand it to store, which numbers
// it under the mutex, makes it the latest view, adds it to the bounded history and then notifies
// the listener. The overload that takes parts reuses the previous version's strings for pieces
// that stayed equal, and changes_json depends on that sharing, because it compares pointers and
// not text.
void StateSlot::publish(std::string json, bool last) {
  auto state = std::make_shared<State>();
  state->json = std::move(json);
  store(std::move(state), last);
}

void StateSlot::publish(const SnapshotParts& parts, bool last) {
  auto state = std::make_shared<State>();
  state->parted = true;
  state->json = joined_json(parts);
  // Only the UI thread publishes: the version before cannot change meanwhile.
  std::shared_ptr<const State> before;
  {
    // The lock covers only copying the pointer; the shared_ptr keeps that state alive during the
    // comparisons below.
    std::lock_guard lock(mutex_);
    if (!history_.empty() && history_.back()->parted) before = history_.back();
  }
  // The keys are views into strings that before owns, so before must outlive this map. Windows
  // match by their whole text, not by position, so one that only moved in the list is still
  // shared.
  std::unordered_map<std::string_view, std::shared_ptr<const std::string>> known;
  if (before) {
    for (const auto& w : before->windows) known.emplace(*w, w);
  }
  state->windows.reserve(parts.windows.size());
  for (const std::string& w : parts.windows) {
    auto same = known.find(w);
    state->windows.push_back(same != known.end() ? same->second : std::make_shared<const std::string>(w));
  }
  for (std::size_t i = 0; i < parts.fields.size(); ++i) {
    const std::string& f = parts.fields[i];
    bool same = before && i < before->fields.size() && *before->fields[i] == f;
    state->fields.push_back(same ? before->fields[i] : std::make_shared<const std::string>(f));
  }
  store(std::move(state), last);
}

void StateSlot::store(std::shared_ptr<State> state, bool last) {
  {
    std::lock_guard lock(mutex_);
    state->version = ++view_.version;
    std::shared_ptr<const State> shared = std::move(state);
    view_.state = shared;
    // This pointer aims at the json member but owns the whole State, so a reader may keep it after
    // the history has dropped that version.
    view_.json = std::shared_ptr<const std::string>(shared, &shared->json);
    if (last) view_.closed = true;
    history_.push_back(std::move(shared));
    while (history_.size() > kept_versions) history_.pop_front();
  }
  // Called after the lock is released: notify takes the same non-recursive mutex, and a listener
  // may well call latest().
  notify();
}

StateSlot::View StateSlot::latest() const {
  std::lock_guard lock(mutex_);
  return view_;
}

std::shared_ptr<const StateSlot::State> StateSlot::find(std::uint64_t version) const {
  std::lock_guard lock(mutex_);
  for (const auto& state : history_) {
    if (state->version == version) return state;
  }
  return nullptr;
}

void StateSlot::close() {
  {
    std::lock_guard lock(mutex_);
    view_.closed = true;
  }
  notify();
}

void StateSlot::set_listener(std::function<void()> listener) {
  std::lock_guard lock(mutex_);
  listener_ = listener ? std::make_shared<const std::function<void()>>(std::move(listener)) : nullptr;
}

void StateSlot::notify() {
  std::shared_ptr<const std::function<void()>> listener;
  {
    std::lock_guard lock(mutex_);
    listener = listener_;
  }
  if (listener) (*listener)();
}

std::string changes_json(const StateSlot::State& base, const StateSlot::State& now) {
  if (!base.parted || !now.parted) return now.json;
  std::string out = "{";
  bool same_keys = base.fields.size() == now.fields.size();
  // Fields pair up by index, so when the number of keys differs all of them are sent.
  for (std::size_t i = 0; i < now.fields.size(); ++i) {
    if (same_keys && base.fields[i] == now.fields[i]) continue;
    out += *now.fields[i];
    out += ',';
  }
  // An unchanged window is the very object of base (see publish).
  std::unordered_map<const std::string*, std::size_t> at;
  for (std::size_t i = 0; i < base.windows.size(); ++i) at.emplace(base.windows[i].get(), i);
  out += "\"windows\":[";
  std::size_t run_first = 0, run_count = 0;
  bool first = true;
  auto item = [&](const std::string& text) {
    if (!first) out += ',';
    first = false;
    out += text;
  };
  auto end_run = [&] {
    if (run_count > 0) item("{\"same\":[" + std::to_string(run_first) + "," + std::to_string(run_count) + "]}");
    run_count = 0;
  };
  // If base holds windows A B C D and now holds A B X D, the list becomes same [0,2], the text of
  // X, then same [3,1].
  for (const auto& w : now.windows) {
    auto found = at.find(w.get());
    if (found == at.end()) {
      end_run();
      item(*w);
    } else if (run_count > 0 && found->second == run_first + run_count) {
      ++run_count;
    } else {
      end_run();
      run_first = found->second;
      run_count = 1;
    }
  }
  // A run is written only when something breaks it, so the last one is still pending here.
  end_run();
  out += "]}";
  return out;
}

}  // namespace ui::web
