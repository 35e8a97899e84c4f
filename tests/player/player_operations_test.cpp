// The operations of the player data: coins, stars, items, rewards, level start, events, skins, missions,
// histories, shop counts, ad data and ranking.
#include <gtest/gtest.h>

#include <stdexcept>

#include "player_fixture.h"

namespace croptangle::player {
namespace {

using testing::PlayerFixture;
using EventType = PlayerDataManager::EventType;

// Exercises the manager's operations one area at a time, each test starting from a freshly
// launched record. A test sets up its case through the design tables, the clock or MutableData,
// calls the manager, then checks the getters, the event listeners and the texts the outlets
// recorded. Writing through MutableData places the record in a state directly, without the reports
// and events the normal operations would cause. Comparisons with the whole of out.calls also fix
// the order of outward calls, so reordering them in the manager breaks these tests.
class PlayerOperationsTest : public PlayerFixture {
 protected:
  void SetUp() override {
    Launch();
    // The launch may make outward calls of its own; dropping them lets a test compare the complete
    // list.
    out.calls.clear();
  }
  PlayerDataManager& m() { return *manager; }
};

TEST_F(PlayerOperationsTest, CoinsNeverGoBelowZeroAndReportEverySpend) {
  int coinEvents = 0;
  m().AddEvent(EventType::Coin_Change, [&] { ++coinEvents; });
  // The record holds 1000 coins, so spending 1500 empties it, yet both reports carry the requested
  // 1500 and not the 1000 really taken.
  m().UseCoin(1500, ConsumedBy::Item_Hint);
  EXPECT_EQ(m().GetCoinAmount(), 0);
  EXPECT_EQ(out.calls, (std::vector<std::string>{"consume 2 1500", "cointext", "mission 7 1500"}));
  EXPECT_EQ(coinEvents, 1);

  m().GainCoin(0, EarnedBy::Level, true);
  m().GainCoin(-5, true, EarnedBy::Level, 0.5f, 0.5f, 0.f);
  EXPECT_EQ(coinEvents, 1);  // nothing for amounts <= 0
  // The flag holds back only the Coin_Change event; the coins are still added and the earning is
  // still reported.
  m().GainCoin(30, EarnedBy::Farm, false);
  EXPECT_EQ(coinEvents, 1);  // no immediate update asked
  m().GainCoin(20, true, EarnedBy::Level, 0.2f, 0.8f, 0.5f);
  EXPECT_EQ(coinEvents, 2);
  EXPECT_EQ(m().GetCoinAmount(), 50);
  EXPECT_TRUE(out.Saw("earn 4 30"));
  EXPECT_TRUE(out.Saw("effect 20"));
  EXPECT_TRUE(m().HasEnoughCoin(50));
  EXPECT_FALSE(m().IsEnoughCoint(51));

  // The balance is 50 here (30 + 20), so a plain int addition would overflow.
  m().GainCoin(INT_MAX, EarnedBy::Test, false);
  EXPECT_EQ(m().GetCoinAmount(), INT_MAX);  // stops at the top instead of wrapping
}

TEST_F(PlayerOperationsTest, BestStarsOnlyRiseAndOnlyNewStarsCount) {
  design.SetStarBoxes({{1, 1, 10}, {2, 5, 20}});
  struct Step {
    int stars, gain, best, cleared;
  };
  // Replays level 5 with 2, 3 and 1 stars. The total grows only by the rise over the best: 2, then
  // 3 - 2 = 1, then 0. The cleared count goes up on every play, even the one that brings no star.
  for (auto s : {Step{2, 2, 2, 1}, Step{3, 1, 3, 2}, Step{1, 0, 3, 3}}) {
    int before = m().GetStarAmount();
    m().SetClearStar(5, s.stars);
    EXPECT_EQ(m().GetStarAmount() - before, s.gain) << s.stars;
    EXPECT_EQ(m().GetClearStar(5), s.best);
    EXPECT_EQ(m().GetClearedLevelCount(5), s.cleared);
  }
  // The star box balance takes the same gains as the total, 2 + 1 + 0 = 3.
  EXPECT_EQ(m().GetStarBoxStarAmount(), 3);
  EXPECT_EQ(m().LastPlayeedLevel(), 5);
  // This is the result of the last play, 1 star, and not the 0 stars it added to the total.
  EXPECT_EQ(m().LastGainStar(), 1);
  EXPECT_TRUE(m().IsClearStage(5));
  EXPECT_FALSE(m().IsClearStage(6));
  EXPECT_TRUE(out.Saw("mission 3 1"));
  EXPECT_TRUE(out.Saw("mission 4 5"));

  // The two stars still join the total, 3 + 2 = 5, while the star box balance stays at 3.
  m().SetClearStar(40, 2);  // no star box covers level 40
  EXPECT_EQ(m().GetStarAmount(), 5);
  EXPECT_EQ(m().GetStarBoxStarAmount(), 3);
  // Spending 10 from a balance of 3 ends at 0, not at -7.
  m().SpendStarBoxStar(10);
  EXPECT_EQ(m().GetStarBoxStarAmount(), 0);
}

TEST_F(PlayerOperationsTest, ItemsCountDownToZeroAndReportUses) {
  struct Case {
    GameItemType type;
    const char* mission;  // empty: no mission event
  };
  const Case cases[] = {{GameItemType::UNDO, "mission 0 1"},
                        {GameItemType::HINT, "mission 1 1"},
                        {GameItemType::SHUFFLE, "mission 2 1"},
                        {GameItemType::STOCK_OVER, ""},
                        {GameItemType::FREE_TICKET, ""}};
  for (const auto& c : cases) {
    out.calls.clear();
    int start = m().GetItemCount(c.type);
    m().UseItem(c.type);
    EXPECT_EQ(m().GetItemCount(c.type), start - 1);
    EXPECT_EQ(out.Saw(c.mission), *c.mission != '\0') << static_cast<int>(c.type);
    // Five more uses outrun the stock of every type. The stock stops at 0, but the use counter
    // still counts all of them, 1 + 5 = 6.
    for (int i = 0; i < 5; ++i) m().UseItem(c.type);
    EXPECT_EQ(m().GetItemCount(c.type), 0);
    EXPECT_EQ(m().GetItemUseCount(c.type), 6);
  }
  // The play context supplies the last two numbers of the item report: in the game scene, level
  // 12, betting 2.
  out.play = {true, 12, 2};
  m().AddItem(GameItemType::HINT, EarnedBy::CoinBuy, 2);
  EXPECT_EQ(m().GetItemCount(GameItemType::HINT), 2);
  // Reads as type 1, source 3, amount 2, level 12, betting 2.
  EXPECT_TRUE(out.Saw("item 1 3 2 12 2"));
  out.play = {false, 12, 1};
  m().AddItem(GameItemType::UNDO, EarnedBy::Shop, 1);
  EXPECT_TRUE(out.Saw("item 0 2 1 -1 1"));  // not in the game scene: level -1

  // A type without a place in the record only moves a scratch counter.
  std::string before = m().GetUserDataString();
  m().AddItem(GameItemType::NULL_, EarnedBy::Test, 4);
  EXPECT_EQ(m().GetItemCount(GameItemType::NULL_), 4);
  EXPECT_EQ(m().GetUserDataString(), before);
}

TEST_F(PlayerOperationsTest, ItemUnlockAndShopOrigin) {
  // Only the hint level is set here; the other items use the levels the manager falls back on.
  design.SetOption("REALEASE_ITEM_HINT", "5");
  struct Case {
    int maxStage;
    GameItemType type;
    bool unlocked;
  };
  // An item opens once the level after maxStage reaches its unlock level. With the hint set to 5,
  // maxStage 3 gives level 4 and stays locked, while maxStage 4 gives level 5 and opens it. The
  // free ticket is open from the start.
  for (auto c : {Case{0, GameItemType::UNDO, false}, Case{3, GameItemType::UNDO, true},
                 Case{3, GameItemType::HINT, false}, Case{4, GameItemType::HINT, true},
                 Case{8, GameItemType::SHUFFLE, false}, Case{9, GameItemType::SHUFFLE, true},
                 Case{6, GameItemType::STOCK_OVER, true}, Case{0, GameItemType::FREE_TICKET, true}}) {
    m().MutableData().stageData.maxStage = c.maxStage;
    EXPECT_EQ(m().IsItemUnlock(c.type), c.unlocked) << c.maxStage << " " << static_cast<int>(c.type);
  }
  using P = Purchase_Need_Place;
  EXPECT_EQ(PlayerDataManager::GetPopUpNeedPlace(GameItemType::UNDO), P::Undo);
  EXPECT_EQ(PlayerDataManager::GetPopUpNeedPlace(GameItemType::HINT), P::Hint);
  // Items without a place of their own share one of the two: shuffle and stock over go to Hint,
  // the free ticket to Undo.
  EXPECT_EQ(PlayerDataManager::GetPopUpNeedPlace(GameItemType::SHUFFLE), P::Hint);
  EXPECT_EQ(PlayerDataManager::GetPopUpNeedPlace(GameItemType::STOCK_OVER), P::Hint);
  EXPECT_EQ(PlayerDataManager::GetPopUpNeedPlace(GameItemType::FREE_TICKET), P::Undo);
}

TEST_F(PlayerOperationsTest, LongRewardListsAreGrantedInChunksOfEight) {
  std::vector<RewardData> rewards;
  // Sixteen coin rewards and one shuffle make 17 entries, split as 8, 8 and 1, so the shuffle is
  // alone in the last popup.
  for (int i = 0; i < 16; ++i) rewards.push_back({RewardType::Coin, 1});
  rewards.push_back({RewardType::ItemShuffle, 2});
  int closed = 0;
  m().GetReward(rewards, EarnedBy::StarPass, true, [&] { ++closed; });
  ASSERT_EQ(out.popups.size(), 3u);
  EXPECT_EQ(out.popups[0].size(), 8u);
  EXPECT_EQ(out.popups[1].size(), 8u);
  EXPECT_EQ(out.popups[2], (std::vector<RewardData>{{RewardType::ItemShuffle, 2}}));
  EXPECT_EQ(closed, 0);  // chunks carry no close callback
  EXPECT_EQ(m().GetCoinAmount(), 1016);
  EXPECT_EQ(m().GetItemCount(GameItemType::SHUFFLE), 5);

  out.popups.clear();
  // A list of up to eight goes out in one popup and does carry the close callback, which the
  // recording outlet runs at once.
  m().GetReward(
      std::vector<RewardData>{{RewardType::NoAds, 1}, {RewardType::ItemFreeTicket, 3}, {RewardType::Null, 9}},
      EarnedBy::Shop, true, [&] { ++closed; });
  EXPECT_EQ(out.popups.size(), 1u);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(m().IsNoAds());
  EXPECT_TRUE(out.Saw("banner"));
  EXPECT_EQ(m().GetItemCount(GameItemType::FREE_TICKET), 5);

  out.popups.clear();
  // Without the popup flag nothing is shown, and an empty list opens no popup even with the flag
  // set.
  m().GetReward(std::vector<RewardData>{{RewardType::ItemUndo, 1}}, EarnedBy::Shop, false);
  m().GetReward(std::vector<RewardData>{}, EarnedBy::Shop, true);
  EXPECT_TRUE(out.popups.empty());
  m().GetReward(RewardData{RewardType::ItemHint, 1}, EarnedBy::PickGame, true);
  EXPECT_EQ(out.popups.size(), 1u);
}

TEST_F(PlayerOperationsTest, StartStageChargesThePriceWithAndWithoutTicket) {
  struct Case {
    int tickets, stage, betting;
    int charged, usingTicket;
  };
  // A level costs 100 times the betting, and a ticket pays for one of those shares. Betting 2
  // costs 200 without a ticket and 100 with one; betting 1 with a ticket costs 0.
  const Case cases[] = {{1, 5, 2, 100, 1}, {0, 5, 2, 200, 0}, {1, 5, 1, 0, 1}, {0, 5, 3, 300, 0}};
  for (const auto& c : cases) {
    m().MutableData().commonData.coin = 1000;
    m().MutableData().commonData.itemCount_free_ticket = c.tickets;
    // Makes level 5 the next playable one. Coins and tickets are also reset for each case, since
    // the previous start spent them.
    m().MutableData().stageData.maxStage = 4;
    out.calls.clear();
    ASSERT_TRUE(m().StartStage(c.stage, c.betting));
    EXPECT_EQ(m().GetCoinAmount(), 1000 - c.charged);
    EXPECT_EQ(m().GetItemCount(GameItemType::FREE_TICKET), 0);
    std::string gameStart = "gamestart 5 " + std::to_string(c.betting) + " " + std::to_string(c.charged) +
                            " " + std::to_string(c.usingTicket);
    // The start is reported before the coins are taken, and the scene loads last, after the
    // payment. A charge of 0 still goes through the spend reports, as "consume 9 0".
    EXPECT_EQ(out.calls,
              (std::vector<std::string>{"select 5 " + std::to_string(c.betting), gameStart, "funnel",
                                        "consume 9 " + std::to_string(c.charged), "cointext",
                                        "mission 7 " + std::to_string(c.charged), "scene"}));
  }
}

TEST_F(PlayerOperationsTest, StartStageRefusesLevelsThatCannotBePlayed) {
  m().MutableData().stageData.maxStage = 3;
  // A level out of reach is refused before any outward call, so not even the shop opens.
  EXPECT_FALSE(m().StartStage(5, 1));  // level 4 not cleared yet
  EXPECT_TRUE(out.calls.empty());
  EXPECT_FALSE(m().CheckLevelStartCondition(5, 1));

  m().MutableData().commonData.coin = 150;
  m().MutableData().commonData.itemCount_free_ticket = 0;
  // Level 4 at betting 2 costs 200 against 150 coins and no ticket. The check and the start both
  // refuse, and together they open the shop just once; no coins are taken.
  EXPECT_FALSE(m().CheckLevelStartCondition(4, 2));
  EXPECT_FALSE(m().StartStage(4, 2));
  EXPECT_EQ(out.calls, (std::vector<std::string>{"shop 7"}));
  EXPECT_EQ(m().GetCoinAmount(), 150);
  EXPECT_TRUE(m().CheckLevelStartCondition(4, 1));

  // Betting must lie in 1 to 3; values on either side throw instead of returning false.
  EXPECT_THROW(m().StartStage(4, 0), std::out_of_range);
  EXPECT_THROW(m().StartStage(4, 4), std::out_of_range);
}

TEST_F(PlayerOperationsTest, StartStageBeyondTheLastLevelPlaysTheLastOne) {
  m().MutableData().stageData.maxStage = 299;
  // Level 999 is brought down to MAX_LEVEL, 300, which is playable because 299 is cleared.
  // Starting it does not count as clearing it, so IsUserMaxStage is still false.
  EXPECT_TRUE(m().StartStage(999, 1));
  EXPECT_TRUE(out.Saw("select 300 1"));
  EXPECT_FALSE(m().IsUserMaxStage());
  m().SetMaxStage(300);
  // A lower value is ignored, so maxStage stays at 300.
  m().SetMaxStage(12);
  EXPECT_EQ(m().GetMaxStage(), 300);
  EXPECT_TRUE(m().IsUserMaxStage());
}

TEST_F(PlayerOperationsTest, ALevelWithoutARowFailsQuietlyAndIsPassedOver) {
  TablePlayerDesignData gappy;
  gappy.SetLevel(1, 100);
  gappy.SetLevel(3, 100);
  gappy.SetLevel(4, 100);
  // Replaces the contents of the table object the manager already points to, so it takes effect at
  // once. The MAX_LEVEL option set by the fixture is lost with the old contents.
  design = gappy;
  m().MutableData().stageData.maxStage = 1;
  m().MutableData().commonData.coin = 1000;
  m().MutableData().commonData.itemCount_free_ticket = 1;
  // Level 2 is within reach but has no row. The start is refused before anything is spent, so both
  // the coins and the ticket remain.
  EXPECT_FALSE(m().StartStage(2, 1));
  EXPECT_TRUE(out.calls.empty());
  EXPECT_EQ(m().GetCoinAmount(), 1000);
  EXPECT_EQ(m().GetItemCount(GameItemType::FREE_TICKET), 1);

  // The gap does not block the road: the level after it is the next one, and the one after that is not.
  EXPECT_EQ(m().GetNextLevel(), 3);
  EXPECT_TRUE(m().CanPlayStage(3));
  EXPECT_FALSE(m().CanPlayStage(4));
  EXPECT_TRUE(m().StartStage(3, 1));
  EXPECT_TRUE(out.Saw("select 3 1"));
}

TEST_F(PlayerOperationsTest, ListenersAreCalledPerRegistrationAndRemovedOneAtATime) {
  std::vector<int> calls;
  auto a = m().AddEvent(EventType::Star_Change, [&] { calls.push_back(1); });
  // The same action registered twice is two registrations with separate handles, and both run, in
  // the order they were added.
  auto b = m().AddEvent(EventType::Star_Change, [&] { calls.push_back(1); });
  m().AddEvent(EventType::Star_Change, [&] { calls.push_back(2); });
  m().PlayEvent(EventType::Star_Change);
  EXPECT_EQ(calls, (std::vector<int>{1, 1, 2}));
  m().RemoveEvent(EventType::Star_Change, a);
  m().RemoveEvent(EventType::Star_Change, a);  // a second removal does nothing
  // A handle removes only within the event type it is given with, so b stays in the Star_Change
  // list and accounts for the remaining 1.
  m().RemoveEvent(EventType::Coin_Change, b);  // another type's list is untouched
  calls.clear();
  m().PlayEvent(EventType::Star_Change);
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));

