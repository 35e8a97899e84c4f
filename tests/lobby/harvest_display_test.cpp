// The harvest's coins on the lobby's coin counter: the counter rises by a share per arriving crop icon and
// ends at the real coins, the crops harvested out of sight fly in from the screen's edge, a harvest without
// any icon is shown at once, and the reward popup brings a counter slid off screen back before its coins fly.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "design_data/spec_data.h"
#include "lobby/currency_ui.h"
#include "lobby/meta/lobby_meta_hooks.h"
#include "lobby/meta/meta_messages.h"
#include "lobby/popup_reward_get.h"
#include "lobby/spec_rows.h"
#include "lobby_fixture.h"

namespace croptangle::lobby::testing {
namespace {

class HarvestDisplayTest : public LobbyMetaTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    bus.Subscribe<HarvestCropArriveAtTopMessage>(
        [this](const HarvestCropArriveAtTopMessage&) { ++arrivals; });
  }
  // The real meta hooks over the farm table `farms`, on a lobby of a record that cleared `cleared`.
  void OpenLobby(std::vector<design_data::SpecFarm> farms, int cleared) {
    spec.specFarms = std::move(farms);
    MakeMetaHooks(/*timer=*/true);
    Cleared(cleared);
    OpenMap();
    Seconds(1.1);
    hooks->Farms().HarvestTimeReachImmedate();
    coins = dynamic_cast<CoinMainUI*>(map->CoinUI().Find("CoinMainUI"));
    ASSERT_NE(coins, nullptr);
  }
  // Runs frames until every launched icon has arrived (at most `seconds`). After each frame the counter
  // must show `before` plus `share` per icon arrived so far, and the real coins once all have arrived.
  void WatchCounter(double seconds, long long before, int share,
                    const std::function<void()>& eachFrame = {}) {
    const int icons = hooks->FarmMgr().CurrentCreatedFxCrop();
    for (int i = 0; i < static_cast<int>(seconds * 60) && arrivals < icons; ++i) {
      Frames(1);
      if (eachFrame) eachFrame();
      const long long expected = arrivals < icons ? before + static_cast<long long>(share) * arrivals
                                                  : static_cast<long long>(manager->GetCoinAmount());
      ASSERT_EQ(coins->ShownCoins(), expected) << arrivals << " of " << icons << " icons arrived";
      if (arrivals > 0 && arrivals < icons) ++partialFrames;
    }
    EXPECT_EQ(arrivals, icons);
  }

  CoinMainUI* coins = nullptr;
  int arrivals = 0;
  int partialFrames = 0;  // frames after some but not all icons arrived
};

TEST_F(HarvestDisplayTest, TheCounterRisesByAShareAtEachArrivingIconAndEndsAtTheRealCoins) {
  // Farm 1 (levels 1-4) pays 100; its three fields stand beside levels 1, 3 and 4, in view near level 5.
  OpenLobby({Farm(1, 1, 1, 4, "1,2,3", "1,3,4", 100)}, 4);
  const long long before = manager->GetCoinAmount();
  ASSERT_EQ(coins->ShownCoins(), before);

  EXPECT_EQ(hooks->FarmMgr().Collect(), 100);
  EXPECT_EQ(manager->GetCoinAmount(), before + 100);
  EXPECT_EQ(coins->ShownCoins(), before) << "granted, not shown yet";
  const int icons = hooks->FarmMgr().CurrentCreatedFxCrop();
  ASSERT_EQ(icons, 3 * UIFarmField::kCropsPerField) << "every crop in view sends one icon";
  EXPECT_FALSE(coins->HarvestUnvisibleCrops().ActiveSelf()) << "nothing was harvested out of sight";

  // The field icons fly over the map (on the root): each swells to 1.5 and is back at 1 when it lands on
  // the coin icon.
  std::map<const engine::Node*, std::pair<float, float>> scales;  // icon -> (largest, last)
  std::map<const engine::Node*, engine::Vec2> landings;
  // 100 / 9 = 11 per icon; the last one shows the real amount.
  WatchCounter(5, before, 11, [&] {
    for (const auto& child : engine->Root().Children()) {
      if (child->Name() != "Crop" || child->IsDestroyed()) continue;
      auto& [largest, last] = scales[child.get()];
      largest = std::max(largest, child->Scale().x);
      last = child->Scale().x;
      landings[child.get()] = child->LocalToWorld(child->Size() * 0.5f);
    }
  });
  EXPECT_EQ(static_cast<int>(scales.size()), icons);
  for (const auto& [icon, s] : scales) {
    EXPECT_NEAR(s.first, 1.5f, 0.05f);
    EXPECT_NEAR(s.second, 1.0f, 0.01f);
  }
  const engine::Vec2 icon = coins->GetCoinIconScreenPoint();
  for (const auto& [node, at] : landings) EXPECT_LT((at - icon).Length(), 2.0f) << at.x << ", " << at.y;
  EXPECT_EQ(arrivals, icons);
  EXPECT_GT(partialFrames, 0) << "the counter was seen between the old and the new amount";
  Seconds(1);
  EXPECT_EQ(coins->ShownCoins(), manager->GetCoinAmount());
}

