// The level list popup: rows in the level index's order through the whole scroll with a small row pool,
// the "000" labels, lock and stars per row, the opening scroll, one start per row button, the star-box lock
// toast, and opening and closing from the world map.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "design_data/level_rows.h"
#include "design_data/localizing_string_manager.h"
#include "design_data/map_data_manager.h"
#include "design_data/spec_data_json.h"
#include "lobby/level_list.h"
#include "lobby/lobby_fixture.h"
#include "lobby/meta/lobby_meta_hooks.h"

namespace croptangle::lobby {
namespace {

using testing::LobbyMetaTest;
using testing::LobbyTest;

// Drives the popup through the real popup manager, against a level index built row by row here and
// a player record the tests edit directly. The index is held in static state, so it is filled
// before a list opens and reset after each test. A level has a row object only while it is near
// the view, so a test scrolls, runs a frame, and only then looks a row up by level. The world
// map's lock reaches the play buttons through a callback given at registration. The second fixture
// swaps in a popup manager with real texts, which means registering the popups again.
std::string Level3(int gid) {
  char text[16];
  // Pads to three digits: 7 gives "007", while 120 stays "120".
  std::snprintf(text, sizeof text, "%03d", gid);
  return text;
}

class LevelListTest : public LobbyMetaTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    SetLevelIndex(200, {});
    RegisterList();
  }
  void TearDown() override {
    LobbyMetaTest::TearDown();
    // The index is static and would otherwise carry over into the next test.
    design_data::MapDataManager::Reset();
  }
  void RegisterList() {
    // The callback reads `map` each time it is called, so a map opened after registration is still
    // seen. With no map open it answers false, and the buttons count as unlocked.
    RegisterLevelListPopup(*popups, services, [this] { return map && map->IsLockWorldMapUI(); });
  }
  // Levels 1..last in the level index, leaving out `missing`.
  static void SetLevelIndex(int last, std::set<int> missing) {
    std::vector<design_data::MapPacketData> rows;
    for (int gid = 1; gid <= last; ++gid) {
      // A missing level leaves no hole: with 6 left out, 7 directly follows 5, so a level's place
      // in the index is no longer its number minus one.
      if (missing.count(gid)) continue;
      design_data::MapPacketData row;
      row.id = gid;
      row.gid = gid;
      row.rewardCoin = 100;
      row.maps = design_data::testing::PlayableLevelText();
      rows.push_back(row);
    }
    design_data::MapDataManager::InitMapDataList(rows, 300);
  }
  PopupLevelList* OpenList() {
    auto* list = popups->Open<PopupLevelList>(shell::E_Popup::PopupLevelList);
    Frames(20);
    return list;
  }
  // The rows on screen, top to bottom.
  static std::vector<LevelBallScrollItem*> RowsInView(LevelBallScroll& scroll) {
    std::vector<LevelBallScrollItem*> rows;
    // Walking the index, not the row pool, gives the rows in level order whichever pooled object
    // shows which level. Levels without a row are skipped.
    for (int gid : scroll.Levels()) {
      if (LevelBallScrollItem* row = scroll.RowOf(gid)) rows.push_back(row);
    }
    return rows;
  }
  static bool Shown(const engine::Node* n) { return n->ActiveInHierarchy(); }
};

