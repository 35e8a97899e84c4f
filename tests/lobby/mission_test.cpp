// Daily missions: the table and the draw, the kinds' goals and progress, completing and paying once,
// refilling, the redraw, the stored list across a restart (a stage mission's level included), a new day, and
// the module switched off.
#include <gtest/gtest.h>

#include <set>

#include "design_data/options/option_data_manager.h"
#include "lobby/mission/mission_manager.h"
#include "player/player_fixture.h"

namespace croptangle::lobby {
namespace {

using design_data::RewardType;
using design_data::SpecMission;

SpecMission Row(int id, std::string goal, int min, int max, int rewardType = 0, int amount = 0,
                std::string version = "") {
  SpecMission m;
  m.id = id;
  m.missionGoal = std::move(goal);
  m.missionScript = "Mission_descript_" + std::to_string(id);
  m.missionValueMin = min;
  m.missionValueMax = max;
  m.rewardType1 = rewardType;
  m.rewardAmount1 = amount;
  m.updatedVersion = std::move(version);
  return m;
}

TEST(MissionKindsTest, GoalsRewardsAndProgressFollowTheRow) {
  puzzle::Xoshiro256RandomSource random(3);
  std::set<int> goals;
  for (int i = 0; i < 200; ++i) {
    auto m = MissionFactory::CreateMission({Row(1, "hint_use", 3, 5)}, -1, 10, random);
    ASSERT_TRUE(m);
    goals.insert(m->completeValue);
  }
  EXPECT_EQ(goals, (std::set<int>{3, 4, 5}));

  SpecMission rewarded = Row(2, "tile_match", 4, 4, static_cast<int>(RewardType::Coin), 30);
  rewarded.rewardType2 = static_cast<int>(RewardType::Coin);  // amount 0: no reward
  rewarded.rewardType3 = 0;
  rewarded.rewardAmount3 = 9;  // type 0: no reward
  auto match = MissionFactory::CreateMission({rewarded}, -1, 1, random);
  ASSERT_EQ(match->rewards.size(), 1u);
  EXPECT_EQ(match->rewards[0].amount, 30);
  match->AddProgress(3);
  EXPECT_FALSE(match->IsComplete());
  match->AddProgress(5);
  EXPECT_EQ(match->currentValue, 4);  // never past the goal
  EXPECT_TRUE(match->IsComplete());

  EXPECT_EQ(MissionFactory::CreateMission({Row(3, "fly_away", 1, 2)}, -1, 1, random), nullptr);
}

TEST(MissionKindsTest, StageClearHasGoalOneAndCountsOnlyItsLevel) {
  puzzle::Xoshiro256RandomSource random(5);
  for (int maxCleared : {0, 1, 7}) {
    auto m = MissionFactory::CreateMission({Row(4, "stage_clear", 3, 9)}, -1, maxCleared, random);
    auto* stage = dynamic_cast<Mission_Stage_Clear*>(m.get());
    ASSERT_TRUE(stage);
    EXPECT_EQ(stage->completeValue, 1);
    EXPECT_GE(stage->goalStage, 1);
    EXPECT_LE(stage->goalStage, std::max(1, maxCleared));
    EXPECT_EQ(stage->GetDescParamValue(), stage->goalStage);
    stage->AddProgress(stage->goalStage + 1);
    EXPECT_FALSE(stage->IsComplete());
    stage->AddProgress(stage->goalStage);
    EXPECT_TRUE(stage->IsComplete());
  }
}

TEST(MissionTableTest, SkipsRepeatsAndRowsOfANewerVersionAndDrawsWithoutRepeats) {
  auto table = MissionTable::Build({Row(1, "hint_use", 1, 1), Row(1, "undo_use", 1, 1), Row(2, "undo_use", 1, 1),
                                    Row(3, "shuffle_use", 1, 1, 0, 0, "9.0.0")},
                                   "1.2.3");
  EXPECT_EQ(table.Size(), 2u);
  EXPECT_EQ(table.GetMissionData(1)->spec.missionGoal, "hint_use");
  EXPECT_EQ(table.GetMissionData(3), nullptr);
  puzzle::Xoshiro256RandomSource random(1);
  auto drawn = table.GetRandomMission(3, {}, random);
  EXPECT_EQ(std::set<int>(drawn.begin(), drawn.end()), (std::set<int>{1, 2}));
  EXPECT_EQ(table.GetRandomMission(3, {2}, random), std::vector<int>{1});
}

class MissionManagerTest : public player::testing::PlayerFixture {
 protected:
  MissionManagerTest() {
    design_data::OptionDataManager::InitOption({{1, "MISSION_ENABLE", "1"}, {2, "DAILY_MISSION_COMPLETE_COUNT", "2"}});
    design.SetOption("DAILY_MISSION_COMPLETE_COUNT", "2");
  }
  ~MissionManagerTest() override { design_data::OptionDataManager::Reset(); }

  // A launch whose player record reports mission events to the manager, as the game wires it.
  MissionManager& Start(std::uint64_t seed = 11) {
    missions.reset();
    missionTracker = &relay;
    Make();
    manager->SetFirstOwnData();
    missions = std::make_unique<MissionManager>(*manager, table, seed);
    relay.SetTarget(missions.get());
    missions->Init();
    return *missions;
  }
  IMission* Find(MissionEvent event) {
    for (const auto& m : missions->GetMissionList())
      if (m && m->GetMissionEvent() == event) return m.get();
    return nullptr;
  }

