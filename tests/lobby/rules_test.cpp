// The world map, level start and reward presentation rules, case by case.
#include <gtest/gtest.h>

#include <map>

#include "design_data/options/option_data_manager.h"
#include "lobby/betting_rules.h"
#include "lobby/reward_rules.h"
#include "lobby/world_map_rules.h"

namespace croptangle::lobby {
namespace {

using design_data::OptionDataManager;

// Checks the lobby's rule functions with plain values, so no map, popup or engine has to run. Most
// tests walk a table of cases and print the inputs when one fails. The rules cover areas and level
// balls, the scroller, betting prices, quick play, number texts, and the merging and flight of
// rewards. The betting rules also read the shared option table, so their fixture resets it around
// each test.
TEST(WorldAreaTest, LastAreaCountsAPartlyFilledArea) {
  struct Case {
    int maxLevel, lastArea;
  };
  // Areas hold 60 levels and a started area counts as whole: 180 levels fill three areas, 181 need
  // a fourth. Zero levels still give area 1.
  for (auto c :
       {Case{200, 4}, Case{180, 3}, Case{181, 4}, Case{60, 1}, Case{59, 1}, Case{0, 1}, Case{121, 3}})
    EXPECT_EQ(LastWorldAreaId(c.maxLevel), c.lastArea) << c.maxLevel;
  // Every level up to the maximum has an area no higher than the last one.
  for (int level = 1; level <= 200; ++level) EXPECT_LE(AreaOfLevel(level), LastWorldAreaId(200)) << level;
  EXPECT_EQ(AreaOfLevel(60), 1);
  EXPECT_EQ(AreaOfLevel(61), 2);
  EXPECT_EQ(AreaFirstLevel(2), 61);
  EXPECT_EQ(AreaLastLevel(2), 120);
}

TEST(WorldAreaTest, AreaClearedFollowsHighestLevelAndTheStarBoxEndingThere) {
  // One star box per area, ending at the area's last level; box 1 collected, box 2 not.
  auto boxAt = [](int level) -> std::optional<StarBoxRange> {
    if (level >= 1 && level <= 60) return StarBoxRange{1, 1, 60};
    if (level >= 61 && level <= 120) return StarBoxRange{2, 61, 120};
    return std::nullopt;
  };
  auto collected = [](int id) { return id == 1; };
  struct Case {
    int highest, area;
    bool cleared;
  };
  // Reaching the area's last level is enough only if the star box ending there was collected: 60
  // clears area 1 because box 1 is collected, while 120 does not clear area 2. Going one level
  // past the end clears it whatever the box says, as 121 shows. Area 3 has no box, so 180 alone
  // clears it.
  for (auto c : {Case{0, 1, false}, Case{1, 1, false}, Case{59, 1, false}, Case{60, 1, true},
                 Case{61, 1, true}, Case{60, 2, false}, Case{119, 2, false}, Case{120, 2, false},
                 Case{121, 2, true}, Case{180, 3, true}, Case{0, 2, false}})
    EXPECT_EQ(IsAreaCleared(c.highest, c.area, 200, boxAt, collected), c.cleared)
        << c.highest << " in " << c.area;
  // Without any star box the last level of the area is enough, but nothing cleared is never enough.
  auto none = [](int) -> std::optional<StarBoxRange> { return std::nullopt; };
  EXPECT_TRUE(IsAreaCleared(60, 1, 200, none, {}));
  EXPECT_FALSE(IsAreaCleared(0, 1, 200, none, {}));
  // The partly filled last area ends at the last level.
  EXPECT_FALSE(IsAreaCleared(199, 4, 200, none, {}));
  EXPECT_TRUE(IsAreaCleared(200, 4, 200, none, {}));
}

TEST(LevelBallRuleTest, StateAndCropIcon) {
  EXPECT_EQ(EvaluateLevelBallState(3, true), LevelBallState::LevelClearedWith3Star);
  // Three stars decide the state before the second argument is looked at, so false does not lock
  // the ball.
  EXPECT_EQ(EvaluateLevelBallState(3, false), LevelBallState::LevelClearedWith3Star);
  EXPECT_EQ(EvaluateLevelBallState(2, true), LevelBallState::Active);
  EXPECT_EQ(EvaluateLevelBallState(0, false), LevelBallState::Lock);
  EXPECT_EQ(CropIconKey("Corn", LevelBallState::Lock), "LevelBall_CropIcon_Corn_Step1");
  EXPECT_EQ(CropIconKey("Corn", LevelBallState::Active), "LevelBall_CropIcon_Corn_Step2");
  EXPECT_EQ(CropIconKey("Corn", LevelBallState::LevelClearedWith3Star), "LevelBall_CropIcon_Corn_Step3");
  // Each further star sounds 5/60 of a second after the one before it.
  EXPECT_DOUBLE_EQ(StarSoundDelaySeconds(1), 39 / 60.0);
  EXPECT_DOUBLE_EQ(StarSoundDelaySeconds(2), 44 / 60.0);
  EXPECT_DOUBLE_EQ(StarSoundDelaySeconds(3), 49 / 60.0);
  // The edges 0 and 1 still count as inside the viewport.
  EXPECT_TRUE(IsInViewport(0, 1));
  EXPECT_FALSE(IsInViewport(0.5f, 1.01f));
  EXPECT_FALSE(IsInViewport(-0.01f, 0.5f));
}

TEST(ScrollerRuleTest, CentresTheTargetWithinTheContent) {
  // The arguments are target, content and viewport height. The value is the target minus half a
  // viewport, divided by the scrollable rest: for 1920 that is (1920 - 960) / (3840 - 1920) = 0.5.
  EXPECT_FLOAT_EQ(ScrollerValueForTarget(960, 3840, 1920), 0);      // centre of the first screen
  EXPECT_FLOAT_EQ(ScrollerValueForTarget(1920, 3840, 1920), 0.5f);  // the middle
  EXPECT_FLOAT_EQ(ScrollerValueForTarget(3800, 3840, 1920), 1);     // clamped at the bottom
  EXPECT_FLOAT_EQ(ScrollerValueForTarget(10, 3840, 1920), 0);       // clamped at the top
  EXPECT_FLOAT_EQ(ScrollerValueForTarget(500, 1000, 1920), 0);      // content fits
}

class BettingRuleTest : public ::testing::Test {
 protected:
  // The options are static and outlive a test, so they are reset on both sides; otherwise the
  // settings made through InitOption would leak into cases that expect the defaults.
  void SetUp() override { OptionDataManager::Reset(); }
  void TearDown() override { OptionDataManager::Reset(); }
};

TEST_F(BettingRuleTest, PopupAndMaximumByLevelWithOptionDefaultsAndSettings) {
  // With no options set, bet level 2 opens at level 10 and bet level 3 at level 20.
  EXPECT_EQ(StartPopupFor(9), StartPopupKind::Normal);
  EXPECT_EQ(StartPopupFor(10), StartPopupKind::Bet);
  EXPECT_EQ(MaxBettingLevel(9), 1);
  EXPECT_EQ(MaxBettingLevel(10), 2);
  EXPECT_EQ(MaxBettingLevel(19), 2);
  EXPECT_EQ(MaxBettingLevel(20), 3);
  OptionDataManager::InitOption(
      {{1, "BETTING_LEVEL_2_OPEN_LEVEL", "3"}, {2, "BETTING_LEVEL_3_OPEN_LEVEL", "5"}});
  // The settings now replace the defaults: bet level 2 opens at 3 and bet level 3 at 5, so level 4
  // still allows only 2.
  EXPECT_EQ(StartPopupFor(3), StartPopupKind::Bet);
  EXPECT_EQ(MaxBettingLevel(4), 2);
  EXPECT_EQ(MaxBettingLevel(5), 3);
}

TEST_F(BettingRuleTest, PricesWithAndWithoutTicket) {
  struct Case {
    int bet, tickets, price, before;
  };
  // A ticket takes one base price off, however many are held: bet 3 with five tickets costs 300 -
  // 100 = 200.
  for (auto c : {Case{1, 1, 0, 100}, Case{2, 1, 100, 200}, Case{3, 1, 200, 300}, Case{1, 0, 100, 100},
                 Case{2, 0, 200, 200}, Case{3, 0, 300, 300}, Case{3, 5, 200, 300}}) {
    EXPECT_EQ(PriceWithFreeTicket(100, c.bet, c.tickets), c.price) << c.bet << "/" << c.tickets;
    EXPECT_EQ(PriceWithoutFreeTicket(100, c.bet), c.before) << c.bet;
  }
}

TEST_F(BettingRuleTest, OpeningLevelNeverAboveWhatThePurseCanPay) {
  struct Case {
    int max, wished, coins, tickets, opens;
  };
  // The result is the highest bet the coins cover, capped by both the maximum and the wish. With
  // 100 coins and one ticket, bet 2 costs 200 - 100 = 100 and opens. It never drops below 1, even
  // when the purse is empty and bet 1 cannot be paid.
  for (auto c : {Case{3, 3, 150, 0, 1}, Case{3, 3, 200, 0, 2}, Case{3, 3, 300, 0, 3}, Case{2, 3, 1000, 0, 2},
                 Case{3, 1, 1000, 0, 1}, Case{3, 3, 0, 0, 1}, Case{3, 3, 100, 1, 2}, Case{3, 3, 0, 1, 1},
                 Case{1, 3, 1000, 0, 1}})
    EXPECT_EQ(OpeningBettingLevel(c.max, c.wished, c.coins, 100, c.tickets), c.opens)
        << c.max << " " << c.wished << " " << c.coins << " " << c.tickets;
}

TEST_F(BettingRuleTest, ExactlyOnePriceView) {
  // The arguments are tickets and the price left to pay. Without a ticket the coin view stays,
  // even at price 0.
  EXPECT_EQ(PriceViewFor(0, 0), PriceView::Coin);
  EXPECT_EQ(PriceViewFor(0, 100), PriceView::Coin);
  EXPECT_EQ(PriceViewFor(1, 0), PriceView::FreeTicket);
  EXPECT_EQ(PriceViewFor(2, 100), PriceView::FreeTicketCoin);
}

TEST(QuickPlayRuleTest, LockNextAreaNextLevelAndTheRecentLevelsBelowThreeStars) {
  using Kind = QuickPlayChoice::Kind;
  player::DictionaryOfIntAndint stars;
  QuickPlayState s;
  s.highestCleared = 12;
  s.canPlayNext = true;
  s.lastArea = 4;
  s.uiLocked = true;
  // The lock wins although level 13 could be played.
  EXPECT_EQ(ChooseQuickPlay(s, stars).kind, Kind::LockedToast);
  s.uiLocked = false;
  auto open = ChooseQuickPlay(s, stars);
  EXPECT_EQ(open.kind, Kind::OpenLevel);
  EXPECT_EQ(open.level, 13);
  s.highestCleared = 60;
  s.shownAreaCleared = true;
  auto area = ChooseQuickPlay(s, stars);
  EXPECT_EQ(area.kind, Kind::NextArea);
  s.shownArea = 4;  // the last area: no next area to go to
  EXPECT_EQ(ChooseQuickPlay(s, stars).kind, Kind::OpenLevel);

  // Everything cleared (200 of 200): the first level in stored order from 141 on with at most two stars.
  s.highestCleared = 200;
  s.canPlayNext = false;
  // Insertion order matters here: 170 is stored before 160, so it is chosen although 160 is lower
  // and has fewer stars. 150 is passed over for its three stars.
  stars.Set(150, 3);
  stars.Set(100, 1);  // too old
  stars.Set(170, 2);
  stars.Set(160, 1);
  auto replay = ChooseQuickPlay(s, stars);
  EXPECT_EQ(replay.kind, Kind::OpenLevel);
  EXPECT_EQ(replay.level, 170);
  stars.Set(170, 3);
  stars.Set(160, 3);
  // Only level 100 is still below three stars, and it lies outside the recent levels, so nothing
  // is left to replay.
  EXPECT_EQ(ChooseQuickPlay(s, stars).kind, Kind::AllCompleteToast);
}

TEST(FormatTest, MoneyAndLevelNumbers) {
  std::map<long long, std::string> cases = {
      {0, "0"},         {999, "999"}, {1000, "1,000"}, {123456, "123,456"}, {1234567, "1,234,567"},
      {-4500, "-4,500"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(FormatMoney(n), text) << n;
  EXPECT_EQ(FormatLevel3(7), "007");
  EXPECT_EQ(FormatLevel3(31), "031");
  EXPECT_EQ(FormatLevel3(200), "200");
}

TEST(RewardRuleTest, MergeRepeatedTypesFirstThenSinglesInOrder) {
  using T = RewardType;
  EXPECT_EQ(MergeRewards({{T::Coin, 100}, {T::Coin, 50}, {T::ItemHint, 1}}),
            (std::vector<RewardData>{{T::Coin, 150}, {T::ItemHint, 1}}));
  // No type repeats, so the given order stays.
  EXPECT_EQ(MergeRewards({{T::ItemHint, 1}, {T::Coin, 100}}),
            (std::vector<RewardData>{{T::ItemHint, 1}, {T::Coin, 100}}));
  // Coin and ItemHint repeat, so they lead with their sums 10 + 5 and 2 + 3; the single ItemUndo
  // goes last although it was given first.
  EXPECT_EQ(MergeRewards({{T::ItemUndo, 1}, {T::Coin, 10}, {T::ItemHint, 2}, {T::Coin, 5}, {T::ItemHint, 3}}),
            (std::vector<RewardData>{{T::Coin, 15}, {T::ItemHint, 5}, {T::ItemUndo, 1}}));
  EXPECT_TRUE(MergeRewards({}).empty());
  EXPECT_EQ(RewardAmountText({T::NoAds, 1}), "");
  EXPECT_EQ(RewardAmountText({T::Coin, 2500}), "2,500");
  EXPECT_EQ(RewardNameKey(T::ItemFreeTicket), "Reward_ItemFreeTicket");
  EXPECT_EQ(RewardPictureName(T::Coin), "reward_Coin");
}

TEST(RewardRuleTest, CoinFlightsAreCappedStaggeredAndBendNearTheMidpoint) {
  // The fixed seed makes each run draw the same numbers; the checks below are bounds and hold for
  // other draws too.
  std::mt19937 random(7);
  EXPECT_EQ(PlanCoinFlights(500, {0.5f, 0.5f}, {0.1f, 0.9f}, 0, random).size(), 20u);
  EXPECT_EQ(PlanCoinFlights(3, {0.5f, 0.5f}, {0.1f, 0.9f}, 0, random).size(), 3u);
  EXPECT_TRUE(PlanCoinFlights(0, {0.5f, 0.5f}, {0.1f, 0.9f}, 0, random).empty());
  auto flights = PlanCoinFlights(20, {0.5f, 0.2f}, {0.1f, 0.9f}, 0.25, random);
  for (std::size_t i = 0; i < flights.size(); ++i) {
    const CoinFlight& f = flights[i];
    EXPECT_LE((f.start - engine::Vec2{0.5f, 0.2f}).Length(), kCoinStartRadius + 1e-6f);
    // Flights leave 0.06 s apart after the base delay: the fourth, with i = 3, starts at 0.25 +
    // 0.18 = 0.43 s.
    EXPECT_NEAR(f.delay, 0.25 + 0.06 * static_cast<double>(i), 1e-9);
    // The curve's control point may stray from the midpoint only within the spread; the small
    // extra allows for float rounding.
    EXPECT_LE((f.control - Lerp(f.start, f.end, 0.5f)).Length(), kCoinCurveSpread + 1e-6f);
    EXPECT_EQ(f.end, (engine::Vec2{0.1f, 0.9f}));
  }
}

}  // namespace
}  // namespace croptangle::lobby
