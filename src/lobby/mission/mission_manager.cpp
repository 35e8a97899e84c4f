// The mission manager.
#include "lobby/mission/mission_manager.h"

#include <algorithm>

#include "design_data/options/option_data_manager.h"
#include "player/player_data_manager.h"

namespace croptangle::lobby {

// Keeps the list of daily missions in step with the player record and tells listeners how many are
// complete. Init decides between a fresh draw and the stored list, PlayEvent then advances the
// missions, and CompleteMission swaps a finished one for a new one and pays for it. The option is
// read in Init and kept in active_, so a later change takes effect at the next Init.
bool MissionsEnabled() { return design_data::OptionDataManager::GetIntOption("MISSION_ENABLE", 0) == 1; }

MissionManager::MissionManager(player::PlayerDataManager& player, const MissionTable& table, std::uint64_t seed)
    : player_(player), table_(table), random_(seed) {}

std::unique_ptr<IMission> MissionManager::NewMission(int id) {
  // The fields are id, goal, progress and level: goal -1 and level 0 make the factory draw both.
  return StoredMission({id, -1, 0, 0});
}

std::unique_ptr<IMission> MissionManager::StoredMission(const player::UserMissionInfo& stored) {
  return MissionFactory::CreateMission(table_, stored, player_.GetMaxStage(), random_);
}

std::vector<int> MissionManager::IdsInList() const {
  std::vector<int> ids;
  for (const auto& m : missionList_)
    if (m) ids.push_back(m->id);
  return ids;
}

void MissionManager::Init() {
  active_ = MissionsEnabled();
  missionList_.clear();
  if (!active_) return;
  if (player_.GetDaySincePrevAccess() > 0) {
    RefreshMissionList();
    player_.ResetMissionData();
  } else {
    GetMissionByPlayerData();
  }
  StoreList();
  PlayOnCompleteCountChanged();
}

void MissionManager::RefreshMissionList() {
  missionList_.clear();
  for (int id : table_.GetRandomMission(kMissionCount, {}, random_))
    if (auto m = NewMission(id)) missionList_.push_back(std::move(m));
}

void MissionManager::GetMissionByPlayerData() {
  missionList_.clear();
  for (const auto& stored : player_.GetMissionInfo()) {
    if (static_cast<int>(missionList_.size()) >= kMissionCount) break;
    const auto present = IdsInList();
    if (std::find(present.begin(), present.end(), stored.id) != present.end()) continue;
    // A stored id that the table no longer has gives null and is dropped; the draw below fills its
    // place. With two of three left, missing is 1.
    if (auto m = StoredMission(stored)) missionList_.push_back(std::move(m));
  }
  const int missing = kMissionCount - static_cast<int>(missionList_.size());
  for (int id : table_.GetRandomMission(missing, IdsInList(), random_))
    if (auto m = NewMission(id)) missionList_.push_back(std::move(m));
}

void MissionManager::FillEmptyMission() {
  for (auto& slot : missionList_) {
    if (slot) continue;
    // The empty slot adds no id to the exclusions, so the mission just completed can be drawn
    // again.
    auto ids = table_.GetRandomMission(1, IdsInList(), random_);
    if (!ids.empty()) slot = NewMission(ids.front());
  }
  missionList_.erase(std::remove(missionList_.begin(), missionList_.end(), nullptr), missionList_.end());
}

bool MissionManager::CompleteMission(const IMission& mission) {
  if (!active_) return false;
  // Matched by address, so a fresh mission with the same id is not taken for the finished one.
  auto it = std::find_if(missionList_.begin(), missionList_.end(), [&](const auto& m) { return m.get() == &mission; });
  if (it == missionList_.end() || !(*it)->IsComplete()) return false;
  // Out of the list first: a second tap on the same row finds nothing to pay.
  std::unique_ptr<IMission> done = std::move(*it);
  // May erase slots and so invalidate `it`; from here on only `done` is used, which keeps the
  // mission alive until the return.
  FillEmptyMission();
  player_.MissionClear(done->id);
  if (!done->rewards.empty()) player_.GetReward(done->rewards, player::EarnedBy::ETC, /*usePopUp=*/true);
  player_.CompleteDailyMission();
  StoreList();
  // Saved after the reward, the counters and the list have changed, so that one save covers them.
  player_.SaveData();
  PlayOnCompleteCountChanged();
  return true;
}

int MissionManager::GetCurrentMissionCompleteCount() const {
  return static_cast<int>(
      std::count_if(missionList_.begin(), missionList_.end(), [](const auto& m) { return m && m->IsComplete(); }));
}

int MissionManager::AddOnCompleteCountChange(CompleteCountListener listener) {
  // Tokens start at 1, which lets a holder use 0 for no listener.
  const int token = nextToken_++;
  listeners_.emplace_back(token, std::move(listener));
  listeners_.back().second(GetCurrentMissionCompleteCount());
  return token;
}

void MissionManager::RemoveOnCompleteCountChange(int token) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [&](const auto& l) { return l.first == token; }),
                   listeners_.end());
}

void MissionManager::PlayOnCompleteCountChanged() {
  const int count = GetCurrentMissionCompleteCount();
  // A listener may remove itself: call a copy.
  auto listeners = listeners_;
  for (auto& [token, listener] : listeners) listener(count);
}

void MissionManager::PlayEvent(player::MissionEvent event, int value) {
  if (!active_) return;
  const int before = GetCurrentMissionCompleteCount();
  bool changed = false;
  for (auto& m : missionList_) {
    if (!m || m->IsComplete() || m->GetMissionEvent() != event) continue;
    const int was = m->currentValue;
    m->AddProgress(value);
    // Compared by value because AddProgress may ignore the event, as a stage_clear does for
    // another level; then nothing is stored.
    changed = changed || m->currentValue != was;
  }
  if (!changed) return;
  StoreList();
  // Progress that completes nothing is stored without a call to the listeners.
  if (GetCurrentMissionCompleteCount() != before) PlayOnCompleteCountChanged();
}

std::vector<player::UserMissionInfo> MissionManager::CurrentMissions() const {
  std::vector<player::UserMissionInfo> out;
  for (const auto& m : missionList_)
    if (m) out.push_back({m->id, m->completeValue, m->currentValue, m->GetGoalStage()});
  return out;
}

void MissionManager::StoreList() { player_.SaveUserMissionData(); }

}  // namespace croptangle::lobby