  int owned = 0;
  {
    engine::Lifetime view;
    // The lifetime passed as the last argument removes the listener when view leaves scope, with
    // no RemoveEvent call.
    m().AddEvent(
        EventType::Coin_Change, [&] { ++owned; }, view);
    m().PlayEvent(EventType::Coin_Change);
  }
  m().PlayEvent(EventType::Coin_Change);
  EXPECT_EQ(owned, 1);  // ends with its view
}

TEST_F(PlayerOperationsTest, TileStockDirectionFiresOnlyOnARealChange) {
  int changes = 0;
  m().AddEvent(EventType::Tile_Stock_Dir_Change, [&] { ++changes; });
  // The direction is already up in a new record, so setting it again is no change.
  m().SetTileStockDir(true);
  EXPECT_EQ(changes, 0);
  m().SetTileStockDir(false);
  m().SetTileStockDir(false);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(m().IsTileStockDirUp());
  // The setting is stored and also passed on to the screens, which record it as "bgm 0".
  m().SetBGMOn(false);
  EXPECT_TRUE(out.Saw("bgm 0"));
  EXPECT_FALSE(m().IsBGMOn());
  EXPECT_TRUE(m().CanOpenRatePopup());
  m().GoToRate();
  EXPECT_FALSE(m().CanOpenRatePopup());
}

