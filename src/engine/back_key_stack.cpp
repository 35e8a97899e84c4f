// BackKeyStack: the top-only back key dispatch.
#include "engine/back_key_stack.h"

#include <algorithm>

namespace croptangle::engine {

BackKeyStack::Id BackKeyStack::Push(Handler handler, LifetimeRef owner) {
  Id id = nextId_++;
  entries_.push_back({id, std::move(handler), owner});
  return id;
}

bool BackKeyStack::Remove(Id id) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

void BackKeyStack::DropEnded() {
  std::erase_if(entries_, [](const Entry& e) { return !e.owner.Alive(); });
}

bool BackKeyStack::Dispatch() {
  DropEnded();
  if (entries_.empty()) return false;
  // A copy: the handler may push or remove entries (closing a popup removes its own).
  Handler h = entries_.back().handler;
  if (h) h();
  return true;
}

int BackKeyStack::Size() const {
  return static_cast<int>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.owner.Alive(); }));
}

}  // namespace croptangle::engine
