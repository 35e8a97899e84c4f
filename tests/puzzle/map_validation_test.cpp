// The six map validation rules: which rules fail for a board, their messages and group lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "puzzle/map_validation.h"

namespace croptangle::puzzle {
namespace {

// A board with the given arts and set counts and `tiles` tiles per listed group, laid out in group order.
MapTileData Board(int arts, std::vector<int> sets, std::vector<std::pair<int, int>> groupTiles) {
  MapTileData b;
  // Only the number of arts matters to these tests, so the values simply count up from 0.
  for (int a = 0; a < arts; ++a) b.tileArtList.push_back(a);
  b.groupMaxSetCount = std::move(sets);
  // x runs on across the groups in steps of 2, so no two tiles share a position: {{1, 3}, {2, 3}}
  // fills x = 0, 2, 4 and then 6, 8, 10. Restarting it for each group would make the tiles collide
  // and spoil the counts.
  int x = 0;
  for (auto [group, count] : groupTiles) {
    for (int i = 0; i < count; ++i, x += 2) b.map.insert(TilePos(1, x, 0), TileData{group, 0});
  }
  return b;
}

// Keeps the order in which ValidateMapRules reports the failures, so the expected lists below have
// to follow that order too.
std::vector<std::string> FailingNames(const MapTileData& board) {
  std::vector<std::string> out;
  for (const MapRuleFailure& f : ValidateMapRules(board)) out.emplace_back(f.name);
  return out;
}

TEST(MapValidationTest, FailingRulesForTypicalBoards) {
  using V = std::vector<std::string>;
  struct Case {
    const char* what;
    MapTileData board;
    V failing;
  };
  // The sum of the set counts is held against the tile count divided by 3 without remainder. Four
  // tiles of a one-set group give 4 / 3 = 1, which matches, so just the two multiple-of-3 rules
  // fail. Six tiles divide evenly but make 2 sets against 1, which fails the two set rules
  // instead.
  const Case cases[] = {
      {"new empty phase", Board(0, {}, {}), V{"MapToolError_NoArts"}},
      {"two arts, nothing placed", Board(2, {0, 0}, {}), V{}},
      {"set count 1, no tiles", Board(2, {1, 0}, {}), V{"MapToolError_NotEnoughGroup"}},
      {"set count 1, three tiles", Board(2, {1, 0}, {{1, 3}}), V{}},
      {"four tiles of a one-set group", Board(1, {1}, {{1, 4}}),
       V{"MapToolError_Not3TimesGroup", "MapToolError_Not3TimesTile"}},
      {"six tiles of a one-set group", Board(1, {1}, {{1, 6}}),
       V{"MapToolError_NotEnoughGroup", "MapToolError_NotMatchGroupSet"}},
      {"tiles of a group past the set counts", Board(1, {1}, {{1, 3}, {2, 3}}),
       V{"MapToolError_NotEnoughGroup", "MapToolError_NotMatchGroupCount", "MapToolError_NotMatchGroupSet"}},
      {"three '?' tiles, set count 0", Board(1, {0}, {{0, 3}}), V{"MapToolError_NotEnoughGroup"}},
      {"'?' tiles fill the sets", Board(2, {1, 1}, {{0, 3}, {1, 3}}), V{}},
      {"a pre-set pair beside four '?' tiles", Board(2, {1, 1}, {{0, 4}, {1, 2}}),
       V{"MapToolError_Not3TimesGroup"}},
      {"no arts but a full board", Board(0, {}, {{0, 3}}),
       V{"MapToolError_NoArts", "MapToolError_NotEnoughGroup"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FailingNames(c.board), c.failing) << c.what;
}

TEST(MapValidationTest, MessagesCarryTheirExactTextsAndGroupLists) {
  // Groups 2 and 5 are off by one tile; 5 lies past the two set counts; 2 is over its sets.
  MapTileData board = Board(2, {0, 0}, {{5, 4}, {1, 3}, {2, 4}});
  std::vector<std::pair<std::string, std::string>> got;
  for (const MapRuleFailure& f : ValidateMapRules(board)) got.emplace_back(std::string(f.name), f.message);
  // The texts are compared character by character, including the two spaces in the NotEnoughGroup
  // message. Groups appear in brackets, joined by a comma and a space; messages about totals carry
  // no list.
  const std::vector<std::pair<std::string, std::string>> want = {
      {"MapToolError_Not3TimesGroup", "3의 배수로 찍히지 않은 그룹이 있습니다(5, 2)"},
      {"MapToolError_Not3TimesTile", "타일 수가 3의 배수가 아닙니다."},
      {"MapToolError_NotEnoughGroup", "지정된 그룹 수가 총 그룹 수와  같지 않습니다."},
      {"MapToolError_NotMatchGroupCount", "맵에 지정되지 않은 그룹이 있습니다(5)"},
      {"MapToolError_NotMatchGroupSet", "지정 세트수보다 맵에 많이 찍힌 그룹이 있습니다(5, 1, 2)"},
  };
  EXPECT_EQ(got, want);
  // A message can also be built straight from the input, without running the whole validation.
  EXPECT_EQ(RuleErrorMessage(MapToolErrorKind::NoArts, MakeValidationInput(Board(0, {}, {}))),
            "지정한 아트 수가 0개 입니다.");
}

TEST(MapValidationTest, CountTableFollowsFirstCountedOrder) {
  MapTileData board;
  board.map.insert(TilePos(1, 0, 0), TileData{3, 0});
  board.map.insert(TilePos(1, 2, 0), TileData{0, 0});
  board.map.insert(TilePos(2, 1, 1), TileData{3, 2});
  board.map.insert(TilePos(1, 4, 0), TileData{1, 0});
  // Group 3 is met first and so leads the table, although its number is the highest. Its tiles on
  // floors 1 and 2 are counted together, and the '?' group 0 gets an entry like the others.
  const std::vector<std::pair<int, int>> want = {{3, 2}, {0, 1}, {1, 1}};
  EXPECT_EQ(CountGroupTiles(board.map), want);
}

TEST(MapValidationTest, GroupsCountedAtZeroAreNotReportedButEditorTablesMayHoldThem) {
  // The editor's table keeps a group whose tiles were all erased: count 0 divides by 3 and is not reported.
  MapValidationInput in;
  // Filled by hand because counting the tiles of a board yields no entry for a group without
  // tiles. The rest is consistent, 3 tiles making the 1 set asked for, so a failure could come
  // only from group 4, which lies past the single set count.
  in.tileCount = 3;
  in.artCount = 1;
  in.setCounts = {1};
  in.groupTileCounts = {{4, 0}, {1, 3}};
  EXPECT_TRUE(ValidateMapRules(in).empty());
}

TEST(MapValidationTest, RuleTableOrderAndTimings) {
  const auto& rules = MapToolRules();
  for (int i = 0; i < kMapToolErrorCount; ++i) {
    // A rule's place in the table equals the number of its kind, so reordering one without the
    // other breaks this match.
    EXPECT_EQ(static_cast<int>(rules[static_cast<std::size_t>(i)].kind), i);
    EXPECT_FALSE(rules[static_cast<std::size_t>(i)].justWarning);
  }
  // The first rule's timings are compared as a whole; for the next two a single bit is tested,
  // which leaves their other timings free to change.
  EXPECT_EQ(rules[0].timing, kTimingMapOpen | kTimingArtChange);
  EXPECT_EQ(rules[1].timing & kTimingArtChange, 0u);
  EXPECT_NE(rules[5].timing & kTimingGroupInfoChange, 0u);
}

}  // namespace
}  // namespace croptangle::puzzle
