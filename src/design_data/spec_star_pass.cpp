// The reward list of a star-pass step.
#include "design_data/spec_star_pass.h"

#include "engine/base/logging.h"

namespace croptangle::design_data {

// Turns the four numbered reward columns of a step into a reward list kept between calls: a
// snapshot of the columns is compared with the one the list was built from, and the list is
// rebuilt only when they differ.
SpecStarPass::Pairs SpecStarPass::CurrentPairs() const {
  return Pairs{{rewardType1, rewardType2, rewardType3, rewardType4},
               {rewardAmount1, rewardAmount2, rewardAmount3, rewardAmount4}};
}

const std::vector<RewardData>& SpecStarPass::GetRewardDatas() const {
  Pairs now = CurrentPairs();
  // The columns are public and may be written directly, so comparing their values is what notices
  // a change.
  if (built_ && now == builtFrom_) return rewards;
  rewards.clear();
  for (std::size_t i = 0; i < now.types.size(); ++i) {
    const std::string& name = now.types[i];
    if (name.empty() || name == "Null") continue;
    auto type = ParseRewardTypeName(name);
    if (!type) {
      engine::LogWarn("star pass step {}: reward type \"{}\" of pair {} is not a reward type; pair skipped",
                      id, name, i + 1);
      continue;
    }
    rewards.push_back(RewardData{*type, now.amounts[i]});
  }
  // Skipped pairs stay in the snapshot, so an unknown name is logged once per build and not on
  // each call.
  builtFrom_ = std::move(now);
  built_ = true;
  return rewards;
}

void SpecStarPass::OverWrite(const SpecStarPass& other) {
  id = other.id;
  goalAmount = other.goalAmount;
  rewardType1 = other.rewardType1;
  rewardAmount1 = other.rewardAmount1;
  rewardType2 = other.rewardType2;
  rewardAmount2 = other.rewardAmount2;
  rewardType3 = other.rewardType3;
  rewardAmount3 = other.rewardAmount3;
  rewardType4 = other.rewardType4;
  rewardAmount4 = other.rewardAmount4;
  DropDerived();
}

void SpecStarPass::DropDerived() {
  built_ = false;
  rewards.clear();
}

}  // namespace croptangle::design_data
