// GameSettings: the rule constants of a play (tray capacity, gold count, flight time, star thresholds).
#pragma once

#include <array>

#include "design_data/options/option_data_manager.h"

namespace croptangle::puzzle {

struct GameSettings {
  static constexpr int artCountInSet = 20;
  static constexpr double artStockDelay = 0.8;
  static constexpr double StockDownDurtaion = 0.8;
  static constexpr int gameOverStockCount = 7;
  static constexpr int firstMatchingSetCount = 1;
  static constexpr int goldTileCount = 5;

  // The star-grade thresholds, read from the option table the first time they are asked for and kept for
  // the rest of the run.
  static const std::array<int, 3>& starRates() {
    static const std::array<int, 3> rates = {design_data::OptionDataManager::GetStarGradeRate(1),
                                             design_data::OptionDataManager::GetStarGradeRate(2),
                                             design_data::OptionDataManager::GetStarGradeRate(3)};
    return rates;
  }
};

}  // namespace croptangle::puzzle
