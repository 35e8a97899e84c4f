// A star-box row: the farm it grows, its level range, pick counts and star thresholds by box level.
#pragma once

#include <string>
#include <vector>

#include "design_data/derived_list.h"
#include "design_data/spec_farm.h"

namespace croptangle::design_data {

struct SpecStarBox {
  int id = 0;
  int farmID = 0;
  int startLevel = 0;  // inclusive level range
  int endLevel = 0;
  std::string rewadableAmount;       // list column: pick counts by box level 1, 2, 3...
  std::string upgradNeedStarAmount;  // list column: star thresholds of box levels 1, 2, 3...
  int opened = 0;                    // 1 = the box is in use

  bool IsOpened() const { return opened == 1; }
  const std::vector<int>& NeedStarAmountList() const;
  const std::vector<int>& PickRewardCountList() const;
  // Pick count of box level `boxLevel` (element boxLevel - 1); 0 when the table has no entry for it.
  int GetPickCountByBoxLevel(int boxLevel) const;
  // Threshold at index min(count - 1, nextBoxLevel), i.e. capped at the last entry; 0 for an empty list.
  int GetNextNeedStarAmount(int nextBoxLevel) const;
  // The farm whose id is farmID, or nullptr. The pointer is valid while `farms` is unchanged.
  const SpecFarm* GetConnectedFarm(const std::vector<SpecFarm>& farms) const;
  void DropDerived();

 private:
  DerivedList<int> _needStarAmountList;
  DerivedList<int> _pickRewardCountList;
};

}  // namespace croptangle::design_data
