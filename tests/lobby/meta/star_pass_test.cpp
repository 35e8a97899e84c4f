// The star pass: current tier, gauge values and collecting one tier per check; the gauge's tooltip, its
// stars flying in and bursting, and the tier reward animation before the reward popup.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "design_data/localizing_string_manager.h"
#include "engine/engine.h"
#include "lobby/meta/star_pass_model.h"
#include "lobby/meta/ui_star_pass_gage.h"
#include "lobby/reward_views.h"
#include "meta_fixture.h"
#include "support/headless_engine.h"

namespace croptangle::lobby {
namespace {

using engine::Vec2;

SpecStarPass Tier(int id, int goal, std::string type1 = "Coin", int amount1 = 100, std::string type2 = "") {
  SpecStarPass t;
  t.id = id;
  t.goalAmount = goal;
  t.rewardType1 = std::move(type1);
  t.rewardAmount1 = amount1;
  t.rewardType2 = std::move(type2);
  t.rewardAmount2 = 1;
  return t;
}

class StarPassTest : public testing::MetaFixture {
 protected:
  std::vector<SpecStarPass> tiers{Tier(1, 10), Tier(2, 25, "Coin", 200, "ItemUndo"), Tier(3, 45)};
};

TEST_F(StarPassTest, GaugeOfTheFirstTierNotCollected) {
  auto& player = Make();
  ClearUpTo(10, 3);  // 30 stars
  player.SaveGetStarPassReward(1);
  ASSERT_EQ(CurrentStarPassTier(tiers, player)->id, 2);
  StarPassGauge g = MakeStarPassGauge(tiers, player);
  EXPECT_FALSE(g.hidden);
  EXPECT_EQ(g.maximum, 15);
  EXPECT_EQ(g.value, 20);
  EXPECT_TRUE(g.alert);
  EXPECT_EQ(StarPassGaugeText(g), "20 / 15");
  // Stars still flying are left out.
  EXPECT_EQ(MakeStarPassGauge(tiers, player, 3).value, 17);

  const int coins = player.GetCoinAmount();
  bool closed = false;
  EXPECT_TRUE(CollectStarPassTier(*CurrentStarPassTier(tiers, player), player, reports, reports,
                                  [&] { closed = true; }));
  EXPECT_TRUE(closed);
  EXPECT_EQ(player.GetCoinAmount(), coins + 200);
  ASSERT_EQ(reports.sent.size(), 1u);
  EXPECT_EQ(reports.sent[0].endpoint, "subgame/starpass");
  EXPECT_EQ(reports.sent[0].coin, coins);  // the coins before the grant
  EXPECT_EQ(reports.sent[0].id, 2);
  EXPECT_EQ(reports.sent[0].rewards,
            (std::vector<RewardData>{{RewardType::Coin, 200}, {RewardType::ItemUndo, 1}}));
  EXPECT_EQ(reports.starBonus, (std::vector<int>{2}));
  EXPECT_FALSE(store.HasPendingChanges());

  g = MakeStarPassGauge(tiers, player);
  EXPECT_EQ(g.maximum, 20);
  EXPECT_EQ(g.value, 5);
  EXPECT_FALSE(g.alert);
}

TEST_F(StarPassTest, AllCollectedHidesTheGaugeAndCollectsNothingMore) {
  auto& player = Make();
  for (int id : {1, 2, 3}) player.SaveGetStarPassReward(id);
  EXPECT_EQ(CurrentStarPassTier(tiers, player)->id, 3);
  EXPECT_TRUE(MakeStarPassGauge(tiers, player).hidden);
  bool closed = false;
  EXPECT_FALSE(CollectStarPassTier(tiers[2], player, reports, reports, [&] { closed = true; }));
  EXPECT_FALSE(closed);
  EXPECT_TRUE(reports.sent.empty());
  EXPECT_TRUE(MakeStarPassGauge({}, player).hidden);
  EXPECT_EQ(CurrentStarPassTier({}, player), nullptr);
}

TEST_F(StarPassTest, TierWithoutRewardsStillHandsTheSequenceOn) {
  auto& player = Make();
  std::vector<SpecStarPass> empty{Tier(1, 0, "Null", 5), Tier(2, 5, "", 0)};
  bool closed = false;
  EXPECT_TRUE(CollectStarPassTier(empty[0], player, reports, reports, [&] { closed = true; }));
  EXPECT_TRUE(closed);
  EXPECT_TRUE(screens.popups.empty());
  EXPECT_TRUE(player.HasGetStarPassReward(1));
  EXPECT_EQ(CurrentStarPassTier(empty, player)->id, 2);
}

// ---- the gauge on a headless engine ---------------------------------------------------------------------

class StarPassGageTest : public StarPassTest {
 protected:
  void SetUp() override {
    engine = engine::testing::StartHeadlessEngine(engine::testing::TestDrawing::LastFrameOfEachStep);
    ASSERT_TRUE(engine);
    texts.InitLocalizing({{158, "UI_Lobby_StarPass_ToolTip", "별을 모아서 보상을 받으세요!",
                           "Collect stars to unlock rewards!", "スターを集めてごほうびをもらおう！", "-"}});
    // The gauge sits in a group that slides like the top of the lobby.
    topUI = engine->Root().AddChild<engine::Node>("TopUI");
    topUI->StretchToParent();
  }
  void TearDown() override {
    topUI->Destroy();
    Frames(2);
    engine.reset();
  }
  UIStarPassGageLobbyTop& MakeGage() {
    gage = topUI->AddChild<UIStarPassGageLobbyTop>(StarPassServices{
        *manager, tiers, reports, reports, [this](shell::E_SFX key) { sfx.push_back(key); }, &texts});
    gage->SetAlignment({0.5f, 0});
    gage->SetPosition({0, 164});
    Frames(1);
    return *gage;
  }
  void Frames(int n) { engine::testing::StepFrames(*engine, n); }
  void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
  void TapGage() {
    Frames(6);  // past the click guard of the tap before
    engine->InjectTap(gage->LocalToWorld(gage->Size() * 0.5f));
    Frames(1);
  }
  std::vector<engine::Node*> FlyingStars() const { return gage->FlyingStars(); }
  int CountSfx(shell::E_SFX key) const { return static_cast<int>(std::count(sfx.begin(), sfx.end(), key)); }

