// TouchPos: where the last taken tile came from: a board position and, for a row tile, its row index.
#pragma once

#include "puzzle/tile_pos.h"

namespace croptangle::puzzle {

struct TouchPos {
  TilePos pos = TilePos::EmptyPos();
  int stockOverIndex = -1;  // -1: taken from the board

  constexpr TouchPos() = default;
  constexpr TouchPos(TilePos pos_, int stockOverIndex_) : pos(pos_), stockOverIndex(stockOverIndex_) {}

  constexpr void Empty() {
    pos = TilePos::EmptyPos();
    stockOverIndex = -1;
  }
  constexpr bool IsEmpty() const { return pos.IsEmptyPos() && stockOverIndex == -1; }
};

}  // namespace croptangle::puzzle
