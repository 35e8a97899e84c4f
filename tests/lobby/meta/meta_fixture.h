// A player record on an in-memory store with a hand-set clock and small tables, outlets that record the
// reward popups, and recording stand-ins for the meta game's reports.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "design_data/spec_farm.h"
#include "design_data/spec_star_box.h"
#include "engine/base/memory_preference_store.h"
#include "lobby/meta/meta_seams.h"
#include "lobby/spec_rows.h"
#include "player/player_data_manager.h"

namespace croptangle::lobby::testing {

struct RecordingScreens final : player::PlayerScreens {
  std::vector<std::vector<RewardData>> popups;
  // Close events of reward popups still "open"; run them to close the popup.
  std::vector<std::function<void()>> pendingClose;
  bool closeAtOnce = true;

  void SelectMap(int, int) override {}
  void LoadGameScene() override {}
  void OpenShop(player::Purchase_Need_Place) override {}
  void OpenRewardPopup(const std::vector<RewardData>& rewards, std::function<void()> close) override {
    popups.push_back(rewards);
    if (closeAtOnce) {
      if (close) close();
    } else {
      pendingClose.push_back(std::move(close));
    }
  }
  void PlayCoinEffect(int, float, float, float) override {}
  void RefreshCoinText() override {}
  void SetBackgroundMusicOn(bool) override {}
  void HideBanner() override {}
  void ShowSaveFailure() override {}
  player::PlayContext CurrentPlay() const override { return {}; }
};

struct RecordingReports final : MetaServerReports, MetaAnalytics {
  struct Sent {
    std::string endpoint;
    std::vector<RewardData> rewards;
    int coin = 0;
    int id = 0;
  };
  std::vector<Sent> sent;
  std::vector<int> starBonus;
  int pumpkinFunnel = 0;

  void Harvest(const std::vector<RewardData>& r) override { sent.push_back({"subgame/harvest", r}); }
  void PickGame(const std::vector<RewardData>& r) override { sent.push_back({"subgame/pick", r}); }
  void StarPass(const std::vector<RewardData>& r, int coin, int id) override {
    sent.push_back({"subgame/starpass", r, coin, id});
  }
  void StarBonus(int id) override { starBonus.push_back(id); }
  void FunnelClearPumpkinFarm() override { ++pumpkinFunnel; }
  void FunnelOpenStarBox() override { ++starBoxFunnel; }
  int starBoxFunnel = 0;
};

class MetaFixture : public ::testing::Test {
 protected:
  MetaFixture() {
    for (int gid = 1; gid <= 120; ++gid) design.SetLevel(gid, 100);
    design.SetOption("MAX_LEVEL", "120");
  }

  player::PlayerDataManager& Make() {
    player::PlayerDataManager::Services s;
    s.store = &store;
    s.clock = &clock;
    s.design = &design;
    s.screens = &screens;
    manager = std::make_unique<player::PlayerDataManager>(s);
    return *manager;
  }
  // Clears the levels after the highest cleared one up to `level` with `stars` each, as plays do.
  void ClearUpTo(int level, int stars = 1) {
    for (int gid = manager->GetMaxStage() + 1; gid <= level; ++gid) {
      manager->SetClearStar(gid, stars);
      manager->SetMaxStage(gid);
    }
  }

  engine::MemoryPreferenceStore store;
  player::ManualPlayerClock clock{{2025, 6, 1, 12, 0, 0}};
  player::TablePlayerDesignData design;
  RecordingScreens screens;
  RecordingReports reports;
  std::unique_ptr<player::PlayerDataManager> manager;
};

}  // namespace croptangle::lobby::testing
