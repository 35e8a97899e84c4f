// The farm table, ownership and totals, harvest timing, growth phases and the harvest counters.
#include "lobby/meta/farm_data_manager.h"

#include <algorithm>
#include <string_view>

#include "design_data/options/option_data_manager.h"
#include "player/player_design_data.h"

namespace croptangle::lobby {
namespace {

// Combines the farm table with the player's record to tell which farms are owned, what they pay
// and when the next harvest is due. Init has to run before the queries: it fills the table and its
// id index, settles the harvest date and derives the field index. Ownership is not stored but
// worked out from the player's highest stage at each call. The id index holds positions in the
// table, which stay valid because a refresh overwrites or appends records and never removes one.
constexpr std::int64_t kDaySeconds = 24 * 60 * 60;
constexpr std::int64_t kYearSeconds = 365 * kDaySeconds;

// The comma-separated integers of a list column; a piece that does not read counts as 0 so that the
// pieces keep their positions.
std::vector<int> ParseIntsKeepingPositions(const std::string& text) {
  std::vector<int> out;
  // Without this, an empty column would yield a single 0, since the loop adds a piece before it
  // looks for the end. "4,,6" gives 4, 0, 6.
  if (text.empty()) return out;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = text.find(',', start);
    std::string_view piece(text.data() + start, (comma == std::string::npos ? text.size() : comma) - start);
    out.push_back(design_data::OptionDataManager::ParseInt(piece).value_or(0));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

int GrowthPhase(std::int64_t remainSeconds, int harvestIntervalSeconds) {
  // An interval of 100 gives a step of 33: up to 33 seconds left is phase 3, 34 to 66 is phase 2,
  // and 67 or more is phase 1. An overdue harvest has negative seconds and stays in phase 3.
  const std::int64_t step = harvestIntervalSeconds / 3;
  if (remainSeconds <= step) return 3;
  if (remainSeconds <= 2 * step) return 2;
  return 1;
}

int AdHarvestBonus(int total, int percent) {
  if (total <= 0 || percent <= 0) return 0;
  // Widened before multiplying, since total times percent can exceed an int. The division rounds
  // down: 99 coins at 20 per cent give 19.
  const std::int64_t bonus = static_cast<std::int64_t>(total) * percent / 100;
  return static_cast<int>(std::min<std::int64_t>(bonus, INT32_MAX));
}

std::string FormatRemainTime(std::int64_t remainSeconds) {
  if (remainSeconds < 0) remainSeconds = 0;
  // 3725 seconds split into 1, 2 and 5, shown as "01:02:05".
  const std::int64_t h = remainSeconds / 3600, m = remainSeconds / 60 % 60, s = remainSeconds % 60;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(h),
                static_cast<long long>(m), static_cast<long long>(s));
  return buffer;
}

FarmDataManager::FarmDataManager(player::PlayerDataManager& player, engine::PreferenceStore& store)
    : player_(player), store_(store) {}

int FarmDataManager::HarvestIntervalTime() const {
  return player::GetOption(player_.Design(), player::options::kHarvestIntervalTime);
}

void FarmDataManager::Init(const std::vector<SpecFarm>& records) {
  specFarms = records;
  dicSpecFarm.clear();
  // When an id repeats, emplace keeps the position of the first record.
  for (std::size_t i = 0; i < specFarms.size(); ++i) dicSpecFarm.emplace(specFarms[i].id, i);
  // Before level 5 no farm can be owned: the harvest is put a year away and not stored.
  datePlaceholder_ = player_.GetNextLevel() <= 4;
  if (!datePlaceholder_) {
    nextHarvestDate_ = player_.GetNextHarvestDate();
  } else {
    nextHarvestDate_ = Now().AddSeconds(kYearSeconds);
  }
  RebuildFields();
  DailyCheck();
}

void FarmDataManager::RefreshFarmSpecData(const std::vector<SpecFarm>& records) {
  for (const SpecFarm& in : records) {
    auto it = dicSpecFarm.find(in.id);
    if (it == dicSpecFarm.end()) {
      // The size is read before the push, so it is the position the new record is about to take.
      dicSpecFarm.emplace(in.id, specFarms.size());
      specFarms.push_back(in);
    } else {
      specFarms[it->second] = in;
    }
  }
  for (SpecFarm& farm : specFarms) farm.DropDerived();
  RebuildFields();
}

void FarmDataManager::RebuildFields() {
  dicFarmFieldsByFieldID.clear();
  for (const SpecFarm& farm : specFarms) {
    const std::vector<int> ids = ParseIntsKeepingPositions(farm.fieldIds);
    const std::vector<int> unlocks = ParseIntsKeepingPositions(farm.fieldUnlockLevel);
    // A fieldCount beyond the listed ids is a table error; only the listed fields exist.
    const int count = std::min<int>(farm.fieldCount, static_cast<int>(ids.size()));
    for (int i = 0; i < count; ++i) {
      FarmFieldData field;
      field.fieldID = ids[static_cast<std::size_t>(i)];
      field.fieldIndex = i;
      // A field with no matching entry in the unlock list gets level 0.
      field.unlockLevel = i < static_cast<int>(unlocks.size()) ? unlocks[static_cast<std::size_t>(i)] : 0;
      field.farmID = farm.id;
      // A field id listed by several farms ends up with the last one in table order.
      dicFarmFieldsByFieldID[field.fieldID] = field;
    }
  }
}

// The pointer leads into the vector, so don't keep it across Init or RefreshFarmSpecData, which
// may move the records.
const SpecFarm* FarmDataManager::GetDataByID(int id) const {
  auto it = dicSpecFarm.find(id);
  return it == dicSpecFarm.end() ? nullptr : &specFarms[it->second];
}

const SpecFarm* FarmDataManager::GetDataByLevel(int level) const {
  for (const SpecFarm& farm : specFarms) {
    if (farm.startLevel <= level && level <= farm.endLevel) return &farm;
  }
  return nullptr;
}

const FarmFieldData* FarmDataManager::GetFarmFieldDataByFieldID(int fieldID) const {
  auto it = dicFarmFieldsByFieldID.find(fieldID);
  return it == dicFarmFieldsByFieldID.end() ? nullptr : &it->second;
}

bool FarmDataManager::IsOwned(const SpecFarm& farm) const {
  return farm.endLevel <= player_.GetMaxStage();
}

bool FarmDataManager::HasMyFarmLeastOne() const {
  return GetMyFarmAmount() > 0;
}

int FarmDataManager::GetMyFarmAmount() const {
  return static_cast<int>(
      std::count_if(specFarms.begin(), specFarms.end(), [this](const SpecFarm& f) { return IsOwned(f); }));
}

int FarmDataManager::GetRewardCoinTotalAmountByLevel(int level) const {
  std::int64_t total = 0;
  for (const SpecFarm& farm : specFarms) {
    if (farm.endLevel <= level) total += farm.rewardCoin;
  }
  return static_cast<int>(std::clamp<std::int64_t>(total, 0, INT32_MAX));
}

// Fields are walked by ascending id, so crops come out in the order of their lowest field id. A
// farm without listed fields adds nothing.
std::vector<CropsType> FarmDataManager::GetCropsTypeByLevel(int level) const {
  std::vector<CropsType> out;
  for (const auto& [id, field] : dicFarmFieldsByFieldID) {
    const SpecFarm* farm = GetDataByID(field.farmID);
    if (farm == nullptr || farm->endLevel > level) continue;
    CropsType type = CropsTypeFromInt(farm->cropsType);
    if (std::find(out.begin(), out.end(), type) == out.end()) out.push_back(type);
  }
  return out;
}

void FarmDataManager::RefreshNextHarvestDate() {
  player_.SetNextHarvestDate();
  // Read back from the record after the setter has run, so that memory holds the date as stored.
  nextHarvestDate_ = player::ReadLocalDateTime(player_.Data().userFarmData.nextHarvestTime);
  datePlaceholder_ = false;
}

void FarmDataManager::HarvestTimeReachImmedate() {
  nextHarvestDate_ = Now();
  datePlaceholder_ = false;
}

std::int64_t FarmDataManager::SecondsUntilHarvest() const {
  // Zero or negative once the harvest is due, which is what IsHarvestReady tests.
  return nextHarvestDate_.ToSeconds() - Now().ToSeconds();
}

void FarmDataManager::DailyCheck() {
  auto last = player::ParseLocalDateTime(store_.GetString(kLastHarvestDayKey, ""));
  // Counts elapsed seconds, not calendar days: a harvest at 18:00 checked at 09:00 the next
  // morning is 15 hours old and keeps the count. An unreadable date clears it.
  if (!last || Now().ToSeconds() - last->ToSeconds() >= kDaySeconds) player_.ClearTodayHarvestCount();
}

bool FarmDataManager::IsAdHarvestOffered() const {
  return player_.GetAdData().IsShowAdHarvest();
}

int FarmDataManager::AdHarvestCostPer() const {
  return player::GetOption(player_.Design(), {"AD_HARVEST_COST_PER", 20});
}

bool FarmDataManager::HarvestedAtLastLevel() const {
  auto stored = store_.GetInt(kMaxLevelHarvestedKey);
  // Equality makes this false again as soon as the highest stage rises, and a missing entry is
  // false too.
  return stored && *stored == player_.GetMaxStage();
}

}  // namespace croptangle::lobby
