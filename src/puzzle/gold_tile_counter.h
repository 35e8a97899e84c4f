// GoldTileCounter: the gold counts of the gold tiles on the board, kept as the board's presentation keeps
// them, for controllers that have no tile views (the headless play tool, bots, tests).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "puzzle/event.h"
#include "puzzle/tile_map.h"
#include "puzzle/tile_pos.h"

namespace croptangle::puzzle {

class GameCore;

// Full count for every gold tile whenever a board is set up (phase start, shuffle item); when a counted
// tile leaves the board, GameCore::TouchGoldTile with its count; after each board take, every counted tile
// of the takeable list loses one, not below 0. A tile put back by undo carries no count.
//
// The decay is counted by what changed rather than by walking the takeable list after every take: each
// counted tile remembers the board-take count when it last entered the list, and its count is worked out
// from there when asked (the loss of one per take never goes below 0, so it can be taken all at once).
class GoldTileCounter {
 public:
  explicit GoldTileCounter(GameCore& core);
  ~GoldTileCounter();
  GoldTileCounter(const GoldTileCounter&) = delete;
  GoldTileCounter& operator=(const GoldTileCounter&) = delete;

  // -1 when the tile at pos carries no gold count.
  int GetGoldCount(const TilePos& pos) const;

 private:
  struct Count {
    long long value = 0;        // the count when the tile last entered or left the takeable list
    bool listed = false;        // the tile is in the takeable list
    std::uint64_t since = 0;    // board takes at that moment
  };
  int Current(const Count& c) const;
  void Follow(const TilePos& pos);
  Count* Find(const TilePos& pos);
  // A bit per hashed position of the counted tiles (a Bloom filter with one hash), so that the events
  // about the many other tiles end without a lookup. Bits stay set when a tile leaves; a board set-up
  // clears them.
  static std::size_t MarkOf(const TilePos& pos);
  bool MayCount(const TilePos& pos) const {
    const std::size_t m = MarkOf(pos);
    return ((marks_[m / 64] >> (m % 64)) & 1u) != 0;
  }

  GameCore& core_;
  // The counted tiles by position (a TileMap serves as the flat position index; it keeps its slots) and
  // their counts by slot.
  TileMap counted_;
  std::vector<Count> counts_;
  std::array<std::uint64_t, 64> marks_{};
  EventToken boardToken_ = 0, disappearToken_ = 0, removeAbleToken_ = 0;
};

}  // namespace croptangle::puzzle
