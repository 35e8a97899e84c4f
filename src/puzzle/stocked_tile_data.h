// StockedTileData: a tile that has left the board (in the tray or the stock-over row) and where it came from.
#pragma once

#include "puzzle/tile_data.h"
#include "puzzle/tile_pos.h"

namespace croptangle::puzzle {

struct StockedTileData {
  int id = -1;  // unique within one play, from a counter that starts at 0
  TileData tileData;
  TilePos originPos;

  constexpr StockedTileData() = default;
  constexpr StockedTileData(int id_, TileData tileData_, TilePos originPos_)
      : id(id_), tileData(tileData_), originPos(originPos_) {}

  constexpr int group() const { return tileData.group; }

  // What lookups return when nothing matches; callers test id == -1.
  static constexpr StockedTileData NotFound() {
    return StockedTileData(-1, TileData(-1, 0), TilePos(-1, -1, -1, 0));
  }

  // The direction does not take part.
  constexpr bool operator==(const StockedTileData& other) const {
    return id == other.id && tileData.group == other.tileData.group && originPos == other.originPos;
  }
};

}  // namespace croptangle::puzzle