TEST_F(HarvestDisplayTest, CropsHarvestedOutOfSightFlyInFromTheEdge) {
  // The fields of levels 1-4 lie far below the view of a player at level 41, and farm 2 belongs to the
  // next area: both kinds come in along the effect's paths.
  OpenLobby({Farm(1, 1, 1, 4, "1,2,3", "1,3,4", 100), Farm(2, 2, 61, 70, "", "", 50)}, 40);
  ASSERT_EQ(map->CurrentWorldMapArea()->AreaID(), 1);
  const long long before = manager->GetCoinAmount();
  EXPECT_EQ(hooks->FarmMgr().Collect(), 100);

  HarvestUnvisibleCropsAnimation& effect = coins->HarvestUnvisibleCrops();
  EXPECT_TRUE(effect.ActiveSelf());
  EXPECT_EQ(hooks->FarmMgr().CurrentCreatedFxCrop(), HarvestUnvisibleCropsAnimation::kPathCount)
      << "no field in view sends an icon of its own";
  for (const HarvestCropIcon* icon : effect.Icons()) {
    EXPECT_TRUE(icon->ActiveSelf());
    EXPECT_EQ(icon->Type(), CropsType::Carrot);
    EXPECT_EQ(icon->Size(), (engine::Vec2{80, 80}));
    // It starts outside the screen, at an edge.
    const engine::Vec2 at = icon->LocalToWorld(icon->Size() * 0.5f);
    EXPECT_TRUE(at.x < 0 || at.x > WorldMap::kDesignWidth || at.y > WorldMap::kDesignHeight)
        << at.x << ", " << at.y;
  }

  WatchCounter(5, before, 100 / HarvestUnvisibleCropsAnimation::kPathCount);
  EXPECT_EQ(coins->ShownCoins(), before + 100);
  EXPECT_EQ(effect.RunningCount(), 0);
  EXPECT_FALSE(effect.ActiveSelf()) << "the effect hides when all have arrived";
  for (const HarvestCropIcon* icon : effect.Icons()) EXPECT_FALSE(icon->ActiveSelf());
}

TEST_F(HarvestDisplayTest, AHarvestWithoutAnyIconIsShownAtOnce) {
  // A farm with no field on the map, in the shown area: nothing flies.
  OpenLobby({Farm(1, 1, 1, 4, "", "", 100)}, 4);
  const long long before = manager->GetCoinAmount();
  EXPECT_EQ(hooks->FarmMgr().Collect(), 100);
  EXPECT_EQ(hooks->FarmMgr().CurrentCreatedFxCrop(), 0);
  EXPECT_FALSE(coins->HarvestUnvisibleCrops().ActiveSelf());
  EXPECT_EQ(coins->ShownCoins(), before + 100);
}

TEST_F(HarvestDisplayTest, TheRewardPopupBringsTheCounterBackBeforeItsCoinsFly) {
  Cleared(5);
  WorldMap& m = OpenMap();
  auto* counter = dynamic_cast<CoinMainUI*>(m.CoinUI().Find("CoinMainUI"));
  ASSERT_NE(counter, nullptr);
  const engine::Vec2 rest = m.CoinUI().Position();
  const engine::Vec2 iconAtRest = counter->GetCoinIconScreenPoint();
  // A first clear slides the coin group off screen.
  m.UIMoveOut();
  Seconds(1);
  ASSERT_LT(counter->GetCoinIconScreenPoint().y, 0);

  RegisterRewardPopup(*popups, services, [counter] { return counter; });
  manager->GainCoin(300, player::EarnedBy::StarPass, false);
  auto* popup = popups->Open<PopupRewardGet>(shell::E_Popup::PopupRewardGet);
  ASSERT_NE(popup, nullptr);
  popup->SetPopup({{RewardType::Coin, 300}});
  // Every coin lands on the icon where it is then, on screen.
  std::vector<float> landings;
  for (int i = 0; i < 240; ++i) {
    const int flyingBefore = counter->RemainCoinEffectCount();
    Frames(1);
    if (counter->RemainCoinEffectCount() < flyingBefore)
      landings.push_back(counter->GetCoinIconScreenPoint().y);
  }
  EXPECT_EQ(m.CoinUI().Position(), rest);
  EXPECT_EQ(counter->GetCoinIconScreenPoint(), iconAtRest);
  ASSERT_FALSE(landings.empty()) << "the coins flew";
  for (float y : landings) EXPECT_GT(y, 0);
  EXPECT_EQ(counter->ShownCoins(), manager->GetCoinAmount());

  // A slide out that has not moved the group yet is turned back as well.
  m.UIMoveOut();
  counter->CoinUIMoveIn();
  Seconds(1);
  EXPECT_EQ(m.CoinUI().Position(), rest);
}

}  // namespace
}  // namespace croptangle::lobby::testing
