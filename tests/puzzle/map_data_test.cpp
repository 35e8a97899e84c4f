// The value records' orders and the level editor's board operations on MapData.
#include <gtest/gtest.h>

#include <algorithm>

#include "puzzle/map_data.h"
#include "puzzle/stocked_tile_data.h"
#include "puzzle/touch_pos.h"

namespace croptangle::puzzle {
namespace {

// CompareOrder and CompareShowOrder rank the same positions differently, so each row gives both
// signs. In the row (2, 9, 4, 2) base has the smaller x and the smaller last value, yet
// CompareOrder puts it after the other: at equal floor and y the higher last value goes first and
// outweighs x. With the last values equal, as in (2, 5, 4, 1), the smaller x goes first in both
// orders.
TEST(TilePosRecord, OrdersAndSums) {
  const TilePos base(2, 4, 4, 1);
  struct Case {
    TilePos other;
    int order, show;  // signs of base.CompareOrder(other) and base.CompareShowOrder(other)
  };
  for (const Case& c :
       {Case{TilePos(3, 0, 0, 0), -1, -1}, Case{TilePos(2, 0, 6, 0), -1, 1}, Case{TilePos(2, 9, 4, 2), 1, -1},
        Case{TilePos(2, 5, 4, 1), -1, -1}, Case{TilePos(2, 4, 4, 1), 0, 0}}) {
    // Reduced to -1, 0 or 1, so a comparison may return a plain difference without breaking the
    // test.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    EXPECT_EQ(sign(base.CompareOrder(c.other)), c.order) << c.other.floor << c.other.x << c.other.y;
    EXPECT_EQ(sign(base.CompareShowOrder(c.other)), c.show) << c.other.floor << c.other.x << c.other.y;
  }
  // Floor, x and y are added, but the last value is taken from the first operand: 2 here, not 2 +
  // 5 = 7. Swapping the arguments would therefore change the result.
  EXPECT_EQ(TilePos::SumTilePos(TilePos(1, 3, 4, 2), TilePos(1, -1, 2, 5)), TilePos(2, 2, 6, 2));
  EXPECT_TRUE(TilePos::EmptyPos().IsEmptyPos());
  // Floor, x and y of -1 are not enough to make a position empty while the last value is 0.
  EXPECT_FALSE(TilePos(-1, -1, -1, 0).IsEmptyPos());
  // Equal positions must give equal hashes, or hashed containers could not find them again.
  EXPECT_EQ(std::hash<TilePos>()(TilePos(1, 2, 3, 4)), std::hash<TilePos>()(TilePos(1, 2, 3, 4)));

  TouchPos touch(TilePos(1, 0, 0), 2);
  EXPECT_FALSE(touch.IsEmpty());
  touch.Empty();
  EXPECT_TRUE(touch.IsEmpty());
  EXPECT_EQ(StockedTileData::NotFound().id, -1);
  // Equality ignores the direction (1 against 3), so a turned tile is still the same tray entry; a
  // different group, as in the next check, makes the entries differ.
  EXPECT_EQ(StockedTileData(1, TileData(2, 1), TilePos(1, 0, 0)),
            StockedTileData(1, TileData(2, 3), TilePos(1, 0, 0)));
  EXPECT_NE(StockedTileData(1, TileData(2, 1), TilePos(1, 0, 0)),
            StockedTileData(1, TileData(3, 1), TilePos(1, 0, 0)));
}

TEST(MapDataEditing, LastStackIndexAndValidity) {
  MapData level;
  level.map().insert(TilePos(1, 0, 0, 0), TileData(1, 1));
  level.map().insert(TilePos(1, 0, 0, 1), TileData(1, 1));
  level.map().insert(TilePos(1, 0, 0, 2), TileData(1, 1));
  // The result is the first free index of the column, not the highest used one: 0, 1 and 2 are
  // taken, so 3 comes back whichever index the query names. A column without tiles gives 0.
  EXPECT_EQ(level.LastStackIndex(TilePos(1, 0, 0, 0)), 3);
  EXPECT_EQ(level.LastStackIndex(TilePos(1, 0, 0, 2)), 3);
  EXPECT_EQ(level.LastStackIndex(TilePos(1, 2, 0, 0)), 0);
  EXPECT_TRUE(level.IsValidPos(TilePos(1, 0, 0)));
  // x and y have a lower bound of 0, while even 1000 passes here, so the board size is not part of
  // this check. Floors count from 1 up to the maximum, which is 1 on a new level.
  EXPECT_TRUE(level.IsValidPos(TilePos(1, 1000, 1000)));
  EXPECT_FALSE(level.IsValidPos(TilePos(2, 0, 0)));
  EXPECT_FALSE(level.IsValidPos(TilePos(0, 0, 0)));
  EXPECT_FALSE(level.IsValidPos(TilePos(1, -1, 0)));
}

TEST(MapDataEditing, ArtsKeepSetCountsEven) {
  MapData level;
  EXPECT_TRUE(level.AddTileArts(5));
  EXPECT_TRUE(level.AddTileArts(6));
  EXPECT_TRUE(level.AddTileArts(7));
  EXPECT_FALSE(level.AddTileArts(6));
  // Overwrites the counts directly to give each art a distinct one. Removing art 5, the first,
  // then leaves {1, 2}: the list is cut at its end, so the counts do not follow their arts.
  level.groupMaxSetCount() = {1, 2, 3};
  EXPECT_TRUE(level.RemoveTileArts(5));
  EXPECT_FALSE(level.RemoveTileArts(5));
  EXPECT_EQ(level.tileArts(), (std::vector<int>{6, 7}));
  EXPECT_EQ(level.groupMaxSetCount(), (std::vector<int>{1, 2}));
}

TEST(MapDataEditing, ChangeMaxFloorDropsHigherTiles) {
  MapData level;
  // The limit is raised first so that floor 3 belongs to the level before it is lowered again.
  level.ChangeMaxFloor(3);
  level.map().insert(TilePos(1, 0, 0), TileData(1, 0));
  level.map().insert(TilePos(3, 0, 0), TileData(1, 0));
  level.ChangeMaxFloor(2);
  EXPECT_EQ(level.maxFloor(), 2);
  EXPECT_TRUE(level.IsTileExist(TilePos(1, 0, 0)));
  EXPECT_FALSE(level.IsTileExist(TilePos(3, 0, 0)));
}

TEST(MapDataEditing, ChangeSizeShiftsByHalfTheChange) {
  struct Case {
    int from, to, shift;
  };
  // An odd change moves the tiles only when the old size is even: 12 to 13 shifts by 1 and 12 to
  // 11 by -1, while 13 to 14 and 13 to 12 leave them in place. Even changes shift by exactly half,
  // as 10 to 16 gives 3.
  for (const Case& c : {Case{13, 15, 1}, Case{12, 13, 1}, Case{13, 14, 0}, Case{14, 12, -1}, Case{13, 12, 0},
                        Case{12, 11, -1}, Case{10, 16, 3}}) {
    SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
    MapData level;
    level.size = c.from;
    // Neighbours one shift apart: moving in the wrong order would drop one of them.
    level.map().insert(TilePos(1, 4, 4), TileData(1, 0));
    level.map().insert(TilePos(1, 5, 5), TileData(2, 0));
    level.map().insert(TilePos(1, 3, 3), TileData(3, 0));
    // A second tile stacked at (4, 4) shows that the stack index and the direction survive the
    // move.
    level.map().insert(TilePos(1, 4, 4, 1), TileData(4, 2));
    level.ChangeSize(c.to);
    EXPECT_EQ(level.size, c.to);
    ASSERT_EQ(level.map().size(), 4u);
    EXPECT_EQ(level.map().find(TilePos(1, 4 + c.shift, 4 + c.shift))->group, 1);
    EXPECT_EQ(level.map().find(TilePos(1, 5 + c.shift, 5 + c.shift))->group, 2);
    EXPECT_EQ(level.map().find(TilePos(1, 3 + c.shift, 3 + c.shift))->group, 3);
    EXPECT_EQ(level.map().find(TilePos(1, 4 + c.shift, 4 + c.shift, 1))->direction, 2);
  }
  MapData level;
  level.size = 14;
  level.map().insert(TilePos(1, 0, 3), TileData(1, 0));
  level.map().insert(TilePos(1, 2, 2), TileData(1, 0));
  // 14 to 12 shifts by -1, so the tile at (2, 2) lands on (1, 1).
  level.ChangeSize(12);
  EXPECT_EQ(level.map().size(), 1u);  // x 0 would become -1
  EXPECT_TRUE(level.IsTileExist(TilePos(1, 1, 1)));
}

TEST(MapDataEditing, RelatedTilesInTheRulesOrder) {
  // The vectors are compared in order: the four diagonals first, then the neighbours in y, then
  // those in x, and the position itself last. The floor comes from the second argument, not from
  // the queried position.
  const std::vector<TilePos> expected = {TilePos(3, 3, 4), TilePos(3, 5, 6), TilePos(3, 5, 4),
                                         TilePos(3, 3, 6), TilePos(3, 4, 6), TilePos(3, 4, 4),
                                         TilePos(3, 3, 5), TilePos(3, 5, 5), TilePos(3, 4, 5)};
  EXPECT_EQ(MapData::GetRelatedTile(TilePos(1, 4, 5, 2), 3), expected);
}

TEST(MapDataPhases, NavigationAndRemainingPhases) {
  MapData level;
  // A new level starts at phase 0 with one board; stepping past the last phase adds the missing
  // one. map() then refers to the board of the current phase, so the tile inserted below belongs
  // to phase 1.
  level.SetNextPhase();
  EXPECT_EQ(level.nowPhase, 1);
  EXPECT_EQ(level.mapList.maps.size(), 2u);
  level.map().insert(TilePos(1, 0, 0), TileData(1, 0));
  EXPECT_TRUE(level.IsRemainPhase(1));
  EXPECT_FALSE(level.IsRemainPhase(0));  // no tiles
  EXPECT_FALSE(level.IsRemainPhase(2));  // no board
  level.SetBeforePhase();
  EXPECT_EQ(level.nowPhase, 0);
  // Jumping to phase 3 fills up the list to four boards and keeps the tiles already placed in
  // phase 1.
  level.mapList.SetPhase(3);
  EXPECT_EQ(level.mapList.maps.size(), 4u);
  EXPECT_TRUE(level.mapList.GetMap(1)->map.contains(TilePos(1, 0, 0)));
}

}  // namespace
}  // namespace croptangle::puzzle
