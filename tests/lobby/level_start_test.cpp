// The level-start popups: betting levels by level and purse, price views, the shop on a short purse, one
// start for a double tap, and the quick-play button.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "design_data/localizing_string_manager.h"
#include "design_data/spec_data_json.h"
#include "lobby/currency_ui.h"
#include "lobby/lobby_fixture.h"
#include "lobby/reward_views.h"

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
    // Its lock names the level that opens it, in the form every screen names a level (here without texts).
    EXPECT_EQ(step3->txtUnlockLevel->Text(), design_data::FormatTextParam("Key : UI_Common_Level_Format", "20"));
    // A price chip is shown only for a betting level open here.
    EXPECT_EQ(bc.uiBetControls[5]->ActiveSelf(), c.max == 3) << c.level;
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
  Seconds(1);  // the spent coins land before the level starts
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
  Seconds(1);
  EXPECT_EQ(CountCalls("select 4 1"), 1);
}

// The coins of a paid start fly from the lobby's counter to the price, and the counter counts down as they
// land; the price is charged once, when they have landed. A popup closed while they fly spends nothing and
// leaves the counter showing the real coins, and a later start charges once.
TEST_F(LevelStartTest, SpentCoinsFlyFromTheCounterAndAreChargedOnce) {
  Cleared(30);
  SetTickets(0);
  // The counter on its own, where the lobby's HUD has it.
  auto* counter = sceneRoot->AddChild<CoinMainUI>(*services);
  counter->SetPosition({-300, -850});
  RegisterLevelStartPopups(*popups, services, [counter] { return counter; });
  for (bool closeMidFlight : {false, true}) {
    SCOPED_TRACE(closeMidFlight ? "closed mid-flight" : "left to land");
    out.calls.clear();
    SetCoins(1000);
    counter->SyncText();
    PopupLevelBetStart* p = OpenBet(25);
    ASSERT_NE(p, nullptr);
    p->BettingController().OnUIBetSelect(2);
    const int price = p->StartPrice();
    ASSERT_EQ(price, 200);
    Tap(*p->StartButton());
    CoinSpendCoinTweenEffect& effect = p->CoinSpendEffect();
    EXPECT_TRUE(effect.IsPlaying());
    // The coins leave from the counter's coin icon.
    const engine::Vec2 icon = counter->GetCoinIconScreenPoint();
    const engine::Node* first = effect.Coins().front();
    const engine::Vec2 at = first->LocalToWorld(first->Size() * 0.5f);
    EXPECT_LT(std::abs(at.x - icon.x) + std::abs(at.y - icon.y), 80.0f);
    if (closeMidFlight) {
      Frames(18);
      EXPECT_LT(counter->ShownCoins(), 1000);  // some have landed
      p->OnPopupClose();
      Seconds(1);
      EXPECT_EQ(CountCalls("select"), 0);
      EXPECT_EQ(manager->GetCoinAmount(), 1000);
      EXPECT_EQ(counter->ShownCoins(), 1000);
      EXPECT_FALSE(counter->IsShowingSpend());
      // Started again, the level is charged once.
      p = OpenBet(25);
      p->BettingController().OnUIBetSelect(2);
      Tap(*p->StartButton());
    }
    long long lastShown = counter->ShownCoins();
    EXPECT_EQ(lastShown, 1000);
    bool countedDown = false;
    for (int f = 0; f < 90 && CountCalls("select") == 0; ++f) {
      Frames(1);
      const long long shown = counter->ShownCoins();
      EXPECT_LE(shown, lastShown) << "frame " << f;
      if (CountCalls("select") == 0) {
        EXPECT_EQ(manager->GetCoinAmount(), 1000) << "charged before the coins landed";
        countedDown |= shown < 1000 && shown > 800;
      }
      lastShown = shown;
    }
    EXPECT_TRUE(countedDown);
    EXPECT_EQ(CountCalls("select 25 2"), 1);
    EXPECT_EQ(manager->GetCoinAmount(), 1000 - price);
    Seconds(0.5);
    EXPECT_EQ(CountCalls("select"), 1);
    EXPECT_EQ(manager->GetCoinAmount(), 1000 - price);
    EXPECT_EQ(counter->ShownCoins(), 1000 - price);
    EXPECT_FALSE(counter->IsShowingSpend());
    EXPECT_FALSE(effect.IsPlaying());
    popups->CloseAllPopup(true, false);
    Frames(2);
  }
}

