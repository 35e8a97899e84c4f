// The frame scheduler.
#include "engine/base/scheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/base/logging.h"

namespace croptangle::engine {
namespace {

// Absorbs the rounding of summed frame steps, so that 60 steps of 1/60 s count as one second.
constexpr double kTimeEpsilon = 1e-7;
// Keeps the catch-up loop in RunTimer finite: with an interval of zero, a timer's due time would
// never pass the clock.
constexpr double kMinInterval = 1e-3;

// Rethrows the stored exception to recover its type and text. `error` must not be null.
void LogEscaped(const char* what, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    LogError("{} ended by an exception: {}", what, e.what());
  } catch (...) {
    LogError("{} ended by an exception of unknown type", what);
  }
}

}  // namespace

namespace detail {

// Records what the coroutine `leaf` is waiting for, as an absolute frame or time. Ready later
// tests that record and Resume continues `leaf`.
void Suspend(SequenceState* s, WaitKind kind, double amount, std::coroutine_handle<> leaf) {
  assert(s && s->scheduler);
  const Scheduler& sch = *s->scheduler;
  s->wait = kind;
  s->leaf = leaf;
  switch (kind) {
    case WaitKind::Frames:
      // Fractions round up, so 1.5 waits two frames.
      s->resumeFrame = sch.frame_ + static_cast<std::int64_t>(std::ceil(amount));
      break;
    case WaitKind::Scaled:
      s->resumeAt = sch.clock_.Time() + amount;
      break;
    case WaitKind::Unscaled:
      s->resumeAt = sch.clock_.UnscaledTime() + amount;
      break;
    // Until has no deadline; Ready polls s.until instead.
    case WaitKind::Until:
    case WaitKind::None:
      break;
  }
}

}  // namespace detail

Scheduler::Scheduler(const Clock& clock) : clock_(clock) {}

Scheduler::~Scheduler() {
  // Frames are destroyed from the root down; a destructor running in one may still call Stop or Cancel.
  auto sequences = std::move(sequences_);
  for (auto& s : sequences) s->state->cancelled = true;
  // Members go in reverse order, so each coroutine frame is destroyed before the SequenceState its
  // promise points to.
  sequences.clear();
  graveyard_.clear();
}

// Timers and sequences draw ids from the same counter, so an id never names both. Appending keeps
// timers in the order they were made, which is the order Update runs them in.
Scheduler::Id Scheduler::AddTimer(std::unique_ptr<Timer> timer) {
  timer->id = nextId_++;
  Id id = timer->id;
  timers_.push_back(std::move(timer));
  return id;
}

Scheduler::Id Scheduler::After(double seconds, std::function<void()> fn, LifetimeRef owner, TimeKind kind) {
  assert(fn);
  auto t = std::make_unique<Timer>();
  t->owner = std::move(owner);
  t->kind = kind;
  t->mode = Timer::Mode::Once;
  // A negative delay counts as zero; even then the call waits for an Update.
  t->due = clock_.Now(kind) + std::max(seconds, 0.0);
  t->fn = std::move(fn);
  return AddTimer(std::move(t));
}

Scheduler::Id Scheduler::Every(double interval, std::function<void()> fn, LifetimeRef owner, TimeKind kind) {
  assert(fn);
  assert(interval > 0);
  auto t = std::make_unique<Timer>();
  t->owner = std::move(owner);
  t->kind = kind;
  t->mode = Timer::Mode::Repeat;
  t->interval = std::max(interval, kMinInterval);
  // The first call comes one full interval from now, not at once.
  t->due = clock_.Now(kind) + t->interval;
  t->fn = std::move(fn);
  return AddTimer(std::move(t));
}

Scheduler::Id Scheduler::AfterFrames(int frames, std::function<void()> fn, LifetimeRef owner) {
  assert(fn);
  auto t = std::make_unique<Timer>();
  t->owner = std::move(owner);
  t->mode = Timer::Mode::Frames;
  // Update raises frame_ before it runs timers: made at frame 10 with `frames` 3, the timer fires
  // in the third Update from now, at 13.
  t->dueFrame = frame_ + std::max(frames, 1);
  t->fn = std::move(fn);
  return AddTimer(std::move(t));
}

Scheduler::Id Scheduler::EveryFrame(std::function<void(double)> fn, LifetimeRef owner, TimeKind kind) {
  assert(fn);
  auto t = std::make_unique<Timer>();
  t->owner = std::move(owner);
  t->kind = kind;
  t->mode = Timer::Mode::EveryFrame;
  t->frameFn = std::move(fn);
  return AddTimer(std::move(t));
}

bool Scheduler::Cancel(Id id) {
  for (auto& t : timers_) {
    if (t->id == id && !t->dead) {
      // Only marks the timer, since the caller may be inside that timer's own callback; Sweep
      // frees it later. A one-shot timer is already dead while its callback runs, so cancelling it
      // from there returns false.
      t->dead = true;
      return true;
    }
  }
  return false;
}

Scheduler::Id Scheduler::Start(Task task, LifetimeRef owner) {
  if (!task.Valid() || task.Done() || !owner.Alive()) return 0;
  auto seq = std::make_unique<Sequence>();
  seq->state = std::make_unique<detail::SequenceState>();
  seq->state->scheduler = this;
  seq->state->id = nextId_++;
  seq->state->leaf = task.GetHandle();
  task.GetHandle().promise().sequence = seq->state.get();
  seq->root = std::move(task);
  seq->owner = std::move(owner);
  Id id = seq->state->id;
  // The Sequence sits behind a unique_ptr, so this reference holds even if the task starts others
  // and the vector grows.
  Sequence& ref = *seq;
  sequences_.push_back(std::move(seq));
  if (Resume(ref)) {
    // Ended without waiting: the entry stays in sequences_ until the next Sweep, but the caller
    // gets no id.
    ref.state->finished = true;
    return 0;
  }
  return id;
}

