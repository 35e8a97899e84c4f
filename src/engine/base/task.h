// Coroutine sequences: a Task is a C++20 coroutine run by the Scheduler, which may co_await NextFrame(),
// Frames(n), Seconds(s), Unscaled(s), WaitUntil(pred) or another Task.
//
//   Task Blink(Node& n) {
//     co_await Seconds(0.5);        // scaled game time
//     n.SetVisible(false);
//     co_await Unscaled(0.2);       // keeps running while the game is paused
//     co_await FadeOut(n);          // another Task: runs to its end, its exception comes back here
//   }
//   scheduler.Start(Blink(node), node.lifetime);
//
// A Task does nothing until the Scheduler starts it (or a started Task awaits it). It owns its coroutine
// frame: destroying a suspended Task destroys the frame without resuming it. The waits may only be awaited
// inside a Task that the Scheduler runs.
#pragma once

#include <cassert>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace croptangle::engine {

class Scheduler;

namespace detail {

enum class WaitKind { None, Frames, Scaled, Unscaled, Until };

// The scheduler's record of one running sequence (a root Task and the Tasks it awaits).
struct SequenceState {
  Scheduler* scheduler = nullptr;
  WaitKind wait = WaitKind::None;
  std::int64_t resumeFrame = 0;
  double resumeAt = 0;
  std::function<bool()> until;
  std::exception_ptr waitError;  // thrown by an until-predicate; rethrown inside the sequence
  std::coroutine_handle<> leaf;  // the innermost suspended coroutine
  std::uint64_t id = 0;
  bool cancelled = false;
  bool finished = false;
};

// Records the wait of `sequence` and which coroutine to resume (defined by the scheduler).
void Suspend(SequenceState* sequence, WaitKind kind, double amount, std::coroutine_handle<> leaf);

}  // namespace detail

class [[nodiscard]] Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept {
      auto next = h.promise().continuation;
      return next ? next : std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };

  struct promise_type {
    detail::SequenceState* sequence = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    Task get_return_object() { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };

  Task() = default;
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  bool Done() const { return !handle_ || handle_.done(); }
  Handle GetHandle() const { return handle_; }

  // Awaiting a Task runs it inside the awaiting sequence; its exception is rethrown in the awaiter.
  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
      child.promise().sequence = parent.promise().sequence;
      child.promise().continuation = parent;
      return child;
    }
    void await_resume() const {
      if (child && child.promise().error) std::rethrow_exception(child.promise().error);
    }
  };
  Awaiter operator co_await() & noexcept { return Awaiter{handle_}; }
  Awaiter operator co_await() && noexcept { return Awaiter{handle_}; }

 private:
  explicit Task(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {

struct WaitAwaiter {
  WaitKind kind;
  double amount;
  bool await_ready() const noexcept { return amount <= 0; }
  void await_suspend(Task::Handle h) const {
    assert(h.promise().sequence && "waits may only be awaited inside a Task the Scheduler runs");
    Suspend(h.promise().sequence, kind, amount, h);
  }
  void await_resume() const noexcept {}
};

struct UntilAwaiter {
  std::function<bool()> predicate;
  bool await_ready() const { return !predicate || predicate(); }
  void await_suspend(Task::Handle h) {
    detail::SequenceState* s = h.promise().sequence;
    assert(s && "waits may only be awaited inside a Task the Scheduler runs");
    s->until = std::move(predicate);
    Suspend(s, WaitKind::Until, 0, h);
    sequence = s;
  }
  void await_resume() {
    if (sequence && sequence->waitError) std::rethrow_exception(std::exchange(sequence->waitError, nullptr));
  }
  SequenceState* sequence = nullptr;
};

}  // namespace detail

// Resumes at the next scheduler update.
inline detail::WaitAwaiter NextFrame() {
  return {detail::WaitKind::Frames, 1};
}
// Resumes `count` updates later; 0 or less does not wait.
inline detail::WaitAwaiter Frames(int count) {
  return {detail::WaitKind::Frames, static_cast<double>(count)};
}
// Resumes at the first update at which `seconds` of scaled game time have passed; 0 or less does not wait.
inline detail::WaitAwaiter Seconds(double seconds) {
  return {detail::WaitKind::Scaled, seconds};
}
// As Seconds, on unscaled time.
inline detail::WaitAwaiter Unscaled(double seconds) {
  return {detail::WaitKind::Unscaled, seconds};
}
// Resumes at the first update at which `predicate` holds (checked once on await, then once per update).
// An exception from the predicate is rethrown inside the sequence.
inline detail::UntilAwaiter WaitUntil(std::function<bool()> predicate) {
  return {std::move(predicate)};
}

}  // namespace croptangle::engine
