// Value tweens.
#include "engine/base/tween.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/base/logging.h"

namespace croptangle::engine {
namespace detail {

// Runs tweens as shared state objects: a TweenManager factory wraps its setter in an apply
// function, Add stores the state, and the Tween handle returned to the caller configures or ends
// that same state. Each Update passes active, unpaused tweens to Advance, which turns elapsed time
// into a loop number and an eased progress and calls apply, or Complete at the end. Ended tweens
// stay in the list until an Update drops them. A callback that throws during Update or Kill ends
// its own tween only.
struct TweenState {
  double duration = 0;
  std::function<void(double)> apply;
  std::function<void()> onLoop;  // internal: a new loop began (timeline playback fires what it skipped)
  Ease ease = Ease::Linear;
  double delay = 0;
  // -1 repeats without end; otherwise at least 1.
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  TimeKind kind = TimeKind::Scaled;
  LifetimeRef owner;
  // Used only as an identity to compare in KillTarget; it is not dereferenced.
  const void* target = nullptr;
  std::function<void()> onStart, onUpdate, onComplete;
  // Time since the tween was added, delay included and pauses left out.
  double elapsed = 0;
  std::int64_t loopIndex = 0;
  bool started = false, paused = false, killed = false, completed = false;

  bool Active() const { return !killed && !completed && owner.Alive(); }

  // A Yoyo tween with an even number of loops finishes where it began: 2 loops run forward and
  // back and end at 0, 3 end at 1. An endless tween has loops -1 and ends at 1 when it is
  // completed by Kill.
  double EndProgress() const {
    return loopType == LoopType::Yoyo && loops >= 2 && loops % 2 == 0 ? 0.0 : 1.0;
  }

  // Applies the end value and runs the completion callbacks.
  void Complete() {
    // Set before the callbacks, so a Kill made from one of them finds the tween inactive and does
    // not complete it again.
    completed = true;
    if (apply) apply(EaseValue(ease, EndProgress()));
    if (onUpdate) onUpdate();
    if (onComplete) onComplete();
  }
};

}  // namespace detail

namespace {
// Absorbs rounding in summed frame times: ten steps of 0.1 add up to slightly less than 1, yet
// must finish a tween of 1 second.
constexpr double kEpsilon = 1e-7;

void LogTweenError(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    LogError("a tween callback threw, the tween is killed: {}", ex.what());
  } catch (...) {
    LogError("a tween callback threw, the tween is killed");
  }
}
}  // namespace

// ---- Tween handle ----

Tween& Tween::SetEase(Ease ease) {
  if (state_) state_->ease = ease;
  return *this;
}
Tween& Tween::SetDelay(double seconds) {
  if (state_) state_->delay = std::max(seconds, 0.0);
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  if (state_) {
    state_->loops = loops < 0 ? -1 : std::max(loops, 1);
    state_->loopType = type;
  }
  return *this;
}
Tween& Tween::SetTimeKind(TimeKind kind) {
  if (state_) state_->kind = kind;
  return *this;
}
Tween& Tween::SetOwner(LifetimeRef owner) {
  if (state_) state_->owner = std::move(owner);
  return *this;
}
Tween& Tween::SetTarget(const void* target) {
  if (state_) state_->target = target;
  return *this;
}
Tween& Tween::OnStart(std::function<void()> fn) {
  if (state_) state_->onStart = std::move(fn);
  return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
  if (state_) state_->onUpdate = std::move(fn);
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
  if (state_) state_->onComplete = std::move(fn);
  return *this;
}
void Tween::Pause() {
  if (state_) state_->paused = true;
}
void Tween::Resume() {
  if (state_) state_->paused = false;
}
// Without complete the tween stops where it is and no callback runs. With it, the end value is
// applied and onUpdate and onComplete run, but onStart does not, even if the delay had not passed
// yet.
void Tween::Kill(bool complete) {
  if (!state_ || !state_->Active()) return;
  if (!complete) {
    state_->killed = true;
    return;
  }
  try {
    state_->Complete();
  } catch (...) {
    state_->killed = true;
    LogTweenError(std::current_exception());
  }
}
bool Tween::IsActive() const {
  return state_ && state_->Active();
}
bool Tween::IsPaused() const {
  return state_ && state_->paused;
}
double Tween::Duration() const {
  return state_ ? state_->duration : 0;
}

// ---- TweenManager ----

TweenManager::TweenManager(const Clock& clock) : clock_(clock) {}

