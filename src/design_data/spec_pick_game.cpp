// Derived lists of a pick-game row.
#include "design_data/spec_pick_game.h"

#include "design_data/list_column.h"

namespace croptangle::design_data {

namespace {

std::vector<RewardType> ParseRewardTypeCodes(const std::string& text) {
  std::vector<RewardType> out;
  for (int code : ParseIntListColumn(text)) {
    // Both ends are included. Casting only codes inside the range keeps values outside the enum
    // out of the list. A skipped code shortens the list, so positions match the counts and rates
    // only while every code is valid.
    if (code >= static_cast<int>(RewardType::Null) && code <= static_cast<int>(RewardType::ItemFreeTicket)) {
      out.push_back(static_cast<RewardType>(code));
    }
  }
  return out;
}

}  // namespace

const std::vector<RewardType>& SpecPickGame::RewardTypes() const {
  return _rewardTypes.Get(rewardType, ParseRewardTypeCodes);
}

const std::vector<int>& SpecPickGame::RewardCounts() const {
  return _rewardCount.Get(rewardCount, ParseIntListColumn);
}

const std::vector<float>& SpecPickGame::RewardRates() const {
  // Uses a different parser from the farm rates, which keep unreadable pieces as zeros.
  return _rewardRate.Get(rewardRate, ParseDecimalListColumn);
}

void SpecPickGame::DropDerived() {
  _rewardTypes.Drop();
  _rewardCount.Drop();
  _rewardRate.Drop();
}

}  // namespace croptangle::design_data
