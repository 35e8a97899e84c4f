// The application object: owns one of each process-wide shell manager on top of the engine and hands out
// access through one accessor. Managers of other layers (spec tables, player data, network) are handed in
// by the entry point, which owns them. Under the engine's root it keeps three layers in drawing order: the
// scene canvases, the popup canvases, and the transition overlay.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "engine/engine.h"
#include "shell/flow/loading.h"
#include "shell/flow/scene_control_manager.h"
#include "shell/flow/scene_first_load.h"
#include "shell/flow/scene_loading.h"
#include "shell/flow/scenes.h"
#include "shell/flow/screen_views.h"
#include "shell/services/engine_sound_output.h"
#include "shell/services/popup_manager.h"
#include "shell/services/sound_manager.h"
#include "shell/services/ui_manager.h"

namespace croptangle::design_data {
class LocalizingStringManager;
}

namespace croptangle::shell {

class Application {
 public:
  // The subsystems that fill a scene register their scene class here; unregistered scenes get the plain
  // scene object.
  using SceneMaker = std::function<std::unique_ptr<SceneClass>(const SceneServices&)>;
  // Label texts rendered per frame while a scene switch runs (see Engine::SetTextRenderQuota).
  static constexpr int kSwitchTextsPerFrame = 12;

  struct Managers {
    engine::Engine& engine;
    UIManager& ui;
    SoundManager& sound;
    PopupManager& popups;
    Loading& loading;
    SceneLoading& sceneLoading;
    SceneControlManager& scenes;
  };

  // `switches` and `texts` must outlive the application; `texts` may be null.
  Application(engine::Engine& engine, const SoundSwitches& switches,
              const design_data::LocalizingStringManager* texts);
  ~Application();

  // The one accessor to the process-wide managers.
  Managers Get();

  void RegisterScene(E_SCENE scene, SceneMaker maker) { makers_[scene] = std::move(maker); }
  // Loads the sound list; problems are logged, the game runs on without the sounds that failed.
  void LoadSounds(const std::filesystem::path& soundsJson);
  // The art the screens draw with; the atlas must outlive the application. Without it the screens use the
  // fallback meadow and scenes see a null atlas.
  void SetArt(const engine::TileAtlas* atlas, std::function<engine::BackgroundRecipe()> background);
  engine::BackgroundRecipe CurrentBackground() const;
  // Starts the first-load scene's sequence with the given outward calls, with the title on screen.
  void StartFirstLoad(FirstLoadSteps& steps);
  // The title of the first-load scene while it shows; null afterwards.
  TitleScreen* Title() const;
  // The canvas of the active scene (null before the first scene object).
  engine::Node* SceneRoot() const { return currentRoot_; }
  engine::Node& PopupParent() { return *popupParent_; }
  TransitionOverlay& Overlay() { return *overlay_; }
  SceneFirstLoad* FirstLoad() { return firstLoad_.get(); }
  SceneServices MakeSceneServices();
  // Where the scenes report their funnel steps ("Lobby_Enter"); unset, they only log.
  std::function<void(std::string_view step)> funnelSteps;

 private:
  std::unique_ptr<SceneClass> MakeScene(E_SCENE scene);
  void OnSceneActivated(E_SCENE scene);
  engine::Canvas* NewSceneRoot(E_SCENE scene);
  static engine::Node* AddLayerRoot(engine::Engine& engine, const char* name);

  engine::Engine& engine_;
  const design_data::LocalizingStringManager* texts_;
  // Declared before the managers: the popup layers are made under popupParent_.
  engine::Node* sceneParent_;
  engine::Node* popupParent_;
  EngineSoundOutput soundOutput_;
  UIManager ui_;
  SoundManager sound_;
  PopupManager popups_;
  Loading loading_;
  SceneLoading sceneLoading_;
  SceneControlManager scenes_;
  std::map<E_SCENE, SceneMaker> makers_;
  std::unique_ptr<SceneFirstLoad> firstLoad_;
  engine::TexturePtr dissolveCapture_;
  TransitionOverlay* overlay_ = nullptr;
  const engine::TileAtlas* atlas_ = nullptr;
  std::function<engine::BackgroundRecipe()> background_;
  engine::Canvas* firstLoadRoot_ = nullptr;
  engine::LifetimeRef firstLoadRootLife_;
  engine::Canvas* currentRoot_ = nullptr;
  engine::LifetimeRef currentRootLife_;
  engine::Canvas* pendingRoot_ = nullptr;
  engine::LifetimeRef pendingRootLife_;
  engine::Lifetime alive_;
};

}  // namespace croptangle::shell
