// Event<Args...>: a typed event member; listeners subscribe with a handler and unsubscribe with its token.
//
// A handler may subscribe or unsubscribe (itself or others) while the event is being raised: a handler
// removed during a raise is not called any more, one added during a raise is called from the next raise on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace croptangle::puzzle {

using EventToken = std::uint64_t;

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(const Args&...)>;

  EventToken Subscribe(Handler handler) {
    auto slot = std::make_shared<Slot>(Slot{nextToken_, std::move(handler), true});
    slots_.push_back(slot);
    return nextToken_++;
  }

  bool Unsubscribe(EventToken token) {
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
      if ((*it)->token == token) {
        (*it)->alive = false;
        slots_.erase(it);
        return true;
      }
    }
    return false;
  }

  void Raise(const Args&... args) const {
    if (slots_.empty()) return;
    const std::vector<std::shared_ptr<Slot>> snapshot = slots_;
    for (const auto& slot : snapshot) {
      if (slot->alive) slot->handler(args...);
    }
  }

  std::size_t SubscriberCount() const { return slots_.size(); }

 private:
  struct Slot {
    EventToken token;
    Handler handler;
    bool alive;
  };
  std::vector<std::shared_ptr<Slot>> slots_;
  EventToken nextToken_ = 1;
};

}  // namespace croptangle::puzzle
