// The playing bot: a move chooser over GameCore's takeable tiles (sets first, tray kept clear, a look at
// what a take uncovers, gold taken while it is worth most) and the multi-threaded simulation around it.
#include "tools/level_bot.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <mutex>
#include <thread>

#include "puzzle/game_core.h"
#include "puzzle/game_settings.h"
#include "puzzle/gold_tile_counter.h"
#include "puzzle/play_session.h"
#include "puzzle/random_source.h"

namespace croptangle::tools {
namespace {

using puzzle::GameCore;
using puzzle::TileData;
using puzzle::TilePos;

std::uint64_t Mix(std::uint64_t z) {
  z += 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Calls f(tile number) for the tiles that taking `c` would make takeable: the next tile of its pile, or
// the stack-0 tiles below it, not yet takeable, with nothing on them in their piles and `c` the only tile
// covering them (the cells keep the count of covering tiles).
template <class F>
void ForEachUncovered(const GameCore& core, const TilePos& c, F&& f) {
  const puzzle::BoardCells& cells = core.GetCells();
  if (c.stack >= 1) {
    const int below = cells.Find(TilePos(c.floor, c.x, c.y, c.stack - 1));
    if (below != puzzle::BoardCells::kNone) f(below);
    return;
  }
  cells.ForEachBaseDownFrom(
      c,
      [&](int q, bool) {
        if (!cells.Listed(q) && !cells.StackedOn(q) && cells.CoverCount(q) == 1) f(q);
      },
      /*belowOnly=*/true);
}

// Counts by group in a flat array (groups are small numbers); groups outside it count 0.
class GroupCounts {
 public:
  void Reset(int maxGroup) { counts_.assign(static_cast<std::size_t>(std::max(0, maxGroup) + 1), 0); }
  void Add(int group) {
    if (group >= 0 && group < static_cast<int>(counts_.size())) ++counts_[static_cast<std::size_t>(group)];
  }
  int operator[](int group) const {
    return group >= 0 && group < static_cast<int>(counts_.size()) ? counts_[static_cast<std::size_t>(group)] : 0;
  }

 private:
  std::vector<int> counts_;
};

class Bot {
 public:
  Bot(puzzle::PlaySession& session, std::uint64_t seed)
      : core_(session.Core()), session_(session), random_(Mix(seed ^ 0xB07B07B07ULL)) {}

  // The take a careful player would make now; EmptyPos when nothing can be taken.
  TilePos Choose() {
    if (core_.GetRemoveAbleCount() == 0) return TilePos::EmptyPos();
    candidates_.clear();
    int maxGroup = 0;
    core_.ForEachRemoveAbleTile([&](const TilePos& p, const TileData& d) {
      candidates_.push_back(Candidate{p, d.group});
      maxGroup = std::max(maxGroup, d.group);
      return true;
    });
    for (const auto& e : core_.GetStockedTiles()) maxGroup = std::max(maxGroup, e.group());
    tray_.Reset(maxGroup);
    open_.Reset(maxGroup);
    for (const auto& e : core_.GetStockedTiles()) tray_.Add(e.group());
    for (const Candidate& c : candidates_) open_.Add(c.group);
    const GroupCounts& tray = tray_;
    const GroupCounts& open = open_;
    const puzzle::TileMap& board = core_.GetMap();
    const int trayCount = core_.GetStockedTileCount();
    const int goldGroup = core_.GetGoldIndex();

    TilePos best = TilePos::EmptyPos();
    long best_score = 0;
    for (const Candidate& c : candidates_) {
      const TilePos& p = c.pos;
      const int g = c.group;
      const int inTray = tray[g];
      long score = 0;
      if (inTray == 2) {
        score = 100000;  // completes a set: always first
      } else {
        const int after = trayCount + 1;
        const int freeAfter = puzzle::GameSettings::gameOverStockCount - after;
        const int need = 2 - inTray;         // further tiles of g the set still needs after this take
        const int othersOpen = open[g] - 1;  // other takeable tiles of g
        if (freeAfter <= 0) {
          score = -100000;  // fills the tray without a match
        } else {
          score = inTray == 1 ? 2000 : 1000;
          if (othersOpen >= need && freeAfter >= need)
            score += 3000;  // the set can be finished from what lies open
          if (othersOpen < need && after >= 4) score -= 900 * (after - 3);  // a stray tile in a crowded tray
          ForEachUncovered(core_, p, [&](int u) {
            const TileData& d = board.SlotData(static_cast<std::size_t>(u));
            if (d.direction != 0) {
              score += 60;  // a pile tile shows its back until it comes free
            } else if (tray[d.group] + (d.group == g ? 1 : 0) + open[d.group] - (d.group == g ? 1 : 0) >= 2) {
              score += 400;  // it pairs with what the tray and the board already offer
            } else {
              score += 120;
            }
          });
        }
      }
      // Only tiles of the phase's gold group carry counts (the bot moves no groups).
      const int goldCount = g == goldGroup ? session_.GoldCount(p) : -1;
      if (goldCount > 0 && score > -100000) score += 150L * goldCount;
      score += random_.Below(100);
      if (best.IsEmptyPos() || score > best_score) best = p, best_score = score;
    }
    return best;
  }

 private:
  GameCore& core_;
  const puzzle::PlaySession& session_;
  puzzle::Xoshiro256RandomSource random_;
  struct Candidate {
    TilePos pos;
    int group;
  };
  std::vector<Candidate> candidates_;  // kept between calls: a choice allocates nothing
  GroupCounts tray_, open_;
};

}  // namespace

std::uint64_t PlaySeed(std::uint64_t seed, int level, int play) {
  return Mix(Mix(seed) ^ (static_cast<std::uint64_t>(level) << 32) ^ static_cast<std::uint64_t>(play));
}

PlayOutcome PlayLevelOnce(const puzzle::MapData& level, std::uint64_t seed, double flightSeconds) {
  puzzle::PlaySession session(puzzle::TrayFlightRule::Fixed(flightSeconds));
  GameCore& core = session.Core();
  PlayOutcome out;
  core.gameClearEvent.Subscribe([&out](const int& stars) {
    out.cleared = true;
    out.stars = stars;
  });
  Bot bot(session, seed);
  session.Start(level, level.rewardCoin, 1, seed, std::make_shared<const puzzle::PlayTuning>(core.Tuning()));
  long long tiles = 0;
  for (const auto& b : level.mapList.maps) tiles += static_cast<long long>(b.map.size());
  const puzzle::Ticks flight = puzzle::SecondsToTicks(flightSeconds);
  // Every take removes a board tile for good (no undo), so a play ends within its tile count.
  while (!core.IsGameEnd() && out.takes <= tiles) {
    const TilePos pos = bot.Choose();
    if (pos.IsEmptyPos() || !session.Tap(pos)) break;
    ++out.takes;
    session.StepTicks(flight);
  }
  return out;
}

namespace {

// The plays of one level; `onPlay` (may be empty) runs after each.
LevelStats RunLevel(const puzzle::MapData& level, int plays, std::uint64_t seed,
                    const std::function<void()>& onPlay) {
  LevelStats s;
  s.level = level.gid;
  s.plays = std::max(0, plays);
  long cleared = 0, stars = 0, takes = 0;
  for (int i = 0; i < plays; ++i) {
    const PlayOutcome o = PlayLevelOnce(level, PlaySeed(seed, level.gid, i));
    cleared += o.cleared ? 1 : 0;
    stars += o.stars;
    takes += o.takes;
    if (onPlay) onPlay();
  }
  if (plays > 0) {
    s.clearRate = static_cast<double>(cleared) / plays;
    s.meanStars = static_cast<double>(stars) / plays;
    s.meanTakes = static_cast<double>(takes) / plays;
  }
  return s;
}

}  // namespace

LevelStats SimulateLevel(const puzzle::MapData& level, int plays, std::uint64_t seed) {
  return RunLevel(level, plays, seed, {});
}

std::vector<LevelStats> SimulateLevels(const std::vector<puzzle::MapData>& levels, int plays,
                                       std::uint64_t seed, int jobs, const SimulationCallbacks& callbacks) {
  std::vector<LevelStats> results(levels.size());
  std::vector<bool> done(levels.size(), false);
  std::size_t nextToReport = 0;
  long long playsDone = 0;
  const long long totalPlays = static_cast<long long>(levels.size()) * std::max(0, plays);
  std::atomic<std::size_t> nextLevel{0};
  std::mutex lock;

  auto worker = [&]() {
    for (std::size_t i = nextLevel++; i < levels.size(); i = nextLevel++) {
      const LevelStats s = RunLevel(levels[i], plays, seed, [&]() {
        std::lock_guard guard(lock);
        ++playsDone;
        if (callbacks.progress) callbacks.progress(playsDone, totalPlays);
      });
      std::lock_guard guard(lock);
      results[i] = s;
      done[i] = true;
      while (nextToReport < levels.size() && done[nextToReport]) {
        if (callbacks.levelDone) callbacks.levelDone(results[nextToReport]);
        ++nextToReport;
      }
    }
  };
  const int threads = std::clamp(jobs, 1, 64);
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (auto& t : pool) t.join();
  return results;
}

}  // namespace croptangle::tools
