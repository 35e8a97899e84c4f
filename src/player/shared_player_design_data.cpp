// SharedPlayerDesignData over OptionDataManager, MapDataManager and the live spec tables.
#include "player/shared_player_design_data.h"

#include <utility>

#include "design_data/map_data_manager.h"
#include "design_data/options/option_data_manager.h"
#include "design_data/version_number_parser.h"

namespace croptangle::player {

// Answers the player data's design questions from the option map, the level index and the spec
// tables. Skin rows are filtered by content version and copied, so they change only on Refresh,
// while the other lookups read their source at each call. The constructor runs Refresh once, so
// the skin lists are filled from the start.
SharedPlayerDesignData::SharedPlayerDesignData(const design_data::SpecData& specData, std::string appVersion)
    : specData_(specData), appVersion_(std::move(appVersion)) {
  Refresh();
}

void SharedPlayerDesignData::Refresh() {
  auto inEffect = [&](const std::vector<SpecSkin>& rows) {
    std::vector<SpecSkin> index;
    for (const auto& row : rows) {
      if (design_data::IsContentVersionInEffect(row.updatedVersion, appVersion_)) index.push_back(row);
    }
    return index;
  };
  // Assigning replaces the rows, so pointers to earlier elements of either list do not survive a
  // refresh.
  tileArts_ = inEffect(specData_.specTileArt);
  backgrounds_ = inEffect(specData_.specBackground);
}

int SharedPlayerDesignData::GetIntOption(std::string_view key, int defaultValue) const {
  if (key.empty()) return defaultValue;
  return design_data::OptionDataManager::GetIntOption(std::string(key), defaultValue);
}

int SharedPlayerDesignData::GetLastGID() const {
  return design_data::MapDataManager::GetLastGID();
}

std::optional<int> SharedPlayerDesignData::GetLevelRewardCoin(int gid) const {
  const auto& levels = design_data::MapDataManager::GetMapList();
  auto it = levels.find(gid);
  // An unknown level gives no value, which keeps it apart from a level whose reward is 0.
  if (it == levels.end()) return std::nullopt;
  return it->second.rewardCoin;
}

std::optional<int> SharedPlayerDesignData::FindStarBoxIdForLevel(int gid) const {
  for (const auto& box : specData_.SpecStarBoxes) {
    // Both ends are inclusive and the first matching row wins: with ranges 1-20 and 21-40, level
    // 20 gets the first box.
    if (box.startLevel <= gid && gid <= box.endLevel) return box.id;
  }
  return std::nullopt;
}

const SpecShopProduct* SharedPlayerDesignData::FindShopProduct(std::string_view productName) const {
  for (const auto& row : specData_.specShopProduct) {
    // The result points into the live table, so it must not be kept across a table change.
    if (row.product_name == productName) return &row;
  }
  return nullptr;
}

}  // namespace croptangle::player
