// The pick game: the weighted draw, picks without repeats, the reveal of the rest, short records, and a grant
// that is paid once.
#include <gtest/gtest.h>

#include <set>

#include "lobby/meta/pick_game_model.h"
#include "meta_fixture.h"

namespace croptangle::lobby {
namespace {

SpecPickGame Record(std::string types, std::string counts, std::string rates, int id = 1) {
  SpecPickGame r;
  r.id = id;
  r.rewardType = std::move(types);
  r.rewardCount = std::move(counts);
  r.rewardRate = std::move(rates);
  r.opened = 1;
  return r;
}

// A draw that always answers `value` (capped at the allowed maximum), remembering the maximum it was asked
// for.
PickGameRandom Fixed(int value, int* askedMax = nullptr) {
  return [value, askedMax](int maxInclusive) {
    if (askedMax) *askedMax = maxInclusive;
    return std::min(value, maxInclusive);
  };
}

TEST(PickGameDrawTest, WeightsChooseByRunningSum) {
  // Weights 5, 3, 2: a = 0..5 the first, 6..8 the second, 9..10 the third.
  const SpecPickGame record = Record("1,4,5", "100,1,2", "0.5,0.3,0.2");
  for (int a = 0; a <= 10; ++a) {
    int askedMax = -1;
    PopUpPickGameViewModel model(Fixed(a, &askedMax));
    model.SetData(record);
    ASSERT_EQ(model.GetAllRemainRewardDatas().size(), 3u);
    EXPECT_EQ(model.GetAllRemainRewardDatas()[1], (PickGameItemData{RewardType::ItemHint, 1, 3}));
    auto reward = model.GetRewardIndexByRate();
    ASSERT_TRUE(reward);
    EXPECT_EQ(askedMax, 10);
    const RewardType expected = a <= 5   ? RewardType::Coin
                                : a <= 8 ? RewardType::ItemHint
                                         : RewardType::ItemShuffle;
    EXPECT_EQ(reward->type, expected) << "a = " << a;
    EXPECT_EQ(model.GetAllRemainRewardDatas().size(), 2u);
  }
}

TEST(PickGameDrawTest, DrawsWithoutRepeatsUntilEmpty) {
  PopUpPickGameViewModel model(MakePickGameRandom(7));
  model.SetData(Record("1,3,4,5,6,7", "10,1,1,1,1,1", "1,1,1,1,1,1"));
  std::set<int> seen;
  for (int i = 0; i < 6; ++i) {
    auto reward = model.GetRewardIndexByRate();
    ASSERT_TRUE(reward);
    EXPECT_TRUE(seen.insert(static_cast<int>(reward->type)).second);
  }
  EXPECT_FALSE(model.GetRewardIndexByRate());
}

// The draws come from the project's portable random source: one seed gives these rewards with every compiler
// and standard library (the standard distributions would not).
TEST(PickGameDrawTest, OneSeedDrawsTheSameRewardsOnEveryBuild) {
  std::vector<int> drawn;
  for (unsigned seed : {7u, 20240611u}) {
    PopUpPickGameViewModel model(MakePickGameRandom(seed));
    model.SetData(Record("1,3,4,5,6,7,8,9", "1,2,3,4,5,6,7,8", "2.5,1.5,1,0.5,3,0.7,0.2,0.6"));
    for (int i = 0; i < 4; ++i) {
      auto reward = model.GetRewardIndexByRate();
      ASSERT_TRUE(reward);
      drawn.push_back(reward->amount);
    }
  }
  EXPECT_EQ(drawn, (std::vector<int>{2, 3, 4, 1, 2, 6, 1, 5}));
}

TEST(PickGameSessionTest, FourPicksFromSixRevealTheOtherTwo) {
  PickGameSession game(MakePickGameRandom(3));
  game.SetData(Record("1,3,4,5,6,7", "10,20,30,40,50,60", "1,1,1,1,1,1"), CropsType::Carrot, 4, 2, 6, 1);
  EXPECT_EQ(game.PickCount(), 4);
  EXPECT_FALSE(game.CanCollect());
  std::vector<int> slots;
  for (int item : {5, 0, 2, 3}) {
    auto pick = game.TapItem(item);
    ASSERT_TRUE(pick) << item;
    slots.push_back(pick->basketSlot);
    EXPECT_FALSE(game.TapItem(item));  // an item is picked once
  }
  EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_FALSE(game.TapItem(1));  // no picks left
  EXPECT_TRUE(game.CanCollect());
  EXPECT_EQ(game.PickedViews(), (std::vector<int>{5, 0, 2, 3}));

  auto reveals = game.Collect();
  ASSERT_EQ(reveals.size(), 2u);
  EXPECT_EQ(reveals[0].viewIndex, 1);
  EXPECT_EQ(reveals[1].viewIndex, 4);
  std::multiset<int> all;
  for (const auto& r : game.Results()) all.insert(r.amount);
  for (const auto& r : reveals) all.insert(r.reward.amount);
  EXPECT_EQ(all, (std::multiset<int>{10, 20, 30, 40, 50, 60}));
  EXPECT_TRUE(game.Collect().empty());  // once only
  EXPECT_EQ(game.Results().size(), 4u);
}

TEST(PickGameSessionTest, ShortRecordsCapThePicks) {
  struct Case {
    std::string types, counts, rates;
    int picks, items, expected;
  };
  const Case cases[] = {
      {"1,3", "10,1", "1,1", 4, 6, 2},                   // fewer rewards than picks
      {"1,3,4", "10,1", "1,1,1", 4, 6, 2},               // lists of different lengths: the shortest counts
      {"", "", "", 4, 6, 0},                             // an empty record
      {"1,3,4,5,6", "1,1,1,1,1", "1,1,1,1,1", 4, 3, 3},  // fewer pick items than picks
  };
  for (const auto& c : cases) {
    PickGameSession game(MakePickGameRandom(1));
    game.SetData(Record(c.types, c.counts, c.rates), CropsType::Corn, c.picks, 1, c.items);
    EXPECT_EQ(game.PickCount(), c.expected) << c.types;
    int drawn = 0;
    for (int item = 0; item < c.items; ++item) drawn += game.TapItem(item) ? 1 : 0;
    EXPECT_EQ(drawn, c.expected) << c.types;
    EXPECT_TRUE(game.CanCollect());
    game.Collect();
    EXPECT_EQ(static_cast<int>(game.Results().size()), c.expected);
  }
}

class PickGameGrantTest : public testing::MetaFixture {};

TEST_F(PickGameGrantTest, GrantsReportsRecordsAndEmptiesTheCounterOnce) {
  auto& player = Make();
  design.SetStarBoxes({{1, 1, 5}});
  ClearUpTo(5, 3);
  ASSERT_EQ(player.GetStarBoxStarAmount(), 15);
  const int coins = player.GetCoinAmount();
  const int hints = player.GetItemCount(puzzle::GameItemType::HINT);
  const std::vector<RewardData> rewards{{RewardType::Coin, 300}, {RewardType::ItemHint, 2}};

  EXPECT_TRUE(GrantPickGameRewards(player, reports, 1, rewards));
  EXPECT_EQ(player.GetCoinAmount(), coins + 300);
  EXPECT_EQ(player.GetItemCount(puzzle::GameItemType::HINT), hints + 2);
  EXPECT_EQ(player.GetStarBoxStarAmount(), 0);
  EXPECT_TRUE(player.DidGetPickGameReward(1));
  ASSERT_EQ(reports.sent.size(), 1u);
  EXPECT_EQ(reports.sent[0].endpoint, "subgame/pick");
  EXPECT_EQ(reports.sent[0].rewards, rewards);
  EXPECT_EQ(screens.popups, (std::vector<std::vector<RewardData>>{rewards}));
  EXPECT_FALSE(store.HasPendingChanges());

  // A second grant for the same box (a resumed sequence) pays nothing.
  EXPECT_FALSE(GrantPickGameRewards(player, reports, 1, rewards));
  EXPECT_EQ(player.GetCoinAmount(), coins + 300);
  EXPECT_EQ(reports.sent.size(), 1u);
}

}  // namespace
}  // namespace croptangle::lobby
