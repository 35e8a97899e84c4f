// A PlayerDataManager on an in-memory store, a hand-set clock and small tables, with outlets that record
// every outward call.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/memory_preference_store.h"
#include "player/player_data_manager.h"

namespace croptangle::player::testing {

// Runs a real PlayerDataManager against in-memory parts and turns what it sends out into text a
// test can compare. The fixture owns the store, clock, tables and outlets, and Make passes their
// addresses to the manager, so a test can still change a table or the clock after launch. Each
// outlet override appends its name and numbers to calls, with enums written as integers. Launch
// must run before a test uses manager, as it is null until then.
struct RecordingOutlets final : PlayerAnalytics, PlayerMissionTracker, PlayerServerReports, PlayerScreens {
  std::vector<std::string> calls;  // the order of outward calls, as short texts
  std::vector<std::vector<RewardData>> popups;
  std::vector<UserMissionInfo> currentMissions;
  PlayContext play;

  void CoinEarned(EarnedBy by, int amount) override { Add("earn", static_cast<int>(by), amount); }
  void CoinConsumed(ConsumedBy by, int amount) override { Add("consume", static_cast<int>(by), amount); }
  void ItemEarned(GameItemType type, EarnedBy by, int amount, int level, int betting) override {
    Add("item", static_cast<int>(type), static_cast<int>(by), amount, level, betting);
  }
  void FunnelGameStart() override { Add("funnel"); }
  void PlayEvent(MissionEvent event, int value) override { Add("mission", static_cast<int>(event), value); }
  // Answers from the list the test filled in and leaves no trace in calls.
  std::vector<UserMissionInfo> CurrentMissions() const override { return currentMissions; }
  void GameStart(int gid, int betting, int coin, int ticket) override {
    Add("gamestart", gid, betting, coin, ticket);
  }
  void SelectMap(int gid, int betting) override { Add("select", gid, betting); }
  void LoadGameScene() override { Add("scene"); }
  void OpenShop(Purchase_Need_Place origin) override { Add("shop", static_cast<int>(origin)); }
  void OpenRewardPopup(const std::vector<RewardData>& rewards, std::function<void()> close) override {
    popups.push_back(rewards);
    Add("popup", static_cast<int>(rewards.size()));
    // Closes the popup at once, so a test sees the close callback run inside the call that opened
    // it; a null callback is allowed.
    if (close) close();
  }
  void PlayCoinEffect(int amount, float, float, float) override { Add("effect", amount); }
  void RefreshCoinText() override { Add("cointext"); }
  void SetBackgroundMusicOn(bool on) override { Add("bgm", on ? 1 : 0); }
  void HideBanner() override { Add("banner"); }
  void ShowSaveFailure() override { Add("savefailure"); }
  PlayContext CurrentPlay() const override { return play; }

  template <class... Ints>
  void Add(const char* what, Ints... values) {
    // Joins the parts with single spaces: Add("consume", 2, 1500) stores "consume 2 1500".
    std::string s = what;
    ((s += " " + std::to_string(values)), ...);
    calls.push_back(s);
  }
  // Compares whole texts, so "earn 4 30" does not match "earn 4 300".
  bool Saw(const std::string& call) const {
    for (const auto& c : calls) {
      if (c == call) return true;
    }
    return false;
  }
};

class PlayerFixture : public ::testing::Test {
 protected:
  PlayerFixture() {
    for (int gid = 1; gid <= 300; ++gid) design.SetLevel(gid, 100);
    design.SetOption("MAX_LEVEL", "300");
  }

  PlayerDataManager& Make() {
    PlayerDataManager::Services s;
    s.store = &store;
    s.clock = &clock;
    s.design = &design;
    s.analytics = &out;
    s.missions = missionTracker ? missionTracker : &out;
    s.server = &out;
    s.screens = &out;
    s.appVersionNumber = 100203;
    // A second Make replaces the manager but keeps the store, like a relaunch; references to the
    // earlier manager then dangle.
    manager = std::make_unique<PlayerDataManager>(s);
    return *manager;
  }
  // A launch with the first-play grant and the save, as the start-up does it.
  PlayerDataManager& Launch() {
    Make();
    manager->SetFirstOwnData();
    manager->SaveData();
    return *manager;
  }

  engine::MemoryPreferenceStore store;
  ManualPlayerClock clock{{2025, 6, 1, 12, 0, 0}, 9 * 3600};
  TablePlayerDesignData design;
  RecordingOutlets out;
  // Where the record reports mission events (null: `out`).
  PlayerMissionTracker* missionTracker = nullptr;
  // Declared last so that it is destroyed first, while the objects it points to still exist.
  std::unique_ptr<PlayerDataManager> manager;
};

}  // namespace croptangle::player::testing
