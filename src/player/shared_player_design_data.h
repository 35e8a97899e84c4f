// The player data's view of the game's shared design indexes: the option map, the level index and the live
// spec tables.
#pragma once

#include <string>
#include <vector>

#include "design_data/spec_data.h"
#include "player/player_design_data.h"

namespace croptangle::player {

// Reads OptionDataManager and MapDataManager at each call. Star boxes and shop products are read from the
// live `specData`; the skin indexes are rebuilt by Refresh() (rows whose content version is not in effect
// for `appVersion` are left out), which the owner calls whenever the tables change.
class SharedPlayerDesignData final : public PlayerDesignData {
 public:
  SharedPlayerDesignData(const design_data::SpecData& specData, std::string appVersion);
  void Refresh();

  int GetIntOption(std::string_view key, int defaultValue) const override;
  int GetLastGID() const override;
  std::optional<int> GetLevelRewardCoin(int gid) const override;
  std::optional<int> FindStarBoxIdForLevel(int gid) const override;
  const std::vector<SpecSkin>& TileArts() const override { return tileArts_; }
  const std::vector<SpecSkin>& Backgrounds() const override { return backgrounds_; }
  const SpecShopProduct* FindShopProduct(std::string_view productName) const override;

 private:
  const design_data::SpecData& specData_;
  std::string appVersion_;
  std::vector<SpecSkin> tileArts_;
  std::vector<SpecSkin> backgrounds_;
};

}  // namespace croptangle::player
