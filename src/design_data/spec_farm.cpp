// Derived lists and lookups of a farm row.
#include "design_data/spec_farm.h"

#include <algorithm>

#include "design_data/list_column.h"

namespace croptangle::design_data {

const std::vector<float>& SpecFarm::RewardCoinRateByPhase() const {
  return _rewardCoinRateByPhase.Get(rewardRateByPhase, ParseDecimalListColumnKeepingZeros);
}

float SpecFarm::GetRewardRate(int phase) const {
  const auto& rates = RewardCoinRateByPhase();
  // The maximum is taken before the cast, since a negative number would become a huge index. Phase
  // 3 reads element 2, and phases of 1 or less read element 0.
  auto index = static_cast<std::size_t>(std::max(0, phase - 1));
  return index < rates.size() ? rates[index] : 0.0f;
}

const std::vector<int>& SpecFarm::FieldIdList() const {
  return _fieldIdList.Get(fieldIds, ParseIntListColumn);
}

const std::vector<int>& SpecFarm::FieldUnlockLevelList() const {
  return _fieldUnlockLevelList.Get(fieldUnlockLevel, ParseIntListColumn);
}

void SpecFarm::DropDerived() {
  // All three go together, because an overwrite may have changed any of the columns they were
  // parsed from.
  _rewardCoinRateByPhase.Drop();
  _fieldIdList.Drop();
  _fieldUnlockLevelList.Drop();
}

}  // namespace croptangle::design_data
