// The scene objects of the lobby, the game and the map tool. Each is a real scene with its music, banner,
// back key and touch receivers; the subsystems that fill a scene derive from it and register their class
// with the application's scene factory.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "engine/background_painter.h"
#include "engine/engine.h"
#include "engine/tile_atlas.h"
#include "shell/flow/scene_class.h"
#include "shell/services/popup_manager.h"
#include "shell/services/sound_manager.h"

namespace croptangle::design_data {
class LocalizingStringManager;
}
namespace croptangle::play {
struct PlayServices;
class GameManager;
}  // namespace croptangle::play

namespace croptangle::shell {

// What the scene objects use of the process. The banner and funnel hooks stand for the ad and analytics
// services; unset, they log at debug level. `root` is the scene's own canvas (order 0, full screen): a scene
// builds its nodes under it in OnCreate, and it is destroyed with the scene. Engine, root, texts, atlas and
// background are null or empty in logic tests without an engine tree.
struct SceneServices {
  PopupManager* popups = nullptr;
  SoundManager* sound = nullptr;
  std::function<void()> quitApplication;
  std::function<void()> showBanner;
  std::function<void(std::string_view step)> reportFunnelStep;
  engine::Engine* engine = nullptr;
  engine::Node* root = nullptr;
  const design_data::LocalizingStringManager* texts = nullptr;
  const engine::TileAtlas* atlas = nullptr;
  // The background recipe of the player's selected background skin.
  std::function<engine::BackgroundRecipe()> background;
  // The game screen's services that live beside the shell (player record, preference store, server); set
  // by the game session. Unset, the game scene stays empty.
  std::function<void(play::PlayServices&)> play;
};

class SceneLobby : public SceneClass {
 public:
  explicit SceneLobby(SceneServices services) : SceneClass(E_SCENE::Lobby), services_(std::move(services)) {}
  void OnSceneShow() override;
  // The quit question; with it already open the back key closes it instead (the popup manager routes that).
  void OnPressEscapeButton() override;

 protected:
  SceneServices services_;
};

class SceneGame : public SceneClass {
 public:
  explicit SceneGame(SceneServices services);
  ~SceneGame() override;
  // The play controller of the screen (GameManager_Normal) is made here and started in OnStart.
  void OnCreate() override;
  void OnStart() override;
  void OnSceneShow() override;
  // The screen's start popups wait for the end of the switch.
  void OnSceneLoadComplete() override;
  void OnPressEscapeButton() override;
  play::GameManager* Game() const { return game_.get(); }

 protected:
  SceneServices services_;
  std::unique_ptr<play::GameManager> game_;
};

class SceneMapTool : public SceneClass {
 public:
  explicit SceneMapTool(SceneServices services)
      : SceneClass(E_SCENE::MapTool), services_(std::move(services)) {}
  // The editor plays no music.
  void OnSceneShow() override;

 protected:
  SceneServices services_;
};

}  // namespace croptangle::shell
