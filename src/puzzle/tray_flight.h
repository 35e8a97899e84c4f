// The game screen's layout in reference units, as far as the rules need it, and TrayFlightRule: how long a
// tile flies into its tray slot, which is the delay of its match check. The game screen times its flight
// animation with the same function, so the view and the rules never disagree.
#pragma once

#include <string>

#include "puzzle/play_clock.h"
#include "puzzle/tile_pos.h"
#include "puzzle/touch_pos.h"

namespace croptangle::puzzle {

class GameCore;

struct LayoutPoint {
  float x = 0;
  float y = 0;
};

// The play screen (720 x 1280 reference units, y downward).
struct PlayLayout {
  static constexpr LayoutPoint kBoardSize{660, 660};
  static constexpr LayoutPoint kBoardCenter{360, 560};
  static constexpr float kTrayHeight = 86;
  static constexpr LayoutPoint kTrayOrigin{59, 1000};
  static constexpr LayoutPoint kRowOrigin{90, 918};
  static constexpr float kMinTileSize = 35;
  static constexpr float kMaxTileSize = 125;
  static constexpr float kFlightDistanceUnit = 850;
  // Stock-over row views stand this many tile sizes apart.
  static constexpr float kRowStep = 0.9f;

  // Board extent in half-tile steps, floored at 8 in both directions, against the board area.
  static float TileSizeFor(float mapWidth, float mapHeight, float areaWidth, float areaHeight);
  // A tile's place inside its board area with y upward, from the area's centre: the board centred, piles
  // shifted by STACK_TILE_DIS per stack step in their direction.
  static LayoutPoint TilePosToLocalPos(const TilePos& pos, int direction, LayoutPoint minPos,
                                       LayoutPoint mapSize, float tileSize);
  // The same with piles shifted by `pileStep` per stack step in their direction (2 right, 3 down, 4 left,
  // anything else up). A board drawn from its bottom-left corner passes a zero `minPos` and `mapSize`.
  static LayoutPoint TilePosToLocalPos(const TilePos& pos, int direction, LayoutPoint minPos,
                                       LayoutPoint mapSize, float tileSize, float pileStep);
  // The duration of a tray flight over `distance`: base x clamp(distance / 850, 1, 1.2).
  static double FlightDuration(double baseDuration, float distance);
  // The tile size of the core's current board.
  static float TileSize(const GameCore& core);
  // Screen points (reference units) of a board tile's centre at rest, of a stock-over row entry and of a
  // tray slot's centre.
  static LayoutPoint BoardTileCenter(const GameCore& core, const TilePos& pos, int direction);
  static LayoutPoint RowEntryCenter(const GameCore& core, int rowIndex);
  static LayoutPoint SlotCenter(int slot);
};

class TrayFlightRule {
 public:
  enum class Kind { Fixed, Layout };

  // Every flight takes `seconds` (the headless tools' rule; 0.8 s by default).
  static TrayFlightRule Fixed(double seconds) { return TrayFlightRule(Kind::Fixed, seconds); }
  // The flight of the game screen: 0.8 s stretched by the distance from where the tile lay (a board
  // position, or its stock-over row place) to its slot.
  static TrayFlightRule Layout() { return TrayFlightRule(Kind::Layout, 0.8); }

  Kind kind() const { return kind_; }
  double seconds() const { return seconds_; }
  bool operator==(const TrayFlightRule&) const = default;

  // The flight of the entry that just entered `slot`, taken from `from` (the core's last touch).
  double FlightSeconds(const GameCore& core, int slot, const TouchPos& from, int direction) const;
  Ticks FlightTicks(const GameCore& core, int slot, const TouchPos& from, int direction) const {
    return SecondsToTicks(FlightSeconds(core, slot, from, direction));
  }

 private:
  TrayFlightRule(Kind kind, double seconds) : kind_(kind), seconds_(seconds) {}
  Kind kind_;
  double seconds_;
};

}  // namespace croptangle::puzzle
