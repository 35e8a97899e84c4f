// The application object: the shell managers wired to the engine's frame, back key and screen capture.
#include "shell/flow/application.h"

#include "engine/base/logging.h"
#include "shell/services/popup_ask.h"
#include "shell/services/popup_full_block_msg.h"
#include "shell/services/popup_notice.h"

namespace croptangle::shell {

Application::Application(engine::Engine& engine, const SoundSwitches& switches,
                         const design_data::LocalizingStringManager* texts)
    : engine_(engine),
      soundOutput_(engine.Audio()),
      sound_(soundOutput_, switches),
      popups_({engine.GetScheduler(), engine.GetTweens(), &sound_, texts}, nullptr),
      loading_(engine.GetScheduler()),
      sceneLoading_(engine.GetScheduler()),
      scenes_(engine.GetScheduler(), popups_, loading_, sceneLoading_,
              [this](E_SCENE s) { return MakeScene(s); }) {
  popups_.SetTemplate(E_Popup::PopupAsk, {[] { return std::make_unique<PopupAsk>(); }, {900, 640}});
  popups_.SetTemplate(E_Popup::PopupNotice, {[] { return std::make_unique<PopupNotice>(); }, {900, 560}});
  popups_.SetTemplate(E_Popup::PopupFullBlockMsg,
                      {[] { return std::make_unique<PopupFullBlockMsg>(); }, {1080, 400}});

  sceneLoading_.Dissolve().captureScreen = [this] { dissolveCapture_ = engine_.CaptureScreen(); };
  sceneLoading_.Dissolve().releaseCapture = [this] { dissolveCapture_.reset(); };
  scenes_.onSceneActivated = [this](E_SCENE s) {
    if (s != E_SCENE::FirstLoadScene) firstLoad_.reset();
  };

  // The back key reaches the shell once per press; popups and scenes are routed from there.
  engine_.BackKeys().Push([this] { scenes_.OnBackKey(); }, alive_.Ref());
  // Effects may start again after every frame's updates.
  engine_.GetScheduler().EveryFrame([this](double) { sound_.EndFrame(); }, alive_.Ref(),
                                    engine::TimeKind::Unscaled);
  ui_.SetScreen({engine.Config().windowWidth, engine.Config().windowHeight, 0,
                 static_cast<float>(engine.Config().windowHeight)});
  scenes_.SetInitialScene(E_SCENE::FirstLoadScene);
}

Application::~Application() {
  alive_.End();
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

void Application::StartFirstLoad(FirstLoadSteps& steps) {
  firstLoad_ = std::make_unique<SceneFirstLoad>(engine_.GetScheduler(), popups_, steps);
  scenes_.Start();
  firstLoad_->Start();
}

SceneServices Application::MakeSceneServices() {
  return SceneServices{&popups_, &sound_, [this] { engine_.Quit(); }, {}, {}};
}

std::unique_ptr<SceneClass> Application::MakeScene(E_SCENE scene) {
  if (auto it = makers_.find(scene); it != makers_.end()) return it->second(MakeSceneServices());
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

}  // namespace croptangle::shell