bool Scheduler::Stop(Id id) {
  for (auto& s : sequences_) {
    if (s->state->id == id && !s->state->finished && !s->state->cancelled) {
      // Only a flag, because the coroutine may be the one calling; its frame is destroyed in
      // Sweep.
      s->state->cancelled = true;
      return true;
    }
  }
  return false;
}

bool Scheduler::IsRunning(Id id) const {
  for (const auto& s : sequences_) {
    // An ended owner counts as stopped at once, even before Update has noticed it.
    if (s->state->id == id) return !s->state->finished && !s->state->cancelled && s->owner.Alive();
  }
  return false;
}

int Scheduler::TimerCount() const {
  return static_cast<int>(std::count_if(timers_.begin(), timers_.end(),
                                        [](const auto& t) { return !t->dead && t->owner.Alive(); }));
}

int Scheduler::SequenceCount() const {
  return static_cast<int>(std::count_if(sequences_.begin(), sequences_.end(), [](const auto& s) {
    return !s->state->finished && !s->state->cancelled && s->owner.Alive();
  }));
}

void Scheduler::RunTimer(Timer& t) {
  try {
    switch (t.mode) {
      case Timer::Mode::Once:
        if (clock_.Now(t.kind) + kTimeEpsilon >= t.due) {
          // Marked before the call, so a callback that throws is not run again.
          t.dead = true;
          t.fn();
        }
        break;
      case Timer::Mode::Frames:
        if (frame_ >= t.dueFrame) {
          t.dead = true;
          t.fn();
        }
        break;
      case Timer::Mode::Repeat:
        // Catches up after a long frame: with an interval of 0.5 and due at 0.5, a clock at 1.6
        // gives three calls and leaves due at 2.0. The callback may cancel the timer or end its
        // owner, hence the check before each call.
        while (!t.dead && t.owner.Alive() && clock_.Now(t.kind) + kTimeEpsilon >= t.due) {
          // Stepping from the old due time, not from now, avoids drift. Doing it before the call
          // means a throwing callback has used up its interval; any further ones wait for the next
          // Update.
          t.due += t.interval;
          t.fn();
        }
        break;
      case Timer::Mode::EveryFrame:
        t.frameFn(clock_.Delta(t.kind));
        break;
    }
  } catch (...) {
    LogEscaped("a timer callback", std::current_exception());
  }
}

bool Scheduler::Ready(detail::SequenceState& s) {
  switch (s.wait) {
    case detail::WaitKind::Frames:
      return frame_ >= s.resumeFrame;
    case detail::WaitKind::Scaled:
      return clock_.Time() + kTimeEpsilon >= s.resumeAt;
    case detail::WaitKind::Unscaled:
      return clock_.UnscaledTime() + kTimeEpsilon >= s.resumeAt;
    case detail::WaitKind::Until:
      try {
        return s.until();
      } catch (...) {
        // A throwing condition counts as ready, so the sequence resumes with the error in
        // waitError instead of being polled again.
        s.waitError = std::current_exception();
        return true;
      }
    case detail::WaitKind::None:
      return false;
  }
  return false;
}

bool Scheduler::Resume(Sequence& seq) {
  detail::SequenceState& s = *seq.state;
  // The old wait is cleared before resuming, because the coroutine may record its next one during
  // resume(); clearing afterwards would erase it.
  s.wait = detail::WaitKind::None;
  s.until = nullptr;
  auto leaf = std::exchange(s.leaf, {});
  leaf.resume();
  if (!seq.root.Done()) return false;
  if (auto error = seq.root.GetHandle().promise().error) LogEscaped("a sequence", error);
  return true;
}

void Scheduler::Update() {
  ++frame_;
  // Timers added by callbacks land beyond this count and wait for the next Update. Indexing is
  // needed because such additions may reallocate the vector.
  const size_t timerCount = timers_.size();
  for (size_t i = 0; i < timerCount; ++i) {
    Timer& t = *timers_[i];
    if (t.dead) continue;
    if (!t.owner.Alive()) {
      t.dead = true;
      continue;
    }
    RunTimer(t);
  }
  const size_t sequenceCount = sequences_.size();
  for (size_t i = 0; i < sequenceCount; ++i) {
    Sequence& seq = *sequences_[i];
    detail::SequenceState& s = *seq.state;
    if (s.finished) continue;
    // Also catches sequences stopped earlier in this same update, by a timer or another sequence.
    if (s.cancelled || !seq.owner.Alive()) {
      s.finished = true;
      continue;
    }
    if (Ready(s) && Resume(seq)) s.finished = true;
  }
  Sweep();
}

void Scheduler::Sweep() {
  // Move ended work aside first, then destroy it: destructors of coroutine locals and callback captures may
  // call back into the scheduler.
  auto isDeadSeq = [](const std::unique_ptr<Sequence>& s) {
    return s->state->finished || s->state->cancelled || !s->owner.Alive();
  };
  for (auto& s : sequences_) {
    if (isDeadSeq(s)) graveyard_.push_back(std::move(s));
  }
  // Entries moved out above are null now; removing them keeps the survivors in order.
  std::erase_if(sequences_, [](const auto& s) { return !s; });
  for (auto& t : timers_) {
    if (t->dead || !t->owner.Alive()) deadTimers_.push_back(std::move(t));
  }
  std::erase_if(timers_, [](const auto& t) { return !t; });
  for (auto& s : graveyard_) s->state->cancelled = true;
  // No loop is walking sequences_ or timers_ any more, so destructors run here may add to them or
  // search them.
  graveyard_.clear();
  deadTimers_.clear();
}

}  // namespace croptangle::engine
