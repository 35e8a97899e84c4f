// The typed message bus: publish a message of any type; the subscribers of that type receive it.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>

#include "engine/base/lifetime.h"
#include "engine/base/subscriber_list.h"

namespace croptangle::engine {

// Main thread only. The application owns one bus; tests make their own.
//
//   struct CoinsChanged { int before, after; };
//   bus.Subscribe<CoinsChanged>([&](const CoinsChanged& m) { ... }, view.lifetime);
//   bus.Publish(CoinsChanged{10, 25});
class MessageBus {
 public:
  using Id = std::uint64_t;

  // The subscription ends with Unsubscribe or when `owner` ends.
  template <typename M>
  Id Subscribe(std::function<void(const M&)> handler, LifetimeRef owner = {}) {
    const void* type = TypeKey<M>();
    auto& slot = lists_[type];
    if (!slot) slot = std::make_unique<Holder<M>>();
    const auto listId = static_cast<Holder<M>&>(*slot).list.Add(std::move(handler), std::move(owner));
    const Id id = nextId_++;
    subscriptions_[id] = {type, listId};
    return id;
  }

  // False when the subscription had already ended.
  bool Unsubscribe(Id id) {
    auto it = subscriptions_.find(id);
    if (it == subscriptions_.end()) return false;
    auto [type, listId] = it->second;
    subscriptions_.erase(it);
    auto list = lists_.find(type);
    return list != lists_.end() && list->second->Remove(listId);
  }

  // Delivers `message` at once to each subscriber of type M, in subscription order.
  template <typename M>
  void Publish(const M& message) {
    auto it = lists_.find(TypeKey<M>());
    if (it == lists_.end()) return;
    static_cast<Holder<M>&>(*it->second).list.Call(message);
  }

  template <typename M>
  int SubscriberCount() const {
    auto it = lists_.find(TypeKey<M>());
    return it == lists_.end() ? 0 : static_cast<const Holder<M>&>(*it->second).list.Count();
  }

 private:
  struct HolderBase {
    virtual ~HolderBase() = default;
    virtual bool Remove(std::uint64_t listId) = 0;
  };
  template <typename M>
  struct Holder : HolderBase {
    bool Remove(std::uint64_t listId) override { return list.Remove(listId); }
    SubscriberList<const M&> list;
  };

  // One address per message type: a type key without RTTI.
  template <typename M>
  static const void* TypeKey() {
    static const char key = 0;
    return &key;
  }

  std::unordered_map<const void*, std::unique_ptr<HolderBase>> lists_;
  std::unordered_map<Id, std::pair<const void*, std::uint64_t>> subscriptions_;
  Id nextId_ = 1;
};

}  // namespace croptangle::engine
