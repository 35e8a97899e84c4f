// The frame clock.
#include "engine/base/clock.h"

#include <chrono>
#include <cmath>

namespace croptangle::engine {
namespace {

// Keeps scaled and unscaled time, which move only in Step, beside a wall-clock reading from a
// replaceable source.
double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double NonNegative(double v) {
  return std::isfinite(v) && v > 0 ? v : 0.0;
}

}  // namespace

Clock::Clock() : Clock(RealTimeSource(&SteadySeconds)) {}

Clock::Clock(RealTimeSource realTime) : realTime_(std::move(realTime)) {
  // Calling an empty std::function throws, so the default takes its place before the origin is
  // read.
  if (!realTime_) realTime_ = &SteadySeconds;
  realOrigin_ = realTime_();
}

void Clock::Step(double dt) {
  dt = NonNegative(dt);
  // The cut comes before scaling: with a limit of 0.25 and scale 2, a dt of 1 gives a scaled delta
  // of 0.5.
  if (maxDelta_ > 0 && dt > maxDelta_) dt = maxDelta_;
  unscaledDelta_ = dt;
  delta_ = dt * timeScale_;
  unscaledTime_ += unscaledDelta_;
  time_ += delta_;
  ++frames_;
}

void Clock::SetTimeScale(double scale) {
  timeScale_ = NonNegative(scale);
}

void Clock::SetMaxDelta(double seconds) {
  maxDelta_ = NonNegative(seconds);
}

double Clock::RealTime() const {
  return realTime_() - realOrigin_;
}

}  // namespace croptangle::engine
