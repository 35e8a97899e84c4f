// The level index: the "MAX_LEVEL" cap, empty slots, repeated level numbers and rebuilding.
#include <gtest/gtest.h>

#include <string>

#include "design_data/level_rows.h"
#include "design_data/map_data_manager.h"
#include "design_data/options/option_data_manager.h"
#include "engine_base/log_capture.h"

namespace croptangle::design_data {
namespace {

// The level index and the options are static state shared by the whole process, so both are reset
// before and after each test. Without the reset, levels or a "MAX_LEVEL" left by one test would
// change the cap and the lookups of the next. Each test then builds the index from its own rows
// and reads it back through the static getters.
class MapDataManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MapDataManager::Reset();
    OptionDataManager::Reset();
  }
  void TearDown() override {
    MapDataManager::Reset();
    OptionDataManager::Reset();
  }
  // The reward is 100 * gid, so a lookup can be tied to its row: level 7 gives 700. The default
  // text is a playable one, because a level whose text cannot be played would be left out of the
  // index.
  static MapPacketData Level(int gid, std::string maps = testing::PlayableLevelText()) {
    return {gid, gid, 1, 13, 100 * gid, "", std::move(maps)};
  }
};

TEST_F(MapDataManagerTest, IndexesLevelsUpToMaxLevelSkippingEmptySlots) {
  std::vector<MapPacketData> rows;
  for (int gid = 1; gid <= 210; ++gid) rows.push_back(Level(gid));
  // The numbers start at 1, so level 5 sits at index 4. The default row has no level number to
  // index.
  rows[4] = MapPacketData{};  // an empty slot where level 5 would be

  MapDataManager::InitMapDataList(rows);  // no option rows: "MAX_LEVEL" is 200

  EXPECT_EQ(MapDataManager::GetLastGID(), 200);
  // 210 rows are cut to 200 by the cap, and the empty slot takes one more away. The last GID above
  // is a level number and not a count, so it stays 200.
  EXPECT_EQ(MapDataManager::GetAllLevelGIDList().size(), 199u);
  EXPECT_FALSE(MapDataManager::GetMapData(5).has_value());
  EXPECT_FALSE(MapDataManager::GetMapData(201).has_value());
  ASSERT_TRUE(MapDataManager::GetMapData(7).has_value());
  EXPECT_EQ(MapDataManager::GetMapData(7)->rewardCoin, 700);
}

TEST_F(MapDataManagerTest, ReadsTheCapFromTheOptionTableAndRebuildsOnUpdate) {
  // The options have to be in place before the index is built, since the cap is read during the
  // build: with 3, level 4 is left out.
  OptionDataManager::InitOption({{1, "MAX_LEVEL", "3"}});
  std::vector<MapPacketData> rows = {Level(1), Level(2), Level(3), Level(4)};
  MapDataManager::InitMapDataList(rows);
  EXPECT_EQ(MapDataManager::GetAllLevelGIDList(), (std::vector<int>{1, 2, 3}));

  OptionDataManager::InitOption({{1, "MAX_LEVEL", "10"}});
  rows.erase(rows.begin());
  // The update starts from nothing instead of adding to the old index: level 1 is gone from the
  // rows and so from the list, and level 4 comes in because the cap is now read as 10.
  MapDataManager::UpdateMapData(rows);
  EXPECT_EQ(MapDataManager::GetAllLevelGIDList(), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(MapDataManager::GetLastGID(), 4);
}

TEST_F(MapDataManagerTest, ARepeatedLevelNumberKeepsTheFirstRow) {
  const std::string first = testing::PlayableLevelText(1), second = testing::PlayableLevelText(2);
  // The cap is passed in here, so no option table is needed. The two texts of level 1 differ by
  // variant, which shows the row that was kept.
  MapDataManager::InitMapDataList({Level(1, first), Level(2), Level(1, second)}, 200);
  ASSERT_TRUE(MapDataManager::GetMapData(1));
  EXPECT_EQ(MapDataManager::GetMapData(1)->maps, first);
}

TEST_F(MapDataManagerTest, ALevelThatCannotBePlayedIsLeftOutWithALogLineNamingIt) {
  struct Case {
    const char* what;
    std::string maps;
    bool indexed;
  };
  const std::vector<Case> cases = {
      {"a text that reads as a board without tiles", testing::kTilelessLevelText, false},
      {"a tile entry that does not read", "1|-1|0|1|1:x:0:1", false},
      {"no level text", "", false},
      {"an empty phase after a filled one, as the editor writes it", testing::PlayableLevelText() + "@", true},
  };
  for (const auto& c : cases) {
    // A capture for each round keeps the log line of one case from counting in the next.
    engine::testing::LogCapture log;
    // Level 2 stands between two playable levels, so leaving it out changes the count from 3 to 2
    // while the last number stays 3.
    MapDataManager::InitMapDataList({Level(1), Level(2, c.maps), Level(3)}, 200);
    EXPECT_EQ(MapDataManager::GetMapData(2).has_value(), c.indexed) << c.what;
    EXPECT_EQ(MapDataManager::GetAllLevelGIDList().size(), c.indexed ? 3u : 2u) << c.what;
    EXPECT_EQ(MapDataManager::GetLastGID(), 3) << c.what;
    EXPECT_EQ(log.Contains("level 2 is left out"), !c.indexed) << c.what;
  }
  // The last level left out: the index ends before it.
  MapDataManager::InitMapDataList({Level(1), Level(2, testing::kTilelessLevelText)}, 200);
  EXPECT_EQ(MapDataManager::GetLastGID(), 1);
}

TEST_F(MapDataManagerTest, EmptyTableGivesAnEmptyIndex) {
  MapDataManager::InitMapDataList({Level(3)}, 200);
  // An update with no rows clears the index instead of keeping level 3, and 0 is the last number
  // of an empty index.
  MapDataManager::UpdateMapData({});
  EXPECT_EQ(MapDataManager::GetLastGID(), 0);
  EXPECT_TRUE(MapDataManager::GetAllLevelGIDList().empty());
}

}  // namespace
}  // namespace croptangle::design_data
