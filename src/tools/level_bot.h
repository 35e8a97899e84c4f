// The playing bot: plays levels through GameCore like a careful player, and measures clear rates and stars.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "puzzle/map_data.h"

namespace croptangle::tools {

struct PlayOutcome {
  bool cleared = false;
  int stars = 0;  // 1..3 when cleared, 0 when failed
  int takes = 0;
};

// One play of `level` from its first phase. The seed decides both the engine's random source (group
// assignment, shuffles) and the bot's tie-breaks, so a play is reproducible. Every take waits for its
// flight (`flightSeconds` of game clock) before the next, as a player who watches the tray would. No items
// are used. `level` must satisfy the playable-board invariant.
PlayOutcome PlayLevelOnce(const puzzle::MapData& level, std::uint64_t seed, double flightSeconds = 0.8);

struct LevelStats {
  int level = 0;
  int plays = 0;
  double clearRate = 0;  // cleared plays / plays
  double meanStars = 0;  // stars per play, a failed play counting 0
  double meanTakes = 0;  // takes per play
};

// The seed of play `play` (from 0) of level `level` under the run seed `seed`.
std::uint64_t PlaySeed(std::uint64_t seed, int level, int play);

// `plays` plays of one level (its gid names it in the result).
LevelStats SimulateLevel(const puzzle::MapData& level, int plays, std::uint64_t seed);

struct SimulationCallbacks {
  // Called once per level, in the order of `levels`, as soon as it and every level before it are done.
  std::function<void(const LevelStats&)> levelDone;
  // Called after every finished play: plays done so far and the total.
  std::function<void(long long done, long long total)> progress;
};

// Every level `plays` times on `jobs` worker threads. The results do not depend on `jobs`: each level is
// played by one worker with seeds that depend only on the run seed, the level and the play. The
// callbacks run on the worker threads, one at a time.
std::vector<LevelStats> SimulateLevels(const std::vector<puzzle::MapData>& levels, int plays,
                                       std::uint64_t seed, int jobs,
                                       const SimulationCallbacks& callbacks = {});

}  // namespace croptangle::tools