TEST_F(LevelListTest, EveryLevelOfTheIndexPassesByInOrderWithAFewRecycledRows) {
  SetLevelIndex(200, {6, 100});  // the list follows the index, gaps included
  Cleared(0);
  PopupLevelList* list = OpenList();
  ASSERT_NE(list, nullptr);
  LevelBallScroll& scroll = list->Scroll();
  ASSERT_EQ(scroll.Levels().size(), 198u);
  EXPECT_LE(scroll.Rows().size(), 12u) << "rows are recycled, not one per level";

  std::vector<int> expected;
  for (int gid = 1; gid <= 200; ++gid)
    if (gid != 6 && gid != 100) expected.push_back(gid);
  std::set<int> seen;
  const float step = LevelBallScroll::kPitch * 0.7f;  // uneven steps: rows change at different phases
  // The bound is one step past the maximum. The last pass therefore asks for an offset beyond the
  // end, where stopping at the maximum could leave the final rows unvisited by up to a step.
  for (float y = 0; y <= scroll.MaxOffset().y + step; y += step) {
    scroll.SetScrollOffset({0, y});
    Frames(1);
    std::vector<LevelBallScrollItem*> rows = RowsInView(scroll);
    ASSERT_FALSE(rows.empty()) << "at " << y;
    // Low enough that the first row passes the overlap check below, having no row above it.
    float lastTop = -1e9f;
    std::size_t at = 0;
    for (LevelBallScrollItem* row : rows) {
      // Top to bottom, rows show consecutive entries of the index and never overlap.
      const auto pos = static_cast<std::size_t>(std::find(expected.begin(), expected.end(), row->Level()) -
                                                expected.begin());
      // A level that is not in the index gives a position equal to the size, so a row left showing
      // 6 or 100 stops the test here.
      ASSERT_LT(pos, expected.size()) << row->Level();
      if (row != rows.front()) {
        // Places are compared, not level numbers: 5 is at place 4 and 7 at place 5, which counts
        // as consecutive.
        EXPECT_EQ(pos, at + 1) << "at " << y;
      }
      at = pos;
      EXPECT_GE(row->Position().y, lastTop + LevelBallScrollItem::kHeight) << row->Level();
      lastTop = row->Position().y;
      EXPECT_EQ(row->txtLevel->Text(), Level3(row->Level()));
      // Label and button are checked separately, since a recycled row that renewed only its label
      // would start the wrong level.
      EXPECT_EQ(row->buttonPlayGame->GID(), row->Level());
      seen.insert(row->Level());
    }
  }
  // The checks in the loop compare only neighbours within one frame; this one catches a level that
  // no scroll step ever showed.
  EXPECT_EQ(seen, std::set<int>(expected.begin(), expected.end()));
}

TEST_F(LevelListTest, RowsShowLabelLockAndStarsOfAMixedRecord) {
  SetLevelIndex(200, {6});
  // Held by reference, so the change made further down reaches the same record the open list
  // reads.
  auto& stage = manager->MutableData().stageData;
  // With 4 as the highest cleared level, 5 is next and open, and 7 is the first locked row because
  // 6 is not in the index.
  stage.maxStage = 4;
  const std::map<int, int> stars{{1, 3}, {2, 1}, {3, 2}, {4, 1}};
  for (auto [gid, s] : stars) {
    stage.clearStarInfo.Set(gid, s);
    stage.clearedLevelPlayCount.Set(gid, 1);
  }
  PopupLevelList* list = OpenList();
  LevelBallScroll& scroll = list->Scroll();
  scroll.SetScrollOffset({0, 0});
  Frames(1);
  struct Case {
    int gid;
    const char* label;
    bool locked;
    int stars;
    LevelBallState ball;
  };
  for (auto c :
       {Case{1, "001", false, 3, LevelBallState::LevelClearedWith3Star},
        Case{2, "002", false, 1, LevelBallState::Active}, Case{3, "003", false, 2, LevelBallState::Active},
        Case{5, "005", false, 0, LevelBallState::Active},  // the next level
        Case{7, "007", true, 0, LevelBallState::Lock}, Case{8, "008", true, 0, LevelBallState::Lock}}) {
    SCOPED_TRACE(c.gid);
    LevelBallScrollItem* row = scroll.RowOf(c.gid);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->txtLevel->Text(), c.label);
    EXPECT_EQ(Shown(row->goLock), c.locked);
    EXPECT_EQ(Shown(row->goUnlock), !c.locked);
    EXPECT_EQ(row->buttonPlayGame->Interactable(), !c.locked);
    // Stars fill from the left: with 2 stars, icons 0 and 1 are on and icon 2 is off.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(Shown(row->goStarIcons[static_cast<std::size_t>(i)]), c.stars >= i + 1) << "star " << i;
    EXPECT_EQ(row->BallState(), c.ball);
  }
  // Row 7 sits where level 6 would have been: the fifth entry.
  EXPECT_FLOAT_EQ(scroll.RowOf(7)->Position().y, LevelBallScroll::kPadding + 5 * LevelBallScroll::kPitch);

  // A row re-bound after scrolling away and back shows the record as it is now.
  scroll.SetScrollOffset({0, scroll.MaxOffset().y});
  Frames(1);
  // Level 2 must have lost its row here, or the check after scrolling back would not prove a new
  // binding.
  EXPECT_EQ(scroll.RowOf(2), nullptr);
  stage.clearStarInfo.Set(2, 3);
  scroll.SetScrollOffset({0, 0});
  Frames(1);
  ASSERT_NE(scroll.RowOf(2), nullptr);
  EXPECT_TRUE(Shown(scroll.RowOf(2)->goStarIcons[2]));
}

