// Observable<T>: a value that tells its subscribers when it changes.
#pragma once

#include <functional>
#include <utility>

#include "engine/base/lifetime.h"
#include "engine/base/subscriber_list.h"

namespace croptangle::engine {

// Main thread only. Set notifies only when the new value differs (operator==); Notify forces a call.
// A subscriber may set the value again; its subscribers then see each value in turn.
template <typename T>
class Observable {
 public:
  using Id = std::uint64_t;

  Observable() = default;
  explicit Observable(T initial) : value_(std::move(initial)) {}
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;

  const T& Get() const { return value_; }

  void Set(T value) {
    if (value == value_) return;
    T before = std::exchange(value_, std::move(value));
    const T now = value_;  // subscribers get a stable copy even if one of them sets again
    subscribers_.Call(now, before);
  }

  void Notify() {
    const T now = value_;
    subscribers_.Call(now, now);
  }

  // `fn(now, before)`; with `callNow` it is called at once with the current value as both.
  Id SubscribeChange(std::function<void(const T&, const T&)> fn, LifetimeRef owner = {},
                     bool callNow = false) {
    if (callNow) fn(value_, value_);
    return subscribers_.Add(std::move(fn), std::move(owner));
  }
  Id Subscribe(std::function<void(const T&)> fn, LifetimeRef owner = {}, bool callNow = false) {
    return SubscribeChange([fn = std::move(fn)](const T& now, const T&) { fn(now); }, std::move(owner),
                           callNow);
  }
  bool Unsubscribe(Id id) { return subscribers_.Remove(id); }
  int SubscriberCount() const { return subscribers_.Count(); }

 private:
  T value_{};
  SubscriberList<const T&, const T&> subscribers_;
};

}  // namespace croptangle::engine
