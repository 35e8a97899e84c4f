// The editor in the running application: its window size, a play-test into the game scene and back with
// the edited level (unsaved changes included), and the refusal while an error fails.
#include <gtest/gtest.h>

#include "engine/base/config.h"
#include "engine_base/temp_dir.h"
#include "map_tool/map_tool_screen.h"
#include "play/game_manager.h"
#include "shell/flow/map_tool_scene.h"
#include "support/headless_app.h"

namespace croptangle::shell {
namespace {

class EditorFlow : public testing::HeadlessAppTest {
 protected:
  void PrepareSession() override {
    session->InitMapDataList();
    session->SetMapToolStore(engine::Config{}, dir.path());
    play::GameManager::ClearSelection();
  }
  void TearDown() override {
    HeadlessAppTest::TearDown();
    play::GameManager::ClearSelection();
  }
  // Starts the scenes straight into the editor and lets it settle; false when it never opened.
  bool OpenEditor() {
    auto& scenes = app->Get().scenes;
    scenes.Start();
    scenes.LoadSceneAsync(E_SCENE::MapTool, LoadingType::None);
    if (!ReachScene(E_SCENE::MapTool)) return false;
    Frames(3);
    return true;
  }
  map_tool::MapToolScreen* Editor() {
    auto* scene = dynamic_cast<SceneMapToolEditor*>(app->Get().scenes.CurrentScene());
    return scene ? scene->Screen() : nullptr;
  }
  void OutputSize(int* w, int* h) { engine->OutputSize(w, h); }

  engine::testing::TempDir dir;
};

TEST_F(EditorFlow, PlayTestGoesToTheGameAndBackWithTheEditedLevel) {
  auto& scenes = app->Get().scenes;
  ASSERT_TRUE(OpenEditor());
  int w = 0, h = 0;
  OutputSize(&w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  EXPECT_EQ(engine->DesignSize().x, 1920);
  EXPECT_EQ(app->Get().ui.referenceResolution.x, 1920);
  ASSERT_NE(Editor(), nullptr);
  map_tool::MapToolManager& editor = Editor()->Manager();
  ASSERT_EQ(editor.Level().gid, 1) << "the editor starts on level 1 from the store";

  // Unsaved edits that keep the level valid: its tiles moved right, a harder difficulty.
  ASSERT_TRUE(editor.MoveTiles(map_tool::MapToolManager::TileMoveType::Right));
  ASSERT_TRUE(editor.SetDifficulty(3));
  ASSERT_FALSE(editor.IsNowError());
  const puzzle::MapPacketData edited = editor.Level().ToPacketData();

  // A failing rule refuses the play-test: one tile too many.
  puzzle::TilePos free(1, 0, 0, 0);
  ASSERT_TRUE(editor.EditTile(free));
  ASSERT_TRUE(editor.IsNowError());
  EXPECT_FALSE(editor.PlayGame());
  Frames(5);
  EXPECT_EQ(scenes.CurrentSceneType(), E_SCENE::MapTool);
  EXPECT_FALSE(scenes.IsSwitching());
  ASSERT_TRUE(editor.Undo());

  ASSERT_TRUE(editor.PlayGame());
  ASSERT_TRUE(ReachScene(E_SCENE::Game));
  ASSERT_TRUE(play::GameManager::SelectedMap().has_value());
  EXPECT_EQ(play::GameManager::SelectedMap()->maps, edited.maps);
  EXPECT_EQ(play::GameManager::SelectedMap()->difficulty, 3);
  EXPECT_EQ(play::GameManager::CurrentBettingLevel(), 1);
  OutputSize(&w, &h);
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 960);
  EXPECT_EQ(engine->DesignSize().y, 1920);
  EXPECT_EQ(app->Get().ui.referenceResolution.y, 1920);

  // The way back: the play-test's button over the game screen.
  engine::Node* back = app->SceneRoot() ? app->SceneRoot()->Find("PlayTestLayer/BackToEditor") : nullptr;
  ASSERT_NE(back, nullptr);
  Frames(30);
  const engine::Vec2 at = back->LocalToWorld({back->Size().x / 2, back->Size().y / 2});
  // Level 1 opens its tutorial at the start: the way back stays over it.
  EXPECT_EQ(engine->HitTest(at), back);
  engine->InjectTap(at);
  ASSERT_TRUE(ReachScene(E_SCENE::MapTool));
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(Editor()->Manager().Level().ToPacketData().maps, edited.maps);
  EXPECT_EQ(Editor()->Manager().Level().ToPacketData().difficulty, 3);
  OutputSize(&w, &h);
  EXPECT_EQ(w, 1280);

  // The play's own way out (what the end of level calls) also leads back to the editor.
  ASSERT_TRUE(Editor()->Manager().PlayGame());
  ASSERT_TRUE(ReachScene(E_SCENE::Game));
  auto* game = dynamic_cast<SceneGame*>(scenes.CurrentScene());
  ASSERT_TRUE(game && game->Game());
  ASSERT_TRUE(game->Game()->Services().loadLobby);
  game->Game()->Services().loadLobby();
  ASSERT_TRUE(ReachScene(E_SCENE::MapTool));
  EXPECT_EQ(Editor()->Manager().Level().ToPacketData().maps, edited.maps);
}

// A drag over the board with the primary button, as the pointer reaches the editor: every cell it crosses is
// painted where the overlap rule lets it, and the whole drag is one undo step.
TEST_F(EditorFlow, APaintDragIsOneUndoStep) {
  ASSERT_TRUE(OpenEditor());
  map_tool::MapToolManager& editor = Editor()->Manager();
  const std::size_t before = editor.NowPhase().map.size();
  // Along the top row of the board (reference units of the 1920 x 1080 layout), away from level 1's tiles.
  auto pointer = [&](engine::InputEvent::Type type, float x) {
    engine::InputEvent e;
    e.type = type;
    e.position = {x, 200};
    engine->InjectEvent(e);
    Frames(2);
  };
  pointer(engine::InputEvent::Type::PointerDown, 700);
  for (float x = 720; x <= 940; x += 20) pointer(engine::InputEvent::Type::PointerMove, x);
  pointer(engine::InputEvent::Type::PointerUp, 940);
  Frames(3);
  const std::size_t painted = editor.NowPhase().map.size() - before;
  EXPECT_GE(painted, 3u) << "the cells the drag crossed, two half steps apart";
  ASSERT_TRUE(editor.Undo());
  EXPECT_EQ(editor.NowPhase().map.size(), before) << "one undo takes the whole drag back";
}

}  // namespace
}  // namespace croptangle::shell
