// The play's clock unit: game and session time are counted in whole ticks, so that deadlines compare exactly.
#pragma once

#include <cmath>
#include <cstdint>

namespace croptangle::puzzle {

using Ticks = std::int64_t;

// 60000 ticks a second: frames of 1/50 s and 1/60 s are whole numbers of ticks (1200 and 1000).
inline constexpr Ticks kTicksPerSecond = 60000;

// Seconds as ticks, rounded up (a deadline never comes early); the small tolerance keeps 0.8 at 48000.
inline Ticks SecondsToTicks(double seconds) {
  if (!(seconds > 0)) return 0;
  return static_cast<Ticks>(std::ceil(seconds * static_cast<double>(kTicksPerSecond) - 1e-6));
}

inline double TicksToSeconds(Ticks ticks) {
  return static_cast<double>(ticks) / static_cast<double>(kTicksPerSecond);
}

// Frame durations in seconds turned into whole ticks, the fractions carried over to the next frame.
class TickCarry {
 public:
  Ticks Take(double seconds) {
    carry_ += seconds * static_cast<double>(kTicksPerSecond);
    // The tolerance keeps a frame of 1/60 s at 1000 ticks although its product is a hair below.
    const double ticks = carry_ + 1e-6;
    // A conversion rounds toward zero: the floor for the usual non-negative carry, without a call.
    const auto whole = static_cast<Ticks>(ticks >= 0 ? ticks : std::floor(ticks));
    carry_ -= static_cast<double>(whole);
    return whole > 0 ? whole : 0;
  }

 private:
  double carry_ = 0;
};

}  // namespace croptangle::puzzle