TEST_F(PlayerOperationsTest, ProgressReadersAndGates) {
  m().AddPlayCount(7);
  m().AddPlayCount(7);
  EXPECT_EQ(m().GetStagePlayCount(7), 2);
  EXPECT_EQ(m().GetStagePlayCount(8), 0);
  EXPECT_EQ(m().GetTotalPlayCount(), 2);
  EXPECT_FALSE(m().IsFirstIntoLobbyInThisSession());
  m().NeedNextLevelAutoPopUp = true;
  m().ClearDataWhenGameStart();
  EXPECT_FALSE(m().NeedNextLevelAutoPopUp);
  EXPECT_EQ(m().LastGainStar(), 0);

  struct Case {
    const char* maxLevel;
    int areas;
  };
  // Each world area covers 60 levels and a started area counts as whole: 180 gives 3, 181 gives 4,
  // and 59 still gives 1. Text that is not a number falls back to a default that yields 4.
  for (auto c : {Case{"200", 4}, Case{"180", 3}, Case{"181", 4}, Case{"300", 5}, Case{"59", 1}, Case{"60", 1},
                 Case{"x", 4}}) {
    design.SetOption("MAX_LEVEL", c.maxLevel);
    EXPECT_EQ(m().GetMaxWorldAreaID(), c.areas) << c.maxLevel;
  }
  // Area ids begin at 1, so 0 is raised to 1.
  m().ChangeCurrentWorldMapID(0);
  EXPECT_EQ(m().GetCurrentWorldAreaId(), 1);
  m().MutableData().stageData.maxStage = 9;
  EXPECT_FALSE(m().CanShowInterstitialLevel());
  m().SetMaxStage(10);
  EXPECT_TRUE(m().CanShowInterstitialLevel());
  // Zero is accepted while no id has been set; after 31 is stored it is ignored.
  m().SetUID(0);
  EXPECT_EQ(m().UID(), 0);
  m().SetUID(31);
  m().SetUID(0);
  EXPECT_EQ(m().UID(), 31);  // never set back to 0
}

