// A farm row: its crop, level range, fields with their unlock levels, harvest coins and rates by phase.
#pragma once

#include <string>
#include <vector>

#include "design_data/derived_list.h"

namespace croptangle::design_data {

struct SpecFarm {
  int id = 0;
  std::string farmName;
  int cropsType = 0;  // a CropsType
  std::string cropName;
  int startLevel = 0;  // inclusive level range of the farm
  int endLevel = 0;
  int fieldCount = 0;
  std::string fieldIds;           // list column, fieldCount field ids
  std::string fieldUnlockLevel;   // list column, one unlock level per field id in the same order
  int rewardCoin = 0;             // coins added to every harvest once the farm is owned
  std::string rewardRateByPhase;  // list column of decimal rates, one per growth phase

  // rewardRateByPhase parsed; an unreadable piece stays as 0 so that phases keep their positions.
  const std::vector<float>& RewardCoinRateByPhase() const;
  // Element max(0, phase - 1) of the rates; 0 when the table has no rate for that phase.
  float GetRewardRate(int phase) const;
  // fieldIds and fieldUnlockLevel under the list-column rule (unreadable pieces skipped).
  const std::vector<int>& FieldIdList() const;
  const std::vector<int>& FieldUnlockLevelList() const;
  // Forgets the parsed lists (after the row was overwritten in place).
  void DropDerived();

 private:
  DerivedList<float> _rewardCoinRateByPhase;
  DerivedList<int> _fieldIdList;
  DerivedList<int> _fieldUnlockLevelList;
};

}  // namespace croptangle::design_data
