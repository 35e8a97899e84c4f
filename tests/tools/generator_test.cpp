// The level generator: the committed table file is its output, every level passes the level check, the
// curve's features appear where the design puts them, and the tutorial boards fit their tutorials.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "design_data/spec_data_json.h"
#include "puzzle/game_core.h"
#include "puzzle/random_source.h"
#include "tools/level_check.h"
#include "tools/level_generator.h"

namespace croptangle::tools {
namespace {

using puzzle::MapData;
using puzzle::TilePos;

const std::string kAssets = CROPTANGLE_ASSETS_DIR;

// Reads in binary so the bytes come back without newline translation. A file that cannot be opened
// gives an empty string, so the caller's comparison fails instead of the read.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(GeneratorTest, CommittedTableFileIsTheGeneratorsOutput) {
  auto text = GenerateTableFile(kAssets + "/content", kDefaultGeneratorSeed);
  ASSERT_TRUE(text) << text.error();
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both whole tables on a mismatch. The
  // match is byte for byte, so even a change in spacing or key order means generating the file
  // again.
  EXPECT_TRUE(text.value() == ReadFile(kAssets + "/spec_data.json"))
      << "assets/spec_data.json is stale: run croptangle-cli generate";
}

TEST(GeneratorTest, TableFileHoldsContentLevelsAndAVersionRowPerTable) {
  auto text = GenerateTableFile(kAssets + "/content", kDefaultGeneratorSeed);
  ASSERT_TRUE(text) << text.error();
  auto data = design_data::ParseSpecDataJson(text.value());
  ASSERT_TRUE(data) << data.error();
  const auto& d = data.value();
  ASSERT_EQ(d.specMap.size(), 200u);
  for (std::size_t i = 0; i < d.specMap.size(); ++i) {
    // Rows are dense and in level order: index 0 holds gid 1 and index 199 holds gid 200.
    EXPECT_EQ(d.specMap[i].gid, static_cast<int>(i) + 1);
    EXPECT_EQ(d.specMap[i].id, d.specMap[i].gid);
  }
  std::set<std::string> names;
  for (const auto& v : d.specDataVersion) names.insert(v.table_name);
  EXPECT_EQ(names,
            (std::set<std::string>{"map", "option", "tileart", "background", "shop", "localize", "mission",
                                   "farm", "starbox", "pickgame", "targetbonus", "starpass"}));
  EXPECT_FALSE(d.specLocalize.empty());
  EXPECT_FALSE(d.specOption.empty());
  EXPECT_FALSE(d.specFarms.empty());
  // The members stand in SpecData's order.
  EXPECT_LT(text.value().find("\"specDataVersion\""), text.value().find("\"specMap\""));
  // The order is read from the raw text, since the parsed struct no longer shows it. A missing
  // "specMap" gives npos, the largest position, which passes the line above but fails here.
  EXPECT_LT(text.value().find("\"specMap\""), text.value().find("\"specOption\""));
}

TEST(GeneratorTest, SameSeedSameLevelsOtherSeedOtherLevels) {
  GeneratorSettings a;
  a.levelCount = 30;
  // Copied after levelCount is set, so the two settings differ in the seed alone and the loop
  // below can index all three results by the first one's size.
  GeneratorSettings b = a;
  b.seed = a.seed + 1;
  const auto first = GenerateLevels(a);
  const auto again = GenerateLevels(a);
  const auto other = GenerateLevels(b);
  int differing = 0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].maps, again[i].maps) << "level " << i + 1;
    differing += first[i].maps != other[i].maps ? 1 : 0;
  }
  // At least 21 of the 30 levels must change with the seed; up to nine may come out the same.
  EXPECT_GT(differing, 20);
}