TEST_F(LevelStartTest, StarsOfTheLevel) {
  Cleared(30, 2);
  SetCoins(10000);
  PopupLevelBetStart* p = OpenBet(12);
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

// With the built-in texts in each language: every choice shows its cost, and a level is named in one form.
class LevelStartTextsTest : public LevelStartTest,
                            public ::testing::WithParamInterface<design_data::Language> {
 protected:
  void SetUp() override {
    LevelStartTest::SetUp();
    std::ifstream in(std::string(CROPTANGLE_ASSETS_DIR) + "/spec_data.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = design_data::ParseSpecDataJson(text.str());
    ASSERT_TRUE(parsed) << parsed.error();
    texts.InitLocalizing(parsed.value().specLocalize);
    texts.SetLanguage(GetParam());
    services->texts = &texts;
  }
  std::string Level(int n) const { return texts.GetLangValueParam("UI_Common_Level_Format", std::to_string(n)); }
  static std::string ChipPrice(const BettingControllerInLevelStartPopUp& bc, int bet) {
    const engine::Node* chip = bc.uiBetControls[static_cast<std::size_t>(2 + bet)];
    const auto* price = dynamic_cast<const engine::Label*>(chip->Find("Select/Price"));
    return price && chip->ActiveInHierarchy() ? price->Text() : "(none)";
  }
  design_data::LocalizingStringManager texts;
};

TEST_P(LevelStartTextsTest, ChipsShowTheirPricesAndTheLevelIsNamedAsOnTheOtherScreens) {
  Cleared(30);
  SetCoins(10000);
  const std::string free = texts.GetLangValue("UI_Common_Free");
  struct Case {
    int level, tickets;
    const char* prices[3];  // betting level 1, 2, 3 (rewardCoin 100)
  };
  for (const Case& c : {Case{12, 0, {"100", "200", "(none)"}}, Case{25, 0, {"100", "200", "300"}},
                        Case{25, 1, {"", "100", "200"}}}) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << ", " << c.tickets << " tickets");
    SetTickets(c.tickets);
    PopupLevelBetStart* p = OpenBet(c.level);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Frame().Title().Text(), Level(c.level));
    const auto& bc = p->BettingController();
    for (int bet = 1; bet <= 3; ++bet) {
      const std::string want = *c.prices[bet - 1] ? c.prices[bet - 1] : free;
      EXPECT_EQ(ChipPrice(bc, bet), want) << "bet " << bet;
    }
    const auto* step3 = dynamic_cast<const UIBetGageItem*>(bc.uiBetControls[2]);
    EXPECT_EQ(step3->txtUnlockLevel->Text(), Level(20));
    popups->CloseAllPopup(true, false);
    Frames(2);
  }
  // The lobby's play button names the next level the same way.
  WorldMap& m = OpenMap();
  const auto* quick = m.BottomUI().Find("UIQuickPlayButton/Level");
  ASSERT_NE(quick, nullptr);
  EXPECT_EQ(static_cast<const engine::Label*>(quick)->Text(), Level(31));
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, LevelStartTextsTest,
                         ::testing::Values(design_data::Language::kr, design_data::Language::en,
                                           design_data::Language::ja),
                         [](const auto& info) { return std::string(design_data::LanguageCode(info.param)); });

}  // namespace
}  // namespace croptangle::lobby
