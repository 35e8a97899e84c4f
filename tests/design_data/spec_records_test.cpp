// List columns and the derived lists and lookups of the table records.
#include <gtest/gtest.h>

#include "design_data/list_column.h"
#include "design_data/spec_farm.h"
#include "design_data/spec_pick_game.h"
#include "design_data/spec_shop_product.h"
#include "design_data/spec_star_box.h"
#include "design_data/spec_star_pass.h"

namespace croptangle::design_data {
namespace {

// The text is split at commas and blanks around a piece are ignored. A piece that is empty or not
// a whole int is dropped, so "7,x,8,1.5,9" gives three numbers and later ones move up. Nothing is
// rounded or clamped: 1.5 does not become 1, and 99999999999, too large for an int, is left out.
TEST(ListColumnTest, IntegerListsSkipEmptyAndUnreadablePieces) {
  struct Case {
    const char* text;
    std::vector<int> list;
  };
  for (const auto& c : {Case{"", {}}, Case{"1,2,3", {1, 2, 3}}, Case{" 4 , -5,+6", {4, -5, 6}},
                        Case{"1,,2,", {1, 2}}, Case{"7,x,8,1.5,9", {7, 8, 9}}, Case{"99999999999,3", {3}}}) {
    EXPECT_EQ(ParseIntListColumn(c.text), c.list) << c.text;
  }
}

TEST(ListColumnTest, DecimalListsSkipOrKeepUnreadablePieces) {
  // The values are exact in binary floating point, so comparing the vectors with == is reliable
  // here.
  EXPECT_EQ(ParseDecimalListColumn("0.5,abc,,1.25, 2"), (std::vector<float>{0.5f, 1.25f, 2.0f}));
  // The farm's rule: empty pieces go, unreadable ones stay as 0 so that later phases keep their index.
  EXPECT_EQ(ParseDecimalListColumnKeepingZeros("0.5,abc,,1.25"), (std::vector<float>{0.5f, 0.0f, 1.25f}));
  // Only plain decimals count as readable. The words for not-a-number and infinity are refused,
  // and so is the exponent form, although the C library's number parser would take all three.
  EXPECT_EQ(ParseDecimalListColumn("nan,inf,1e3"), std::vector<float>{});
  // The integer array rule keeps one slot per piece.
  EXPECT_EQ(ParseIntArrayColumn("3,x,,5"), (std::vector<int>{3, 0, 0, 5}));
  // Text without any piece gives an empty list and not a single 0.
  EXPECT_EQ(ParseIntArrayColumn(""), std::vector<int>{});
}

TEST(SpecFarmTest, RewardRateByPhaseIsZeroBasedFromPhaseOneAndRebuiltAfterChange) {
  SpecFarm farm;
  farm.rewardRateByPhase = "0.5,bad,2.5";
  struct Case {
    int phase;
    float rate;
  };
  // Phase p reads element p - 1, and phases below 1 use the first. Phase 2 is 0 because "bad"
  // keeps its place as 0; if it were dropped, phase 2 would give 2.5. Phase 4 is past the end and
  // gives 0.
  for (auto c : {Case{-3, 0.5f}, Case{0, 0.5f}, Case{1, 0.5f}, Case{2, 0.0f}, Case{3, 2.5f}, Case{4, 0.0f}}) {
    EXPECT_FLOAT_EQ(farm.GetRewardRate(c.phase), c.rate) << "phase " << c.phase;
  }
  // The list was already built by the calls above, so the getter has to notice that the column
  // text has changed.
  farm.rewardRateByPhase = "9";  // a row refreshed in place
  EXPECT_FLOAT_EQ(farm.GetRewardRate(1), 9.0f);
  farm.fieldIds = "11,12,x,13";
  farm.fieldUnlockLevel = "2,4,6";
  EXPECT_EQ(farm.FieldIdList(), (std::vector<int>{11, 12, 13}));
  EXPECT_EQ(farm.FieldUnlockLevelList(), (std::vector<int>{2, 4, 6}));
}

TEST(SpecStarBoxTest, LookupsByBoxLevel) {
  SpecStarBox box;
  box.rewadableAmount = "4,5,6";
  box.upgradNeedStarAmount = "10,25,45";
  box.farmID = 2;
  box.opened = 1;
  EXPECT_TRUE(box.IsOpened());
  struct Case {
    int level;
    int picks;
    int nextStars;
  };
  // Pick count is element level - 1; the next threshold is element min(count - 1, level).
  for (auto c : {Case{1, 4, 25}, Case{2, 5, 45}, Case{3, 6, 45}, Case{4, 0, 45}}) {
    EXPECT_EQ(box.GetPickCountByBoxLevel(c.level), c.picks) << c.level;
    EXPECT_EQ(box.GetNextNeedStarAmount(c.level), c.nextStars) << c.level;
  }
  // Level 0 still has a next threshold, element 0, but its pick index would be -1, so the count is
  // 0.
  EXPECT_EQ(box.GetNextNeedStarAmount(0), 10);
  EXPECT_EQ(box.GetPickCountByBoxLevel(0), 0);

  std::vector<SpecFarm> farms(3);
  for (int i = 0; i < 3; ++i) farms[i].id = i + 1;
  ASSERT_NE(box.GetConnectedFarm(farms), nullptr);
  // The result points into the vector passed in and is not a copy, so it holds only until that
  // vector is resized or destroyed. An id that no farm has gives null.
  EXPECT_EQ(box.GetConnectedFarm(farms), &farms[1]);
  box.farmID = 7;
  EXPECT_EQ(box.GetConnectedFarm(farms), nullptr);

  box.upgradNeedStarAmount = "";
  // An empty list has no last element to fall back on, so the clamped index cannot be used and the
  // result is 0.
  EXPECT_EQ(box.GetNextNeedStarAmount(1), 0);
  // Only the value 1 counts as opened, not just any value other than 0.
  box.opened = 2;
  EXPECT_FALSE(box.IsOpened());
}

TEST(SpecPickGameTest, ParsedColumnsSkipUnknownRewardCodes) {
  SpecPickGame pick;
  // The three columns are parsed apart from each other, and each drops its own unreadable pieces.
  // Here each loses its third piece (the unknown code 9, "x" and an empty one), so the lists still
  // match by index: code 7 goes with count 1 and rate 1.
  pick.rewardType = "1,3,9,7";
  pick.rewardCount = "100,2,x,1";
  pick.rewardRate = "0.5,0.25,,1";
  EXPECT_EQ(pick.RewardTypes(),
            (std::vector<RewardType>{RewardType::Coin, RewardType::ItemUndo, RewardType::ItemFreeTicket}));
  EXPECT_EQ(pick.RewardCounts(), (std::vector<int>{100, 2, 1}));
  EXPECT_EQ(pick.RewardRates(), (std::vector<float>{0.5f, 0.25f, 1.0f}));
  pick.rewardType = "4";
  EXPECT_EQ(pick.RewardTypes(), std::vector<RewardType>{RewardType::ItemHint});
}

TEST(SpecStarPassTest, RewardListSkipsNullEmptyAndUnknownTypes) {
  SpecStarPass step;
  step.rewardType1 = "Coin";
  step.rewardAmount1 = 300;
  step.rewardType2 = "Null";
  // The type alone decides: an amount of 5 beside "Null" does not make a reward.
  step.rewardAmount2 = 5;
  step.rewardType3 = "ItemHint";
  step.rewardAmount3 = 2;
  step.rewardType4 = "";
  EXPECT_EQ(step.GetRewardDatas(),
            (std::vector<RewardData>{{RewardType::Coin, 300}, {RewardType::ItemHint, 2}}));

  step.rewardType3 = "Diamond";  // not a reward type: left out rather than granted as something else
  EXPECT_EQ(step.GetRewardDatas(), (std::vector<RewardData>{{RewardType::Coin, 300}}));

  SpecStarPass update;
  update.id = 9;
  update.goalAmount = 40;
  update.rewardType4 = "ItemShuffle";
  update.rewardAmount4 = 1;
  // All slots are overwritten, also those the update leaves at their defaults. The Coin 300 from
  // the first slot is gone, and the list read before is built again.
  step.OverWrite(update);
  EXPECT_EQ(step.id, 9);
  EXPECT_EQ(step.goalAmount, 40);
  EXPECT_EQ(step.GetRewardDatas(), (std::vector<RewardData>{{RewardType::ItemShuffle, 1}}));
}

TEST(SpecShopProductTest, NameKeyReplacesEveryBlank) {
  SpecShopProduct product;
  // Two blanks in a row give two underscores. Runs are not joined, so the key follows the exact
  // spelling of the name.
  product.product_name = "Starter  Pack Big";
  EXPECT_EQ(product.ProductNameKey(), "Product_Starter__Pack_Big");
}

}  // namespace
}  // namespace croptangle::design_data