  MissionTable table = MissionTable::Build(
      {Row(1, "hint_use", 2, 2, static_cast<int>(RewardType::Coin), 40), Row(2, "undo_use", 1, 1),
       Row(3, "tile_match", 5, 5), Row(4, "spend_coin", 100, 100)},
      "1.2.3");
  PlayerMissionRelay relay;
  std::unique_ptr<MissionManager> missions;
};

TEST_F(MissionManagerTest, EventsAdvanceCompletePaysOnceRefillsAndTheListSurvivesARestart) {
  Start();
  ASSERT_EQ(missions->GetMissionList().size(), 3u);
  // Make sure the hint mission is in the list (the draw is seeded; redraw until it is).
  for (int i = 0; i < 20 && !Find(MissionEvent::Hint_Use); ++i) missions->RefreshMissionList();
  IMission* hint = Find(MissionEvent::Hint_Use);
  ASSERT_TRUE(hint);
  int changes = 0, lastCount = -1;
  const int token = missions->AddOnCompleteCountChange([&](int n) { ++changes, lastCount = n; });
  EXPECT_EQ(lastCount, 0);  // called at once

  // Item use reported by the player data advances the mission through the relay.
  manager->AddItem(puzzle::GameItemType::HINT, player::EarnedBy::Test, 5);
  manager->UseItem(puzzle::GameItemType::HINT);
  EXPECT_EQ(hint->currentValue, 1);
  EXPECT_FALSE(missions->CompleteMission(*hint));  // not finished yet
  manager->UseItem(puzzle::GameItemType::HINT);
  EXPECT_TRUE(hint->IsComplete());
  EXPECT_EQ(lastCount, 1);

  const int coins = manager->GetCoinAmount();
  const IMission* done = hint;
  ASSERT_TRUE(missions->CompleteMission(*done));
  EXPECT_EQ(manager->GetCoinAmount(), coins + 40);
  EXPECT_EQ(manager->Data().userMissionData.dailyMissionClearCount, 1);
  EXPECT_EQ(manager->Data().logData.missionClearCount, 1);
  EXPECT_EQ(missions->GetMissionList().size(), 3u);  // refilled from the one mission not in the list
  for (const auto& m : missions->GetMissionList()) EXPECT_NE(m->id, 1);
  // The same mission again pays nothing.
  EXPECT_FALSE(missions->CompleteMission(*done));
  EXPECT_EQ(manager->GetCoinAmount(), coins + 40);
  missions->RemoveOnCompleteCountChange(token);

  // Progress, stored in the record, comes back after a restart.
  manager->UseCoin(30, puzzle::ConsumedBy::ETC);
  const auto stored = missions->CurrentMissions();
  manager->SaveData();
  Start(99);
  EXPECT_EQ(missions->CurrentMissions(), stored);
  EXPECT_EQ(manager->Data().userMissionData.dailyMissionClearCount, 1);
}

TEST_F(MissionManagerTest, AStageClearKeepsItsLevelAcrossRestartsAndAnOldRecordDrawsItOnce) {
  table = MissionTable::Build({Row(5, "stage_clear", 1, 1)}, "1.2.3");
  Start();
  manager->MutableData().stageData.maxStage = 200;
  missions->RefreshMissionList();  // drawn from levels 1 to 200
  manager->SaveUserMissionData();
  manager->SaveData();
  const auto level = [&] { return Find(MissionEvent::Stage_Clear)->GetGoalStage(); };
  const int drawn = level();
  for (std::uint64_t seed : {99u, 7u, 12345u}) {
    Start(seed);
    ASSERT_TRUE(Find(MissionEvent::Stage_Clear));
    EXPECT_EQ(level(), drawn) << "seed " << seed;
  }

  // A list stored before the level was kept: the level is drawn once, then kept.
  manager->MutableData().userMissionData.missionInfoList.at(0).goalStage = 0;
  manager->SaveData();
  Start(3);
  const int redrawn = level();
  EXPECT_GE(redrawn, 1);
  EXPECT_LE(redrawn, 200);
  manager->SaveData();  // as the game saves before it quits
  Start(4);
  EXPECT_EQ(level(), redrawn);
}

TEST_F(MissionManagerTest, ANewDayDrawsFreshMissionsAndResetsTheDailyCounters) {
  Start();
  manager->MissionClear(2);
  manager->SaveData();
  clock.SetLocalNow(clock.LocalNow().AddSeconds(26 * 3600));
  Start();
  EXPECT_EQ(manager->Data().userMissionData.dailyMissionClearCount, 0);
  EXPECT_EQ(missions->GetMissionList().size(), 3u);
}

TEST_F(MissionManagerTest, SwitchedOffItKeepsNothingAndIgnoresEvents) {
  design_data::OptionDataManager::InitOption({});
  Start();
  EXPECT_FALSE(missions->IsActive());
  EXPECT_TRUE(missions->GetMissionList().empty());
  manager->AddItem(puzzle::GameItemType::HINT, player::EarnedBy::Test, 5);
  manager->UseItem(puzzle::GameItemType::HINT);
  EXPECT_TRUE(manager->Data().userMissionData.missionInfoList.empty());
}

TEST_F(MissionManagerTest, FewerUsableMissionsThanSlotsFillWhatThereIs) {
  table = MissionTable::Build({Row(1, "hint_use", 1, 1)}, "1.2.3");
  Start();
  EXPECT_EQ(missions->GetMissionList().size(), 1u);
}

}  // namespace
}  // namespace croptangle::lobby
