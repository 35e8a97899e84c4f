// Level text reading and writing, and the level's record conversions.
#include <gtest/gtest.h>

#include "puzzle/map_data.h"
#include "puzzle/map_data_util.h"

namespace croptangle::puzzle {
namespace {

// Reads one phase that the test expects to be valid. ASSERT macros cannot be used in a function
// that returns a value, so a failure is recorded with EXPECT and the caller goes on with an empty
// board.
MapTileData ReadPhase(const std::string& text) {
  auto board = MapDataUtil::ParseMapTileData(text);
  EXPECT_TRUE(board.ok()) << board.error();
  return board.ok() ? std::move(board).value() : MapTileData{};
}

TEST(LevelText, WritesTheDocumentedPhaseText) {
  MapTileData board;
  board.maxFloor = 2;
  board.goldIndex = 1;
  board.tileArtList = {3, 7};
  board.groupMaxSetCount = {2, 1};
  board.map.insert(TilePos(1, 0, 0, 0), TileData(0, 0));
  board.map.insert(TilePos(2, 1, 1, 0), TileData(2, 0));
  // Each tile is written with all six fields in the order floor, x, y, group, stack, direction,
  // even where the last two are 0.
  EXPECT_EQ(board.MakeStringData(), "2|1|3,7|2,1|1:0:0:0:0:0,2:1:1:2:0:0");
}

TEST(LevelText, RoundTripKeepsEveryField) {
  const std::string text =
      "3|2|5,-1,9|1,0,2|1:0:0:1:0:0,1:0:0:2:1:3,2:1:1:0:0:0,3:-4:7:3:0:4@1|-1|2|1|1:2:2:1:0:0";
  // The text already has six fields for each tile, so writing must give back exactly the same
  // characters. Entries with four fields would come back longer.
  auto list = MapDataUtil::ParseMapListData(text);
  ASSERT_TRUE(list.ok()) << list.error();
  EXPECT_EQ(list.value().MakeStringData(), text);
  auto again = MapDataUtil::ParseMapListData(list.value().MakeStringData());
  ASSERT_TRUE(again.ok());
  ASSERT_EQ(again.value().maps.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_TRUE(again.value().maps[i].SameBoard(list.value().maps[i]));
  const TileData* pile = list.value().maps[0].map.find(TilePos(1, 0, 0, 1));
  ASSERT_NE(pile, nullptr);
  EXPECT_EQ(pile->group, 2);
  EXPECT_EQ(pile->direction, 3);
}

TEST(LevelText, EmptyPhasesVanishWhenWrittenAndTrailingAtKeepsOne) {
  const std::string a = "1|-1|1|1|1:0:0:1:0:0,1:2:0:1:0:0,1:4:0:1:0:0";
  const std::string c = "1|-1|2|1|1:0:2:1:0:0,1:2:2:1:0:0,1:4:2:1:0:0";
  MapListData level;
  level.maps.push_back(ReadPhase(a));
  level.maps.emplace_back();
  level.maps.push_back(ReadPhase(c));
  // The empty phase in the middle leaves no trace in the text, so three phases are read back as
  // two and the last one moves up a place.
  EXPECT_EQ(level.MakeStringData(), a + "@" + c);
  EXPECT_EQ(MapDataUtil::ParseMapListData(level.MakeStringData()).value().maps.size(), 2u);

  level.maps.pop_back();
  // With only the first phase and an empty one left, the writer ends the text with "@", and
  // reading that gives the empty second phase back.
  EXPECT_EQ(level.MakeStringData(), a + "@");
  auto back = MapDataUtil::ParseMapListData(a + "@");
  ASSERT_TRUE(back.ok());
  ASSERT_EQ(back.value().maps.size(), 2u);
  EXPECT_TRUE(back.value().maps[1].map.empty());
}

TEST(LevelText, EmptyTextIsTwoEmptyPhasesButAnEmptyRecordHasNone) {
  auto list = MapDataUtil::ParseMapListData("");
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list.value().maps.size(), 2u);
  EXPECT_TRUE(list.value().maps[0].map.empty() && list.value().maps[1].map.empty());

  // Here the record's level text is left unset, and the level gets no phases at all, unlike the
  // two that the reader makes of an empty string.
  MapPacketData packet;
  packet.gid = 4;
  auto level = MapData::FromPacket(&packet);
  ASSERT_TRUE(level.ok());
  EXPECT_TRUE(level.value().mapList.maps.empty());
  // With no phases there is no current map, so code that calls NowMap has to be ready for null.
  EXPECT_EQ(level.value().NowMap(), nullptr);
}

TEST(LevelText, LenientHeaderFields) {
  struct Case {
    const char* text;
    int maxFloor, goldIndex;
    std::vector<int> arts, counts;
    std::size_t tiles;
  };
  // With fewer than five pieces even the readable ones are dropped: "2|1|3|1" gives floor 1 and
  // gold index -1, not 2 and 1. With five or more, each bad number falls back on its own, bad list
  // items are skipped, and pieces after the fifth are ignored.
  for (const Case& c :
       {Case{"2|1|3|1", 1, -1, {}, {}, 0},  // four pieces: defaults
        Case{"x|y|1,,z,4|2,q|", 1, -1, {1, 4}, {2}, 0}, Case{"2|3|1|1|1:0:0:0|extra|more", 2, 3, {1}, {1}, 1},
        Case{" 4 |-2|||", 4, -2, {}, {}, 0}}) {
    SCOPED_TRACE(c.text);
    auto board = MapDataUtil::ParseMapTileData(c.text);
    ASSERT_TRUE(board.ok()) << board.error();
    EXPECT_EQ(board.value().maxFloor, c.maxFloor);
    EXPECT_EQ(board.value().goldIndex, c.goldIndex);
    EXPECT_EQ(board.value().tileArtList, c.arts);
    EXPECT_EQ(board.value().groupMaxSetCount, c.counts);
    EXPECT_EQ(board.value().map.size(), c.tiles);
  }
}

TEST(LevelText, TileEntryForms) {
  // The first entry has four fields, so stack and direction become 0. The second differs from it
  // only in stack and direction and is a tile of its own. The third repeats the first position
  // with group 5 and is dropped.
  MapTileData board = ReadPhase("2|-1|1|1|1:2:3:0,1:2:3:0:1:2,1:2:3:5:0:0,1:4:3:1:0:0:9");
  ASSERT_EQ(board.map.size(), 3u);  // the repeat of (1, 2, 3, stack 0) is ignored
  const TileData* plain = board.map.find(TilePos(1, 2, 3, 0));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->group, 0);  // the first entry won
  EXPECT_EQ(plain->direction, 0);
  const TileData* pile = board.map.find(TilePos(1, 2, 3, 1));
  ASSERT_NE(pile, nullptr);
  EXPECT_EQ(pile->direction, 2);
  EXPECT_NE(board.map.find(TilePos(1, 4, 3, 0)), nullptr);  // a seventh field is ignored
}

TEST(LevelText, RefusedEntriesNameThePhaseAndEntry) {
  struct Case {
    const char* text;
    const char* mentions;
  };
  // Four or six fields are accepted but five are not. A comma at the end makes an empty second
  // entry, and a single space counts as an entry, while a wholly empty tile part just means no
  // tiles.
  for (const Case& c :
       {Case{"1|-1|1|1|1:0:0:1:0:0,1:2:0:1:0", "phase 1, tile entry 2 \"1:2:0:1:0\": has 5 fields"},
        Case{"1|-1|1|1|1:0:0", "tile entry 1 \"1:0:0\": has 3 fields"},
        Case{"1|-1|1|1|1:0:0:1@1|-1|1|1|1:x:0:1", "phase 2, tile entry 1 \"1:x:0:1\": x \"x\""},
        Case{"1|-1|1|1|1:0:0:1:a:0", "stack \"a\" is not an integer"},
        Case{"1|-1|1|1|1:0:0:1:0:", "direction \"\" is not an integer"},
        Case{"1|-1|1|1|1:0:0:99999999999", "group \"99999999999\" is not an integer"},
        Case{"1|-1|1|1|1:0:0:1,", "tile entry 2 \"\": has 1 fields"},
        Case{"4|-2||| ", "tile entry 1 \" \": has 1 fields"},
        Case{"1|-1|1|1|1:0\n:\x01:1", "\"1:0\\x0a:\\x01:1\""}}) {
    SCOPED_TRACE(c.text);
    auto list = MapDataUtil::ParseMapListData(c.text);
    ASSERT_FALSE(list.ok());
    EXPECT_NE(list.error().find(c.mentions), std::string::npos) << list.error();
    // The last case has a line break inside the entry. The message shows it as \x0a, so an error
    // always stays on one line here.
    EXPECT_EQ(list.error().find('\n'), std::string::npos);
  }
}

TEST(LevelText, IntegerListsAndArrays) {
  std::vector<int> list = {9};
  // Parse_IntList appends to what the list already holds and skips items it cannot read.
  // Parse_IntArray below puts 0 in their place, so later values keep their positions.
  MapDataUtil::Parse_IntList("1,,x,-3, 4", list);
  EXPECT_EQ(list, (std::vector<int>{9, 1, -3, 4}));
  EXPECT_EQ(MapDataUtil::Parse_IntArray("5,x,,7"), (std::vector<int>{5, 0, 0, 7}));
  EXPECT_EQ(MapDataUtil::ToArrayString({}), "");
  EXPECT_EQ(MapDataUtil::ToArrayString({10, -20, 30}), "10,-20,30");
  for (const char* bad : {"", "-", "+", "1.5", "2147483648", "-2147483649", "1e3", "0x10"}) {
    EXPECT_FALSE(MapDataUtil::ParseInt(bad).has_value()) << bad;
  }
  // The lowest int is written as a subtraction because 2147483648 itself does not fit an int.
  EXPECT_EQ(MapDataUtil::ParseInt("-2147483648"), -2147483647 - 1);
  EXPECT_EQ(MapDataUtil::ParseInt(" +12 "), 12);
}

TEST(LevelRecord, PacketRoundTrip) {
  MapPacketData packet{7, 7, 3, 11, 2500, "10,x,30", "1|-1|4|1|1:0:0:1,1:2:0:1,1:4:0:1"};
  auto level = MapData::FromPacket(&packet);
  ASSERT_TRUE(level.ok()) << level.error();
  EXPECT_EQ(level.value().difficulty, MapData::Difficulty::HARD);
  EXPECT_EQ(level.value().expList, (std::vector<int>{10, 0, 30}));
  MapPacketData back = level.value().ToPacketData();
  EXPECT_EQ(back.id, 7);
  EXPECT_EQ(back.size, 11);
  EXPECT_EQ(back.rewardCoin, 2500);
  // The unreadable "x" was stored as 0, so the record comes back tidied, not character for
  // character. The tiles below likewise gain their stack and direction fields.
  EXPECT_EQ(back.exp, "10,0,30");
  EXPECT_EQ(back.maps, "1|-1|4|1|1:0:0:1:0:0,1:2:0:1:0:0,1:4:0:1:0:0");

  packet.maps = "1|-1|4|1|1:0:0";
  // One entry with three fields is enough to refuse the whole record. A null record, by contrast,
  // is no error and gives a level without phases.
  EXPECT_FALSE(MapData::FromPacket(&packet).ok());
  EXPECT_TRUE(MapData::FromPacket(nullptr).value().mapList.maps.empty());
}

}  // namespace
}  // namespace croptangle::puzzle
