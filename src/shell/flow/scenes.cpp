// The lobby, game and map tool scene objects.
#include "shell/flow/scenes.h"

#include "design_data/text_key.h"
#include "engine/base/logging.h"
#include "shell/services/popup_ask.h"

namespace croptangle::shell {
namespace {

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
  auto quit = services_.quitApplication;
  ask->SetAskSetting(design_data::TextKey("Popup_Ask_Quit_Application"), true, true, [quit] {
    if (quit) quit();
  });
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
