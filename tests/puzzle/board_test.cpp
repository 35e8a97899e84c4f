// GameCore's board: the covering rule, piles, group assignment, the shuffle and the takeable set.
#include <gtest/gtest.h>

#include <set>

#include "play_fixture.h"

namespace croptangle::puzzle {
namespace {

using testing::Level;
using testing::PlayFixture;

class BoardTest : public PlayFixture {};

TEST_F(BoardTest, CoveringNeighbourhoodOfTheFloorAbove) {
  for (int dx = -2; dx <= 2; ++dx) {
    for (int dy = -2; dy <= 2; ++dy) {
      SCOPED_TRACE("dx " + std::to_string(dx) + " dy " + std::to_string(dy));
      Start("2|-1|1|1|1:4:4:1,2:" + std::to_string(4 + dx) + ":" + std::to_string(4 + dy) + ":1,1:20:20:1");
      const bool covered = dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
      EXPECT_EQ(core->IsRemoveAbleTile(TilePos(1, 4, 4)), !covered);
      EXPECT_EQ(core->CheckRemoveAbleTile(TilePos(1, 4, 4)), !covered);
      EXPECT_TRUE(core->IsRemoveAbleTile(TilePos(2, 4 + dx, 4 + dy)));
    }
  }
}

TEST_F(BoardTest, AnyHigherFloorCoversAndUncoveringFollowsTakes) {
  Start("3|-1|1|1|1:4:4:1,3:5:5:1,1:0:0:1");
  EXPECT_FALSE(core->IsRemoveAbleTile(TilePos(1, 4, 4)));  // floor 3 covers floor 1 though floor 2 is empty
  std::vector<TilePos> changed;
  core->tileRemoveAbleEvent.Subscribe([&](const TilePos& p) { changed.push_back(p); });
  ASSERT_FALSE(core->TouchTile(TilePos(1, 4, 4)));
  ASSERT_TRUE(core->TouchTile(TilePos(3, 5, 5)));
  EXPECT_TRUE(core->IsRemoveAbleTile(TilePos(1, 4, 4)));
  EXPECT_EQ(changed, std::vector<TilePos>{TilePos(1, 4, 4)});
}

TEST_F(BoardTest, OnlyThePileTopIsTakeable) {
  Start("1|-1|1|1|1:0:0:1:0:1,1:0:0:1:1:1,1:0:0:1:2:1");
  EXPECT_EQ(core->GetRemoveAblePosList(), std::vector<TilePos>{TilePos(1, 0, 0, 2)});
  EXPECT_EQ(core->GetHighStack(), 2);
  ASSERT_FALSE(core->TouchTile(TilePos(1, 0, 0, 1)));
  ASSERT_TRUE(core->TouchTile(TilePos(1, 0, 0, 2)));
  EXPECT_TRUE(core->IsRemoveAbleTile(TilePos(1, 0, 0, 1)));
  EXPECT_FALSE(core->IsRemoveAbleTile(TilePos(1, 0, 0, 0)));
}

TEST_F(BoardTest, GroupsFilledInOrderStartingWithTheFirstTakeable) {
  // The first three tiles in map order lie under floor 2, so the "first takeable first" key is visible.
  const std::string text =
      "2|-1|1,2,3|1,1,1|1:0:0:0,1:4:0:0,1:8:0:0,1:20:0:0,1:24:0:0,1:28:0:0,2:0:0:0,2:4:0:0,2:8:0:0";
  std::vector<std::unordered_map<TilePos, int, TilePosHash>> boards;
  gold.reset();
  random = std::make_unique<Xoshiro256RandomSource>(5);
  core = std::make_unique<GameCore>(*random);
  core->boardInitializeEvent.Subscribe([&](const TileMap& map, const bool&) {
    std::unordered_map<TilePos, int, TilePosHash> groups;
    for (const auto& [pos, data] : map) groups[pos] = data.group;
    boards.push_back(groups);
  });
  core->InitGame(Level(text));
  ASSERT_EQ(boards.size(), 2u);  // after the assignment, and after the shuffle
  auto& assigned = boards[0];
  // Takeable in map order: 1:20, 1:24, 1:28, 2:0, 2:4, 2:8. The first three get group 1; then the rest in
  // map order: the covered 1:0, 1:4, 1:8 get group 2, floor 2 gets group 3.
  for (int x : {20, 24, 28}) EXPECT_EQ(assigned[TilePos(1, x, 0)], 1) << x;
  for (int x : {0, 4, 8}) EXPECT_EQ(assigned[TilePos(1, x, 0)], 2) << x;
  for (int x : {0, 4, 8}) EXPECT_EQ(assigned[TilePos(2, x, 0)], 3) << x;
  // The shuffle keeps the multiset of groups.
  std::map<int, int> perGroup;
  for (const auto& [pos, data] : core->GetMap()) perGroup[data.group]++;
  EXPECT_EQ(perGroup, (std::map<int, int>{{1, 3}, {2, 3}, {3, 3}}));
}

// Three tiles of one group stand on takeable positions after every set-up and every shuffle item, on
// boards where many groups compete and few positions are takeable.
TEST_F(BoardTest, ASetIsTakeableAfterEveryShuffle) {
  // Floor 1: 12 tiles; floor 2 covers 8 of them with 4 tiles; 8 takeable positions, 16 tiles, but 15 are
  // needed: use 15 (5 groups of one set).
  const std::string text =
      "2|-1|1,2,3,4,5|1,1,1,1,1|1:0:0:0,1:2:0:0,1:4:0:0,1:6:0:0,1:0:2:0,1:2:2:0,1:4:2:0,1:6:2:0,1:20:0:0,"
      "1:22:0:0,1:24:0:0,2:1:1:0,2:5:1:0,2:21:1:0,1:30:0:0";
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Start(text, seed);
    for (int round = 0; round < 3; ++round) {
      std::map<int, int> takeableByGroup;
      for (const TilePos& p : core->GetRemoveAblePosList()) takeableByGroup[core->GetTileData(p).group]++;
      int best = 0;
      for (auto& [g, n] : takeableByGroup) best = std::max(best, n);
      ASSERT_GE(best, 3);
      core->SuffleTiles();
    }
  }
}

TEST_F(BoardTest, PresetGroupsStayAtPhaseStartButMoveWithTheShuffleItem) {
  // Six pre-set tiles and three open ones.
  const std::string text =
      "1|-1|1,2,3|1,1,1|1:0:0:1,1:2:0:1,1:4:0:1,1:6:0:2,1:8:0:2,1:10:0:2,1:12:0:0,1:14:0:0,1:16:0:0";
  bool movedByItem = false;
  for (std::uint64_t seed = 0; seed < 20; ++seed) {
    Start(text, seed);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(core->GetTileData(testing::Row(i)).group, 1);
    for (int i = 3; i < 6; ++i) EXPECT_EQ(core->GetTileData(testing::Row(i)).group, 2);
    for (int i = 6; i < 9; ++i) EXPECT_EQ(core->GetTileData(testing::Row(i)).group, 3);
    EXPECT_EQ(core->GetChoosedGroupPosList().size(), 6u);
    core->SuffleTiles();
    for (int i = 0; i < 6; ++i) movedByItem |= core->GetTileData(testing::Row(i)).group != (i < 3 ? 1 : 2);
  }
  EXPECT_TRUE(movedByItem);
}

TEST_F(BoardTest, SameSeedSameBoardAndArtOrder) {
  const std::string text =
      "2|-1|7,8,9,10|1,1,1,1|1:0:0:0,1:2:0:0,1:4:0:0,1:6:0:0,1:8:0:0,1:10:0:0,2:1:0:0,2:5:0:0,"
      "2:9:0:0,1:20:0:0,1:22:0:0,1:24:0:0";
  auto snapshot = [&](std::uint64_t seed) {
    Start(text, seed);
    std::string s;
    for (const auto& [pos, data] : core->GetMap()) s += std::to_string(data.group);
    for (int art : core->GetTileArts()) s += "," + std::to_string(art);
    return s;
  };
  EXPECT_EQ(snapshot(42), snapshot(42));
  std::set<std::string> different;
  for (std::uint64_t seed = 0; seed < 10; ++seed) different.insert(snapshot(seed));
  EXPECT_GT(different.size(), 1u);
}

TEST_F(BoardTest, SameGroupListFallsBackToTheRow) {
  Start(testing::RowPhase({1, 2, 2, 2, 1, 1}));
  ASSERT_TRUE(core->TouchTile(testing::Row(0)));
  ASSERT_TRUE(core->TouchTile(testing::Row(4)));
  core->AddStockOverTile();  // both 1's go to the row
  ASSERT_EQ(core->GetTableOverTileDatas().size(), 2u);
  const std::vector<TilePos> same = core->GetSameGroupPosList(1);
  EXPECT_EQ(same, (std::vector<TilePos>{testing::Row(5), testing::Row(4), testing::Row(0)}));
  EXPECT_EQ(core->GetSameGroupPosList(2).size(), 3u);
}

TEST_F(BoardTest, BoundsCoverEveryPhaseSeen) {
  Start(testing::RowPhase({1, 1, 1}) + "@1|-1|1|1|1:0:6:1,1:2:6:1,1:4:8:1");
  EXPECT_EQ(core->GetMapSize(), (Vector2{5, 1}));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(core->TouchTile(testing::Row(i)));
  Run(1.0);
  ASSERT_EQ(phaseClears, std::vector<int>{1});
  EXPECT_EQ(core->GetMapSize(), (Vector2{5, 9}));
  EXPECT_EQ(core->GetMinPos(), (Vector2{0, 0}));
}

TEST_F(BoardTest, UndoIntoAPileMakesOnlyTheTopTakeable) {
  Start("1|-1|1,2|1,1|1:0:0:1:0:1,1:0:0:2:1:1,1:4:0:1,1:6:0:1,1:8:0:2,1:10:0:2");
  ASSERT_TRUE(core->TouchTile(TilePos(1, 0, 0, 1)));
  Run(1.0);
  ASSERT_TRUE(core->UndoLastTouch());
  EXPECT_TRUE(core->IsMapExistTile(TilePos(1, 0, 0, 1)));
  EXPECT_TRUE(core->IsRemoveAbleTile(TilePos(1, 0, 0, 1)));
  EXPECT_FALSE(core->IsRemoveAbleTile(TilePos(1, 0, 0, 0)));
  EXPECT_FALSE(core->UndoLastTouch());  // the tile is no longer in the tray
}

TEST_F(BoardTest, ForcedTakeDoesNotOpenACoveredPile) {
  // A pile of two on floor 1 under a floor-2 tile: forcing the pile top must leave stack 0 covered.
  Start("2|-1|1|1|1:0:0:1:0:1,1:0:0:1:1:1,2:1:1:1");
  core->MagicMatch(TilePos(1, 0, 0, 1));
  EXPECT_FALSE(core->IsMapExistTile(TilePos(1, 0, 0, 1)));
  EXPECT_FALSE(core->IsRemoveAbleTile(TilePos(1, 0, 0, 0)));
  EXPECT_FALSE(core->TouchTile(TilePos(1, 0, 0, 0)));
}

}  // namespace
}  // namespace croptangle::puzzle
