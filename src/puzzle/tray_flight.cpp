// The play screen's layout formulas and the tray flight rule.
#include "puzzle/tray_flight.h"

#include <algorithm>
#include <cmath>

#include "puzzle/game_core.h"
#include "puzzle/game_settings.h"
#include "puzzle/map_data.h"

namespace croptangle::puzzle {

// Turns board positions, stock-over row places and tray slots into points on one screen, and the
// distance between two of them into a flight time. The tile size follows from the board's extent
// and feeds both the board and the row points, so a flight depends on the core's current board.
// Local board points have y upward, and BoardTileCenter flips them before they are compared with
// row and slot points.
float PlayLayout::TileSizeFor(float mapWidth, float mapHeight, float areaWidth, float areaHeight) {
  const float ex = std::max(8.0f, mapWidth);
  const float ey = std::max(8.0f, mapHeight);
  // The tighter direction decides. Extents count half tiles, hence the 0.5: a 10 x 16 map in a 660
  // x 660 area gives 660 / 8 = 82.5. An 8 x 8 map would give 165 and is clamped to 125.
  const float size = (ey / ex > areaHeight / areaWidth) ? areaHeight / (ey * 0.5f) : areaWidth / (ex * 0.5f);
  return std::clamp(size, kMinTileSize, kMaxTileSize);
}

LayoutPoint PlayLayout::TilePosToLocalPos(const TilePos& pos, int direction, LayoutPoint minPos,
                                          LayoutPoint mapSize, float tileSize) {
  return TilePosToLocalPos(pos, direction, minPos, mapSize, tileSize, MapData::STACK_TILE_DIS);
}

LayoutPoint PlayLayout::TilePosToLocalPos(const TilePos& pos, int direction, LayoutPoint minPos,
                                          LayoutPoint mapSize, float tileSize, float pileStep) {
  // Half the extent is taken off to centre the board: with minPos.x 0, mapSize.x 8 and tile size
  // 80, column 0 lands at -160 and column 4 at 0.
  LayoutPoint p{(pos.x - minPos.x) * tileSize / 2 - (mapSize.x / 2) * tileSize / 2,
                (pos.y - minPos.y) * tileSize / 2 - (mapSize.y / 2) * tileSize / 2};
  // The bottom tile of a pile, stack 0, is not shifted, whatever its direction.
  if (pos.stack >= 1) {
    const float d = static_cast<float>(pos.stack) * pileStep;
    switch (direction) {
      case 2:
        p.x += d;
        break;
      case 3:
        p.y -= d;
        break;
      case 4:
        p.x -= d;
        break;
      default:
        p.y += d;
        break;
    }
  }
  return p;
}

// Up to 850 units the base time holds, and from 1020 on it stays at 1.2 times the base. In between
// it grows with the distance: 935 units turn 0.8 s into 0.88 s.
double PlayLayout::FlightDuration(double baseDuration, float distance) {
  return baseDuration * std::clamp(static_cast<double>(distance) / kFlightDistanceUnit, 1.0, 1.2);
}

float PlayLayout::TileSize(const GameCore& core) {
  const auto size = core.GetMapSize();
  return TileSizeFor(size.x, size.y, kBoardSize.x, kBoardSize.y);
}

LayoutPoint PlayLayout::BoardTileCenter(const GameCore& core, const TilePos& pos, int direction) {
  const float tile = TileSize(core);
  const auto min = core.GetMinPos();
  const auto size = core.GetMapSize();
  const LayoutPoint local = TilePosToLocalPos(pos, direction, {min.x, min.y}, {size.x, size.y}, tile);
  // y flipped to the screen's downward axis; a tile covers two half-tile cells each way, so its centre sits
  // a quarter tile right of and below its anchor cell.
  return {kBoardCenter.x + local.x + tile / 4, kBoardCenter.y - local.y - tile / 4};
}

// Only x depends on the tile size: with tiles of 100, index 2 lies at 90 + 180 + 50 = 320.
LayoutPoint PlayLayout::RowEntryCenter(const GameCore& core, int rowIndex) {
  const float tile = TileSize(core);
  return {kRowOrigin.x + static_cast<float>(rowIndex) * tile * kRowStep + tile / 2, kRowOrigin.y + 40};
}

// Slots count from 0 and are as wide as the tray is high: slot 0 is centred at x 102, slot 1 at
// 188.
LayoutPoint PlayLayout::SlotCenter(int slot) {
  return {kTrayOrigin.x + static_cast<float>(slot) * kTrayHeight + kTrayHeight / 2,
          kTrayOrigin.y + kTrayHeight / 2};
}

double TrayFlightRule::FlightSeconds(const GameCore& core, int slot, const TouchPos& from,
                                     int direction) const {
  if (kind_ == Kind::Fixed) return seconds_;
  // A row index of 0 or more takes precedence over from.pos; the direction matters only for a tile
  // from the board.
  const LayoutPoint start = from.stockOverIndex >= 0 ? PlayLayout::RowEntryCenter(core, from.stockOverIndex)
                                                     : PlayLayout::BoardTileCenter(core, from.pos, direction);
  const LayoutPoint goal = PlayLayout::SlotCenter(slot);
  const float distance = std::hypot(goal.x - start.x, goal.y - start.y);
  return PlayLayout::FlightDuration(seconds_, distance);
}

}  // namespace croptangle::puzzle