// Builds a skin row with only the fields the unlock rules use here; the rest keep their defaults.
SpecSkin Skin(int id, SpecSkin::UnlockType type, int price) {
  SpecSkin s;
  s.id = id;
  s.unlockType = static_cast<int>(type);
  s.price = price;
  return s;
}

TEST_F(PlayerOperationsTest, SkinsUnlockByStarsProgressOrOwnership) {
  using U = SpecSkin::UnlockType;
  design.SetTileArts({Skin(1, U::Free, 0), Skin(2, U::Star, 10), Skin(3, U::CoinBuy, 500)});
  EXPECT_TRUE(m().IsUnlockedTileArt(1));
  EXPECT_FALSE(m().IsUnlockedTileArt(2));
  EXPECT_FALSE(m().IsUnlockedTileArt(3));
  // An id without a row counts as locked, not as an error.
  EXPECT_FALSE(m().IsUnlockedTileArt(9));  // not in the index

  int tileChanges = 0;
  m().AddEvent(EventType::Tile_Change, [&] { ++tileChanges; });
  m().ChangeSelectedTileArtID(2, false);  // locked
  m().ChangeSelectedTileArtID(1, false);  // already selected
  EXPECT_EQ(tileChanges, 0);

  // Exactly the price of the star skin, so the limit itself is enough to unlock it.
  m().MutableData().commonData.star = 10;
  // Moves skins whose condition is met into the owned list and returns the new ones worth
  // announcing. A second call returns nothing because they are owned by then.
  EXPECT_EQ(m().CheckUnlockedTileArts(), (std::vector<int>{2}));  // Free is taken in but not announced
  EXPECT_TRUE(m().IsOwnedTileArt(1));
  EXPECT_TRUE(m().IsOwnedTileArt(2));
  EXPECT_TRUE(m().CheckUnlockedTileArts().empty());

  int done = 0;
  // Progress is collected toward the price of 500. At 300 the callback stays silent; another 200
  // reaches 500, so the skin becomes owned, the callback runs once and the progress entry is
  // erased rather than left at 0.
  m().AddTileArtUnlockProgress(3, 300, [&] { ++done; });
  EXPECT_EQ(m().GetTileArtUnlcokProgress(3), 300);
  EXPECT_EQ(done, 0);
  m().AddTileArtUnlockProgress(3, 200, [&] { ++done; });
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(m().IsOwnedTileArt(3));
  EXPECT_EQ(m().GetTileArtUnlcokProgress(3), 0);
  EXPECT_FALSE(m().Data().skinData.tileArtUnlockProgress.Contains(3));
  m().AddTileArtUnlockProgress(3, 10, [&] { ++done; });  // already unlocked: nothing
  EXPECT_EQ(done, 1);

  m().ChangeSelectedTileArtID(3, true);
  EXPECT_EQ(tileChanges, 1);
  EXPECT_TRUE(m().IsSelectedTileArtID(3));

  // Backgrounds have their own index, owned list and event: owning background 5 does not give tile
  // art 5, and selecting it leaves the tile counter at 1.
  design.SetBackgrounds({Skin(1, U::Free, 0), Skin(5, U::CoinBuy, 100)});
  int backgroundChanges = 0;
  m().AddEvent(EventType::Background_Change, [&] { ++backgroundChanges; });
  m().AddBackgroundUnlockProgress(5, 100);
  EXPECT_TRUE(m().IsOwnedBackground(5));
  EXPECT_FALSE(m().IsOwnedTileArt(5));
  m().ChangeSelectedBackgroundID(5, false);
  EXPECT_EQ(backgroundChanges, 1);
  EXPECT_EQ(tileChanges, 1);
}

