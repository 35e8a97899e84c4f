// The star pass: current tier, gauge values and collecting one tier per check.
#include <gtest/gtest.h>

#include "lobby/meta/star_pass_model.h"
#include "meta_fixture.h"

namespace croptangle::lobby {
namespace {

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

}  // namespace
}  // namespace croptangle::lobby