TweenManager::~TweenManager() {
  // The list is emptied first, so captures released at the end of this scope do not find
  // half-destroyed entries in tweens_. Handles may outlive the manager; the killed flag makes them
  // report an inactive tween.
  auto all = std::move(tweens_);
  for (auto& s : all) s->killed = true;
}

Tween TweenManager::Add(double duration, std::function<void(double)> apply) {
  auto s = std::make_shared<detail::TweenState>();
  // An infinite or NaN duration becomes 0, and such a tween completes on the first update after
  // its delay.
  s->duration = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
  s->apply = std::move(apply);
  tweens_.push_back(s);
  return Tween(std::move(s));
}

Tween TweenManager::Custom(double duration, std::function<void(double)> apply) {
  return Add(duration, std::move(apply));
}

Tween TweenManager::Interval(double duration) {
  return Add(duration, {});
}

Tween TweenManager::Float(float from, float to, double duration, std::function<void(float)> set) {
  assert(set);
  return Add(duration,
             [from, to, set = std::move(set)](double e) { set(Lerp(from, to, static_cast<float>(e))); });
}

Tween TweenManager::Floats(std::vector<float> from, std::vector<float> to, double duration,
                           std::function<void(std::span<const float>)> set) {
  assert(set);
  assert(from.size() == to.size());
  // With asserts off, lists of unequal length are cut to the shorter one.
  const size_t n = std::min(from.size(), to.size());
  // One buffer serves every call, so the span given to set is overwritten by the next step and
  // must not be kept.
  std::vector<float> buffer(n);
  return Add(duration, [from = std::move(from), to = std::move(to), buffer = std::move(buffer),
                        set = std::move(set)](double e) mutable {
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = Lerp(from[i], to[i], static_cast<float>(e));
    set(buffer);
  });
}

Tween TweenManager::Move(Vec2 from, Vec2 to, double duration, std::function<void(Vec2)> set) {
  assert(set);
  return Add(duration,
             [from, to, set = std::move(set)](double e) { set(Lerp(from, to, static_cast<float>(e))); });
}

Tween TweenManager::Jump(Vec2 from, Vec2 to, float height, int jumps, double duration,
                         std::function<void(Vec2)> set) {
  assert(set);
  jumps = std::max(jumps, 1);
  return Add(duration, [=, set = std::move(set)](double e) {
    Vec2 p = Lerp(from, to, static_cast<float>(e));
    // s is the position within the current hop, and 4s(1 - s) is a parabola that peaks at 1 in its
    // middle. With 2 jumps, e = 0.25 gives s = 0.5 and the full height; e = 0.5 gives s = 0, the
    // landing between hops.
    double s = e * jumps - std::floor(e * jumps);
    // Eases that overshoot would otherwise begin another hop beyond either end.
    if (e >= 1.0 || e <= 0.0) s = 0;
    p.y += height * static_cast<float>(4 * s * (1 - s));
    set(p);
  });
}

// The three weights add up to 1 for any t; at t = 0.5 they are 0.25, 0.5 and 0.25, so the curve is
// pulled towards c without reaching it in general.
Vec2 QuadBezierPoint(Vec2 p0, Vec2 c, Vec2 p1, float t) {
  float u = 1 - t;
  return p0 * (u * u) + c * (2 * u * t) + p1 * (t * t);
}

Vec2 CubicBezierPoint(Vec2 p0, Vec2 c0, Vec2 c1, Vec2 p1, float t) {
  float u = 1 - t;
  return p0 * (u * u * u) + c0 * (3 * u * u * t) + c1 * (3 * u * t * t) + p1 * (t * t * t);
}

Tween TweenManager::QuadBezier(Vec2 p0, Vec2 control, Vec2 p1, double duration,
                               std::function<void(Vec2)> set) {
  assert(set);
  return Add(duration, [=, set = std::move(set)](double e) {
    set(QuadBezierPoint(p0, control, p1, static_cast<float>(e)));
  });
}

Tween TweenManager::CubicBezier(Vec2 p0, Vec2 c0, Vec2 c1, Vec2 p1, double duration,
                                std::function<void(Vec2)> set) {
  assert(set);
  return Add(duration, [=, set = std::move(set)](double e) {
    set(CubicBezierPoint(p0, c0, c1, p1, static_cast<float>(e)));
  });
}

