// A list of callbacks that may be added to, removed from and re-entered while it is being called, with
// callbacks that end with their owner. The message bus and Observable are built on it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "engine/base/lifetime.h"
#include "engine/base/logging.h"

namespace croptangle::engine {

template <typename... Args>
class SubscriberList {
 public:
  using Id = std::uint64_t;  // 0 is never a valid id

  Id Add(std::function<void(Args...)> fn, LifetimeRef owner) {
    entries_.push_back(Entry{nextId_, std::move(owner), std::move(fn), false});
    return nextId_++;
  }

  bool Remove(Id id) {
    for (auto& e : entries_) {
      if (e.id == id && !e.removed) {
        e.removed = true;
        Compact();
        return true;
      }
    }
    return false;
  }

  // Calls every live callback added before this call began, in the order they were added. A callback added
  // meanwhile waits for the next call; one removed meanwhile is skipped. An exception from a callback is
  // logged and the others still run.
  void Call(Args... args) {
    ++depth_;
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
      if (entries_[i].removed) continue;
      if (!entries_[i].owner.Alive()) {
        entries_[i].removed = true;
        continue;
      }
      // Copy the callable: a callback may add entries and so move the vector.
      auto fn = entries_[i].fn;
      try {
        fn(args...);
      } catch (const std::exception& e) {
        LogError("a subscriber threw: {}", e.what());
      } catch (...) {
        LogError("a subscriber threw an exception of unknown type");
      }
    }
    --depth_;
    Compact();
  }

  int Count() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [](const Entry& e) { return !e.removed && e.owner.Alive(); }));
  }

 private:
  struct Entry {
    Id id;
    LifetimeRef owner;
    std::function<void(Args...)> fn;
    bool removed;
  };
  void Compact() {
    if (depth_ > 0) return;
    std::erase_if(entries_, [](const Entry& e) { return e.removed || !e.owner.Alive(); });
  }
  std::vector<Entry> entries_;
  Id nextId_ = 1;
  int depth_ = 0;
};

}  // namespace croptangle::engine
