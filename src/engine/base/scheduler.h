// The frame scheduler: frame waits, one-shot and repeating timers on scaled or unscaled time, per-frame
// callbacks, and coroutine sequences (Task), each tied to an owner that ends it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/clock.h"
#include "engine/base/lifetime.h"
#include "engine/base/task.h"

namespace croptangle::engine {

// Update order within one frame: due timers and per-frame callbacks in the order they were made, then the
// sequences whose wait is over, in the order they were started. Work added during an update first runs at
// the next one (a sequence started during an update does run at once up to its first wait).
//
// An owner that has ended is noticed at the next update: its timers are dropped and its sequences are
// destroyed without being resumed. An exception escaping a callback or a sequence is logged and stops that
// sequence (a repeating timer keeps running); it never reaches the caller of Update.
class Scheduler {
 public:
  using Id = std::uint64_t;  // 0 is never a valid id

  explicit Scheduler(const Clock& clock);
  ~Scheduler();  // destroys every live sequence without resuming it
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Calls `fn` once at the first update at which `seconds` have passed on `kind` time.
  Id After(double seconds, std::function<void()> fn, LifetimeRef owner = {},
           TimeKind kind = TimeKind::Scaled);
  // Calls `fn` every `interval` seconds (at least 1 ms) of `kind` time; a long frame calls it once for each
  // interval that passed.
  Id Every(double interval, std::function<void()> fn, LifetimeRef owner = {},
           TimeKind kind = TimeKind::Scaled);
  // Calls `fn` once, `frames` updates from now (at least 1).
  Id AfterFrames(int frames, std::function<void()> fn, LifetimeRef owner = {});
  // Calls `fn(dt)` at every update, with the frame's `kind` delta.
  Id EveryFrame(std::function<void(double)> fn, LifetimeRef owner = {}, TimeKind kind = TimeKind::Scaled);
  // Stops a timer or per-frame callback; false when it had already ended.
  bool Cancel(Id id);

  // Runs `task` at once up to its first wait; it then resumes from Update. Returns 0 when the task is empty,
  // or ended before its first wait (or the owner had already ended).
  Id Start(Task task, LifetimeRef owner = {});
  // Ends a sequence: it is never resumed again and is destroyed at the next update. Safe from inside it.
  bool Stop(Id id);
  bool IsRunning(Id id) const;

  // One frame; call after Clock::Step.
  void Update();

  std::int64_t Frame() const { return frame_; }
  const Clock& GetClock() const { return clock_; }
  int TimerCount() const;
  int SequenceCount() const;

 private:
  friend void detail::Suspend(detail::SequenceState*, detail::WaitKind, double, std::coroutine_handle<>);

  struct Timer {
    Id id = 0;
    LifetimeRef owner;
    TimeKind kind = TimeKind::Scaled;
    enum class Mode { Once, Repeat, Frames, EveryFrame } mode = Mode::Once;
    double due = 0;
    double interval = 0;
    std::int64_t dueFrame = 0;
    std::function<void()> fn;
    std::function<void(double)> frameFn;
    bool dead = false;
  };
  struct Sequence {
    std::unique_ptr<detail::SequenceState> state;
    Task root;
    LifetimeRef owner;
  };

  Id AddTimer(std::unique_ptr<Timer> timer);
  void RunTimer(Timer& t);
  bool Ready(detail::SequenceState& s);
  // Resumes the sequence's innermost coroutine; true when the root Task has finished.
  bool Resume(Sequence& seq);
  void Sweep();

  const Clock& clock_;
  std::int64_t frame_ = 0;
  Id nextId_ = 1;
  std::vector<std::unique_ptr<Timer>> timers_;
  std::vector<std::unique_ptr<Sequence>> sequences_;
  std::vector<std::unique_ptr<Sequence>> graveyard_;
  std::vector<std::unique_ptr<Timer>> deadTimers_;
};

}  // namespace croptangle::engine
