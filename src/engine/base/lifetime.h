// Lifetime tokens: an owner holds a Lifetime; the waits, timers, tweens and subscriptions it starts hold a
// LifetimeRef and end (are dropped, never called again) once the owner's Lifetime ends.
#pragma once

#include <memory>

namespace croptangle::engine {

class Lifetime;

// A weak view of a Lifetime. A default-constructed ref has no owner and stays alive for as long as the
// system holding it. Main thread only.
class LifetimeRef {
 public:
  LifetimeRef() = default;
  LifetimeRef(
      const Lifetime& owner);  // NOLINT(google-explicit-constructor): pass an owner where a ref is asked

  bool Alive() const { return !bound_ || !state_.expired(); }
  bool Bound() const { return bound_; }

 private:
  std::weak_ptr<const char> state_;
  bool bound_ = false;
};

// Alive from construction until End() or destruction. Moving hands the token over: the moved-from Lifetime
// is ended, refs taken from it follow the new holder.
class Lifetime {
 public:
  Lifetime() : state_(std::make_shared<const char>('\0')) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;
  Lifetime(Lifetime&&) noexcept = default;
  // The previous token of the target ends.
  Lifetime& operator=(Lifetime&&) noexcept = default;
  ~Lifetime() = default;

  void End() { state_.reset(); }
  bool Alive() const { return state_ != nullptr; }
  // Ends the current token and starts a fresh one: whatever was tied to this owner so far ends.
  void Renew() { state_ = std::make_shared<const char>('\0'); }
  LifetimeRef Ref() const { return LifetimeRef(*this); }

 private:
  friend class LifetimeRef;
  std::shared_ptr<const char> state_;
};

inline LifetimeRef::LifetimeRef(const Lifetime& owner) : state_(owner.state_), bound_(true) {}

}  // namespace croptangle::engine
