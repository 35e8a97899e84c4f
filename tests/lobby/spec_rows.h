// Farm, star-box and star-pass rows for the lobby and meta tests, filled as the table loader fills them.
#pragma once

#include <algorithm>
#include <string>

#include "design_data/spec_farm.h"
#include "design_data/spec_star_box.h"
#include "design_data/spec_star_pass.h"

namespace croptangle::lobby::testing {

// Builds single farm, star-box and star-pass rows from a few arguments, so that a test can push
// them straight into its spec tables. List columns such as field ids stay comma-separated text,
// and fields not set here keep the row type's defaults.
inline design_data::SpecFarm Farm(int id, int cropsType, int start, int end, std::string fieldIds,
                                  std::string unlocks, int rewardCoin) {
  design_data::SpecFarm f;
  f.id = id;
  f.farmName = "Farm" + std::to_string(id);
  f.cropsType = cropsType;
  f.cropName = "crop" + std::to_string(id);
  f.startLevel = start;
  f.endLevel = end;
  f.fieldIds = fieldIds;
  f.fieldUnlockLevel = unlocks;
  // Commas plus one gives the count, so "1,5,9" is 3 fields; the empty text needs its own case or
  // it would count as 1.
  f.fieldCount =
      fieldIds.empty() ? 0 : 1 + static_cast<int>(std::count(fieldIds.begin(), fieldIds.end(), ','));
  f.rewardCoin = rewardCoin;
  return f;
}

// The default thresholds and picks have three entries each, one pick amount per threshold.
inline design_data::SpecStarBox Box(int id, int farmID, int start, int end,
                                    std::string thresholds = "10,20,30", std::string picks = "4,5,6",
                                    int opened = 1) {
  design_data::SpecStarBox b;
  b.id = id;
  b.farmID = farmID;
  b.startLevel = start;
  b.endLevel = end;
  b.upgradNeedStarAmount = thresholds;
  b.rewadableAmount = picks;
  b.opened = opened;
  return b;
}

// A star-pass tier of one coin reward.
inline design_data::SpecStarPass CoinTier(int id, int goal, int coins) {
  design_data::SpecStarPass tier;
  tier.id = id;
  tier.goalAmount = goal;
  tier.rewardType1 = "Coin";
  tier.rewardAmount1 = coins;
  return tier;
}

}  // namespace croptangle::lobby::testing