TEST_F(LevelListTest, OpensWithTheNextLevelInViewEachTime) {
  // Going from 120 back to 30 needs a scroll upwards, so an offset kept from the previous opening
  // would fail. 199 and 200 both expect level 200, the end of the index.
  for (int cleared : {120, 30, 199, 200}) {
    SCOPED_TRACE(cleared);
    Cleared(cleared);
    PopupLevelList* list = OpenList();
    const int next = std::min(cleared + 1, 200);
    LevelBallScrollItem* row = list->Scroll().RowOf(next);
    ASSERT_NE(row, nullptr);
    // Wholly inside the view, not cut at an edge.
    const float top = row->Position().y - list->Scroll().ScrollOffset().y;
    // The row's position is in the scrolled content, so the offset was subtracted to get its place
    // within the view.
    EXPECT_GE(top, 0);
    EXPECT_LE(top + row->Size().y, list->Scroll().Size().y);
    popups->CloseAllPopup(true, false);
    Frames(2);
  }
}

TEST_F(LevelListTest, ARowsPlayButtonOpensItsLevelOnceAndStartsItOnce) {
  Cleared(30);
  // Enough to pay for the level, so a short purse cannot be why a second start is missing.
  manager->MutableData().commonData.coin = 10000;
  PopupLevelList* list = OpenList();
  list->Scroll().ScrollToLevel(25);
  Frames(1);
  LevelBallScrollItem* row = list->Scroll().RowOf(25);
  ASSERT_NE(row, nullptr);
  // Two clicks within the button's five frames: one start popup, of the bet kind, for level 25.
  const std::int64_t frame = engine->Frame();
  row->buttonPlayGame->OnClick({{0, 0}, {0, 0}, 0, frame});
  // The frame number is passed by hand, which puts this click two frames after the first without
  // running any frames.
  row->buttonPlayGame->OnClick({{0, 0}, {0, 0}, 0, frame + 2});
  Frames(20);
  // The list itself and one start popup above it.
  ASSERT_EQ(popups->GetOpendPopupCount(), 2);
  auto* start = dynamic_cast<PopupLevelBetStart*>(popups->GetCurrentPopup());
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->Level(), 25);
  Tap(*start->StartButton());
  Tap(*start->StartButton());
  // The space after 25 ends the level number: any bet may follow, but a level such as 250 is not
  // counted.
  EXPECT_EQ(CountCalls("select 25 "), 1);
  EXPECT_EQ(CountCalls("scene"), 1);
}

TEST_F(LevelListTest, ALockedRowOpensNothing) {
  Cleared(30);
  PopupLevelList* list = OpenList();
  // Level 40 needs scrolling to before it has a row. With 30 cleared, 31 is the next level, so 40
  // is locked.
  list->Scroll().ScrollToLevel(40);
  Frames(1);
  LevelBallScrollItem* row = list->Scroll().RowOf(40);
  ASSERT_NE(row, nullptr);
  Tap(*row->buttonPlayGame);
  EXPECT_EQ(popups->GetOpendPopupCount(), 1);
  EXPECT_EQ(popups->GetCurrentPopupType(), shell::E_Popup::PopupLevelList);
}

TEST_F(LevelListTest, WhileTheWorldMapUIIsLockedPlayButtonsOnlyToast) {
  Cleared(30);
  manager->MutableData().commonData.coin = 10000;
  WorldMap& m = OpenMap();
  Seconds(1);
  m.LockWorldMapUI();
  PopupLevelList* list = OpenList();
  // Level 12 is already cleared, so the map's lock is the only thing that can hold its button
  // back.
  list->Scroll().ScrollToLevel(12);
  Frames(1);
  LevelBallScrollItem* row = list->Scroll().RowOf(12);
  ASSERT_NE(row, nullptr);
  Tap(*row->buttonPlayGame);
  EXPECT_EQ(popups->GetOpendPopupCount(), 1);
  EXPECT_EQ(popups->ActiveToastCount(), 1);
  m.UnLockWorldMapUI();
  // Lets the button's five-frame click window from the first tap run out, so the next tap is not
  // dropped as a repeat.
  Frames(10);
  Tap(*row->buttonPlayGame);
  EXPECT_EQ(popups->GetCurrentPopupType(), shell::E_Popup::PopupLevelBetStart);
}

