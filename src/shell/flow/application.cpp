// The application object: the shell managers wired to the engine's frame, back key and screen capture, and
// the layers the scenes, popups and transitions draw on.
#include "shell/flow/application.h"

#include "engine/base/logging.h"
#include "shell/services/canvas_popup_layer.h"
#include "shell/services/popup_ask.h"
#include "shell/services/popup_full_block_msg.h"
#include "shell/services/popup_notice.h"

namespace croptangle::shell {

engine::Node* Application::AddLayerRoot(engine::Engine& engine, const char* name) {
  auto* node = engine.Root().AddChild<engine::Node>(name);
  node->StretchToParent();
  return node;
}

Application::Application(engine::Engine& engine, const SoundSwitches& switches,
                         const design_data::LocalizingStringManager* texts)
    : engine_(engine),
      texts_(texts),
      sceneParent_(AddLayerRoot(engine, "Scenes")),
      popupParent_(AddLayerRoot(engine, "Popups")),
      soundOutput_(engine.Audio()),
      sound_(soundOutput_, switches),
      popups_({engine.GetScheduler(), engine.GetTweens(), &sound_, texts},
              MakeCanvasPopupLayerFactory(*popupParent_)),
      loading_(engine.GetScheduler()),
      sceneLoading_(engine.GetScheduler()),
      scenes_(engine.GetScheduler(), popups_, loading_, sceneLoading_,
              [this](E_SCENE s) { return MakeScene(s); }) {
  popups_.SetTemplate(E_Popup::PopupAsk, {[] { return std::make_unique<PopupAsk>(); }, {900, 640}});
  popups_.SetTemplate(E_Popup::PopupNotice, {[] { return std::make_unique<PopupNotice>(); }, {900, 600}});
  popups_.SetTemplate(E_Popup::PopupFullBlockMsg,
                      {[] { return std::make_unique<PopupFullBlockMsg>(); }, {1080, 400}});

  overlay_ = engine_.Root().AddChild<TransitionOverlay>(
      sceneLoading_, loading_, [this]() -> const engine::TexturePtr& { return dissolveCapture_; });
  sceneLoading_.Dissolve().captureScreen = [this] { dissolveCapture_ = engine_.CaptureScreen(); };
  sceneLoading_.Dissolve().releaseCapture = [this] { dissolveCapture_.reset(); };
  scenes_.onSceneActivated = [this](E_SCENE s) { OnSceneActivated(s); };

  // The back key reaches the shell once per press; popups and scenes are routed from there.
  engine_.BackKeys().Push([this] { scenes_.OnBackKey(); }, alive_.Ref());
  // Effects may start again after every frame's updates. While a switch runs, the new scene is drawn
  // under the transition's cover (the old screen's capture, at first all but opaque): its labels are
  // rendered a few a frame, so that building a screen of a hundred labels spreads over several frames.
  engine_.GetScheduler().EveryFrame(
      [this](double) {
        sound_.EndFrame();
        engine_.SetTextRenderQuota(scenes_.IsSwitching() ? kSwitchTextsPerFrame : 0);
      },
      alive_.Ref(), engine::TimeKind::Unscaled);
  ui_.SetScreen({engine.Config().windowWidth, engine.Config().windowHeight, 0,
                 static_cast<float>(engine.Config().windowHeight)});
  scenes_.SetInitialScene(E_SCENE::FirstLoadScene);
}

Application::~Application() {
  alive_.End();
  firstLoad_.reset();
  // The layers' nodes go with the tree; the popup manager's layers see their canvases gone.
  if (overlay_) overlay_->Destroy();
  sceneParent_->Destroy();
  popupParent_->Destroy();
}

Application::Managers Application::Get() {
  return {engine_, ui_, sound_, popups_, loading_, sceneLoading_, scenes_};
}

void Application::LoadSounds(const std::filesystem::path& soundsJson) {
  std::vector<std::string> problems;
  if (auto status = sound_.LoadSoundList(soundsJson, &problems); !status.ok()) {
    engine::LogWarn("no sounds: {}", status.error());
  }
}

void Application::SetArt(const engine::TileAtlas* atlas,
                         std::function<engine::BackgroundRecipe()> background) {
  atlas_ = atlas;
  background_ = std::move(background);
}

engine::BackgroundRecipe Application::CurrentBackground() const {
  return background_ ? background_() : engine::BackgroundRecipe::Fallback();
}

void Application::StartFirstLoad(FirstLoadSteps& steps) {
  firstLoad_ = std::make_unique<SceneFirstLoad>(engine_.GetScheduler(), popups_, steps);
  firstLoadRoot_ = NewSceneRoot(E_SCENE::FirstLoadScene);
  firstLoadRootLife_ = firstLoadRoot_->Owner();
  firstLoadRoot_->SetActive(true);
  SceneFirstLoad* controller = firstLoad_.get();
  firstLoadRoot_->AddChild<TitleScreen>(
      CurrentBackground(), [controller] { return controller->ProgressText(); }, LabelLanguage(texts_));
  scenes_.Start();
  firstLoad_->Start();
}

TitleScreen* Application::Title() const {
  if (!firstLoadRootLife_.Alive() || !firstLoadRoot_ || firstLoadRoot_->IsDestroyed()) return nullptr;
  return dynamic_cast<TitleScreen*>(firstLoadRoot_->Find("TitleScreen"));
}

SceneServices Application::MakeSceneServices() {
  SceneServices s{&popups_, &sound_, [this] { engine_.Quit(); }, {}, {}};
  s.engine = &engine_;
  s.root = pendingRoot_;
  s.texts = texts_;
  s.atlas = atlas_;
  s.background = [this] { return CurrentBackground(); };
  s.reportFunnelStep = funnelSteps;
  return s;
}

engine::Canvas* Application::NewSceneRoot(E_SCENE scene) {
  auto* root = sceneParent_->AddChild<engine::Canvas>(std::string(SceneName(scene)), 0);
  root->StretchToParent();
  root->SetActive(false);
  return root;
}

std::unique_ptr<SceneClass> Application::MakeScene(E_SCENE scene) {
  if (scene == E_SCENE::FirstLoadScene || scene == E_SCENE::Null) return nullptr;
  // Made hidden now; shown when the scene becomes the active one (the old one is covered by then).
  if (pendingRootLife_.Alive() && pendingRoot_) pendingRoot_->Destroy();
  pendingRoot_ = NewSceneRoot(scene);
  pendingRootLife_ = pendingRoot_->Owner();
  if (auto it = makers_.find(scene); it != makers_.end()) return it->second(MakeSceneServices());
  // A scene no module registered (the scene flow on its own): its bare controller over an empty root.
  switch (scene) {
    case E_SCENE::Lobby:
      return std::make_unique<SceneLobby>(MakeSceneServices());
    case E_SCENE::Game:
      return std::make_unique<SceneGame>(MakeSceneServices());
    case E_SCENE::MapTool:
      return std::make_unique<SceneMapTool>(MakeSceneServices());
    default:
      return nullptr;
  }
}

void Application::OnSceneActivated(E_SCENE scene) {
  if (scene != E_SCENE::FirstLoadScene) {
    firstLoad_.reset();
    if (firstLoadRootLife_.Alive() && firstLoadRoot_) firstLoadRoot_->Destroy();
    firstLoadRoot_ = nullptr;
  }
  if (currentRootLife_.Alive() && currentRoot_ && currentRoot_ != pendingRoot_) currentRoot_->Destroy();
  currentRoot_ = nullptr;
  if (pendingRootLife_.Alive() && pendingRoot_) {
    currentRoot_ = pendingRoot_;
    currentRootLife_ = pendingRootLife_;
    currentRoot_->SetActive(true);
  }
  pendingRoot_ = nullptr;
  pendingRootLife_ = {};
}

}  // namespace croptangle::shell
