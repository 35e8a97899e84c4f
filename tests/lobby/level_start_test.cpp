// The level-start popups: betting levels by level and purse, price views, the shop on a short purse, one
// start for a double tap, and the quick-play button.
#include <gtest/gtest.h>

#include "lobby/lobby_fixture.h"

namespace croptangle::lobby {
namespace {

using player::GameItemType;
using testing::LobbyTest;

class LevelStartTest : public LobbyTest {
 protected:
  void SetCoins(int coins) { manager->MutableData().commonData.coin = coins; }
  void SetTickets(int n) { manager->MutableData().commonData.itemCount_free_ticket = n; }
  PopupLevelBetStart* OpenBet(int level) {
    auto* p = dynamic_cast<PopupLevelBetStart*>(OpenLevelStartPopup(*services, level, false, false));
    Frames(20);
    return p;
  }
  static bool Shown(const engine::Node* n) { return n->ActiveInHierarchy(); }
};

TEST_F(LevelStartTest, BettingOpensAtLevelTenAndTwentyWithItsPrices) {
  Cleared(30);
  SetCoins(10000);
  SetTickets(0);
  EXPECT_NE(dynamic_cast<PopupLevelNormalStart*>(OpenLevelStartPopup(*services, 9, false, false)), nullptr);
  popups->CloseAllPopup(true, false);
  struct Case {
    int level, max;
  };
  for (auto c : {Case{10, 2}, Case{19, 2}, Case{20, 3}}) {
    PopupLevelBetStart* p = OpenBet(c.level);
    ASSERT_NE(p, nullptr) << c.level;
    auto& bc = p->BettingController();
    EXPECT_EQ(bc.CurrentMaxBetLevel(), c.max) << c.level;
    // The gauge step of level 3 stays locked below its opening level.
    auto* step3 = dynamic_cast<UIBetGageItem*>(bc.uiBetControls[2]);
    ASSERT_NE(step3, nullptr);
    EXPECT_EQ(step3->IsUnlock(), c.max == 3) << c.level;
    EXPECT_EQ(step3->txtUnlockLevel->Text(), "Lv.20");
    popups->CloseAllPopup(true, false);
    Frames(2);
  }
}

TEST_F(LevelStartTest, PricesAndTheOneVisiblePriceView) {
  Cleared(30);
  SetCoins(10000);
  struct Case {
    int tickets, bet, price;
    bool coinView, ticketView, ticketCoinView;
    const char* before;
  };
  // rewardCoin 100 for every level in the fixture.
  for (auto c : {Case{1, 1, 0, false, true, false, "100"}, Case{1, 2, 100, false, false, true, "200"},
                 Case{1, 3, 200, false, false, true, "300"}, Case{0, 1, 100, true, false, false, "100"},
                 Case{0, 3, 300, true, false, false, "300"}}) {
    SCOPED_TRACE(::testing::Message() << c.tickets << " tickets, bet " << c.bet);
    SetTickets(c.tickets);
    PopupLevelBetStart* p = OpenBet(25);
    auto& bc = p->BettingController();
    bc.OnUIBetSelect(c.bet);
    EXPECT_EQ(bc.CurrentBetLevel(), c.bet);
    EXPECT_EQ(bc.BetPrice(), c.price);
    EXPECT_EQ(Shown(bc.priceViews->coin), c.coinView);
    EXPECT_EQ(Shown(bc.priceViews->ticket), c.ticketView);
    EXPECT_EQ(Shown(bc.priceViews->ticketCoin), c.ticketCoinView);
    EXPECT_EQ(bc.priceViews->ticketCoin->txtBeforeCost->Text(), c.before);
    // Backgrounds and the bottom caption follow the betting level.
    EXPECT_EQ(bc.bgFrontBet2->ActiveSelf(), c.bet == 2);
    EXPECT_EQ(bc.bgBackBet3->ActiveSelf(), c.bet == 3);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(bc.bottomButtonObjects[static_cast<std::size_t>(i)]->ActiveSelf(), c.bet == i + 1);
    popups->CloseAllPopup(true, false);
    Frames(2);
  }
}

TEST_F(LevelStartTest, AShortPurseOpensAtLevelOneAndHigherChoicesOpenTheShopInstead) {
  Cleared(30);
  SetTickets(0);
  SetCoins(150);
  PopupLevelBetStart* p = OpenBet(25);
  auto& bc = p->BettingController();
  EXPECT_EQ(bc.CurrentMaxBetLevel(), 3);
  EXPECT_EQ(bc.CurrentBetLevel(), 1);
  // A tap on the gauge's second step, as a player makes it: one shop (here the notice) and no change.
  Tap(bc.uiBetControls[1]->SelectButton());
  EXPECT_EQ(bc.CurrentBetLevel(), 1);
  EXPECT_EQ(popups->GetCurrentPopupType(), shell::E_Popup::PopupNotice);
  EXPECT_EQ(popups->GetOpendPopupCount(), 2);
  popups->Close(true, false);
  Frames(10);
  // A purse that can pay level 2 opens there the next time (the popup remembers the last choice).
  SetCoins(250);
  bc.OnUIBetSelect(3);
  EXPECT_EQ(popups->GetOpendPopupCount(), 2);  // 300 cannot be paid: the notice again
  EXPECT_EQ(bc.CurrentBetLevel(), 1);
  popups->Close(true, false);
  Frames(10);
  bc.OnUIBetSelect(2);
  EXPECT_EQ(bc.CurrentBetLevel(), 2);
  SetCoins(10000);
  bc.OnUIBetSelect(3);
  popups->CloseAllPopup(true, false);
  Frames(5);
  SetCoins(250);
  PopupLevelBetStart* again = OpenBet(25);
  EXPECT_EQ(again->BettingController().CurrentBetLevel(), 2);
}

TEST_F(LevelStartTest, APooledPopupReactsOncePerChoiceAfterManyOpenings) {
  Cleared(30);
  SetTickets(0);
  SetCoins(150);
  for (int i = 0; i < 3; ++i) {
    OpenBet(25);
    popups->CloseAllPopup(true, false);
    Frames(5);
  }
  PopupLevelBetStart* p = OpenBet(25);
  p->BettingController().OnUIBetSelect(3);
  EXPECT_EQ(popups->GetOpendPopupCount(), 2);  // exactly one notice, not one per earlier opening
}

TEST_F(LevelStartTest, ADoubleTapStartsTheLevelOnce) {
  Cleared(30);
  SetTickets(0);
  SetCoins(10000);
  PopupLevelBetStart* p = OpenBet(25);
  p->BettingController().OnUIBetSelect(2);
  engine::Button* start = p->StartButton();
  Tap(*start);
  Tap(*start);
  p->OnClickLevelStart();
  EXPECT_EQ(CountCalls("select 25 2"), 1);
  EXPECT_EQ(CountCalls("scene"), 1);
  EXPECT_EQ(manager->GetCoinAmount(), 10000 - 200);
}

TEST_F(LevelStartTest, ARefusedStartCanBeTriedAgainOnceThePurseAllows) {
  Cleared(3);
  SetTickets(0);
  SetCoins(50);
  auto* p = dynamic_cast<PopupLevelNormalStart*>(OpenLevelStartPopup(*services, 4, false, false));
  ASSERT_NE(p, nullptr);
  Frames(20);
  EXPECT_EQ(p->Price(), 100);
  p->OnClickLevelStart();
  EXPECT_EQ(CountCalls("select"), 0);
  EXPECT_TRUE(out.Saw("shop 7"));  // the shop with destination LevelPlay
  SetCoins(500);
  p->OnClickLevelStart();
  EXPECT_EQ(CountCalls("select 4 1"), 1);
}

TEST_F(LevelStartTest, StarsOfTheLevelAndTheTitle) {
  Cleared(30, 2);
  SetCoins(10000);
  PopupLevelBetStart* p = OpenBet(12);
  EXPECT_EQ(p->Frame().Title().Text(), "Key : Popup_Lobby_Level_Start_Title. 12");
  int shown = 0;
  for (const auto& child : p->Frame().Body().Find("Stars")->Children())
    shown += child->Name() == "Star" && child->ActiveSelf() ? 1 : 0;
  EXPECT_EQ(shown, 2);
}

TEST_F(LevelStartTest, QuickPlayOpensTheNextLevelOrTellsThatAllIsCompleteAndOffersTheLast) {
  Cleared(12);
  SetCoins(10000);
  WorldMap& m = OpenMap();
  auto* quick = dynamic_cast<UIQuickPlayButton*>(m.BottomUI().Find("UIQuickPlayButton"));
  ASSERT_NE(quick, nullptr);
  Tap(*quick);
  ASSERT_EQ(popups->GetCurrentPopupType(), shell::E_Popup::PopupLevelBetStart);
  EXPECT_EQ(dynamic_cast<LevelStartPopupBase*>(popups->GetCurrentPopup())->Level(), 13);
  // A second quick play does not stack a second popup of the same kind.
  quick->OnQuickPlay();
  EXPECT_EQ(popups->GetOpendPopupCount(), 1);
  popups->CloseAllPopup(true, false);
  Frames(10);
  Cleared(300);
  manager->MutableData().stageData.currentWorldmapID = 4;  // the last area: nowhere further to go
  quick->OnQuickPlay();
  EXPECT_EQ(popups->ActiveToastCount(), 1);
  // It says that all is complete and offers the last level again, the one the button names.
  auto* replay = dynamic_cast<LevelStartPopupBase*>(popups->GetCurrentPopup());
  ASSERT_NE(replay, nullptr);
  EXPECT_EQ(replay->Level(), manager->Design().GetLastGID());
}

}  // namespace
}  // namespace croptangle::lobby
