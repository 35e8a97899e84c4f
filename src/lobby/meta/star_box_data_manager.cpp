// The star-box table, its lookups and the box-level rule.
#include "lobby/meta/star_box_data_manager.h"

#include <algorithm>

namespace croptangle::lobby {

void StarBoxDataManager::Init(const std::vector<SpecStarBox>& records) {
  specStarBoxes = records;
  RebuildIndex();
}

// The index holds positions, not pointers, so it stays valid when the table grows. If an id occurs
// twice, emplace keeps the first record.
void StarBoxDataManager::RebuildIndex() {
  dicSpec.clear();
  for (std::size_t i = 0; i < specStarBoxes.size(); ++i) dicSpec.emplace(specStarBoxes[i].id, i);
}

// Records absent from the update stay as they are. Appending may move the table's storage, so
// pointers from the lookups should not be kept across this call.
void StarBoxDataManager::RefreshStarBoxData(const std::vector<SpecStarBox>& records) {
  for (const SpecStarBox& in : records) {
    auto it = dicSpec.find(in.id);
    if (it == dicSpec.end()) {
      // The size is read before the append, which makes it the new record's position.
      dicSpec.emplace(in.id, specStarBoxes.size());
      specStarBoxes.push_back(in);
      specStarBoxes.back().DropDerived();
      continue;
    }
    SpecStarBox& known = specStarBoxes[it->second];
    known.farmID = in.farmID;
    known.startLevel = in.startLevel;
    known.endLevel = in.endLevel;
    known.rewadableAmount = in.rewadableAmount;
    known.upgradNeedStarAmount = in.upgradNeedStarAmount;
    known.DropDerived();
  }
}

const SpecStarBox* StarBoxDataManager::GetSpecByUserLevel(int level) const {
  for (const SpecStarBox& box : specStarBoxes) {
    // Both ends of the range count as inside.
    if (box.startLevel <= level && level <= box.endLevel) return &box;
  }
  return nullptr;
}

const SpecStarBox* StarBoxDataManager::GetSpecData(int id) const {
  auto it = dicSpec.find(id);
  return it == dicSpec.end() ? nullptr : &specStarBoxes[it->second];
}

bool StarBoxDataManager::DidGetAllReward(int id) const {
  return player_.DidGetStarBoxHarvest(id) && player_.DidGetPickGameReward(id);
}

// Counting does not depend on the thresholds being sorted. With 10, 20 and 30, 20 stars give level
// 2, while 5 stars reach none and still give level 1.
int BoxLevelFromStars(const SpecStarBox& box, int stars) {
  const auto& thresholds = box.NeedStarAmountList();
  int level = static_cast<int>(
      std::count_if(thresholds.begin(), thresholds.end(), [stars](int need) { return need <= stars; }));
  return std::max(1, level);
}

}  // namespace croptangle::lobby
