// The lobby, game and map tool scene objects.
#include "shell/flow/scenes.h"

#include <random>

#include "design_data/text_key.h"
#include "engine/base/logging.h"
#include "play/autoplay_bot.h"
#include "play/game_manager.h"
#include "shell/services/popup_ask.h"

namespace croptangle::shell {
namespace {

// Fills the scene callbacks of the lobby, the game and the map tool from the hooks and managers in
// SceneServices, which are tested before use so that a scene also runs without them. The game
// scene makes its play controller in OnCreate, and only with an engine, a root, a play hook and a
// player. The later callbacks that need the controller return early or do nothing when it was not
// made.
void ShowBanner(const SceneServices& s) {
  if (s.showBanner) {
    s.showBanner();
  } else {
    engine::LogDebug("banner shown");
  }
}

}  // namespace

void SceneLobby::OnSceneShow() {
  SceneClass::OnSceneShow();
  if (services_.sound) services_.sound->PlayBGM(E_BGM::kw_bgm);
  ShowBanner(services_);
  if (services_.reportFunnelStep) {
    services_.reportFunnelStep("Lobby_Enter");
  } else {
    engine::LogDebug("funnel step Lobby_Enter");
  }
}

void SceneLobby::OnPressEscapeButton() {
  if (!services_.popups) return;
  auto* ask = services_.popups->Open<PopupAsk>(E_Popup::PopupAsk);
  if (!ask) return;
  // Copied out of the scene, so the answer callback holds no pointer to it.
  auto quit = services_.quitApplication;
  ask->SetAskSetting(design_data::TextKey("Popup_Ask_Quit_Application"), true, true, [quit] {
    if (quit) quit();
  });
}

SceneGame::SceneGame(SceneServices services) : SceneClass(E_SCENE::Game), services_(std::move(services)) {}
SceneGame::~SceneGame() = default;

void SceneGame::OnCreate() {
  if (!services_.engine || !services_.root || !services_.play) return;
  play::PlayServices s;
  s.engine = services_.engine;
  s.popups = services_.popups;
  s.sound = services_.sound;
  s.texts = services_.texts;
  s.atlas = services_.atlas;
  if (services_.background) {
    auto background = services_.background;
    s.background = [background](int) { return background(); };
  }
  // The hook gets the struct last and by reference, so it can replace what was filled in above;
  // nothing above sets the player.
  services_.play(s);
  if (!s.player) return;
  // A seed given by the hook, zero included, is used as it stands, which makes a run repeatable.
  const std::uint64_t seed = s.seed ? *s.seed : std::random_device{}();
  game_ = std::make_unique<play::GameManager_Normal>(s, *services_.root, seed);
  // Until the switch has finished, the old scene's picture may still cover the screen.
  game_->HoldStartPopups();
}

void SceneGame::OnSceneLoadComplete() {
  if (game_) game_->ReleaseStartPopups();
}

void SceneGame::OnStart() {
  if (!game_) return;
  game_->Start();
  if (services_.popups) {
    // A controller exists only if OnCreate found an engine and a player, so the popups are the one
    // pointer tested here.
    play::AutoplayBot::StartConfigured(*services_.engine, *services_.popups, *game_->Services().player);
  }
}

void SceneGame::OnSceneShow() {
  SceneClass::OnSceneShow();
  ShowBanner(services_);
}

void SceneGame::OnPressEscapeButton() {
  if (services_.popups && services_.popups->HasTemplate(E_Popup::PopupGamePause)) {
    services_.popups->Open(E_Popup::PopupGamePause);
  }
}

void SceneMapTool::OnSceneShow() {
  SceneClass::OnSceneShow();
  if (services_.sound) services_.sound->RemoveBGM();
}

}  // namespace croptangle::shell
