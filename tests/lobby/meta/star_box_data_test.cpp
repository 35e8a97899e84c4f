// Star-box table lookups, table refresh, full collection and the box-level rules.
#include <gtest/gtest.h>

#include "lobby/meta/star_box_data_manager.h"
#include "meta_fixture.h"

namespace croptangle::lobby {
namespace {

using testing::Box;

class StarBoxDataTest : public testing::MetaFixture {};

// The levels probe the edges of the ranges. 5 and 6 fall on either side of the border between
// boxes 1 and 2, 12 lies in both 6 to 15 and 10 to 20 and must give box 2, and 16 is past box 2
// and gives box 3. 0 and 21 lie in no range.
TEST_F(StarBoxDataTest, FindsTheFirstBoxWhoseRangeHoldsTheLevel) {
  StarBoxDataManager boxes(Make());
  // Box 3 overlaps box 2: table order decides.
  boxes.Init({Box(1, 1, 1, 5), Box(2, 2, 6, 15), Box(3, 3, 10, 20)});
  struct Case {
    int level;
    int id;  // 0: none
  };
  for (auto c : {Case{0, 0}, Case{1, 1}, Case{5, 1}, Case{6, 2}, Case{12, 2}, Case{16, 3}, Case{21, 0}}) {
    const SpecStarBox* box = boxes.GetSpecByUserLevel(c.level);
    EXPECT_EQ(box ? box->id : 0, c.id) << "level " << c.level;
  }
  ASSERT_NE(boxes.GetSpecData(2), nullptr);
  EXPECT_EQ(boxes.GetSpecData(2)->startLevel, 6);
  EXPECT_EQ(boxes.GetSpecData(9), nullptr);
}

TEST_F(StarBoxDataTest, RefreshUpdatesKnownIdsInPlaceAndAppendsNewOnes) {
  StarBoxDataManager boxes(Make());
  boxes.Init({Box(1, 1, 1, 5, "10,20"), Box(2, 2, 6, 15)});
  // Reading the list before the refresh matters: a parsed list kept from this call would show up
  // as stale in the later check.
  ASSERT_EQ(boxes.GetSpecData(1)->NeedStarAmountList(), (std::vector<int>{10, 20}));
  // The new id 4 comes before the known id 1, yet the table must end up as 1, 2, 4.
  boxes.RefreshStarBoxData({Box(4, 4, 16, 30), Box(1, 7, 1, 8, "3,6,9")});
  ASSERT_EQ(boxes.Records().size(), 3u);
  EXPECT_EQ(boxes.Records()[0].id, 1);
  EXPECT_EQ(boxes.Records()[2].id, 4);
  EXPECT_EQ(boxes.GetSpecData(1)->farmID, 7);
  EXPECT_EQ(boxes.GetSpecData(1)->endLevel, 8);
  // The parsed thresholds follow the new text.
  EXPECT_EQ(boxes.GetSpecData(1)->NeedStarAmountList(), (std::vector<int>{3, 6, 9}));
  EXPECT_EQ(boxes.GetSpecByUserLevel(20)->id, 4);
}

TEST_F(StarBoxDataTest, FullyCollectedNeedsBothTheHarvestAndThePickReward) {
  auto& player = Make();
  StarBoxDataManager boxes(player);
  boxes.Init({Box(1, 1, 1, 5)});
  EXPECT_FALSE(boxes.DidGetAllReward(1));
  player.SavePickGameRewardHistory(1);
  EXPECT_FALSE(boxes.DidGetAllReward(1));
  player.SaveGetStarBoxHarvestdHistory(1);
  EXPECT_TRUE(boxes.DidGetAllReward(1));
  // Box 2 has no history, so box 1's records must not count for it.
  EXPECT_FALSE(boxes.DidGetAllReward(2));
}

TEST(StarBoxLevelTest, BoxLevelThresholdAndPickCount) {
  SpecStarBox box = Box(1, 1, 1, 5, "10,20,30", "3,4,5");
  struct Case {
    int stars, level;
  };
  // The first threshold, 10, still gives level 1, as does anything below it. 25 reaches 20 but not
  // 30, so it gives 2.
  for (auto c : {Case{0, 1}, Case{9, 1}, Case{10, 1}, Case{20, 2}, Case{25, 2}, Case{30, 3}, Case{99, 3}})
    EXPECT_EQ(BoxLevelFromStars(box, c.stars), c.level) << c.stars << " stars";
  // Levels count from 1, so level 1 looks ahead to the second threshold, 20.
  EXPECT_EQ(box.GetNextNeedStarAmount(1), 20);
  EXPECT_EQ(box.GetNextNeedStarAmount(5), 30);  // capped at the last threshold
  EXPECT_EQ(box.GetPickCountByBoxLevel(1), 3);
}

}  // namespace
}  // namespace croptangle::lobby
