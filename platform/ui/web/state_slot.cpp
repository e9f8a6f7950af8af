// The published state and its listener.
#include "platform/ui/web/state_slot.h"

namespace ui::web {

void StateSlot::publish(std::string json, bool last) {
  auto shared = std::make_shared<const std::string>(std::move(json));
  {
    std::lock_guard lock(mutex_);
    ++view_.version;
    view_.json = std::move(shared);
    if (last) view_.closed = true;
  }
  notify();
}

StateSlot::View StateSlot::latest() const {
  std::lock_guard lock(mutex_);
  return view_;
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

}  // namespace ui::web
