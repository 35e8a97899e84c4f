// A player clock that follows the engine's frame clock: the date-time at start plus the unscaled seconds the
// engine has run. Headless runs (autoplay, tests) step the engine by fixed frames, so the harvest interval,
// the countdowns and the farm's one-second timer all run on the same time as the frames.
#pragma once

#include <cmath>

#include "engine/base/clock.h"
#include "player/date_time.h"

namespace croptangle::lobby {

class EnginePlayerClock final : public player::PlayerClock {
 public:
  // `clock` must outlive this object. Local time is UTC plus `utcOffsetSeconds`.
  EnginePlayerClock(const engine::Clock& clock, player::DateTime localStart, int utcOffsetSeconds = 0)
      : clock_(clock), start_(localStart), offset_(utcOffsetSeconds), origin_(clock.UnscaledTime()) {}

  player::DateTime LocalNow() const override {
    return start_.AddSeconds(static_cast<std::int64_t>(std::floor(clock_.UnscaledTime() - origin_)));
  }
  player::DateTime UtcNow() const override { return LocalNow().AddSeconds(-offset_); }

 private:
  const engine::Clock& clock_;
  player::DateTime start_;
  int offset_;
  double origin_;
};

}  // namespace croptangle::lobby
