// PlayTuning: the tuning values of a play read from the option table into one immutable snapshot (star
// rates, set coins, item prices and release levels, star bonus rates, betting levels), and the star rule
// that both the award and the star gauge use.
#pragma once

#include <array>
#include <string>

#include "design_data/options/option_data_manager.h"
#include "puzzle/game_item_type.h"
#include "puzzle/star_grade.h"

namespace croptangle::puzzle {

struct PlayTuning {
  std::array<int, 3> starRates{0, 40, 80};  // STAR_GRADE_COUNT1..3
  int coinMatch = 2;                        // COIN_MATCH_DEFAULT
  // Indexed by GameItemType (UNDO..STOCK_OVER): price in percent of the stake, level of release.
  std::array<int, 4> itemCostPercent{100, 100, 100, 100};
  std::array<int, 4> itemReleaseLevel{4, 13, 10, 7};
  // STAR_BONUS_RATE_1..3 in percent, indexed by grade - 1.
  std::array<int, 3> starBonusPercent{100, 100, 100};
  int bettingLevel2OpenLevel = 10;
  int bettingLevel3OpenLevel = 20;

  bool operator==(const PlayTuning&) const = default;

  // The option table as it is now (each option falling back to its default).
  static PlayTuning FromOptions() {
    using design_data::OptionDataManager;
    PlayTuning t;
    for (int g = 1; g <= 3; ++g) {
      t.starRates[static_cast<std::size_t>(g - 1)] = OptionDataManager::GetStarGradeRate(g);
      t.starBonusPercent[static_cast<std::size_t>(g - 1)] =
          OptionDataManager::GetIntOption("STAR_BONUS_RATE_" + std::to_string(g), 100);
    }
    t.coinMatch = OptionDataManager::GetCoinMatchDefault();
    for (int i = 0; i < 4; ++i) {
      const auto type = static_cast<GameItemType>(i);
      t.itemCostPercent[static_cast<std::size_t>(i)] = OptionDataManager::GetItemCostRate(type);
      t.itemReleaseLevel[static_cast<std::size_t>(i)] = OptionDataManager::GetItemReleaseLevel(type);
    }
    t.bettingLevel2OpenLevel = OptionDataManager::GetLevelBettingLevel2();
    t.bettingLevel3OpenLevel = OptionDataManager::GetLevelBettingLevel3();
    return t;
  }

  // The star grade of `achieved` experience out of `maximum` (1 to 3).
  int StarGrade(int achieved, int maximum) const { return puzzle::StarGrade(achieved, maximum, starRates); }
  // The least experience that reaches `grade` (1 to 3) out of `maximum`; the grade's mark on the gauge.
  int StarThreshold(int grade, int maximum) const {
    if (maximum <= 0) return 0;
    // The percentage is rounded up, so the grade is monotone in the experience: search the first hit.
    int lo = 0;
    int hi = maximum;
    if (StarGrade(hi, maximum) < grade) return maximum;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (StarGrade(mid, maximum) >= grade) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  }
  // Percent of the stake an item costs; 9999999 for a type without a price.
  int ItemCostPercent(GameItemType type) const {
    const int i = static_cast<int>(type);
    return i >= 0 && i < 4 ? itemCostPercent[static_cast<std::size_t>(i)] : 9999999;
  }
  int StarBonusPercent(int grade) const {
    return grade >= 1 && grade <= 3 ? starBonusPercent[static_cast<std::size_t>(grade - 1)] : 100;
  }
};

}  // namespace croptangle::puzzle