TEST_F(PlayerOperationsTest, DailyMissionsCountScoreAndCompleteOnce) {
  // Two missions a day at 3 points each; the two clears below give 2 * 3 = 6.
  design.SetOption("DAILY_MISSION_COMPLETE_COUNT", "2");
  design.SetOption("ACHIEVE_SCORE_MISSION", "3");
  int cleared = 0, completed = 0;
  m().AddEvent(EventType::Clear_Mission, [&] { ++cleared; });
  m().AddEvent(EventType::Complete_Mission, [&] { ++completed; });
  EXPECT_FALSE(m().CompleteDailyMission());  // missions remain
  m().MissionClear(11);
  m().MissionClear(12);
  EXPECT_EQ(m().GetRemainMissionCount(), 0);
  EXPECT_EQ(m().GetAccumulateMissionScore(), 6);
  EXPECT_EQ(m().GetMissionAchieveScore(), 6);
  EXPECT_EQ(m().GetMissionClearCount(), 2);
  EXPECT_TRUE(m().CompleteDailyMission());
  EXPECT_FALSE(m().CompleteDailyMission());  // taken already
  // Completing the day adds a bonus of 5 to the 6 mission points. The total achieve score holds
  // just that bonus.
  EXPECT_EQ(m().GetAccumulateMissionScore(), 11);
  EXPECT_EQ(m().GetTotalMissionAchieveScore(), 5);
  EXPECT_EQ(m().GetTotalMissionCompleteCount(), 1);
  EXPECT_EQ(cleared, 2);
  EXPECT_EQ(completed, 1);
  m().MissionClear(13);
  EXPECT_EQ(m().GetRemainMissionCount(), 0);  // never below zero
  // The remaining count is taken from the option again, and the day can be completed anew.
  m().ResetMissionData();
  EXPECT_EQ(m().GetRemainMissionCount(), 2);
  EXPECT_FALSE(m().GetDailyMissionComplete());

  // The record takes its mission list from the tracker when it saves, here the recording outlet.
  out.currentMissions = {{4, 10, 3}, {6, 1, 1}};
  m().SaveUserMissionData();
  EXPECT_EQ(m().GetMissionInfo(), out.currentMissions);
}

