// NodePool: hands out display nodes and takes them back instead of creating and destroying them each time
// (tray tiles, coins, stars, toasts, popups). A returned node is deactivated and parked in the pool; getting
// it again moves it under the new parent and activates it, so OnEnabled runs again but OnCreated does not.
#pragma once

#include <algorithm>
#include <cassert>
#include <functional>
#include <memory>
#include <vector>

#include "engine/node.h"

namespace croptangle::engine {

template <typename T>
class NodePool {
 public:
  using Factory = std::function<std::unique_ptr<T>()>;

  // `holder` is where idle nodes wait (an inactive node of the tree, so they keep their engine).
  NodePool(Node& holder, Factory factory) : holder_(holder), factory_(std::move(factory)) {}
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;

  // An idle node (or a new one), moved under `parent` as its last child and activated.
  T* Get(Node& parent) {
    T* node = nullptr;
    while (!idle_.empty() && !node) {
      Entry e = idle_.back();
      idle_.pop_back();
      if (e.life.Alive()) node = e.node;  // one destroyed while parked is forgotten
    }
    if (!node) {
      node = static_cast<T*>(holder_.Attach(factory_()));
      node->SetActive(false);
    }
    node->SetParent(parent);
    node->SetActive(true);
    inUse_.push_back({node, node->Owner()});
    return node;
  }

  // Takes `node` back (a node not from this pool, or already returned, is ignored).
  void Return(T* node) {
    auto it = std::find_if(inUse_.begin(), inUse_.end(), [node](const Entry& e) { return e.node == node; });
    if (it == inUse_.end()) return;
    bool alive = it->life.Alive();
    inUse_.erase(it);
    if (!alive) return;  // destroyed with its parent: nothing to take back
    node->SetActive(false);
    node->KillTweens();
    node->SetParent(holder_);
    idle_.push_back({node, node->Owner()});
  }

  // Takes back every node handed out (a scene change).
  void ReturnAll() {
    while (!inUse_.empty()) Return(inUse_.back().node);
  }

  // Creates idle nodes up to `count`.
  void Prewarm(int count) {
    while (static_cast<int>(idle_.size()) < count) {
      T* node = static_cast<T*>(holder_.Attach(factory_()));
      node->SetActive(false);
      idle_.push_back({node, node->Owner()});
    }
  }

  int IdleCount() const { return static_cast<int>(idle_.size()); }
  int InUseCount() const { return static_cast<int>(inUse_.size()); }

 private:
  struct Entry {
    T* node;
    LifetimeRef life;  // the node may be destroyed behind the pool's back (with its parent)
  };
  Node& holder_;
  Factory factory_;
  std::vector<Entry> idle_;
  std::vector<Entry> inUse_;
};

}  // namespace croptangle::engine
