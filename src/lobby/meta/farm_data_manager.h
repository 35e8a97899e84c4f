// FarmDataManager: the farm table with its field index, farm ownership and harvest totals by level, the next
// harvest date, the growth phase rule, the daily harvest count, and the ad-bonus rules.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "design_data/spec_farm.h"
#include "engine/base/preference_store.h"
#include "lobby/meta/crops_type.h"
#include "player/date_time.h"
#include "player/player_data_manager.h"

namespace croptangle::lobby {

using design_data::SpecFarm;
using player::DateTime;

// One farm field as the tables define it.
struct FarmFieldData {
  int fieldID = 0;
  int fieldIndex = 0;  // position within its farm record
  int unlockLevel = 0;
  int farmID = 0;  // the record the field belongs to (looked up through GetDataByID)
};

// Growth phases of a crop.
inline constexpr int kCropMaxCrowPhase = 3;
// Seconds a crop's harvest takes before it grows again (also the icons' flight time).
inline constexpr double kHarvestCropTweenSeconds = 1.5;

// The phase of an owned field `remainSeconds` before the harvest: the interval is cut in three (integer
// division); 3 within the last third, 2 within the second, else 1.
int GrowthPhase(std::int64_t remainSeconds, int harvestIntervalSeconds);

// The harvest ad bonus: `percent` per cent of `total` coins, computed in integers so that no coin is lost to
// a floating-point cut (250 coins at 20 per cent give 50).
int AdHarvestBonus(int total, int percent);

// The remaining time as "hh:mm:ss"; "00:00:00" when none is left. Hours are not capped at 24.
std::string FormatRemainTime(std::int64_t remainSeconds);

class FarmDataManager {
 public:
  static constexpr const char* kLastHarvestDayKey = "LastHarvestDay";
  static constexpr const char* kMaxLevelHarvestedKey = "max_level_harvested_key";

  // The player data and the store must outlive the manager. The clock is the player data's.
  FarmDataManager(player::PlayerDataManager& player, engine::PreferenceStore& store);

  // Start-up, after the tables and the player record are loaded.
  void Init(const std::vector<SpecFarm>& records);
  // A table update from the server: known ids are updated in place, new ids appended; the field index is
  // rebuilt.
  void RefreshFarmSpecData(const std::vector<SpecFarm>& records);

  const SpecFarm* GetDataByID(int id) const;
  // The first record in table order whose level range holds `level`, or null.
  const SpecFarm* GetDataByLevel(int level) const;
  const FarmFieldData* GetFarmFieldDataByFieldID(int fieldID) const;
  const std::vector<SpecFarm>& Records() const { return specFarms; }
  const std::map<int, FarmFieldData>& Fields() const { return dicFarmFieldsByFieldID; }

  // A farm is the player's own once its last level is cleared.
  bool IsOwned(const SpecFarm& farm) const;
  bool HasMyFarmLeastOne() const;
  int GetMyFarmAmount() const;
  // The coins of every farm owned at `level` (endLevel <= level).
  int GetRewardCoinTotalAmountByLevel(int level) const;
  // The distinct crop kinds of the fields of the farms owned at `level`, in table order.
  std::vector<CropsType> GetCropsTypeByLevel(int level) const;

  // ---- harvest timing ----
  const DateTime& NextHarvestDate() const { return nextHarvestDate_; }
  // Now + "HARVEST_INTERVAL_TIME", in memory and in the player record.
  void RefreshNextHarvestDate();
  // The harvest is ready at once (in memory only: after a restart the stored date applies again).
  void HarvestTimeReachImmedate();
  std::int64_t SecondsUntilHarvest() const;
  // False while the date is only the placeholder a year away that a player with no farm starts with: it
  // is no time to count down, and stays until the first farm's new-crop popup makes the harvest ready (or a
  // harvest sets the next date).
  bool HasHarvestDate() const { return !datePlaceholder_; }
  bool IsHarvestReady() const { return SecondsUntilHarvest() <= 0; }
  int HarvestIntervalTime() const;

  // ---- counters ----
  // Sets the day's harvest count to 0 when "LastHarvestDay" is empty or a whole day has passed since it.
  void DailyCheck();
  // Whether the harvest popup offers the rewarded-ad bonus (level and ad-count rules).
  bool IsAdHarvestOffered() const;
  int AdHarvestCostPer() const;
  // The player harvested while standing on the game's last level, and has cleared nothing higher since.
  bool HarvestedAtLastLevel() const;

  player::PlayerDataManager& Player() const { return player_; }
  engine::PreferenceStore& Store() const { return store_; }
  DateTime Now() const { return player_.Clock().LocalNow(); }

 private:
  void RebuildFields();

  player::PlayerDataManager& player_;
  engine::PreferenceStore& store_;
  std::vector<SpecFarm> specFarms;
  std::map<int, std::size_t> dicSpecFarm;  // id -> position in specFarms
  std::map<int, FarmFieldData> dicFarmFieldsByFieldID;
  DateTime nextHarvestDate_;
  bool datePlaceholder_ = false;
};

}  // namespace croptangle::lobby