TEST_F(PlayerOperationsTest, HistoriesAndCounters) {
  EXPECT_FALSE(m().HasGetStarPassReward(3));
  m().SaveGetStarPassReward(3);
  // Saving the same reward again keeps a single entry in the history.
  m().SaveGetStarPassReward(3);
  EXPECT_TRUE(m().HasGetStarPassReward(3));
  EXPECT_EQ(m().Data().UserStarPassRewardHistory.dicUserStarPassRewardHistory.Size(), 1u);
  m().SavePickGameRewardHistory(2);
  EXPECT_TRUE(m().DidGetPickGameReward(2));
  m().SaveGetStarBoxHarvestdHistory(4);
  EXPECT_TRUE(m().DidGetStarBoxHarvest(4));
  // Id 2 was saved for the pick game only; the histories do not share their ids.
  EXPECT_FALSE(m().DidGetStarBoxHarvest(2));
  EXPECT_EQ(m().GetStarBoxLevel(1), 1);
  m().SaveUserStarBoxLevel(1, 0);
  EXPECT_EQ(m().GetStarBoxLevel(1), 1);  // read as at least 1
  m().SaveUserStarBoxLevel(1, 3);
  EXPECT_EQ(m().GetStarBoxLevel(1), 3);

  m().AddPayLocalTotalPrice("1200");
  // Spaces around the number are accepted, so the sum is 1200 + 4.5 + 0 = 1204.5.
  m().AddPayLocalTotalPrice(" 4.5 ");
  m().AddPayLocalTotalPrice("₩1,200");  // does not read: adds 0
  m().AddPayDollarTotalPrice("0.99");
  EXPECT_FLOAT_EQ(m().GetPayLocalTotalPrice(), 1204.5f);
  EXPECT_FLOAT_EQ(m().GetPayDollarTotalPrice(), 0.99f);
}

