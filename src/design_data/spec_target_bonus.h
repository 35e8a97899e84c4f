// A target-bonus row: a weight and the reward type it stands for.
#pragma once

#include <string>

namespace croptangle::design_data {

struct SpecTargetBonus {
  int id = 0;
  int rewardRate = 0;      // weight of the row in a weighted draw
  std::string rewardType;  // a RewardType value name ("Coin", "ItemHint"...)
};

}  // namespace croptangle::design_data
