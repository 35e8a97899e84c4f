// Scores: set awards, gold decay and awards, the obtainable maximum and the star grade.
#include <gtest/gtest.h>

#include "play_fixture.h"
#include "puzzle/star_grade.h"

namespace croptangle::puzzle {
namespace {

using testing::Level;
using testing::Row;
using testing::RowPhase;

class ScoreTest : public testing::PlayFixture {
 protected:
  // Must follow each Start, which replaces the core these listeners are attached to. The two logs
  // are not emptied by Start, so in a test that starts several plays they keep growing.
  void Record() {
    core->achiveCoinEvent.Subscribe([this](const AchiveCoinType& t, const int& n, const int&) {
      coinLog.emplace_back(static_cast<int>(t), n);
    });
    core->achiveExpEvent.Subscribe([this](const AchiveCoinType& t, const int& n, const int&) {
      expLog.emplace_back(static_cast<int>(t), n);
    });
  }
  std::vector<std::pair<int, int>> coinLog, expLog;
};

TEST(StarGradeRule, Thresholds) {
  struct Case {
    int achieved, maximum, stars;
  };
  const std::array<int, 3> rates = {0, 40, 80};
  // A maximum of 0 gives three stars instead of dividing by zero. Shares are rounded up to whole
  // percent: 392 of 1000 is 39.2 %, counts as 40 and earns the second star, while 39 of 100 stays
  // at one.
  for (const Case& c :
       {Case{0, 0, 3}, Case{-5, 0, 3}, Case{40, 100, 2}, Case{392, 1000, 2}, Case{39, 100, 1}, Case{0, 10, 1},
        Case{79, 100, 2}, Case{80, 100, 3}, Case{7, 100, 1}, Case{120, 100, 3}}) {
    EXPECT_EQ(StarGrade(c.achieved, c.maximum, rates), c.stars) << c.achieved << "/" << c.maximum;
  }
  EXPECT_EQ(StarGrade(5, 10, {60, 70, 90}), 1);   // never below one star
  // 70 % misses the second threshold of 80 but reaches the third of 60, so the grade is 3 even
  // though the thresholds are not ascending.
  EXPECT_EQ(StarGrade(70, 100, {0, 80, 60}), 3);  // the last threshold reached wins
}

TEST(MaxGold, FifteenPerGoldSetOnePerOtherSet) {
  struct Case {
    std::string text;
    int maxGold;
  };
  // Without a gold group 3 + 2 sets give 5. With group 2 as gold, its one set gives 15 and the
  // other four give 4, so 19. The third text has two phases split by "@", whose values add up; in
  // the last, gold group 3 has no set and adds nothing.
  for (const Case& c : {Case{"1|-1|1,2|3,2|", 5}, Case{"1|2|1,2|4,1|", 19},
                        Case{"1|0|1|2|@1|1|1,2|1,1|", 2 + 15 + 1}, Case{"1|3|1,2|1,1|", 2}}) {
    EXPECT_EQ(GameCore::ComputeMaxGold(Level(c.text)), c.maxGold) << c.text;
  }
}

TEST_F(ScoreTest, SetAwardWhenTheThirdTileIsTaken) {
  Start(RowPhase({1, 1, 2, 1, 2, 2}));
  Record();
  ASSERT_TRUE(core->TouchTile(Row(0)));
  ASSERT_TRUE(core->TouchTile(Row(1)));
  EXPECT_TRUE(coinLog.empty());
  // No frame has been stepped yet, so the award depends on the take itself and not on the tiles
  // being removed from the tray.
  ASSERT_TRUE(core->TouchTile(Row(3)));  // the third 1, before any flight or check
  EXPECT_EQ(coinLog, (std::vector<std::pair<int, int>>{{0, 2}}));
  EXPECT_EQ(expLog, (std::vector<std::pair<int, int>>{{0, 1}}));
  EXPECT_EQ(core->GetAchiveCoin(), 2);
  EXPECT_EQ(core->GetAchiveStar(), 1);
}

TEST_F(ScoreTest, NoAwardForAFourthWhileThreeAreInTheTray) {
  // Automatic flights are off, so the matching tiles stay in the tray until the test schedules the
  // check itself.
  Start(RowPhase({1, 1, 1, 1, 1, 1}), 1, false);
  Record();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(core->TouchTile(Row(i)));
  EXPECT_EQ(coinLog.size(), 1u);
  // With no delay the check runs within the next frames and clears three of the four tiles. The
  // one left over makes a new three with the next two takes, which brings the second award.
  core->StockRemove(0, 2);
  Run(0.1);  // three matched away: one left
  ASSERT_TRUE(core->TouchTile(Row(4)));
  ASSERT_TRUE(core->TouchTile(Row(5)));
  EXPECT_EQ(coinLog.size(), 2u);
}

// Gold group 1 tiles at Row(0..2); other tiles take turns while one gold tile lies open.
TEST_F(ScoreTest, GoldCountDecaysWithEveryOtherTake) {
  struct Case {
    int otherTakes;
    int award;
  };
  // Each take of another tile costs the open gold tiles one, starting from 5: three takes leave 2,
  // five leave 0, and a sixth does not push the count below that.
  for (const Case& c : {Case{0, 5}, Case{1, 4}, Case{3, 2}, Case{5, 0}, Case{6, 0}}) {
    SCOPED_TRACE(c.otherTakes);
    Start(RowPhase({1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4}, /*goldIndex=*/1));
    Record();
    // An open gold tile starts at the full count, while -1 marks a tile that has none.
    EXPECT_EQ(gold->GetGoldCount(Row(0)), GameSettings::goldTileCount);
    EXPECT_EQ(gold->GetGoldCount(Row(3)), -1);
    std::vector<std::pair<TilePos, int>> goldEvents;
    core->goldTileEvent.Subscribe([&](const TilePos& p, const int& n) { goldEvents.emplace_back(p, n); });
    // Other groups in complete sets so that the tray never fills: 2,2,2,3,3,3 ...
    for (int i = 0; i < c.otherTakes; ++i) {
      ASSERT_TRUE(core->TouchTile(Row(3 + i)));
      // One second outlasts the flight, so each finished set has left the tray before the next
      // take.
      Run(1.0);
    }
    ASSERT_TRUE(core->TouchTile(Row(0)));
    ASSERT_EQ(goldEvents.size(), 1u);
    EXPECT_EQ(goldEvents[0].first, Row(0));
    EXPECT_EQ(goldEvents[0].second, c.award);
    // The last entry is checked rather than the whole log, which still holds the awards of the
    // earlier cases.
    EXPECT_EQ(expLog.back(), (std::pair<int, int>{2, c.award}));
    // One gold set counts 15 and the three other sets 1 each.
    EXPECT_EQ(core->GetMaxGoldCount(), 15 + 3);
    // The take of the gold tile made the other open gold tiles decay once more.
    EXPECT_EQ(gold->GetGoldCount(Row(1)), std::max(0, 5 - c.otherTakes - 1));
  }
}

TEST_F(ScoreTest, RowAndForcedTakesDoNotDecayAndRestartScoresGoldOnce) {
  Start(RowPhase({1, 1, 1, 2, 2, 2}, 1));
  ASSERT_TRUE(core->TouchTile(Row(3)));  // gold tiles 5 -> 4
  // Moves tray tiles to the side row, from where one is taken back. Neither that take nor the
  // forced match on the next line lowers the gold counts, which stay at 4.
  core->AddStockOverTile();
  ASSERT_TRUE(core->ClickStockOverTile(core->GetTableOverTileDatas()[0]));
  core->MagicMatch(Row(4));
  EXPECT_EQ(gold->GetGoldCount(Row(0)), 4);

  // Restarts the same core twice without rebuilding the fixture, so the gold counter keeps its
  // existing subscription through both.
  core->InitGame(Level(RowPhase({1, 1, 1, 2, 2, 2}, 1)));
  core->InitGame(Level(RowPhase({1, 1, 1, 2, 2, 2}, 1)));
  EXPECT_EQ(core->GetAchiveStar(), 0);
  ASSERT_TRUE(core->TouchTile(Row(0)));
  EXPECT_EQ(core->GetAchiveStar(), 5);  // one listener however often the play restarts
}

TEST_F(ScoreTest, UndoneGoldTileComesBackWithoutACount) {
  Start(RowPhase({1, 1, 1, 2, 2, 2}, 1));
  ASSERT_TRUE(core->TouchTile(Row(0)));
  Run(1.0);
  ASSERT_TRUE(core->UndoLastTouch());
  EXPECT_EQ(gold->GetGoldCount(Row(0)), -1);
  // Read after the undo, so the comparison below shows that the second take adds nothing: a gold
  // tile cannot be scored again by undoing it.
  const int exp = core->GetAchiveStar();
  ASSERT_TRUE(core->TouchTile(Row(0)));
  EXPECT_EQ(core->GetAchiveStar(), exp);
}

TEST_F(ScoreTest, ShuffleGivesFullGoldCountsAgain) {
  Start(RowPhase({1, 1, 1, 2, 2, 2, 3, 3, 3}, 1));
  // Two takes of other tiles bring the gold counts down to 3 first, so a 5 afterwards can come
  // only from the shuffle.
  ASSERT_TRUE(core->TouchTile(Row(3)));
  ASSERT_TRUE(core->TouchTile(Row(4)));
  core->SuffleTiles();
  int counted = 0;
  // The shuffle may move groups to other positions, so gold tiles are found by their group and not
  // by Row. The final count of three makes sure the loop really met them.
  for (const auto& [pos, data] : core->GetMap()) {
    if (data.group == 1) {
      EXPECT_EQ(gold->GetGoldCount(pos), 5);
      ++counted;
    } else {
      EXPECT_EQ(gold->GetGoldCount(pos), -1);
    }
  }
  EXPECT_EQ(counted, 3);
}

}  // namespace
}  // namespace croptangle::puzzle
