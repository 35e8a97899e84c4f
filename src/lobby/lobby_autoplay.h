// The lobby half of the autoplay: between two levels it does what a player does: brings the next level's
// ball into view and taps it (or quick play when the level lies in another area), picks the betting level
// asked for on the command line when the level allows it and the purse pays it, and taps the start button.
#pragma once

#include <functional>
#include <string>

#include "engine/base/lifetime.h"
#include "engine/engine.h"
#include "lobby/lobby_services.h"
#include "lobby/meta/meta_autoplay.h"

namespace croptangle::lobby {

class WorldMap;

class LobbyAutoplay {
 public:
  // The betting level asked for (--bet N, 1-3); 1 by default.
  static void ConfigureBet(int bettingLevel);
  static int ConfiguredBet() { return bet_; }
  // The betting level used for a level with `maxLevel` open, a purse of `coins` and a price per level.
  static int ChooseBet(int wished, int maxLevel, int coins, int rewardCoin, int freeTickets);

  // Runs on the map's lifetime while `enabled` holds. `stop` is called once, with the reason, when the next
  // level cannot be played or its start is refused twice (a purse too small for the price): looking again
  // would loop for ever.
  LobbyAutoplay(engine::Engine& engine, WorldMap& map, std::function<bool()> enabled,
                std::function<void(const std::string& why)> stop = {});
  bool Stopped() const { return state_ == State::Stopped; }

 private:
  enum class State { Idle, WaitPopup, Chose, Started, Stopped };
  void Stop(const std::string& why);
  void Frame(double dt);
  void Tap(const engine::Node& node);

  static inline int bet_ = 1;
  engine::Engine& engine_;
  WorldMap& map_;
  std::function<bool()> enabled_;
  std::function<void(const std::string&)> stop_;
  State state_ = State::Idle;
  double clock_ = 0;
  int requestedLevel_ = 0;
  int refusedStarts_ = 0;
  MetaAutoplay meta_;
};

}  // namespace croptangle::lobby
