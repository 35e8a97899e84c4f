// The frame clock: real (wall) time, scaled game time and unscaled time, advanced once per frame by Step.
#pragma once

#include <cstdint>
#include <functional>

namespace croptangle::engine {

// Which time a wait, timer or tween runs on. Scaled time stops when the time scale is 0 (a paused game);
// unscaled time keeps running (popups, transitions).
enum class TimeKind { Scaled, Unscaled };

class Clock {
 public:
  // Seconds from an arbitrary origin; the default reads std::chrono::steady_clock.
  using RealTimeSource = std::function<double()>;

  Clock();
  explicit Clock(RealTimeSource realTime);

  // One frame of `dt` real seconds. A negative or non-finite dt counts as 0; dt above MaxDelta is cut to it
  // so that a stalled frame slows the game instead of jumping it forward.
  void Step(double dt);

  double TimeScale() const { return timeScale_; }
  // Negative or non-finite scales count as 0.
  void SetTimeScale(double scale);
  double MaxDelta() const { return maxDelta_; }
  void SetMaxDelta(double seconds);  // 0 turns the cut off

  double DeltaTime() const { return delta_; }                  // scaled seconds of the last frame
  double UnscaledDeltaTime() const { return unscaledDelta_; }  // unscaled seconds of the last frame
  double Time() const { return time_; }                        // scaled seconds since the start
  double UnscaledTime() const { return unscaledTime_; }        // unscaled seconds since the start
  double RealTime() const;  // wall-clock seconds since the clock was made, independent of Step
  std::int64_t FrameCount() const { return frames_; }

  double Now(TimeKind kind) const { return kind == TimeKind::Scaled ? time_ : unscaledTime_; }
  double Delta(TimeKind kind) const { return kind == TimeKind::Scaled ? delta_ : unscaledDelta_; }

 private:
  RealTimeSource realTime_;
  double realOrigin_ = 0;
  double timeScale_ = 1;
  double maxDelta_ = 0.25;
  double delta_ = 0;
  double unscaledDelta_ = 0;
  double time_ = 0;
  double unscaledTime_ = 0;
  std::int64_t frames_ = 0;
};

}  // namespace croptangle::engine
