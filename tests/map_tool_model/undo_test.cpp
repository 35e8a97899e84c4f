// Undo and redo of the map tool: every operation undone gives back the exact earlier Level line, redone
// the later one, with the events the change implies; drags are one step; opening a level clears the stack.
#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "map_tool/model/map_edit_script.h"

namespace croptangle::map_tool {
namespace {

using Json = nlohmann::json;

// Two phases: piles, three floors, a gold group, and a tile past the board's right edge.
constexpr const char* kLevel =
    "3|1|2,4,6|1,1,0|1:0:0:1:0:0,1:4:4:2:0:0,1:4:4:2:1:1,2:1:1:0:0:0,3:8:2:1:0:3,1:30:2:3:0:0"
    "@1|-1|1|1|1:0:0:1:0:0";

std::set<std::string> EventsBut(const Json& line, const std::string& left) {
  std::set<std::string> out;
  for (const auto& e : line["events"]) {
    if (e != left) out.insert(e.get<std::string>());
  }
  return out;
}

class UndoTest : public ::testing::Test {
 protected:
  UndoTest() {
    session.level = puzzle::MapData::FromLevelText(kLevel).value();
    session.level.gid = 7;
    script = std::make_unique<MapEditScript>(session, nullptr, &clipboard);
  }
  Json Run(const std::string& line) { return Json::parse(script->Run(line)); }
  std::string Level() { return script->Run("Level"); }