  std::unique_ptr<engine::Engine> engine;
  design_data::LocalizingStringManager texts{design_data::Language::en};
  engine::Node* topUI = nullptr;
  UIStarPassGageLobbyTop* gage = nullptr;
  std::vector<shell::E_SFX> sfx;
};

TEST_F(StarPassGageTest, ToolTipShowsTheLocalizedTextInsideTheScreenAndToggles) {
  Make();
  ClearUpTo(5);  // 5 of the first tier's 10
  auto& g = MakeGage();
  EXPECT_FALSE(g.ToolTipShown());
  TapGage();
  ASSERT_TRUE(g.ToolTipShown());
  EXPECT_EQ(g.ToolTipText(), "Collect stars to unlock rewards!");
  // The tier's reward and the player's stars under the text, inside the bubble.
  ASSERT_EQ(g.ToolTipRewards().size(), 1u);
  EXPECT_EQ(g.ToolTipRewards()[0]->textAmount->Text(), "100");
  ASSERT_NE(g.ToolTipStars(), nullptr);
  EXPECT_EQ(g.ToolTipStars()->Text(), std::to_string(manager->GetStarAmount()));
  for (const engine::Node* part : {static_cast<const engine::Node*>(g.ToolTipRewards()[0]),
                                   static_cast<const engine::Node*>(g.ToolTipStars())}) {
    const Vec2 a = part->LocalToWorld({0, 0}), b = part->LocalToWorld(part->Size());
    const Vec2 ta = g.ToolTip().LocalToWorld({0, 0}), tb = g.ToolTip().LocalToWorld(g.ToolTip().Size());
    EXPECT_TRUE(a.x >= ta.x && a.y >= ta.y && b.x <= tb.x && b.y <= tb.y) << part->Name();
  }
  EXPECT_EQ(CountSfx(shell::E_SFX::kw_ui_click), 1);
  TapGage();
  EXPECT_FALSE(g.ToolTipShown());

  // Shown again in the language of the moment, under the gauge and kept inside the screen even when the
  // gauge sits at the edge.
  texts.SetLanguage(design_data::Language::kr);
  g.SetPosition({-420, 164});
  TapGage();
  ASSERT_TRUE(g.ToolTipShown());
  EXPECT_EQ(g.ToolTipText(), "별을 모아서 보상을 받으세요!");
  const engine::Node& tip = g.ToolTip();
  const Vec2 topLeft = tip.LocalToWorld({0, 0}), bottomRight = tip.LocalToWorld(tip.Size());
  EXPECT_GE(topLeft.x, 0);
  EXPECT_LE(bottomRight.x, engine->DesignSize().x);
  EXPECT_GE(topLeft.y, g.LocalToWorld(g.Size()).y);
  TapGage();
  EXPECT_FALSE(g.ToolTipShown());

  // Once the tier can be collected a tap does nothing.
  ClearUpTo(10);
  TapGage();
  EXPECT_FALSE(g.ToolTipShown());
  EXPECT_EQ(CountSfx(shell::E_SFX::kw_ui_click), 4);
}

TEST_F(StarPassGageTest, TheBackKeyClosesTheToolTipBeforeTheSceneGetsIt) {
  Make();
  ClearUpTo(5);
  int sceneBackKeys = 0;
  engine->BackKeys().Push([&sceneBackKeys] { ++sceneBackKeys; });  // the scene's handler, below the lobby
  auto& g = MakeGage();
  TapGage();
  ASSERT_TRUE(g.ToolTipShown());
  engine->BackKeys().Dispatch();
  EXPECT_FALSE(g.ToolTipShown());
  EXPECT_EQ(sceneBackKeys, 0);
  engine->BackKeys().Dispatch();
  EXPECT_EQ(sceneBackKeys, 1);
  // Closed by a tap, the tooltip leaves the back key to the scene as well.
  TapGage();
  TapGage();
  ASSERT_FALSE(g.ToolTipShown());
  engine->BackKeys().Dispatch();
  EXPECT_EQ(sceneBackKeys, 2);
}

TEST_F(StarPassGageTest, RewardAnimationRunsItsTimeAndHandsOverToTheRewardPopupOnce) {
  auto& player = Make();
  ClearUpTo(10, 3);  // 30 stars: tier 2 (goal 25) reached
  player.SaveGetStarPassReward(1);
  screens.closeAtOnce = false;
  auto& g = MakeGage();
  const auto& anim = g.RewardAnimation();
  EXPECT_FALSE(anim.ActiveSelf());
  int done = 0;
  g.PlayStarObtainEffect({540, 1400}, 0, [&] { ++done; });
  // 0.7 s before the check, 1.2 s of alert, then the animation.
  Seconds(1.8);
  EXPECT_TRUE(g.AlertShown());
  EXPECT_FALSE(anim.ActiveSelf());
  Seconds(0.2);
  ASSERT_TRUE(anim.ActiveSelf());
  EXPECT_TRUE(anim.BG().ActiveSelf());
  EXPECT_TRUE(anim.MoveIcon().ActiveSelf());
  EXPECT_FALSE(anim.StarBoxOpen().ActiveSelf());
  // It covers the whole screen, wherever the sliding top of the lobby has taken the gauge.
  topUI->SetPosition({0, -300});
  Frames(1);
  for (const engine::Node* part : {&anim.BG(), &anim.MoveIcon(), &anim.StarBoxOpen()}) {
    EXPECT_EQ(part->LocalToWorld({0, 0}), Vec2(0, 0));
    EXPECT_EQ(part->LocalToWorld(part->Size()), engine->DesignSize());
  }
  EXPECT_EQ(CountSfx(shell::E_SFX::kw_lobby_harvest_new_crop_popup), 1);
  Seconds(0.7);  // the icon's 0.66 s are over: the box opens
  EXPECT_FALSE(anim.MoveIcon().ActiveSelf());
  EXPECT_TRUE(anim.StarBoxOpen().ActiveSelf());
  Seconds(0.9);  // 3.6 s: still before the collect
  EXPECT_TRUE(screens.popups.empty());
  EXPECT_FALSE(player.HasGetStarPassReward(2));
  Seconds(0.2);  // 1.8 s into the animation: the tier is collected and the reward popup opens over it
  ASSERT_EQ(screens.popups.size(), 1u);
  EXPECT_TRUE(player.HasGetStarPassReward(2));
  EXPECT_EQ(CountSfx(shell::E_SFX::sk_crt_roulette_get_star), 1);
  EXPECT_TRUE(anim.ActiveSelf());
  EXPECT_EQ(done, 0);  // the sequence waits for the popup
  // The popup brings its own dimming: the animation's backdrop and bursting box fade out at once (they had
  // stacked a second dim under the popup, and the box's lid flew out at the popup's edge).
  Seconds(0.1);
  EXPECT_LT(anim.GetColor().a, 1.0f);
  Seconds(StarPassRewardAnimation::kFadeOutSeconds);
  EXPECT_FALSE(anim.ActiveSelf());
  Seconds(3);
  EXPECT_EQ(screens.popups.size(), 1u);
  EXPECT_EQ(reports.sent.size(), 1u);
  EXPECT_EQ(done, 0);
  ASSERT_EQ(screens.pendingClose.size(), 1u);
  screens.pendingClose[0]();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(g.Gauge().maximum, 20);  // on to tier 3
  EXPECT_EQ(g.AmountText(), "5 / 20");
}

TEST_F(StarPassGageTest, EachLandingStarBurstsAndRaisesTheShownValue) {
  Make();
  ClearUpTo(3, 3);  // 9 stars, the last clear gained 3
  auto& g = MakeGage();
  g.OnStart(false);
  EXPECT_EQ(g.AmountText(), "9 / 10");
  int done = 0;
  g.PlayStarObtainEffect({300, 1500}, 3, [&] { ++done; });
  Frames(1);
  EXPECT_EQ(g.AmountText(), "6 / 10");  // the three stars are still to come
  Seconds(0.7 + 0.8 + 0.08);
  EXPECT_EQ(g.ArrivedStarCount(), 1);
  EXPECT_TRUE(g.StarArriveEffectShown());
  EXPECT_EQ(g.AmountText(), "7 / 10");
  EXPECT_EQ(FlyingStars().size(), 2u);
  Seconds(0.2);
  EXPECT_EQ(g.ArrivedStarCount(), 2);
  EXPECT_EQ(g.AmountText(), "8 / 10");
  Seconds(0.2);
  EXPECT_EQ(g.ArrivedStarCount(), 3);
  EXPECT_EQ(g.AmountText(), "9 / 10");
  EXPECT_TRUE(FlyingStars().empty());
  Seconds(0.5);
  EXPECT_FALSE(g.StarArriveEffectShown());  // a short burst
  EXPECT_EQ(done, 0);
  Seconds(0.6);  // the check, then 0.8 s: the goal is not reached, the sequence goes on
  EXPECT_EQ(done, 1);
  EXPECT_EQ(g.ArrivedStarCount(), 3);
  EXPECT_TRUE(screens.popups.empty());
}

TEST_F(StarPassGageTest, StarsLandWhereTheGaugeIsAfterItSlid) {
  Make();
  ClearUpTo(3, 3);
  auto& g = MakeGage();
  const Vec2 remembered = g.DesiredStarIconDestPos();
  EXPECT_EQ(remembered, g.StarIconDestWorld());
  int done = 0;
  g.PlayStarObtainEffect({300, 1500}, 1, [&] { ++done; });
  // The top of the lobby slides up while the star is in the air.
  topUI->SetPosition({0, -300});
  const Vec2 moved = g.StarIconDestWorld();
  ASSERT_NEAR(moved.y, remembered.y - 300, 0.01);
  Seconds(0.7 + 0.8 + 0.08);
  auto stars = FlyingStars();
  ASSERT_EQ(stars.size(), 1u);
  EXPECT_EQ(g.ArrivedStarCount(), 0);  // reached the old point, flying on
  EXPECT_LT(stars[0]->Position().y, remembered.y + 1);
  EXPECT_GT(stars[0]->Position().y, moved.y + 100);
  Seconds(0.2);
  stars = FlyingStars();
  ASSERT_EQ(stars.size(), 1u);
  EXPECT_NEAR(stars[0]->Position().x, moved.x, 1);
  EXPECT_NEAR(stars[0]->Position().y, moved.y, 1);
  EXPECT_EQ(g.ArrivedStarCount(), 0);  // a short wait on the new point
  Seconds(0.25);
  EXPECT_EQ(g.ArrivedStarCount(), 1);
  EXPECT_TRUE(FlyingStars().empty());
  Seconds(1.2);
  EXPECT_EQ(done, 1);
}

TEST_F(StarPassGageTest, StarsInTheAirEndWithTheGauge) {
  Make();
  ClearUpTo(3, 3);
  auto& g = MakeGage();
  int done = 0;
  g.PlayStarObtainEffect({300, 1500}, 3, [&] { ++done; });
  Seconds(1.0);
  ASSERT_FALSE(g.FlyingStars().empty());
  g.Destroy();
  Frames(1);
  EXPECT_EQ(engine->Root().Find("StarPassFlight"), nullptr);
  Seconds(3);
  EXPECT_EQ(done, 0);
}

}  // namespace
}  // namespace croptangle::lobby
