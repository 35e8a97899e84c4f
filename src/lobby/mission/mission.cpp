// The mission table, kinds and factory.
#include "lobby/mission/mission.h"

#include <algorithm>

#include "design_data/version_number_parser.h"

namespace croptangle::lobby {

// Turns mission rows into missions the player can work on. Build keeps the usable rows,
// GetRandomMission picks ids from them, and CreateMission looks an id up and makes the object
// whose class fits the row's goal text. That object then takes event values through AddProgress
// until currentValue reaches completeValue.
MissionTable MissionTable::Build(const std::vector<design_data::SpecMission>& rows, std::string_view appVersion) {
  MissionTable table;
  for (const auto& row : rows) {
    // Looks at kept rows only: when the first row of an id is not in effect, a later row with the
    // same id can still be used.
    if (table.missions_.count(row.id)) continue;
    if (!design_data::IsContentVersionInEffect(row.updatedVersion, appVersion)) continue;
    table.missions_.emplace(row.id, MissionData{row});
    table.order_.push_back(row.id);
  }
  return table;
}

const MissionData* MissionTable::GetMissionData(int id) const {
  auto it = missions_.find(id);
  return it == missions_.end() ? nullptr : &it->second;
}

std::vector<int> MissionTable::GetRandomMission(int count, const std::vector<int>& excludedID,
                                                puzzle::RandomSource& random) const {
  std::vector<int> candidates;
  for (int id : order_)
    if (std::find(excludedID.begin(), excludedID.end(), id) == excludedID.end()) candidates.push_back(id);
  std::vector<int> drawn;
  while (static_cast<int>(drawn.size()) < count && !candidates.empty()) {
    const auto i = static_cast<std::size_t>(random.Below(static_cast<int>(candidates.size())));
    drawn.push_back(candidates[i]);
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return drawn;
}

// A goal below 1 becomes 1, since with a goal of 0 IsComplete would hold before any progress.
IMission::IMission(const MissionData& data, int completeValue_)
    : id(data.spec.id), completeValue(std::max(1, completeValue_)), descKey(data.spec.missionScript) {
  const std::pair<int, int> pairs[] = {{data.spec.rewardType1, data.spec.rewardAmount1},
                                       {data.spec.rewardType2, data.spec.rewardAmount2},
                                       {data.spec.rewardType3, data.spec.rewardAmount3}};
  for (const auto& [type, amount] : pairs)
    if (type != 0 && amount > 0) rewards.push_back({static_cast<design_data::RewardType>(type), amount});
}

void IMission::AddProgress(int value) {
  if (value <= 0) return;
  // Summed as long long so that a large value cannot overflow before the cap: at 8 of 10, a value
  // of 5 gives 13, kept as 10.
  currentValue = static_cast<int>(std::min<long long>(completeValue, static_cast<long long>(currentValue) + value));
}

int IMission::GetCompleteValue(int min, int max, puzzle::RandomSource& random) const {
  if (max < min) std::swap(min, max);
  // With min at least 1 the goal stays positive and the span fits an int. A row with 5 and 3 is
  // swapped to 3 and 5, so Below(3) adds 0 to 2.
  min = std::max(1, min);
  max = std::max(min, max);
  return min + random.Below(max - min + 1);
}

void Mission_Stage_Clear::AddProgress(int value) {
  // The value is a level number here, not an amount, so a match counts as 1.
  if (value == goalStage) IMission::AddProgress(1);
}

namespace {

template <class M>
std::unique_ptr<IMission> Make(const MissionData& data, int completeCount, int min, int max,
                               puzzle::RandomSource& random) {
  // The goal is drawn through the kind's own rule, so a probe of the kind is made first.
  M probe(data, 1);
  // Only -1 draws a goal; a stored goal passes through unchanged, so a reloaded mission keeps its
  // target.
  const int goal = completeCount == -1 ? probe.GetCompleteValue(min, max, random) : completeCount;
  return std::make_unique<M>(data, goal);
}

}  // namespace

std::unique_ptr<IMission> MissionFactory::CreateMission(const MissionData& missionData, int completeCount,
                                                        int maxClearedLevel, puzzle::RandomSource& random,
                                                        int goalStage) {
  const auto& s = missionData.spec;
  const int min = s.missionValueMin, max = s.missionValueMax;
  const std::string& goal = s.missionGoal;
  if (goal == "undo_use") return Make<Mission_Undo_Use>(missionData, completeCount, min, max, random);
  if (goal == "hint_use") return Make<Mission_Hint_Use>(missionData, completeCount, min, max, random);
  if (goal == "shuffle_use") return Make<Mission_Shuffle_Use>(missionData, completeCount, min, max, random);
  if (goal == "clear_count") return Make<Mission_Clear_Count>(missionData, completeCount, min, max, random);
  if (goal == "tile_match") return Make<Mission_Tile_Match>(missionData, completeCount, min, max, random);
  if (goal == "watch_ad") return Make<Mission_Watch_Ad>(missionData, completeCount, min, max, random);
  if (goal == "spend_coin") return Make<Mission_Spend_Coin>(missionData, completeCount, min, max, random);
  if (goal == "play_time") return Make<Mission_Play_Time>(missionData, completeCount, min, max, random);
  if (goal == "stage_clear") {
    // A stored level is kept. With 20 levels cleared the draw gives 1 to 20; with none, Below(1)
    // leaves level 1.
    if (goalStage <= 0) goalStage = 1 + random.Below(std::max(1, maxClearedLevel));
    return std::make_unique<Mission_Stage_Clear>(missionData, 1, goalStage);
  }
  return nullptr;
}

std::unique_ptr<IMission> MissionFactory::CreateMission(const MissionTable& table,
                                                        const player::UserMissionInfo& stored, int maxClearedLevel,
                                                        puzzle::RandomSource& random) {
  const MissionData* data = table.GetMissionData(stored.id);
  if (!data) return nullptr;
  auto mission = CreateMission(*data, stored.goalCount, maxClearedLevel, random, stored.goalStage);
  // Set directly because AddProgress of a stage_clear would read the number as a level. The clamp
  // fits the record to the goal: 7 of 5 becomes 5, and -2 becomes 0.
  if (mission) mission->currentValue = std::clamp(stored.progressCount, 0, mission->completeValue);
  return mission;
}

}  // namespace croptangle::lobby
