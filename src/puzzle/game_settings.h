// GameSettings: the rule constants of a play (tray capacity, gold count, flight time). Values that the
// option table tunes are in PlayTuning.
#pragma once

namespace croptangle::puzzle {

struct GameSettings {
  static constexpr int artCountInSet = 20;
  static constexpr double artStockDelay = 0.8;
  static constexpr double StockDownDurtaion = 0.8;
  static constexpr int gameOverStockCount = 7;
  static constexpr int firstMatchingSetCount = 1;
  static constexpr int goldTileCount = 5;
};

}  // namespace croptangle::puzzle
