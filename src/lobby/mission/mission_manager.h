// MissionManager: the three daily missions, their progress from the game's mission events, completing
// (and paying) a mission, refilling and redrawing the list, and the stored list in the player record.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/base/lifetime.h"
#include "lobby/mission/mission.h"
#include "player/player_outlets.h"

namespace croptangle::player {
class PlayerDataManager;
}

namespace croptangle::lobby {

// The module's switch: the option "MISSION_ENABLE" (1 on). Off, as the game ships, the manager keeps no
// missions, ignores every event and pays nothing, and no mission screen is shown.
bool MissionsEnabled();

class MissionManager final : public player::PlayerMissionTracker {
 public:
  static constexpr int kMissionCount = 3;

  // `player` and `table` must outlive the manager. `seed` starts its random draws.
  MissionManager(player::PlayerDataManager& player, const MissionTable& table, std::uint64_t seed);

  // A new day: three fresh missions and the daily counters reset; else the stored list.
  void Init();
  void RefreshMissionList();
  void GetMissionByPlayerData();
  void FillEmptyMission();
  // Completes a finished mission: its slot is refilled, the record counts it, its rewards are paid once
  // (the mission leaves the list before anything is paid), and the record is saved. False (nothing done)
  // for a mission that is not in the list or not finished.
  bool CompleteMission(const IMission& mission);

  // Ends with the manager: screens that may outlive it (the lobby's badge at quit) check it before they
  // take their listeners out.
  engine::LifetimeRef Life() const { return life_; }

  // The list; an entry may be null between completing and refilling.
  const std::vector<std::unique_ptr<IMission>>& GetMissionList() const { return missionList_; }
  int GetCurrentMissionCompleteCount() const;

  using CompleteCountListener = std::function<void(int)>;
  // Registers `listener` and calls it at once with the current count; returns its token.
  int AddOnCompleteCountChange(CompleteCountListener listener);
  void RemoveOnCompleteCountChange(int token);
  void PlayOnCompleteCountChanged();

  // PlayerMissionTracker: advances the missions of that event (only when the module is on).
  void PlayEvent(player::MissionEvent event, int value) override;
  std::vector<player::UserMissionInfo> CurrentMissions() const override;

  bool IsActive() const { return active_; }

 private:
  // A fresh mission of this id (goal and level drawn), or one from the stored list.
  std::unique_ptr<IMission> NewMission(int id);
  std::unique_ptr<IMission> StoredMission(const player::UserMissionInfo& stored);
  std::vector<int> IdsInList() const;
  void StoreList();

  player::PlayerDataManager& player_;
  const MissionTable& table_;
  puzzle::Xoshiro256RandomSource random_;
  std::vector<std::unique_ptr<IMission>> missionList_;
  std::vector<std::pair<int, CompleteCountListener>> listeners_;
  int nextToken_ = 1;
  bool active_ = false;
  engine::Lifetime life_;
};

// The player data's mission calls, forwarded to the manager once it exists (the player data is made first).
class PlayerMissionRelay final : public player::PlayerMissionTracker {
 public:
  void SetTarget(player::PlayerMissionTracker* target) { target_ = target; }
  void PlayEvent(player::MissionEvent event, int value) override {
    if (target_) target_->PlayEvent(event, value);
  }
  std::vector<player::UserMissionInfo> CurrentMissions() const override {
    return target_ ? target_->CurrentMissions() : std::vector<player::UserMissionInfo>{};
  }

 private:
  player::PlayerMissionTracker* target_ = nullptr;
};

}  // namespace croptangle::lobby
