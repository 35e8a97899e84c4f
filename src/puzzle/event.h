// Event<Args...>: a typed event member; listeners subscribe with a handler and unsubscribe with its token.
//
// A handler may subscribe or unsubscribe (itself or others) while the event is being raised: a handler
// removed during a raise is not called any more, one added during a raise is called from the next raise on.
#pragma once

#include <algorithm>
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
      if ((*it)->token == token && (*it)->alive) {
        (*it)->alive = false;
        if (raising_ > 0) {
          swept_ = true;
        } else {
          slots_.erase(it);
        }
        return true;
      }
    }
    return false;
  }

  void Raise(const Args&... args) const {
    if (slots_.empty()) return;
    // Handlers run by index over the slots present when the raise began; removal during a raise only
    // marks the slot and the last raise to end sweeps it out, so a raise allocates nothing.
    const std::size_t count = slots_.size();
    // Ends the raise also when a handler throws.
    struct Depth {
      const Event& event;
      explicit Depth(const Event& e) : event(e) { ++event.raising_; }
      ~Depth() {
        if (--event.raising_ == 0 && event.swept_) {
          event.swept_ = false;
          event.slots_.erase(std::remove_if(event.slots_.begin(), event.slots_.end(),
                                            [](const auto& s) { return !s->alive; }),
                             event.slots_.end());
        }
      }
    } depth(*this);
    for (std::size_t i = 0; i < count; ++i) {
      // The slot object stays put while the vector may grow under a handler: nothing is erased mid-raise.
      Slot* slot = slots_[i].get();
      if (slot->alive) slot->handler(args...);
    }
  }

  std::size_t SubscriberCount() const {
    std::size_t n = 0;
    for (const auto& slot : slots_) n += slot->alive ? 1 : 0;
    return n;
  }
  bool HasSubscribers() const { return SubscriberCount() != 0; }

 private:
  struct Slot {
    EventToken token;
    Handler handler;
    bool alive;
  };
  mutable std::vector<std::shared_ptr<Slot>> slots_;
  mutable int raising_ = 0;     // nesting depth of running raises
  mutable bool swept_ = false;  // a slot was removed during a raise
  EventToken nextToken_ = 1;
};

}  // namespace croptangle::puzzle
