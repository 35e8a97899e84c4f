// Daily missions: the usable mission table, the mission kinds (IMission and the Mission_* classes) and
// the factory that makes them from table rows or from the player's stored list.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "design_data/reward_type.h"
#include "design_data/spec_mission.h"
#include "player/player_types.h"
#include "player/user_data.h"
#include "puzzle/random_source.h"

namespace croptangle::lobby {

using player::MissionEvent;

struct MissionData {
  design_data::SpecMission spec;
};

// The missions in effect, by id: table order, a repeated id skipped, rows whose updatedVersion is above
// `appVersion` left out.
class MissionTable {
 public:
  static MissionTable Build(const std::vector<design_data::SpecMission>& rows, std::string_view appVersion);
  const MissionData* GetMissionData(int id) const;
  // `count` ids drawn uniformly without repeats from the table minus `excludedID`; fewer when the table
  // has fewer.
  std::vector<int> GetRandomMission(int count, const std::vector<int>& excludedID, puzzle::RandomSource& random) const;
  std::size_t Size() const { return order_.size(); }

 private:
  std::map<int, MissionData> missions_;
  std::vector<int> order_;
};

class IMission {
 public:
  IMission(const MissionData& data, int completeValue);
  virtual ~IMission() = default;

  virtual MissionEvent GetMissionEvent() const = 0;
  // Adds progress from an event's value: currentValue = min(completeValue, currentValue + value).
  virtual void AddProgress(int value);
  // The goal for a new mission: a whole number from min to max inclusive.
  virtual int GetCompleteValue(int min, int max, puzzle::RandomSource& random) const;
  // The description's parameter (the goal count).
  virtual int GetDescParamValue() const { return completeValue; }
  // The level the mission asks for, kept in the stored list (0: the kind asks for none).
  virtual int GetGoalStage() const { return 0; }

  bool IsComplete() const { return currentValue >= completeValue; }

  int id = 0;
  int currentValue = 0;
  int completeValue = 1;
  std::string descKey;
  std::vector<design_data::RewardData> rewards;
};

// The kinds whose progress is the event's value.
template <MissionEvent E>
class CountingMission : public IMission {
 public:
  using IMission::IMission;
  MissionEvent GetMissionEvent() const override { return E; }
};

using Mission_Undo_Use = CountingMission<MissionEvent::Undo_Use>;
using Mission_Hint_Use = CountingMission<MissionEvent::Hint_Use>;
using Mission_Shuffle_Use = CountingMission<MissionEvent::Shuffle_Use>;
using Mission_Clear_Count = CountingMission<MissionEvent::Clear_Count>;
using Mission_Tile_Match = CountingMission<MissionEvent::Tile_Match>;
using Mission_Watch_Ad = CountingMission<MissionEvent::Watch_Ad>;
using Mission_Spend_Coin = CountingMission<MissionEvent::Spend_Coin>;
using Mission_Play_Time = CountingMission<MissionEvent::Play_Time>;

// Clear one given level: goal 1, progress only from that level's number.
class Mission_Stage_Clear final : public IMission {
 public:
  Mission_Stage_Clear(const MissionData& data, int completeValue, int goalStage)
      : IMission(data, completeValue), goalStage(goalStage) {}
  MissionEvent GetMissionEvent() const override { return MissionEvent::Stage_Clear; }
  void AddProgress(int value) override;
  int GetCompleteValue(int, int, puzzle::RandomSource&) const override { return 1; }
  int GetDescParamValue() const override { return goalStage; }
  int GetGoalStage() const override { return goalStage; }

  int goalStage = 1;
};

class MissionFactory {
 public:
  // A mission of the row's kind (none for an unknown goal text). `completeCount` -1 draws the goal; a
  // "stage_clear" takes `goalStage` as its level, or with 0 draws it from 1 to `maxClearedLevel` (1 when
  // none is cleared).
  static std::unique_ptr<IMission> CreateMission(const MissionData& missionData, int completeCount,
                                                 int maxClearedLevel, puzzle::RandomSource& random,
                                                 int goalStage = 0);
  // A stored mission: the row by id, the stored goal and level, then the stored progress.
  static std::unique_ptr<IMission> CreateMission(const MissionTable& table, const player::UserMissionInfo& stored,
                                                 int maxClearedLevel, puzzle::RandomSource& random);
};

}  // namespace croptangle::lobby