TEST_F(PlayerOperationsTest, NextHarvestDateIsFixedOnce) {
  design.SetOption("HARVEST_INTERVAL_TIME", "7200");
  // The first read sets the date and later reads return it unchanged, even after 600 seconds have
  // passed. Only SetNextHarvestDate starts a new interval from the current local time.
  DateTime first = m().GetNextHarvestDate();
  EXPECT_EQ(first, clock.LocalNow().AddSeconds(7200));
  clock.Advance(600);
  EXPECT_EQ(m().GetNextHarvestDate(), first);
  m().SetNextHarvestDate();
  EXPECT_EQ(m().GetNextHarvestDate(), clock.LocalNow().AddSeconds(7200));
}

TEST_F(PlayerOperationsTest, ShopCountsAndStarterPackWindow) {
  SpecShopProduct limited;
  limited.product_name = "starter";
  limited.buyCount = 2;
  SpecShopProduct open;
  // buyCount is left at its default, which sets no limit: five purchases later the product can
  // still be bought.
  open.product_name = "coins";
  design.SetShopProducts({limited, open});
  // A product missing from the table cannot be bought, whatever its count.
  EXPECT_FALSE(m().IsBuyPossibleCount("unknown"));
  EXPECT_TRUE(m().IsBuyPossibleCount("starter"));
  m().BuyProduct("starter");
  EXPECT_TRUE(m().IsBuyPossibleCount("starter"));
  m().BuyProduct("starter");
  EXPECT_FALSE(m().IsBuyPossibleCount("starter"));
  for (int i = 0; i < 5; ++i) m().BuyProduct("coins");
  EXPECT_TRUE(m().IsBuyPossibleCount("coins"));

  // Launching has already flushed the store, so the checks compare against this count.
  int flushes = store.FlushCount();
  // Reading the close time for the first time writes it: 1440 minutes from now in UTC, not local
  // time. Later reads return the stored time without another flush.
  DateTime close = m().GetStartPackCloseTime();
  EXPECT_EQ(close, clock.UtcNow().AddSeconds(1440 * 60));
  EXPECT_EQ(store.FlushCount(), flushes + 1);  // fixed and saved
  clock.Advance(60);
  EXPECT_EQ(m().GetStartPackCloseTime(), close);
  EXPECT_EQ(store.FlushCount(), flushes + 1);
}

