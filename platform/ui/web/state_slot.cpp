// The published state and its waiters.
#include "platform/ui/web/state_slot.h"

namespace ui::web {

void StateSlot::publish(std::string json) {
  auto shared = std::make_shared<const std::string>(std::move(json));
  {
    std::lock_guard lock(mutex_);
    ++view_.version;
    view_.json = std::move(shared);
  }
  changed_.notify_all();
}

StateSlot::View StateSlot::latest() const {
  std::lock_guard lock(mutex_);
  return view_;
}

StateSlot::View StateSlot::wait_newer(std::uint64_t since, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return view_.closed || (view_.json && view_.version > since); });
  return view_;
}

void StateSlot::close() {
  {
    std::lock_guard lock(mutex_);
    view_.closed = true;
  }
  changed_.notify_all();
}

}  // namespace ui::web