TEST(GeneratorTest, EveryLevelPassesTheLevelCheckAndTheCurveHasItsFeatures) {
  const GeneratorSettings settings;
  const auto rows = GenerateLevels(settings);
  const LevelCheckReport report = CheckLevels(rows);
  // One failure per violation, without stopping, so a single run lists them all.
  for (const auto& v : report.violations) ADD_FAILURE() << v.Line();

  std::set<int> floors, directions;
  int multiPhase = 0, lastReward = 0;
  for (const auto& row : rows) {
    auto level = MapData::FromPacket(&row);
    ASSERT_TRUE(level) << level.error();
    // Rewards may stay level from one row to the next but never fall.
    EXPECT_GE(row.rewardCoin, lastReward);
    lastReward = row.rewardCoin;
    EXPECT_GE(row.difficulty, 1);
    EXPECT_LE(row.difficulty, 3);
    multiPhase += level.value().mapList.maps.size() > 1 ? 1 : 0;
    for (const auto& board : level.value().mapList.maps) {
      floors.insert(board.maxFloor);
      const bool gold = board.goldIndex > 0;
      // Holds both ways and for each phase: no board before the gold tutorial level has a gold
      // group, and every board from that level on has one.
      EXPECT_EQ(gold, row.gid >= settings.goldTutorialLevel) << "level " << row.gid;
      for (const auto& [pos, data] : board.map) {
        directions.insert(data.direction);
        // Neighbouring columns are two units apart, so a board of size 5 spans positions 0 to 8,
        // which is 2 * 5 - 2.
        EXPECT_LE(pos.x, 2 * row.size - 2) << "level " << row.gid;
        EXPECT_LE(pos.y, 2 * row.size - 2) << "level " << row.gid;
      }
    }
  }
  // Collected over all boards of all levels: each floor count from 1 to 5 must turn up somewhere,
  // and no other.
  EXPECT_EQ(floors, (std::set<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(directions.count(2) && directions.count(3) && directions.count(4));
  EXPECT_GT(multiPhase, 20);
  // Boards grow through an area: its last ten levels hold more sets than its first ten.
  auto sets = [&](int from, int to) {
    long n = 0;
    // Both ends are included, so sets(51, 60) adds up ten levels.
    for (int l = from; l <= to; ++l) n += PlanLevel(l, settings).sets;
    return n;
  };
  EXPECT_GT(sets(51, 60), 2 * sets(2, 11));
  EXPECT_GT(sets(111, 120), sets(61, 70));
  EXPECT_LT(PlanLevel(101, settings).sets, PlanLevel(100, settings).sets);  // a breather after a hard block
}

TEST(GeneratorTest, FirstLevelLetsTheTutorialTakeOneSet) {
  const MapData level = GenerateLevel(1, GeneratorSettings{});
  puzzle::Xoshiro256RandomSource random(5);
  puzzle::GameCore core(random);
  core.InitGame(level);
  // All three taps are on floor 1 in one row, at x 9, 13 and 17.
  const TilePos taps[] = {TilePos(1, 9, 7), TilePos(1, 13, 7), TilePos(1, 17, 7)};
  int matched = 0;
  // Adds the size of each matched set, so the final 3 means exactly one set of three was matched.
  // Both subscriptions must stand before the first tap, or its events would go unseen.
  core.matchStockTileEvent.Subscribe(
      [&matched](const auto& set) { matched += static_cast<int>(set.size()); });
  core.stockTileEvent.Subscribe(
      [&core](const int&, const puzzle::StockedTileData& e) { core.StockRemove(0.8, e.id); });
  for (const TilePos& p : taps) {
    ASSERT_TRUE(core.TouchTile(p)) << p.x;
    core.Step(0.8);
  }
  EXPECT_EQ(matched, 3);
}

TEST(GeneratorTest, GoldTutorialLevelOffersItsThreeGoldTilesInOrder) {
  const GeneratorSettings settings;
  const MapData level = GenerateLevel(settings.goldTutorialLevel, settings);
  puzzle::Xoshiro256RandomSource random(9);
  puzzle::GameCore core(random);
  core.InitGame(level);
  const int gold = core.GetGoldIndex();
  ASSERT_GT(gold, 0);
  const TilePos taps[] = {TilePos(3, 11, 9), TilePos(3, 17, 9), TilePos(1, 13, 4, 1)};
  // Groups are checked for all three tiles before the first tap, while the board is still
  // untouched.
  for (const TilePos& p : taps) EXPECT_EQ(core.GetTileData(p).group, gold) << p.x << "," << p.y;
  core.stockTileEvent.Subscribe(
      [&core](const int&, const puzzle::StockedTileData& e) { core.StockRemove(0.8, e.id); });
  for (const TilePos& p : taps) {
    // Asked just before each tap, not up front: a later tile only has to be free once the earlier
    // ones are taken, so the order of the taps matters.
    EXPECT_TRUE(core.IsRemoveAbleTile(p)) << p.x << "," << p.y;
    ASSERT_TRUE(core.TouchTile(p));
    core.Step(0.8);
  }
  // An empty tray shows that the three gold tiles left as a set; a tile still waiting for its
  // match would be counted here.
  EXPECT_EQ(core.GetStockedTileCount(), 0);
}

}  // namespace
}  // namespace croptangle::tools