namespace {

// Runs from p1 at t = 0 to p2 at t = 1; p0 and p3 only shape the direction at those ends, which is
// what joins neighbouring segments smoothly.
Vec2 CatmullRom(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
  float t2 = t * t, t3 = t2 * t;
  return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
          (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
         0.5f;
}

}  // namespace

// Turns the points into samples with their running distance from the start, so progress selects a
// distance and a linear ease moves at even speed however the points are spaced. Smoothing needs at
// least three points; with fewer the path stays straight.
Tween TweenManager::Path(std::vector<Vec2> points, double duration, std::function<void(Vec2)> set,
                         bool smooth) {
  assert(set);
  std::vector<Vec2> samples;
  if (smooth && points.size() > 2) {
    constexpr int kPerSegment = 16;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      // The first and last segments lack an outer neighbour, so the end point itself is repeated.
      Vec2 p0 = points[i == 0 ? 0 : i - 1], p1 = points[i], p2 = points[i + 1];
      Vec2 p3 = points[std::min(i + 2, points.size() - 1)];
      for (int k = 0; k < kPerSegment; ++k)
        samples.push_back(CatmullRom(p0, p1, p2, p3, float(k) / kPerSegment));
    }
    // Each segment stops one step short of its end, where the next one starts, so the final point
    // is added once: 3 points give 2 * 16 + 1 = 33 samples.
    samples.push_back(points.back());
  } else {
    samples = std::move(points);
  }
  std::vector<float> cumulative(samples.size(), 0.0f);
  for (size_t i = 1; i < samples.size(); ++i)
    cumulative[i] = cumulative[i - 1] + (samples[i] - samples[i - 1]).Length();
  return Add(duration, [samples = std::move(samples), cumulative = std::move(cumulative),
                        set = std::move(set)](double e) {
    if (samples.empty()) return;
    const float total = cumulative.back();
    // A single point or a path of no length has no segment to divide by.
    if (samples.size() == 1 || total <= 0) {
      set(samples.front());
      return;
    }
    const float d = static_cast<float>(e) * total;
    // Progress below 0 stays on the first point. This also ensures that the search below lands on
    // index 1 or later, because cumulative[0] is 0.
    if (d <= 0) return set(samples[0]);
    auto it = std::lower_bound(cumulative.begin(), cumulative.end(), d);
    if (it == cumulative.end()) {  // overshoot past the end (back/elastic eases) continues the last segment
      const size_t n = samples.size();
      const float seg = cumulative[n - 1] - cumulative[n - 2];
      // With distances 0, 3, 10 and e = 1.1, d is 11 and the point lies 1/7 of the last segment
      // beyond the end.
      const float over = seg > 0 ? (d - total) / seg : 0;
      return set(samples[n - 1] + (samples[n - 1] - samples[n - 2]) * over);
    }
    const size_t i = static_cast<size_t>(it - cumulative.begin());
    // With distances 0, 3, 10 and e = 0.5, d is 5, i is 2 and the point lies 2/7 of the way along
    // the second segment.
    const float seg = cumulative[i] - cumulative[i - 1];
    set(Lerp(samples[i - 1], samples[i], seg > 0 ? (d - cumulative[i - 1]) / seg : 1.0f));
  });
}

Tween TweenManager::CountUp(std::int64_t from, std::int64_t to, double duration,
                            std::function<void(std::int64_t)> set) {
  assert(set);
  return Add(duration,
             [from, to, set = std::move(set), last = std::optional<std::int64_t>()](double e) mutable {
               auto v = static_cast<std::int64_t>(
                   std::llround(static_cast<double>(from) + static_cast<double>(to - from) * e));
               // Ends on the exact target: doubles cannot hold every integer above 2^53, and an
               // overshooting ease would count past it.
               if (e >= 1.0) v = to;
               // set runs only when the rounded number changes, not on every update.
               if (last && *last == v) return;
               last = v;
               set(v);
             });
}

