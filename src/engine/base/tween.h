// Value tweens: eased changes of floats, float vectors, points along arcs and paths, and counted integers,
// with delay, loops (restart or yoyo), pause and resume, kill, callbacks, scaled or unscaled time and an
// owner whose end kills them.
//
//   tweens.Float(0, 1, 0.3, [&](float a) { node.SetAlpha(a); })
//       .SetEase(Ease::OutQuad).SetDelay(0.1).SetOwner(node.lifetime).OnComplete([&] { ... });
//
// A tween first applies its value at the first update after its delay, and ends by applying its end value
// (for a yoyo with an even number of loops, its start value). Killing it applies nothing more; killing it
// with `complete` jumps to the end value and calls OnComplete. A tween whose owner ends is dropped quietly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/base/clock.h"
#include "engine/base/ease.h"
#include "engine/base/lifetime.h"
#include "engine/base/timeline.h"
#include "engine/base/vec2.h"

namespace croptangle::engine {

enum class LoopType { Restart, Yoyo };

namespace detail {
struct TweenState;
}

// A handle on a tween; copies refer to the same tween. A handle outliving its tween is harmless: its calls
// do nothing.
class Tween {
 public:
  Tween() = default;

  Tween& SetEase(Ease ease);
  Tween& SetDelay(double seconds);
  // `loops` < 0 loops until killed; 0 and 1 both play once.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  Tween& SetTimeKind(TimeKind kind);
  Tween& SetUnscaled() { return SetTimeKind(TimeKind::Unscaled); }
  Tween& SetOwner(LifetimeRef owner);
  // Tag for TweenManager::KillTarget (for example the node being moved).
  Tween& SetTarget(const void* target);
  Tween& OnStart(std::function<void()> fn);     // when the delay is over, before the first value
  Tween& OnUpdate(std::function<void()> fn);    // after each applied value
  Tween& OnComplete(std::function<void()> fn);  // once, after the end value

  void Pause();
  void Resume();
  void Kill(bool complete = false);

  bool IsActive() const;  // neither completed, killed nor dropped with its owner
  bool IsPaused() const;
  double Duration() const;  // one loop, without the delay

 private:
  friend class TweenManager;
  explicit Tween(std::shared_ptr<detail::TweenState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::TweenState> state_;
};

class TweenManager {
 public:
  explicit TweenManager(const Clock& clock);
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  // The general tween: `apply` receives the eased progress (back and elastic eases overshoot [0, 1]).
  Tween Custom(double duration, std::function<void(double)> apply);
  // A tween that only waits: use it for a delay with OnComplete.
  Tween Interval(double duration);

  Tween Float(float from, float to, double duration, std::function<void(float)> set);
  // Element-wise between two vectors of the same length (a colour, a set of weights).
  Tween Floats(std::vector<float> from, std::vector<float> to, double duration,
               std::function<void(std::span<const float>)> set);
  Tween Move(Vec2 from, Vec2 to, double duration, std::function<void(Vec2)> set);
  Tween Scale(Vec2 from, Vec2 to, double duration, std::function<void(Vec2)> set) {
    return Move(from, to, duration, std::move(set));
  }
  Tween Rotate(float fromDegrees, float toDegrees, double duration, std::function<void(float)> set) {
    return Float(fromDegrees, toDegrees, duration, std::move(set));
  }
  Tween Fade(float fromAlpha, float toAlpha, double duration, std::function<void(float)> set) {
    return Float(fromAlpha, toAlpha, duration, std::move(set));
  }
  // Moves from `from` to `to` in `jumps` arcs, each rising by `height` on the y axis (pass a negative
  // height where y grows downwards). The ease applies to the horizontal progress.
  Tween Jump(Vec2 from, Vec2 to, float height, int jumps, double duration, std::function<void(Vec2)> set);
  Tween QuadBezier(Vec2 p0, Vec2 control, Vec2 p1, double duration, std::function<void(Vec2)> set);
  Tween CubicBezier(Vec2 p0, Vec2 c0, Vec2 c1, Vec2 p1, double duration, std::function<void(Vec2)> set);
  // Along a point list at an even speed: straight segments, or a Catmull-Rom curve through the points.
  Tween Path(std::vector<Vec2> points, double duration, std::function<void(Vec2)> set, bool smooth = false);
  // Counts from `from` to `to`, calling `set` with the rounded value each time it changes.
  Tween CountUp(std::int64_t from, std::int64_t to, double duration, std::function<void(std::int64_t)> set);
  // Plays a timeline once per loop; its calls and marks fire as playback passes them (forward only).
  Tween Play(Timeline timeline, std::function<void(std::string_view)> onMark = {});

  // One frame; call after Clock::Step.
  void Update();

  // Kills every tween tagged with `target`; returns how many.
  int KillTarget(const void* target, bool complete = false);
  void KillAll();
  int ActiveCount() const;

 private:
  Tween Add(double duration, std::function<void(double)> apply);
  void Advance(detail::TweenState& s);
  void Finish(detail::TweenState& s);

  const Clock& clock_;
  std::vector<std::shared_ptr<detail::TweenState>> tweens_;
  std::vector<std::shared_ptr<detail::TweenState>> ended_;
};

// Points of the curves above for a progress t in [0, 1].
Vec2 QuadBezierPoint(Vec2 p0, Vec2 control, Vec2 p1, float t);
Vec2 CubicBezierPoint(Vec2 p0, Vec2 c0, Vec2 c1, Vec2 p1, float t);

}  // namespace croptangle::engine
