// What the player data reads from the design tables (options, levels, star boxes, skins, shop products), as
// an interface, with a plain table-backed implementation and the option keys and defaults it uses.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design_data/options/spec_option.h"
#include "design_data/spec_shop_product.h"
#include "design_data/spec_skin.h"
#include "puzzle/game_item_type.h"

namespace croptangle::player {

using design_data::SpecOption;
using design_data::SpecShopProduct;
using design_data::SpecSkin;

class PlayerDesignData {
 public:
  virtual ~PlayerDesignData() = default;
  // The option's integer value, or `defaultValue` when the key is missing or does not parse.
  virtual int GetIntOption(std::string_view key, int defaultValue) const = 0;
  // The highest playable level number (0 without levels).
  virtual int GetLastGID() const = 0;
  // The level row's `rewardCoin`; none when the level has no row.
  virtual std::optional<int> GetLevelRewardCoin(int gid) const = 0;
  // The first star box (in table order) whose level range holds `gid`.
  virtual std::optional<int> FindStarBoxIdForLevel(int gid) const = 0;
  // The skin indexes (rows in effect for this version), in index order.
  virtual const std::vector<SpecSkin>& TileArts() const = 0;
  virtual const std::vector<SpecSkin>& Backgrounds() const = 0;
  virtual const SpecShopProduct* FindShopProduct(std::string_view productName) const = 0;
};

// Option keys and defaults read by the player data.
namespace options {
struct IntOption {
  std::string_view key;
  int defaultValue;
};
inline constexpr IntOption kMaxLevel{"MAX_LEVEL", 200};
inline constexpr IntOption kOwnCoin{"OWN_COIN", 1000};
inline constexpr IntOption kOwnItemUndo{"OWN_ITEM_UNDO", 3};
inline constexpr IntOption kOwnItemHint{"OWN_ITEM_HINT", 3};
inline constexpr IntOption kOwnItemShuffle{"OWN_ITEM_SHUFFLE", 3};
inline constexpr IntOption kOwnItemStockOver{"OWN_ITEM_STOCK_OVER", 3};
inline constexpr IntOption kOwnItemFreeRound{"OWN_ITEM_ FREE_ROUND", 2};  // the blank is part of the key
inline constexpr IntOption kInterstitialShowLevel{"INTERSTITIAL_SHOW_LEVEL", 10};
inline constexpr IntOption kHarvestIntervalTime{"HARVEST_INTERVAL_TIME", 3600};
inline constexpr IntOption kDailyMissionCompleteCount{"DAILY_MISSION_COMPLETE_COUNT", 5};
inline constexpr IntOption kAchieveScoreMission{"ACHIEVE_SCORE_MISSION", 1};
inline constexpr IntOption kAchieveScoreTotalMission{"ACHIEVE_SCORE_TOTALMISSION", 5};
inline constexpr IntOption kStartPackOpenMinute{"START_PACK_OPEN_MINUTE", 1440};
inline constexpr IntOption kAdShopReviveCount{"AD_SHOP_REVIVE_COUNT", 3};
inline constexpr IntOption kAdShopReviveTime{"AD_SHOP_REVIVE_TIME", 600};
inline constexpr IntOption kAdShopReviveResetTime{"AD_SHOP_REVIVE_RESET_TIME", 86400};
inline constexpr IntOption kAdHarvestLevelStart{"AD_HARVEST_LEVEL_START", 28};
inline constexpr IntOption kAdHarvestIntervalTimes{"AD_HARVEST_INTERVAL_TIMES", 2};
// The release level of an in-play item; 0 for the other item types.
IntOption ItemReleaseLevel(puzzle::GameItemType itemType);
}  // namespace options

inline int GetOption(const PlayerDesignData& design, options::IntOption option) {
  return design.GetIntOption(option.key, option.defaultValue);
}

// Reads an integer option value: an optional sign and digits with blanks around; none otherwise.
std::optional<int> ParseOptionInt(std::string_view text);

// Design data held in plain tables, filled by the caller (the tools, tests, and the game until the shared
// indexes take over).
class TablePlayerDesignData final : public PlayerDesignData {
 public:
  struct StarBoxRange {
    int id = 0;
    int startLevel = 0;
    int endLevel = 0;
  };

  // The first row of a repeated key wins.
  void SetOptions(const std::vector<SpecOption>& rows);
  void SetOption(std::string key, std::string value) { options_[std::move(key)] = std::move(value); }
  // Levels above "MAX_LEVEL" are left out of the playable levels, as the level index does.
  void SetLevel(int gid, int rewardCoin) { levels_[gid] = rewardCoin; }
  void SetStarBoxes(std::vector<StarBoxRange> boxes) { starBoxes_ = std::move(boxes); }
  void SetTileArts(std::vector<SpecSkin> rows) { tileArts_ = std::move(rows); }
  void SetBackgrounds(std::vector<SpecSkin> rows) { backgrounds_ = std::move(rows); }
  void SetShopProducts(std::vector<SpecShopProduct> rows) { shop_ = std::move(rows); }

  int GetIntOption(std::string_view key, int defaultValue) const override;
  int GetLastGID() const override;
  std::optional<int> GetLevelRewardCoin(int gid) const override;
  std::optional<int> FindStarBoxIdForLevel(int gid) const override;
  const std::vector<SpecSkin>& TileArts() const override { return tileArts_; }
  const std::vector<SpecSkin>& Backgrounds() const override { return backgrounds_; }
  const SpecShopProduct* FindShopProduct(std::string_view productName) const override;

 private:
  std::map<std::string, std::string, std::less<>> options_;
  std::map<int, int> levels_;
  std::vector<StarBoxRange> starBoxes_;
  std::vector<SpecSkin> tileArts_;
  std::vector<SpecSkin> backgrounds_;
  std::vector<SpecShopProduct> shop_;
};

}  // namespace croptangle::player
