// Derived lists and lookups of a star-box row.
#include "design_data/spec_star_box.h"

#include <algorithm>
#include <cassert>

#include "design_data/list_column.h"

namespace croptangle::design_data {

const std::vector<int>& SpecStarBox::NeedStarAmountList() const {
  return _needStarAmountList.Get(upgradNeedStarAmount, ParseIntListColumn);
}

const std::vector<int>& SpecStarBox::PickRewardCountList() const {
  return _pickRewardCountList.Get(rewadableAmount, ParseIntListColumn);
}

int SpecStarBox::GetPickCountByBoxLevel(int boxLevel) const {
  const auto& counts = PickRewardCountList();
  // Box levels start at 1. With three counts, level 3 reads element 2, while levels 0 and 4 give
  // 0.
  if (boxLevel < 1 || static_cast<std::size_t>(boxLevel) > counts.size()) return 0;
  return counts[static_cast<std::size_t>(boxLevel - 1)];
}

int SpecStarBox::GetNextNeedStarAmount(int nextBoxLevel) const {
  // Checked only in builds with assertions; without them the clamp below turns a negative level
  // into 0.
  assert(nextBoxLevel >= 0);
  const auto& amounts = NeedStarAmountList();
  if (amounts.empty()) return 0;
  auto last = static_cast<int>(amounts.size()) - 1;
  // The level is used as the index itself, without subtracting 1, and past the end the last amount
  // repeats: with 5, 10, 20, level 1 gives 10 and level 7 gives 20.
  return amounts[static_cast<std::size_t>(std::clamp(nextBoxLevel, 0, last))];
}

// The result points into the caller's vector and is valid only while that vector is not
// reallocated.
const SpecFarm* SpecStarBox::GetConnectedFarm(const std::vector<SpecFarm>& farms) const {
  auto it = std::find_if(farms.begin(), farms.end(), [&](const SpecFarm& f) { return f.id == farmID; });
  return it == farms.end() ? nullptr : &*it;
}

void SpecStarBox::DropDerived() {
  _needStarAmountList.Drop();
  _pickRewardCountList.Drop();
}

}  // namespace croptangle::design_data
