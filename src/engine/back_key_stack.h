// The back key (Escape) goes to the handler on top of this stack only: a popup that refuses to close on
// the back key still keeps it from the scene below. Handlers whose owner has ended are dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/lifetime.h"

namespace croptangle::engine {

class BackKeyStack {
 public:
  using Id = std::uint64_t;
  using Handler = std::function<void()>;

  Id Push(Handler handler, LifetimeRef owner = {});
  // Removes a handler wherever it stands; false when it was not there.
  bool Remove(Id id);
  // Runs the top live handler; false when there was none.
  bool Dispatch();
  int Size() const;

 private:
  struct Entry {
    Id id;
    Handler handler;
    LifetimeRef owner;
  };
  void DropEnded();
  std::vector<Entry> entries_;
  Id nextId_ = 1;
};

}  // namespace croptangle::engine