Tween TweenManager::Play(Timeline timeline, std::function<void(std::string_view)> onMark) {
  struct Playback {
    Timeline timeline;
    std::function<void(std::string_view)> onMark;
    double last = -1;
  };
  // Shared because both the apply function and onLoop read and move the same playback position.
  auto pb = std::make_shared<Playback>(Playback{std::move(timeline), std::move(onMark), -1});
  const double length = pb->timeline.Duration();
  Tween t = Add(length, [pb, length](double e) {
    const double time = std::max(0.0, e) * length;
    // Moving forward fires the keys passed since the last step. Moving backward, as in a Yoyo's
    // return, only applies the tracks; keys passed again on a later forward move fire again.
    if (time >= pb->last) {
      pb->timeline.Advance(pb->last, time, pb->onMark);
    } else {
      pb->timeline.ApplyAt(time);
    }
    pb->last = time;
  });
  t.state_->onLoop = [pb, length] {
    // Plays the rest of the old pass before the new one starts. With length 1, a step from 0.9 to
    // 1.1 fires the keys in (0.9, 1] here; the reset to -1 then lets the next apply fire those
    // from 0 to 0.1.
    if (pb->last < length) pb->timeline.Advance(pb->last, length, pb->onMark);
    pb->last = -1;
  };
  return t;
}

void TweenManager::Advance(detail::TweenState& s) {
  s.elapsed += clock_.Delta(s.kind);
  if (s.elapsed + kEpsilon < s.delay) return;
  if (!s.started) {
    s.started = true;
    if (s.onStart) s.onStart();
    // onStart may have killed or completed the tween.
    if (!s.Active()) return;
  }
  // Time beyond the delay is kept: with a delay of 0.5 and 0.6 elapsed, the motion starts 0.1 in.
  const double t = std::max(0.0, s.elapsed - s.delay);
  const double total = s.loops < 0 ? std::numeric_limits<double>::infinity() : s.duration * s.loops;
  // The zero-duration test comes first and also ends endless tweens, which could not divide time
  // into loops below.
  if (s.duration <= 0 || t + kEpsilon >= total) {
    s.Complete();
    return;
  }
  // With duration 0.5 and t = 0.7, index is 1 and p is 0.2 / 0.5 = 0.4, which Yoyo mirrors to 0.6.
  // The epsilon can put index just ahead of t, hence the clamp of p at 0.
  const auto index = static_cast<std::int64_t>(std::floor((t + kEpsilon) / s.duration));
  // A long frame may skip several loops, and onLoop still runs only once for them.
  if (index != s.loopIndex) {
    s.loopIndex = index;
    if (s.onLoop && s.loopType == LoopType::Restart) s.onLoop();
  }
  double p = std::max(0.0, (t - static_cast<double>(index) * s.duration) / s.duration);
  if (s.loopType == LoopType::Yoyo && index % 2 == 1) p = 1 - p;
  if (s.apply) s.apply(EaseValue(s.ease, p));
  if (s.onUpdate) s.onUpdate();
}

void TweenManager::Update() {
  // The count is fixed and entries are reached by index, because a callback may add tweens and
  // move the vector; those added now wait for the next update.
  const size_t count = tweens_.size();
  bool anyEnded = false;
  for (size_t i = 0; i < count; ++i) {
    detail::TweenState* s = tweens_[i].get();
    if (!s->Active()) {
      anyEnded = true;
      continue;
    }
    // Checked after Active, so a paused tween that was killed or lost its owner is still removed.
    if (s->paused) continue;
    try {
      Advance(*s);
    } catch (...) {
      s->killed = true;
      LogTweenError(std::current_exception());
    }
    if (!s->Active()) anyEnded = true;
  }
  if (!anyEnded) return;
  // Set ended tweens aside before releasing them: their callbacks' captures may call back in here.
  for (auto& s : tweens_) {
    // Moving leaves null entries and releases nothing yet; the list is compacted before ended_
    // lets the callbacks go.
    if (!s->Active()) ended_.push_back(std::move(s));
  }
  std::erase_if(tweens_, [](const auto& s) { return !s; });
  ended_.clear();
}

int TweenManager::KillTarget(const void* target, bool complete) {
  int n = 0;
  const size_t count = tweens_.size();
  // Completing may run callbacks that add tweens; these lie beyond count and are spared, even with
  // the same target. A null target matches the tweens that had none set.
  for (size_t i = 0; i < count; ++i) {
    if (tweens_[i]->target == target && tweens_[i]->Active()) {
      Tween(tweens_[i]).Kill(complete);
      ++n;
    }
  }
  return n;
}

void TweenManager::KillAll() {
  // No callbacks run, and the entries remain until the next Update removes them.
  for (auto& s : tweens_) s->killed = true;
}

// Paused and still delayed tweens count as active; ended ones awaiting removal do not.
int TweenManager::ActiveCount() const {
  return static_cast<int>(
      std::count_if(tweens_.begin(), tweens_.end(), [](const auto& s) { return s->Active(); }));
}

}  // namespace croptangle::engine
