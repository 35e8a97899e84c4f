// PlayRecord: everything that makes a play repeatable: the level, the seed, the betting level, the flight
// rule and the tuning it was played with, and every input with the session tick it came at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "puzzle/game_item_type.h"
#include "puzzle/map_packet_data.h"
#include "puzzle/play_clock.h"
#include "puzzle/play_tuning.h"
#include "puzzle/tile_pos.h"
#include "puzzle/tray_flight.h"

namespace croptangle::puzzle {

struct PlayInput {
  // A board take, a stock-over row take (`index`), an item (`item`, spent when it was used), a revive (its
  // stock-over spent), a pause and its end.
  enum class Kind { Tap, Over, Item, Revive, Pause, Resume };
  Ticks tick = 0;
  Kind kind = Kind::Tap;
  TilePos pos;
  int index = -1;
  GameItemType item = GameItemType::NULL_;
  bool operator==(const PlayInput&) const = default;
};

// What the recording play looked like when the record was last written.
struct PlayRecordFinal {
  Ticks gameTicks = 0;
  int phase = 0;
  int coin = 0;
  int exp = 0;
  int stars = 0;
  int reward = 0;
  bool ended = false;
  std::string result;     // "clear", "fail" or empty
  std::vector<int> tray;  // groups in slot order
  std::vector<int> row;
  int boardTiles = 0;
  bool operator==(const PlayRecordFinal&) const = default;
};

struct PlayRecord {
  static constexpr int kFormatVersion = 1;
  int version = kFormatVersion;
  MapPacketData level;
  std::uint64_t seed = 0;
  int bettingLevel = 1;
  TrayFlightRule flight = TrayFlightRule::Fixed(0.8);
  PlayTuning tuning;
  std::vector<PlayInput> inputs;  // ticks counted from the play's start
  Ticks startTick = 0;            // the recording session's tick at the start (not stored)
  Ticks endTick = 0;              // ticks from the start to when the record was written
  PlayRecordFinal final;
};

}  // namespace croptangle::puzzle