  MapToolSession session;
  ProcessClipboard clipboard;
  std::unique_ptr<MapEditScript> script;
};

TEST_F(UndoTest, EveryOperationUndoesToTheEarlierLevelLineAndRedoesToTheLaterOne) {
  const std::vector<std::string> ops = {"ChangeCurrentFloor 1",
                                        "SetSelectedGroup 1",
                                        "EditTile 10 10",
                                        "EditTile 4 4",
                                        "SetStackDirection 3",
                                        "EditRandomTile 4 4",
                                        "SetStackDirection 3",
                                        "RemoveTile 4 4",
                                        "RemoveTile 0 0",
                                        "ChangeBoardSize 11",
                                        "ChangeBoardSize 16",
                                        "ChangeCurrentFloor 2",
                                        "ChangeMaxFloor 1",
                                        "ChangeMaxFloor 4",
                                        "AddArt 9",
                                        "RemoveArt 2",
                                        "SetGroupMaxSetCount 1 5",
                                        "SetGoldIndex on 2",
                                        "SetGoldIndex off 2",
                                        "MoveTiles Right",
                                        "MoveTiles FloorUp",
                                        "MoveTiles FloorDown",
                                        "MirrorVertical",
                                        "MirrorHorizontal",
                                        "Turn",
                                        "PhaseChange next",
                                        "PhaseChange next",
                                        "PhaseChange prev",
                                        "SetDifficulty 2",
                                        "SetClearReward 77",
                                        "SetExp 5 -6 7"};
  const std::string start = Level();
  std::vector<std::string> levels = {start};
  for (const std::string& op : ops) {
    SCOPED_TRACE(op);
    const std::string before = Level();
    const std::size_t steps = session.history.UndoCount();
    const Json done = Run(op);
    ASSERT_TRUE(done.contains("events")) << done;
    ASSERT_EQ(session.history.UndoCount(), steps + 1) << "the operation recorded no step";
    const std::string after = Level();

    const Json undone = Run("Undo");
    EXPECT_EQ(Level(), before);
    // The undo tells the views what the operation told them (and maybe more).
    for (const std::string& e : EventsBut(done, "Error_List_Changed")) {
      EXPECT_TRUE(EventsBut(undone, "").count(e)) << e << " missing from " << undone;
    }
    Run("Redo");
    EXPECT_EQ(Level(), after);
    levels.push_back(after);
  }
  // All the way back, one step at a time.
  for (std::size_t i = levels.size() - 1; i > 0; --i) {
    ASSERT_TRUE(script->Manager().Undo());
    EXPECT_EQ(Level(), levels[i - 1]) << "after undoing " << ops[i - 1];
  }
  EXPECT_FALSE(script->Manager().Undo());
  EXPECT_EQ(Level(), start);
}

TEST_F(UndoTest, MirrorsAndTurnKeepEveryPositionValid) {
  for (const char* op : {"MirrorVertical", "MirrorHorizontal", "Turn", "Turn", "Turn", "Turn"}) {
    SCOPED_TRACE(op);
    ASSERT_EQ(Run(op)["events"], Json({"Error_List_Changed", "Map_Open"}));
    const puzzle::MapTileData& phase = script->Manager().NowPhase();
    EXPECT_EQ(phase.map.size(), 6u);
    for (const auto& [pos, data] : phase.map) EXPECT_TRUE(session.level.IsValidPos(pos));
  }
  // A turn moves a pile drawn up-right-down-left round by one direction, and keeps each pile together.
  const puzzle::MapTileData& phase = script->Manager().NowPhase();
  int piles = 0;
  for (const auto& [pos, data] : phase.map) {
    if (pos.stack == 1) {
      ++piles;
      EXPECT_TRUE(phase.map.contains(puzzle::TilePos(pos.floor, pos.x, pos.y, 0)));
    }
  }
  EXPECT_EQ(piles, 1);
}

TEST_F(UndoTest, ADragIsOneStepAndOpeningALevelClearsTheStack) {
  MapToolManager& m = script->Manager();
  const std::string before = Level();
  m.BeginEditGroup();
  for (int x = 10; x <= 20; ++x) m.EditTile(puzzle::TilePos(m.Floor(), x, 10));  // every other one refused
  m.EndEditGroup();
  EXPECT_EQ(m.NowPhase().map.size(), 12u);
  EXPECT_EQ(session.history.UndoCount(), 1u);
  EXPECT_TRUE(m.Undo());
  EXPECT_EQ(Level(), before);
  EXPECT_FALSE(m.CanUndo());
  EXPECT_TRUE(m.Redo());

  // An erase drag that removes nothing records nothing.
  m.BeginEditGroup();
  m.RemoveTile(puzzle::TilePos(m.Floor(), 50, 50));
  m.EndEditGroup();
  EXPECT_EQ(session.history.UndoCount(), 1u);

  // Copy and paste give back the same Level line (the floor back at the top, as opening does).
  ASSERT_TRUE(m.ChangeCurrentFloor(m.NowPhase().maxFloor));
  const std::string copied = Level();
  ASSERT_TRUE(m.CopyMap());
  ASSERT_TRUE(m.PasteMap());
  EXPECT_EQ(Level(), copied);
  EXPECT_FALSE(m.CanUndo());
  EXPECT_FALSE(m.CanRedo());
}

TEST_F(UndoTest, EventsReachOnlyRegisteredTypesAndReevaluateFirst) {
  MapToolSession fresh;
  MapEditScript host(fresh, nullptr, nullptr);
  MapToolManager m(fresh, host, nullptr, nullptr);
  m.MapOpen(puzzle::MapData());
  // No listener: Map_Open re-evaluated nothing, so the empty level's NoArts is not listed yet.
  EXPECT_TRUE(m.currentErrorList().empty());
  std::vector<std::string> seen;
  const auto tile =
      m.AddEvent(MapToolEventType::Tile_Change, [&] { seen.push_back("tile:" + m.GetInfoText()); });
  m.AddEvent(MapToolEventType::Error_List_Changed, [&] { seen.push_back("errors"); });
  m.AddEvent(MapToolEventType::Map_Open, [] {});
  m.MapOpen(puzzle::MapData());
  ASSERT_EQ(m.currentErrorList().size(), 1u);
  EXPECT_EQ(m.currentErrorList()[0]->Name(), "MapToolError_NoArts");
  EXPECT_TRUE(m.IsNowError());
  seen.clear();
  m.EditTile(puzzle::TilePos(1, 0, 0));
  EXPECT_EQ(seen, (std::vector<std::string>{"errors", "tile:타일 수 : 1   세트 수 : 0 / 0.3"}));
  m.RemoveEvent(MapToolEventType::Tile_Change, tile);
  seen.clear();
  m.EditTile(puzzle::TilePos(1, 4, 0));
  EXPECT_EQ(seen, (std::vector<std::string>{"errors"}));
  EXPECT_FALSE(m.PlayGame());  // an error fails
}

}  // namespace
}  // namespace croptangle::map_tool
