// A pick-game row: the reward types, amounts and decimal weights of one set of pick rewards.
#pragma once

#include <string>
#include <vector>

#include "design_data/derived_list.h"
#include "design_data/reward_type.h"

namespace croptangle::design_data {

struct SpecPickGame {
  int id = 0;
  std::string rewardType;   // list column of RewardType codes
  std::string rewardCount;  // list column of amounts, same order
  std::string rewardRate;   // list column of decimal weights, same order
  int opened = 0;           // 1 = open

  bool IsOpened() const { return opened == 1; }
  // The parsed columns. (Named in the plural: a member called RewardType would hide the type's name.) A
  // code that is not a RewardType value is skipped like any unreadable piece.
  const std::vector<design_data::RewardType>& RewardTypes() const;
  const std::vector<int>& RewardCounts() const;
  const std::vector<float>& RewardRates() const;
  void DropDerived();

 private:
  DerivedList<design_data::RewardType> _rewardTypes;
  DerivedList<int> _rewardCount;
  DerivedList<float> _rewardRate;
};

}  // namespace croptangle::design_data
