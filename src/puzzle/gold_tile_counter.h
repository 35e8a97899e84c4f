// GoldTileCounter: the gold counts of the gold tiles on the board, kept as the board's presentation keeps
// them, for controllers that have no tile views (the headless play tool, bots, tests).
#pragma once

#include <unordered_map>

#include "puzzle/event.h"
#include "puzzle/tile_pos.h"

namespace croptangle::puzzle {

class GameCore;

// Full count for every gold tile whenever a board is set up (phase start, shuffle item); when a counted
// tile leaves the board, GameCore::TouchGoldTile with its count; after each board take, every counted tile
// of the takeable list loses one, not below 0. A tile put back by undo carries no count.
class GoldTileCounter {
 public:
  explicit GoldTileCounter(GameCore& core);
  ~GoldTileCounter();
  GoldTileCounter(const GoldTileCounter&) = delete;
  GoldTileCounter& operator=(const GoldTileCounter&) = delete;

  // -1 when the tile at pos carries no gold count.
  int GetGoldCount(const TilePos& pos) const;

 private:
  GameCore& core_;
  std::unordered_map<TilePos, int, TilePosHash> counts_;
  EventToken boardToken_ = 0, disappearToken_ = 0, removeAbleToken_ = 0;
};

}  // namespace croptangle::puzzle