TEST_F(PlayerOperationsTest, AdHarvestOfferFollowsTheInterval) {
  auto& ad = m().GetAdData();
  struct Case {
    int maxStage;
    const char* interval;
    int count;
    bool show;
  };
  // The offer needs maxStage 28 or more and a harvest count that is a multiple of the interval:
  // with interval 2, counts 2 and 4 show it and 1 does not. An interval of 0 must not be divided
  // by; count 0 then shows the offer and count 1 does not.
  for (auto c :
       {Case{27, "2", 2, false}, Case{28, "2", 1, false}, Case{28, "2", 2, true}, Case{28, "2", 4, true},
        Case{30, "3", 3, true}, Case{30, "0", 1, false}, Case{30, "0", 0, true}}) {
    design.SetOption("AD_HARVEST_INTERVAL_TIMES", c.interval);
    m().MutableData().stageData.maxStage = c.maxStage;
    m().MutableData().userAdData.adHarvestCount = c.count;
    EXPECT_EQ(ad.IsShowAdHarvest(), c.show) << c.maxStage << " " << c.interval << " " << c.count;
  }
  m().MutableData().userAdData.adHarvestCount = 1;
  ad.OnAdHarvest();
  EXPECT_EQ(ad.Record().adHarvestCount, 2);
}

TEST_F(PlayerOperationsTest, ShopAdViewsRefillAfterTheResetTime) {
  auto& ad = m().GetAdData();
  EXPECT_EQ(ad.GetRemainCount(), 3);  // first read sets the count
  ad.ViewAd();
  EXPECT_EQ(ad.GetRemainCount(), 2);
  EXPECT_EQ(ad.GetAdRefreshTime(), clock.UtcNow().AddSeconds(600));
  DateTime reset = ad.GetAdResetCountTime();
  EXPECT_EQ(reset, clock.UtcNow().AddSeconds(86400));
  // Two views are left here, so the third ViewAd below finds none and the count stays at 0.
  clock.Advance(3600);
  ad.ViewAd();
  ad.ViewAd();
  ad.ViewAd();
  EXPECT_EQ(ad.GetRemainCount(), 0);
  EXPECT_EQ(ad.GetAdResetCountTime(), reset);  // not moved while it has not come

  int flushes = store.FlushCount();
  // The clock is now 3600 + 86400 seconds past the first view, an hour beyond the reset time. The
  // refill happens inside the next read of the count, not on a timer.
  clock.Advance(86400);
  EXPECT_EQ(ad.GetRemainCount(), 3);
  EXPECT_EQ(store.FlushCount(), flushes + 1);  // the refill is saved
}

TEST_F(PlayerOperationsTest, RankingListHasTheLocalPlayerLast) {
  m().SetUID(88);
  m().SetNickname("me");
  auto& list = m().GetRankingData().GetRankingData();
  // The player's own row is part of the 100 and sits at index 99, built from the uid and nickname
  // set above.
  ASSERT_EQ(list.size(), 100u);
  EXPECT_EQ(list[0].uid, 0);
  EXPECT_EQ(list[99].uid, 88);
  EXPECT_EQ(list[99].nick, "me");
  m().GetRankingData().AddRankValue(7);
  m().GetRankingData().AddRankValue(5);
  // Values add up, 7 + 5 = 12, and reading the list again updates the player's row instead of
  // appending another.
  EXPECT_EQ(m().GetRankingData().GetRankingData()[99].value, 12);
  EXPECT_EQ(m().GetRankingData().GetRankingData().size(), 100u);
  EXPECT_FALSE(m().GetRankingData().Record().rankStartTime.IsEmpty());
}

}  // namespace
}  // namespace croptangle::player
