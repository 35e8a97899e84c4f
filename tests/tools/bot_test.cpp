// The playing bot: it clears what a careful player clears, fails what cannot be cleared, and the
// simulation's results do not depend on the number of worker threads.
#include <gtest/gtest.h>

#include "tools/level_bot.h"
#include "tools/level_generator.h"

namespace croptangle::tools {
namespace {

using puzzle::MapData;
using puzzle::TileData;
using puzzle::TilePos;

MapData OneBoard(puzzle::MapTileData board) {
  MapData level;
  level.gid = 1;
  level.mapList.maps = {std::move(board)};
  return level;
}

TEST(BotTest, ClearsAnOpenBoardOfManyGroupsEveryTime) {
  // Thirty open tiles of ten groups: taking tiles in board order would fill the tray with strays; a
  // player who completes sets first never fails.
  puzzle::MapTileData board;
  for (int i = 0; i < 30; ++i) board.map.insert(TilePos(1, 2 * (i % 6), 2 * (i / 6)), TileData(0, 0));
  for (int g = 0; g < 10; ++g) board.tileArtList.push_back(g), board.groupMaxSetCount.push_back(1);
  const MapData level = OneBoard(board);
  for (int play = 0; play < 20; ++play) {
    const PlayOutcome o = PlayLevelOnce(level, PlaySeed(3, 1, play));
    EXPECT_TRUE(o.cleared) << "play " << play;
    EXPECT_EQ(o.takes, 30);
    EXPECT_EQ(o.stars, 3);
  }
}

TEST(BotTest, FailsAPileThatDealsSevenDifferentTiles) {
  // One pile: only its top can be taken, and the first seven tiles are seven different groups.
  puzzle::MapTileData board;
  for (int s = 0; s < 24; ++s) board.map.insert(TilePos(1, 0, 0, 23 - s), TileData(s % 8 + 1, 1));
  for (int g = 0; g < 8; ++g) board.tileArtList.push_back(g), board.groupMaxSetCount.push_back(1);
  const PlayOutcome o = PlayLevelOnce(OneBoard(board), 11);
  EXPECT_FALSE(o.cleared);
  EXPECT_EQ(o.stars, 0);
  EXPECT_EQ(o.takes, 7);
}

TEST(BotTest, SimulationIsTheSameWhateverTheThreadCountAndReportsInOrder) {
  std::vector<MapData> levels;
  for (int l : {58, 59, 3, 110}) levels.push_back(GenerateLevel(l, GeneratorSettings{}));
  std::vector<int> reported;
  long long lastDone = 0, total = 0;
  SimulationCallbacks callbacks;
  callbacks.levelDone = [&reported](const LevelStats& s) { reported.push_back(s.level); };
  callbacks.progress = [&](long long done, long long all) {
    EXPECT_EQ(done, lastDone + 1);
    lastDone = done, total = all;
  };
  const auto threaded = SimulateLevels(levels, 6, 42, 3, callbacks);
  const auto single = SimulateLevels(levels, 6, 42, 1);
  EXPECT_EQ(reported, (std::vector<int>{58, 59, 3, 110}));
  EXPECT_EQ(lastDone, 24);
  EXPECT_EQ(total, 24);
  ASSERT_EQ(threaded.size(), single.size());
  for (std::size_t i = 0; i < single.size(); ++i) {
    EXPECT_EQ(threaded[i].clearRate, single[i].clearRate);
    EXPECT_EQ(threaded[i].meanStars, single[i].meanStars);
    EXPECT_EQ(threaded[i].meanTakes, single[i].meanTakes);
    const LevelStats alone = SimulateLevel(levels[i], 6, 42);
    EXPECT_EQ(alone.meanTakes, single[i].meanTakes);
  }
  // Another run seed plays other games.
  const auto other = SimulateLevels(levels, 6, 43, 2);
  bool anyDiffers = false;
  for (std::size_t i = 0; i < single.size(); ++i) anyDiffers |= other[i].meanTakes != single[i].meanTakes;
  EXPECT_TRUE(anyDiffers);
}

}  // namespace
}  // namespace croptangle::tools
