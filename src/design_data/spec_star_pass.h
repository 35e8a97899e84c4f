// A star-pass step: the stars it needs and up to four rewards named by RewardType value names.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "design_data/reward_type.h"

namespace croptangle::design_data {

struct SpecStarPass {
  int id = 0;
  int goalAmount = 0;       // cumulative stars needed for this step
  std::string rewardType1;  // RewardType value names; empty or "Null" for none
  int rewardAmount1 = 0;
  std::string rewardType2;
  int rewardAmount2 = 0;
  std::string rewardType3;
  int rewardAmount3 = 0;
  std::string rewardType4;
  int rewardAmount4 = 0;

  // The (type, amount) entries of pairs 1 to 4 in order, without pairs whose type is empty, "Null" or not a
  // RewardType name. Built once and rebuilt only when one of the pairs changed (or after DropDerived).
  const std::vector<RewardData>& GetRewardDatas() const;
  // Copies id, goalAmount and the four pairs of `other` and drops the reward list.
  void OverWrite(const SpecStarPass& other);
  void DropDerived();

 private:
  struct Pairs {
    std::array<std::string, 4> types;
    std::array<int, 4> amounts{};
    friend bool operator==(const Pairs&, const Pairs&) = default;
  };
  Pairs CurrentPairs() const;

  mutable bool built_ = false;
  mutable Pairs builtFrom_;
  mutable std::vector<RewardData> rewards;
};

}  // namespace croptangle::design_data
