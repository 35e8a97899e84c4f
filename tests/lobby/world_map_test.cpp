// The world map on a headless engine: which area opens, ball states and stars, the cursor and scroller,
// taps, area switching and the result sequence after a level.
#include <gtest/gtest.h>

#include "design_data/options/option_data_manager.h"

#include "lobby/area_horizon.h"
#include "lobby/currency_ui.h"
#include "lobby/lobby_fixture.h"
#include "lobby/meta/meta_messages.h"
#include "shell/services/popup_notice.h"

namespace croptangle::lobby {
namespace {

using testing::LobbyTest;

class WorldMapTest : public LobbyTest {};

TEST_F(WorldMapTest, ThirtyClearedLevelsShowStarsAndTheCursorAtLevel31) {
  Cleared(30);
  manager->MutableData().stageData.clearStarInfo.Set(7, 1);
  WorldMap& m = OpenMap();
  ASSERT_NE(m.CurrentWorldMapArea(), nullptr);
  EXPECT_EQ(m.CurrentWorldMapArea()->AreaID(), 1);
  EXPECT_EQ(m.GetLevelBall(30)->CurrentState(), LevelBallState::LevelClearedWith3Star);
  EXPECT_EQ(m.GetLevelBall(30)->ShownStarCount(), 3);
  EXPECT_EQ(m.GetLevelBall(7)->CurrentState(), LevelBallState::Active);
  EXPECT_EQ(m.GetLevelBall(7)->ShownStarCount(), 1);
  EXPECT_EQ(m.GetLevelBall(31)->CurrentState(), LevelBallState::Active);
  EXPECT_EQ(m.GetLevelBall(31)->ShownStarCount(), 0);
  EXPECT_EQ(m.GetLevelBall(32)->CurrentState(), LevelBallState::Lock);
  EXPECT_EQ(m.GetLevelBall(61), nullptr);
  EXPECT_EQ(m.CurrentWorldMapArea()->Cursor().CurrentTransform(), m.GetLevelBall(31));
  // The scroller brought ball 31 into view.
  EXPECT_TRUE(m.IsInWorldMapViewPort(*m.GetLevelBall(31)));
  EXPECT_FALSE(m.IsInWorldMapViewPort(*m.GetLevelBall(1)));
  EXPECT_EQ(meta.calls, (std::vector<std::string>{"pass first", "first"}));
}

TEST_F(WorldMapTest, ALevelTheIndexLacksHasNoBallAndTheRoadGoesOnPastIt) {
  player::TablePlayerDesignData gappy;
  for (int gid = 1; gid <= 300; ++gid) {
    if (gid != 31) gappy.SetLevel(gid, 100);
  }
  gappy.SetOption("MAX_LEVEL", "300");
  design = gappy;
  Cleared(30);
  WorldMap& m = OpenMap();
  EXPECT_EQ(m.GetLevelBall(31), nullptr);
  ASSERT_NE(m.GetLevelBall(32), nullptr);
  EXPECT_EQ(m.GetLevelBall(32)->CurrentState(), LevelBallState::Active);
  EXPECT_EQ(m.GetLevelBall(33)->CurrentState(), LevelBallState::Lock);
  EXPECT_EQ(m.CurrentWorldMapArea()->Cursor().CurrentTransform(), m.GetLevelBall(32));
  Tap(*m.GetLevelBall(32));
  EXPECT_EQ(popups->GetCurrentPopupType(), shell::E_Popup::PopupLevelBetStart);
}

TEST_F(WorldMapTest, OpeningAreaFollowsTheClearedRule) {
  struct Case {
    int highest, stored;
    bool collected;
    int shown;
  };
  // A star box over 1-60: at 60 the map moves on only once it was collected; nothing cleared stays in 1.
  for (auto c : {Case{0, 1, true, 1}, Case{59, 1, true, 1}, Case{60, 1, false, 1}, Case{60, 1, true, 2},
                 Case{61, 1, false, 2}, Case{200, 4, true, 4}}) {
    SCOPED_TRACE(::testing::Message() << c.highest << " stored " << c.stored);
    Cleared(c.highest);
    manager->MutableData().stageData.currentWorldmapID = c.stored;
    meta.current = StarBoxRange{1, 1, 60};
    meta.allCollected = c.collected;
    WorldMap& m = OpenMap();
    EXPECT_EQ(m.CurrentWorldMapArea()->AreaID(), c.shown);
    EXPECT_EQ(manager->GetCurrentWorldAreaId(), c.shown);
    map->Destroy();
    map = nullptr;
    Frames(1);
  }
}

TEST_F(WorldMapTest, TheLastAreaHoldsTheLastLevelsAndItsNextButtonGivesTheNotice) {
  Cleared(200);
  manager->MutableData().stageData.currentWorldmapID = 4;
  design.SetOption("MAX_LEVEL", "200");
  for (int gid = 201; gid <= 300; ++gid) design.SetLevel(gid, 0);
  WorldMap& m = OpenMap();
  EXPECT_EQ(m.LastAreaId(), 4);
  ASSERT_NE(m.GetLevelBall(200), nullptr);  // levels 181-200 have their area
  EXPECT_EQ(m.CurrentWorldMapArea()->Cursor().CurrentTransform(), &m.CurrentWorldMapArea()->ComingSoonFlag());
  EXPECT_TRUE(m.CurrentWorldMapArea()->ComingSoonSign().ActiveSelf());  // "coming soon" at the end of the road
  ASSERT_TRUE(m.CurrentWorldMapArea()->NextWorldButton().ActiveSelf());
  Tap(m.CurrentWorldMapArea()->NextWorldButton());
  EXPECT_EQ(popups->GetCurrentPopupType(), shell::E_Popup::PopupNotice);
  EXPECT_EQ(m.CurrentWorldMapArea()->AreaID(), 4);
}

TEST_F(WorldMapTest, EachAreasRibbonNamesItsOwnLevelRange) {
  // 250 levels: the fifth area holds 241-250 and takes the first area's name again, as its look repeats.
  design.SetOption("MAX_LEVEL", "250");
  design_data::OptionDataManager::InitOption({{1, "MAX_LEVEL", "250"}});
  for (int gid = 1; gid <= 250; ++gid) design.SetLevel(gid, 100);
  for (int gid = 251; gid <= 300; ++gid) design.SetLevel(gid, 0);
  // Nothing cleared: the stored area is the one shown.
  struct Case {
    int area;
    const char* name;
    const char* range;
  };
  for (auto c : {Case{1, "UI_Lobby_Area_1", " 1-60"}, Case{2, "UI_Lobby_Area_2", " 61-120"},
                 Case{4, "UI_Lobby_Area_4", " 181-240"}, Case{5, "UI_Lobby_Area_1", " 241-250"}}) {
    SCOPED_TRACE(c.area);
    manager->MutableData().stageData.currentWorldmapID = c.area;
    WorldMap& m = OpenMap();
    ASSERT_EQ(m.CurrentWorldMapArea()->AreaID(), c.area);
    auto* ribbon = dynamic_cast<engine::Label*>(m.TopUI().Find("AreaRibbon/AreaName"));
    ASSERT_NE(ribbon, nullptr);
    const std::string text = ribbon->Text();
    EXPECT_NE(text.find(c.name), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(c.range)) << text;
    map->Destroy();
    map = nullptr;
    Frames(1);
  }
}

TEST_F(WorldMapTest, TheCoinCountersShopButtonOpensTheShopOnceThereIsOne) {
  WorldMap& m = OpenMap();
  auto* coins = dynamic_cast<CoinMainUI*>(m.CoinUI().Find("CoinMainUI"));
  ASSERT_NE(coins, nullptr);
  Seconds(1.0);
  // No shop in this build: nothing opens (a short purse is not the reason here, so no notice either).
  Tap(coins->ShopButton());
  Frames(2);
  EXPECT_EQ(popups->GetCurrentPopupType(), shell::E_Popup::Null);
  Frames(6);  // past the button's click guard

  popups->SetTemplate(shell::E_Popup::PopupShop, {[] { return std::make_unique<shell::PopupNotice>(); }});
  Tap(coins->ShopButton());
  Frames(2);
  EXPECT_EQ(popups->GetCurrentPopupType(), shell::E_Popup::PopupShop);
}

TEST_F(WorldMapTest, NextWorldSwitchesBehindTheLoadingOverlay) {
  Cleared(60);
  int shows = 0, hides = 0;
  services->showLoading = [&](std::string) { ++shows; };
  services->hideLoading = [&] { ++hides; };
  WorldMap& m = OpenMap();
  ASSERT_EQ(m.CurrentWorldMapArea()->AreaID(), 2);
  m.OnClickChangeWorldMap(1);
  EXPECT_EQ(shows, 1);
  EXPECT_TRUE(m.Busy());
  Frames(2);
  EXPECT_EQ(m.CurrentWorldMapArea()->AreaID(), 1);
  EXPECT_EQ(manager->GetCurrentWorldAreaId(), 1);
  Seconds(0.9);
  EXPECT_FALSE(m.Busy());
  EXPECT_GE(hides, 2);  // once when the map opened, once after the switch
  // Area 1 is cleared: the cursor waits at its flag and the next-world button shows.
  EXPECT_EQ(m.CurrentWorldMapArea()->Cursor().CurrentTransform(), &m.CurrentWorldMapArea()->ComingSoonFlag());
  EXPECT_TRUE(m.CurrentWorldMapArea()->NextWorldButton().ActiveSelf());
  EXPECT_FALSE(m.CurrentWorldMapArea()->PrevWorldButton().ActiveSelf());
  // Area 2 follows, so no "coming soon" sign; the flag was scrolled to the middle of the screen, well below
  // the top bar, not left at the top edge by a scroller that ran out of room.
  EXPECT_FALSE(m.CurrentWorldMapArea()->ComingSoonSign().ActiveSelf());
  const engine::Node& flag = m.CurrentWorldMapArea()->ComingSoonFlag();
  const float flagY = flag.LocalToWorld(flag.Size() * 0.5f).y;
  EXPECT_NEAR(flagY, WorldMap::kDesignHeight / 2, WorldMap::kDesignHeight / 10);
}

TEST_F(WorldMapTest, BallTapsOpenTheRightPopupExceptOnLockedOrFinishedBallsOrALockedMap) {
  Cleared(12, 2);
  manager->MutableData().stageData.clearStarInfo.Set(5, 3);
  WorldMap& m = OpenMap();
  Tap(*m.GetLevelBall(14));  // locked
  Tap(*m.GetLevelBall(5));   // three stars
  EXPECT_EQ(popups->GetOpendPopupCount(), 0);
  m.Scroller().SetPosTo(*m.GetLevelBall(9));  // ball 9 lies under the bottom bar from the focus on 13
  Frames(1);
  Tap(*m.GetLevelBall(9));
  EXPECT_EQ(popups->GetCurrentPopupType(), shell::E_Popup::PopupLevelnormalStart);
  popups->CloseAllPopup(true, false);
  Frames(10);
  m.Scroller().SetPosTo(*m.GetLevelBall(13));  // back from 9: the map's view between the bars holds a few balls
  Frames(1);
  Tap(*m.GetLevelBall(13));
  EXPECT_EQ(popups->GetCurrentPopupType(), shell::E_Popup::PopupLevelBetStart);
  popups->CloseAllPopup(true, false);
  Frames(10);
  m.LockWorldMapUI();
  Tap(*m.GetLevelBall(10));
  EXPECT_EQ(popups->GetOpendPopupCount(), 0);
  EXPECT_EQ(popups->ActiveToastCount(), 1);
}

TEST_F(WorldMapTest, FirstClearPlaysStarsMovesTheCursorAndOpensTheNextPopupWhenAsked) {
  Cleared(30);
  manager->SetMaxStage(31);
  manager->SetClearStar(31, 2);  // the play that just ended: first clear of 31 with 2 new stars
  ASSERT_EQ(manager->LastPlayeedLevel(), 31);
  ASSERT_EQ(manager->LastGainStar(), 2);
  manager->NeedNextLevelAutoPopUp = true;
  WorldMap& m = OpenMap();
  const float topY = m.TopUI().Position().y, coinY = m.CoinUI().Position().y;
  LevelBall* ball = m.GetLevelBall(31);
  EXPECT_TRUE(ball->StarAnimationPlaying());
  EXPECT_EQ(meta.calls, (std::vector<std::string>{"pass", "stars 31 2"}));
  // The cursor jumps on to 32 at once (no star box), the popup follows 0.7 s later.
  EXPECT_EQ(m.CurrentWorldMapArea()->Cursor().CurrentTransform(), m.GetLevelBall(32));
  EXPECT_EQ(m.GetLevelBall(32)->CurrentState(), LevelBallState::Active);
  EXPECT_EQ(popups->GetOpendPopupCount(), 0);
  for (int i = 0; i < 10; ++i) {
    Seconds(0.1);
    // The stars and coins of the sequence are counted into the counters: they never leave the screen.
    ASSERT_FLOAT_EQ(m.TopUI().Position().y, topY) << i;
    ASSERT_FLOAT_EQ(m.CoinUI().Position().y, coinY) << i;
  }
  EXPECT_FALSE(ball->StarAnimationPlaying());
  EXPECT_EQ(ball->ShownStarCount(), 2);
  EXPECT_EQ(popups->GetCurrentPopupType(), shell::E_Popup::PopupLevelBetStart);
  EXPECT_EQ(popups->GetCurrentPopup()->useBackBlockClose,
            false);  // the auto-shown popup ignores the backdrop
  Seconds(1.1);
  EXPECT_TRUE(popups->GetCurrentPopup()->useBackBlockClose);
  EXPECT_FALSE(manager->NeedNextLevelAutoPopUp);
  EXPECT_FALSE(m.Busy());
}

TEST_F(WorldMapTest, ReplayWithoutNewStarsOnlyFocusesAndTellsTheStarBox) {
  Cleared(30);
  manager->SetClearStar(12, 3);  // already 3: no new stars
  WorldMap& m = OpenMap();
  EXPECT_EQ(meta.calls, (std::vector<std::string>{"pass", "fail"}));
  EXPECT_FALSE(m.GetLevelBall(12)->StarAnimationPlaying());
  EXPECT_EQ(m.CurrentWorldMapArea()->Cursor().CurrentTransform(), m.GetLevelBall(31));
}

TEST_F(WorldMapTest, ClearingTheStarBoxEndLocksTheMapUntilTheSequenceCompletes) {
  Cleared(9);
  manager->SetMaxStage(10);
  manager->SetClearStar(10, 3);
  meta.current = StarBoxRange{1, 1, 10};
  WorldMap& m = OpenMap();
  Seconds(0.6);
  ASSERT_TRUE(m.IsLockWorldMapUI());
  EXPECT_EQ(m.GetLevelBall(11)->CurrentState(), LevelBallState::Lock);  // forced while the box is open
  ASSERT_TRUE(meta.pendingSuccess);
  Tap(*m.GetLevelBall(11));
  EXPECT_EQ(popups->GetOpendPopupCount(), 0);
  meta.current.reset();
  meta.pendingSuccess();
  EXPECT_FALSE(m.IsLockWorldMapUI());
  EXPECT_EQ(m.GetLevelBall(11)->CurrentState(), LevelBallState::Active);
  EXPECT_EQ(m.CurrentWorldMapArea()->Cursor().CurrentTransform(), m.GetLevelBall(11));
}

TEST_F(WorldMapTest, ABallOutOfViewShowsItsStarsWithoutAnimation) {
  Cleared(40);
  manager->SetClearStar(2, 3);
  manager->MutableData().stageData.clearStarInfo.Set(2, 1);
  manager->SetClearStar(2, 3);  // 2 new stars on level 2, far below the cursor at 41
  WorldMap& m = OpenMap();
  EXPECT_FALSE(m.GetLevelBall(2)->StarAnimationPlaying());
  EXPECT_EQ(m.GetLevelBall(2)->ShownStarCount(), 3);
}

TEST_F(WorldMapTest, HarvestMessageSlidesTheBottomUIAwayAndBack) {
  Cleared(5);
  WorldMap& m = OpenMap();
  const float rest = m.BottomUI().Position().y;
  bus.Publish(HarvestStartMessage{});
  Seconds(0.6);
  EXPECT_GT(m.BottomUI().Position().y, rest + 100);
  Seconds(1.5);
  EXPECT_FLOAT_EQ(m.BottomUI().Position().y, rest);
}

TEST_F(WorldMapTest, CoinEffectFliesAtMostTwentyCoinsAndCountsUpToTheRealCoins) {
  Cleared(5);
  WorldMap& m = OpenMap();
  auto* coins = dynamic_cast<CoinMainUI*>(m.CoinUI().Find("CoinMainUI"));
  ASSERT_NE(coins, nullptr);
  manager->GainCoin(500, player::EarnedBy::Farm, false);
  const long long real = manager->GetCoinAmount();
  coins->PlayEffect(500, {0.5f, 0.5f}, 0);
  EXPECT_EQ(coins->ShownCoins(), real - 500);
  EXPECT_EQ(coins->RemainCoinEffectCount(), 20);
  Seconds(0.3);
  EXPECT_GT(coins->FlyingCoinCount(), 0);
  EXPECT_LE(coins->FlyingCoinCount(), 20);
  Seconds(2.5);
  EXPECT_EQ(coins->ShownCoins(), real);
  EXPECT_EQ(coins->FlyingCoinCount(), 0);
  EXPECT_FALSE(coins->IsPlayingAnimation());
  coins->PlayEffect(3, {0.5f, 0.5f}, 0);
  EXPECT_EQ(coins->RemainCoinEffectCount(), 3);
}

// The area's far end shows the selected background as its horizon, and follows a new selection at once.
TEST_F(WorldMapTest, TheHorizonAtTheAreasEndShowsTheSelectedBackground) {
  Cleared(59);
  services->selectedBackground = [this] {
    engine::BackgroundRecipe recipe = engine::BackgroundRecipe::Fallback();
    recipe.sourceName = manager->GetSelectedBackgroundID() == 2 ? "orchard" : "meadow";
    return recipe;
  };
  WorldMap& m = OpenMap();
  const auto* horizon = dynamic_cast<const AreaHorizon*>(m.CurrentWorldMapArea()->Find("Horizon"));
  ASSERT_NE(horizon, nullptr);
  EXPECT_EQ(horizon->RecipeName(), "meadow");
  // Above the flag at the end of the road, from the top of the area.
  EXPECT_EQ(horizon->Position().y, 0);
  EXPECT_LT(horizon->Size().y, m.CurrentWorldMapArea()->ComingSoonFlag().Position().y);
  manager->MutableData().skinData.selectedBackground = 2;
  manager->PlayEvent(player::PlayerDataManager::EventType::Background_Change);
  EXPECT_EQ(horizon->RecipeName(), "orchard");
}

}  // namespace
}  // namespace croptangle::lobby
