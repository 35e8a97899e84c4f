// Farms: growth phases, ownership and totals, field index, harvest timing and counters, collecting a
// harvest with its grant and report, the ad bonus, and the one-second timer on the engine's clock.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/base/clock.h"
#include "engine/base/message_bus.h"
#include "engine/base/scheduler.h"
#include "lobby/meta/engine_player_clock.h"
#include "lobby/meta/farm_manager.h"
#include "lobby/meta/meta_messages.h"
#include "meta_fixture.h"

namespace croptangle::lobby {
namespace {

using testing::Farm;

TEST(FarmRulesTest, GrowthPhaseOfTheRemainingTime) {
  struct Case {
    std::int64_t remain;
    int phase;
  };
  for (auto c : {Case{3600, 1}, Case{2401, 1}, Case{2400, 2}, Case{1800, 2}, Case{1201, 2}, Case{1200, 3},
                 Case{0, 3}, Case{-50, 3}})
    EXPECT_EQ(GrowthPhase(c.remain, 3600), c.phase) << c.remain << " s left";
  // The step is the interval cut in three by integer division: 10 s -> 3 s steps.
  EXPECT_EQ(GrowthPhase(4, 10), 2);
  EXPECT_EQ(GrowthPhase(7, 10), 1);
}

TEST(FarmRulesTest, AdBonusLosesNoCoinToAFloatingPointCut) {
  // The single-precision product of the percent, 0.01 and the total falls just short of 50 and would be cut
  // to 49.
  volatile float percent = 20, total = 250;
  EXPECT_EQ(static_cast<int>(percent * 0.01f * total), 49);
  EXPECT_EQ(AdHarvestBonus(100 + 150, 20), 50);
  struct Case {
    int total, percent, bonus;
  };
  for (auto c : {Case{0, 20, 0}, Case{99, 20, 19}, Case{1000, 15, 150}, Case{7, 50, 3}, Case{250, 0, 0},
                 Case{2000000000, 50, 1000000000}})
    EXPECT_EQ(AdHarvestBonus(c.total, c.percent), c.bonus) << c.total << " x " << c.percent << "%";
}

TEST(FarmRulesTest, RemainTimeText) {
  EXPECT_EQ(FormatRemainTime(0), "00:00:00");
  EXPECT_EQ(FormatRemainTime(-5), "00:00:00");
  EXPECT_EQ(FormatRemainTime(3599), "00:59:59");
  EXPECT_EQ(FormatRemainTime(3600 + 61), "01:01:01");
  EXPECT_EQ(FormatRemainTime(100 * 3600), "100:00:00");
}

class FarmTest : public testing::MetaFixture {
 protected:
  // Two farms paying 100 and 150; a third far away.
  std::vector<design_data::SpecFarm> Table() {
    return {Farm(1, 1, 1, 5, "11,12,13", "1,3,x", 100), Farm(2, 2, 6, 12, "21,22", "6,9", 150),
            Farm(3, 2, 13, 70, "31", "13", 400)};
  }
  FarmDataManager& MakeFarms() {
    farms = std::make_unique<FarmDataManager>(*manager, store);
    farms->Init(Table());
    return *farms;
  }
  std::unique_ptr<FarmDataManager> farms;
};

TEST_F(FarmTest, OwnershipTotalsAndCropsByLevel) {
  Make();
  ClearUpTo(11);
  auto& f = MakeFarms();
  EXPECT_EQ(f.GetMyFarmAmount(), 1);
  EXPECT_TRUE(f.HasMyFarmLeastOne());
  ClearUpTo(12);
  EXPECT_EQ(f.GetMyFarmAmount(), 2);
  EXPECT_EQ(f.GetRewardCoinTotalAmountByLevel(4), 0);
  EXPECT_EQ(f.GetRewardCoinTotalAmountByLevel(5), 100);
  EXPECT_EQ(f.GetRewardCoinTotalAmountByLevel(12), 250);
  EXPECT_EQ(f.GetCropsTypeByLevel(12), (std::vector<CropsType>{CropsType::Carrot, CropsType::Pumpkin}));
  EXPECT_EQ(f.GetCropsTypeByLevel(70), (std::vector<CropsType>{CropsType::Carrot, CropsType::Pumpkin}));
  EXPECT_EQ(f.GetDataByLevel(6)->id, 2);
  EXPECT_EQ(f.GetDataByLevel(71), nullptr);
}

TEST_F(FarmTest, FieldIndexKeepsPositionsOfUnreadableUnlockLevels) {
  Make();
  auto& f = MakeFarms();
  ASSERT_NE(f.GetFarmFieldDataByFieldID(13), nullptr);
  EXPECT_EQ(f.GetFarmFieldDataByFieldID(13)->unlockLevel, 0);  // "x"
  EXPECT_EQ(f.GetFarmFieldDataByFieldID(13)->fieldIndex, 2);
  EXPECT_EQ(f.GetFarmFieldDataByFieldID(22)->unlockLevel, 9);
  EXPECT_EQ(f.GetFarmFieldDataByFieldID(22)->farmID, 2);
  EXPECT_EQ(f.GetFarmFieldDataByFieldID(99), nullptr);

  // A refresh updates farm 2 in place (its fields follow) and appends farm 4.
  auto changed = Farm(2, 5, 6, 12, "21,23", "7,8", 150);
  f.RefreshFarmSpecData({changed, Farm(4, 6, 71, 80, "41", "71", 10)});
  EXPECT_EQ(f.GetFarmFieldDataByFieldID(22), nullptr);
  EXPECT_EQ(f.GetFarmFieldDataByFieldID(23)->unlockLevel, 8);
  EXPECT_EQ(f.Records().back().id, 4);
  EXPECT_EQ(CropsTypeFromInt(f.GetDataByID(2)->cropsType), CropsType::Tomato);
}

TEST_F(FarmTest, NewPlayersGetNoHarvestDateStored) {
  auto& player = Make();
  ClearUpTo(3);
  auto& f = MakeFarms();
  EXPECT_TRUE(player.Data().userFarmData.nextHarvestTime.empty());
  EXPECT_GT(f.SecondsUntilHarvest(), 364LL * 86400);

  ClearUpTo(4);
  design.SetOption("HARVEST_INTERVAL_TIME", "600");
  auto& g = MakeFarms();
  EXPECT_EQ(g.SecondsUntilHarvest(), 600);
  EXPECT_EQ(player.Data().userFarmData.nextHarvestTime, "2025-06-01 12:10:00");
  // HarvestTimeReachImmedate changes the memory copy only.
  g.HarvestTimeReachImmedate();
  EXPECT_TRUE(g.IsHarvestReady());
  EXPECT_EQ(MakeFarms().SecondsUntilHarvest(), 600);
}

TEST_F(FarmTest, FieldsOpenWithUnlockLevelAndGrowOnlyWhenOwned) {
  Make();
  design.SetOption("HARVEST_INTERVAL_TIME", "3600");
  ClearUpTo(5);
  auto& f = MakeFarms();
  FarmFieldModel owned(f, 12), notOwned(f, 21), laterField(f, 22), missing(f, 99);
  EXPECT_TRUE(owned.IsOpen());
  EXPECT_TRUE(notOwned.IsOpen());     // unlock 6: the next level to play
  EXPECT_FALSE(laterField.IsOpen());  // unlock 9
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(owned.GrowLevel(), 1);

  clock.Advance(1800);  // 1800 s left
  EXPECT_TRUE(owned.Tick());
  EXPECT_EQ(owned.GrowLevel(), 2);
  EXPECT_FALSE(notOwned.Tick());
  EXPECT_EQ(notOwned.GrowLevel(), 1);
  clock.Advance(600);  // 1200 s left
  EXPECT_TRUE(owned.Tick());
  EXPECT_EQ(owned.GrowLevel(), 3);
  // After a harvest the field drops to 0 and takes the phase of the new date at the next tick.
  owned.Harvest();
  f.RefreshNextHarvestDate();
  EXPECT_TRUE(owned.Tick());
  EXPECT_EQ(owned.GrowLevel(), 1);
  EXPECT_FALSE(owned.Tick());
}

// A field stand-in that counts harvests and launches two crop icons per harvest.
struct FakeField final : FarmFieldHandle {
  FakeField(const FarmDataManager& f, int id, bool outOfView = false) : model(f, id), out(outOfView) {}
  FarmFieldModel& Model() override { return model; }
  void OnGrow(int phase) override { grown.push_back(phase); }
  int OnHarvest() override {
    ++harvests;
    return 2;
  }
  bool IsOutOfView() const override { return out; }
  FarmFieldModel model;
  bool out;
  std::vector<int> grown;
  int harvests = 0;
};

class HarvestTest : public FarmTest {
 protected:
  FarmManager& MakeManager() {
    MakeFarms();
    farmManager = std::make_unique<FarmManager>(
        FarmManagerServices{*farms, bus, &reports, nullptr, [this] { ++sounds; }});
    return *farmManager;
  }
  engine::MessageBus bus;
  std::unique_ptr<FarmManager> farmManager;
  int sounds = 0;
};

TEST_F(HarvestTest, CollectGrantsReportsCountsAndSavesTogether) {
  auto& player = Make();
  design.SetOption("HARVEST_INTERVAL_TIME", "600");
  ClearUpTo(12);
  auto& fm = MakeManager();
  FakeField carrot(*farms, 11), pumpkin(*farms, 21), locked(*farms, 31);
  fm.AddUIFarmFiled(carrot.model.UnlockLevel(), carrot);
  fm.AddUIFarmFiled(pumpkin.model.UnlockLevel(), pumpkin);
  fm.AddUIFarmFiled(locked.model.UnlockLevel(), locked);
  const int coinsBefore = player.GetCoinAmount();
  const int adCountBefore = player.Data().userAdData.adHarvestCount;
  clock.Advance(700);

  EXPECT_EQ(fm.Collect(), 250);
  EXPECT_EQ(player.GetCoinAmount(), coinsBefore + 250);
  EXPECT_EQ(carrot.harvests + pumpkin.harvests, 2);
  EXPECT_EQ(locked.harvests, 0);  // farm 3 is not owned
  EXPECT_EQ(carrot.model.GrowLevel(), 0);
  EXPECT_EQ(fm.CurrentCreatedFxCrop(), 4);
  ASSERT_EQ(reports.sent.size(), 1u);
  EXPECT_EQ(reports.sent[0].endpoint, "subgame/harvest");
  EXPECT_EQ(reports.sent[0].rewards, (std::vector<RewardData>{{RewardType::Coin, 250}}));
  EXPECT_EQ(sounds, 1);
  EXPECT_EQ(player.GetHarvestTotalCount(), 1);
  EXPECT_EQ(player.GetHarvestTotalCoin(), 250);
  EXPECT_EQ(player.GetTodayHarvestCount(), 1);
  EXPECT_EQ(player.Data().userAdData.adHarvestCount, adCountBefore + 1);
  EXPECT_EQ(farms->SecondsUntilHarvest(), 600);
  EXPECT_EQ(store.GetString(FarmDataManager::kLastHarvestDayKey, ""), "2025-06-01 12:11:40");
  // What a fresh process would read holds the grant.
  EXPECT_FALSE(store.HasPendingChanges());

  // The coin display rises by a quarter per icon and is synchronised at the last one.
  for (int i = 1; i <= 4; ++i) {
    auto a = fm.OnCropArrive();
    EXPECT_EQ(a.displayIncrease, 62);
    EXPECT_EQ(a.last, i == 4);
  }
}

TEST_F(HarvestTest, WithoutAFarmCollectingPaysNothingButStillCounts) {
  auto& player = Make();
  ClearUpTo(4);
  auto& fm = MakeManager();
  const int coins = player.GetCoinAmount();
  const int adCount = player.Data().userAdData.adHarvestCount;
  EXPECT_EQ(fm.Collect(), 0);
  EXPECT_EQ(player.GetCoinAmount(), coins);
  EXPECT_TRUE(reports.sent.empty());
  EXPECT_EQ(player.GetHarvestTotalCount(), 0);
  EXPECT_EQ(player.Data().userAdData.adHarvestCount, adCount + 1);
  EXPECT_EQ(fm.OnCropArrive().displayIncrease, 0);
}

TEST_F(HarvestTest, AdBonusIsGrantedApartFromTheReport) {
  auto& player = Make();
  ClearUpTo(12);
  auto& fm = MakeManager();
  const int coins = player.GetCoinAmount();
  EXPECT_EQ(fm.CollectWithAdBonus(), 50);
  EXPECT_EQ(player.GetCoinAmount(), coins + 300);
  ASSERT_EQ(reports.sent.size(), 1u);
  EXPECT_EQ(reports.sent[0].rewards[0].amount, 250);
}

TEST_F(HarvestTest, DailyCountRestartsAfterADay) {
  auto& player = Make();
  ClearUpTo(12);
  auto& fm = MakeManager();
  fm.Collect();
  clock.Advance(3600);
  fm.Collect();
  EXPECT_EQ(player.GetTodayHarvestCount(), 2);
  clock.Advance(24 * 3600 - 1);  // 23:59:59 after the last harvest: same count
  farms->DailyCheck();
  EXPECT_EQ(player.GetTodayHarvestCount(), 2);
  clock.Advance(1);
  fm.Collect();
  EXPECT_EQ(player.GetTodayHarvestCount(), 1);
}

TEST_F(HarvestTest, LastLevelHarvestIsRememberedUntilAHigherClear) {
  Make();
  design.SetOption("MAX_LEVEL", "70");
  ClearUpTo(70);
  auto& fm = MakeManager();
  EXPECT_FALSE(farms->HarvestedAtLastLevel());
  fm.Collect();
  EXPECT_TRUE(farms->HarvestedAtLastLevel());
  EXPECT_EQ(store.GetInt(FarmDataManager::kMaxLevelHarvestedKey, 0), 70);
  design.SetOption("MAX_LEVEL", "80");
  ClearUpTo(71);
  EXPECT_FALSE(farms->HarvestedAtLastLevel());
}

TEST_F(HarvestTest, AdOfferFollowsTheLevelAndTheHarvestCount) {
  auto& player = Make();
  design.SetOption("AD_HARVEST_LEVEL_START", "10");
  design.SetOption("AD_HARVEST_INTERVAL_TIMES", "2");
  ClearUpTo(9);
  auto& fm = MakeManager();
  player.MutableData().userAdData.adHarvestCount = 0;
  EXPECT_FALSE(farms->IsAdHarvestOffered());  // below the start level
  ClearUpTo(10);
  std::vector<bool> offered;
  for (int i = 0; i < 3; ++i) {
    offered.push_back(farms->IsAdHarvestOffered());
    fm.Collect();
  }
  EXPECT_EQ(offered, (std::vector<bool>{true, false, true}));
}

TEST_F(HarvestTest, OffScreenCropsListOwnedFarmsOutsideTheAreaAndFieldsOutOfView) {
  Make();
  ClearUpTo(70);
  auto& fm = MakeManager();
  FakeField inView(*farms, 11), outOfView(*farms, 21, true);
  fm.AddUIFarmFiled(1, inView);
  fm.AddUIFarmFiled(6, outOfView);
  // Area 1 (levels 1-60): farm 3 ends at 70, outside; the pumpkin field is out of view, but pumpkin is
  // farm 3's crop already and is not listed twice.
  EXPECT_EQ(fm.OffScreenHarvestCrops(1), (std::vector<CropsType>{CropsType::Pumpkin}));
  // Area 2: farms 1 and 2 lie outside; no field of area 2 is registered.
  EXPECT_EQ(fm.OffScreenHarvestCrops(2), (std::vector<CropsType>{CropsType::Carrot, CropsType::Pumpkin}));
  fm.ChangeWorldMapArea();
  EXPECT_TRUE(fm.Fields().empty());
}

// A coin counter stand-in: records what it is asked to show and launches one icon per listed crop.
struct RecordingCoinDisplay final : HarvestCoinDisplay {
  int PlayOffScreenHarvest(const std::vector<CropsType>& crops) override {
    offScreen.push_back(crops);
    return static_cast<int>(crops.size());
  }
  void AddCoinOnlyUpdateDisplay(int amount) override { calls.push_back("add " + std::to_string(amount)); }
  void SyncText() override { calls.push_back("sync"); }
  std::vector<std::vector<CropsType>> offScreen;
  std::vector<std::string> calls;
};

TEST_F(HarvestTest, CoinDisplayGetsAShareForEachArrivalAndTheRealCoinsOnceNoIconIsLeft) {
  Make();
  ClearUpTo(70);
  auto& fm = MakeManager();
  RecordingCoinDisplay display;
  fm.SetCoinDisplay(&display);
  fm.SetShownAreaID(2);
  FakeField carrot(*farms, 11);
  fm.AddUIFarmFiled(1, carrot);

  // Area 2 shows farm 3 (levels 13-70, ending in it); farms 1 and 2 fly in from off screen.
  EXPECT_EQ(fm.Collect(), 650);
  ASSERT_EQ(display.offScreen.size(), 1u);
  EXPECT_EQ(display.offScreen[0], (std::vector<CropsType>{CropsType::Carrot, CropsType::Pumpkin}));
  EXPECT_EQ(fm.CurrentCreatedFxCrop(), 2 + 2);  // the field's two icons and two from off screen
  EXPECT_TRUE(display.calls.empty()) << "nothing shown before an icon arrives";
  for (int i = 0; i < 4; ++i) bus.Publish(HarvestCropArriveAtTopMessage{});
  EXPECT_EQ(display.calls, (std::vector<std::string>{"add 162", "add 162", "add 162", "add 162", "sync"}));
}

TEST_F(HarvestTest, AHarvestLaunchingNothingIsShownAtOnceAndItsAdBonusToo) {
  Make();
  ClearUpTo(12);
  auto& fm = MakeManager();
  RecordingCoinDisplay display;
  fm.SetCoinDisplay(&display);
  fm.SetShownAreaID(1);  // farms 1 and 2 lie in area 1, and none of their fields is on the map
  EXPECT_EQ(fm.CollectWithAdBonus(), 50);
  EXPECT_EQ(fm.CurrentCreatedFxCrop(), 0);
  EXPECT_EQ(display.calls, (std::vector<std::string>{"sync", "sync"}));
}

TEST_F(HarvestTest, AnAdBonusWaitsForTheIconsStillFlying) {
  Make();
  ClearUpTo(12);
  auto& fm = MakeManager();
  RecordingCoinDisplay display;
  fm.SetCoinDisplay(&display);
  fm.SetShownAreaID(1);
  FakeField carrot(*farms, 11);
  fm.AddUIFarmFiled(1, carrot);
  EXPECT_EQ(fm.CollectWithAdBonus(), 50);
  EXPECT_TRUE(display.calls.empty());
  bus.Publish(HarvestCropArriveAtTopMessage{});
  bus.Publish(HarvestCropArriveAtTopMessage{});
  EXPECT_EQ(display.calls, (std::vector<std::string>{"add 125", "add 125", "sync"}));
}

TEST_F(HarvestTest, OneSecondTimerRunsPastAShortIntervalOnTheEngineClock) {
  // The player clock follows the engine's frames, as in a headless run.
  engine::Clock engineClock([] { return 0.0; });
  engine::Scheduler scheduler(engineClock);
  EnginePlayerClock frameClock(engineClock, {2025, 6, 1, 12, 0, 0});
  player::PlayerDataManager::Services s;
  s.store = &store;
  s.clock = &frameClock;
  s.design = &design;
  s.screens = &screens;
  manager = std::make_unique<player::PlayerDataManager>(s);
  design.SetOption("HARVEST_INTERVAL_TIME", "6");
  ClearUpTo(5);
  auto& fm = MakeManager();
  fm.StartTimer(scheduler);
  FakeField field(*farms, 11);
  fm.AddUIFarmFiled(1, field);
  int ticks = 0;
  fm.AddTickListener([&] { ++ticks; });

  for (int frame = 0; frame < 60 * 7 + 5; ++frame) {
    engineClock.Step(1.0 / 60.0);
    scheduler.Update();
  }
  EXPECT_EQ(ticks, 7);
  EXPECT_EQ(field.grown, (std::vector<int>{2, 3}));
  EXPECT_TRUE(farms->IsHarvestReady());
  EXPECT_EQ(fm.Collect(), 100);
  fm.StopTimer();
  for (int frame = 0; frame < 120; ++frame) {
    engineClock.Step(1.0 / 60.0);
    scheduler.Update();
  }
  EXPECT_EQ(ticks, 7);
}

}  // namespace
}  // namespace croptangle::lobby