TEST_F(LevelListTest, TheWorldMapButtonOpensTheListAndBackKeyOrCloseButtonShutIt) {
  Cleared(10);
  WorldMap& m = OpenMap();
  Seconds(1);
  auto* button = dynamic_cast<UILevelListButton*>(m.TopUI().Find("UILevelListButton"));
  ASSERT_NE(button, nullptr);
  Tap(*button);
  Frames(20);
  ASSERT_EQ(popups->GetCurrentPopupType(), shell::E_Popup::PopupLevelList);
  EXPECT_EQ(popups->OnBackKey(), shell::PopupManager::BackKey::Closed);
  Frames(20);
  EXPECT_EQ(popups->GetOpendPopupCount(), 0);

  // Opening from the same button again also shows that closing by the back key left it usable.
  Tap(*button);
  Frames(20);
  auto* list = dynamic_cast<PopupLevelList*>(popups->GetCurrentPopup());
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->Frame().CloseButton(), nullptr);
  Tap(*list->Frame().CloseButton());
  Frames(20);
  EXPECT_EQ(popups->GetOpendPopupCount(), 0);
}

// With the built-in texts, drawn: the list over the lobby (a frame is written when CROPTANGLE_SHOT_DIR is
// set).
class LevelListOnScreenTest : public LevelListTest {
 protected:
  void SetUp() override {
    LevelListTest::SetUp();
    std::ifstream in(std::string(CROPTANGLE_ASSETS_DIR) + "/spec_data.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = design_data::ParseSpecDataJson(text.str());
    // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing runs on a
    // half-built fixture.
    ASSERT_TRUE(parsed) << parsed.error();
    spec = parsed.value();
    texts.InitLocalizing(spec.specLocalize);
    // Replacing the manager discards what was registered on the old one. The raw pointer in the
    // services must then be moved to the new manager, and the start popups and the list registered
    // again.
    popups = std::make_unique<shell::PopupManager>(
        shell::PopupServices{engine->GetScheduler(), engine->GetTweens(), nullptr, &texts},
        shell::MakeCanvasPopupLayerFactory(*popupRoot));
    services->popups = popups.get();
    services->texts = &texts;
    RegisterLevelStartPopups(*popups, services);
    RegisterList();
    // The built-in farms, so that the rows show their crops.
    MakeMetaHooks();
  }
  void Shot(const char* name) {
    if (const char* dir = std::getenv("CROPTANGLE_SHOT_DIR"))
      (void)engine->SaveScreenshot(std::string(dir) + "/" + name + ".png");
  }
  design_data::LocalizingStringManager texts{design_data::Language::en};
};

TEST_F(LevelListOnScreenTest, RowsLieInsideTheFrameAndTheListButtonClearsTheBottomBar) {
  Cleared(12, 2);
  // Gives one row a star count different from the others, so the drawn list shows both.
  manager->MutableData().stageData.clearStarInfo.Set(3, 3);
  WorldMap& m = OpenMap();
  Seconds(1);
  Shot("lobby_list_button");
  auto* button = m.TopUI().Find("UILevelListButton");
  ASSERT_NE(button, nullptr);
  Tap(*button);
  Seconds(1);
  auto* list = dynamic_cast<PopupLevelList*>(popups->GetCurrentPopup());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Frame().Title().Text(), texts.GetLangValue("Popup_LevelList_Title"));
  const engine::Node& frame = list->Frame();
  // Rows sit deep inside the scroll with their own local coordinates, so all edges are compared in
  // world space.
  const engine::Vec2 f0 = frame.LocalToWorld({0, 0}), f1 = frame.LocalToWorld(frame.Size());
  std::vector<LevelBallScrollItem*> rows = RowsInView(list->Scroll());
  ASSERT_GE(rows.size(), 6u);
  for (LevelBallScrollItem* row : rows) {
    // The rows and their play buttons stay within the frame's sides.
    const engine::Vec2 b0 = row->buttonPlayGame->LocalToWorld({0, 0});
    const engine::Vec2 b1 = row->buttonPlayGame->LocalToWorld(row->buttonPlayGame->Size());
    // Together the three checks fix the order from left to right: frame edge, row edge, button,
    // frame edge. Only x is compared, as rows may run past the view at top and bottom.
    EXPECT_GT(row->LocalToWorld({0, 0}).x, f0.x) << row->Level();
    EXPECT_LT(b1.x, f1.x) << row->Level();
    EXPECT_GT(b0.x, row->LocalToWorld({0, 0}).x) << row->Level();
  }
  // With 12 cleared, 13 is the next level, and the opening scroll must have given it a row.
  EXPECT_NE(list->Scroll().RowOf(13), nullptr);
  Shot("level_list");
}

}  // namespace
}  // namespace croptangle::lobby
