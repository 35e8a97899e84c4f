// The game-data popup and the save button's flow.
#include "shell/services/popup_game_data.h"

#include "design_data/text_key.h"
#include "engine/base/logging.h"
#include "player/cloud_save.h"
#include "player/player_data_manager.h"
#include "shell/services/popup_ask.h"
#include "shell/services/popup_manager.h"
#include "shell/services/popup_notice.h"

namespace croptangle::shell {

PopupGameData::PopupGameData(GameDataServices services) : services_(std::move(services)) {
  titleKey = design_data::TextKey("Popup_Lobby_Option_CloudSave");
  showCloseButton = true;
}

void PopupGameData::BuildContent(PopupFrame& frame) {
  textGameData = frame.Body().AddChild<engine::Label>("textGameData", "", 50);
  textGameData->SetSize(frame.BodySize());
  textGameData->SetWrap(true);
  textGameData->SetLanguage(frame.Language());
  textGameData->SetColor(engine::Color::Rgb(110, 74, 44));
  buttonSave = frame.AddButton(design_data::TextKey("Popup_GameData_Save"), ButtonTone::Primary, [this] { Save(); });
  buttonSave->SetName("buttonSave");
  buttonLoad = frame.AddButton(design_data::TextKey("Popup_GameData_Load"), ButtonTone::Secondary, [this] { Load(); });
  buttonLoad->SetName("buttonLoad");
}

void PopupGameData::ShowDescription(const std::string& description) {
  textGameData->SetText(description.empty() ? Text(design_data::TextKey("Popup_Game_Data_Empty")) : description);
}

void PopupGameData::OnPopupOpen() {
  const player::GooglePlayManager* cloud = services_.cloud;
  ShowDescription(cloud && cloud->loadedData ? cloud->loadedData->description : std::string());
}

void PopupGameData::Save() {
  if (!services_.cloud || !services_.player) return;
  player::PlayerDataManager& player = *services_.player;
  if (services_.showLoading) services_.showLoading();
  const std::string desc =
      player::CloudSaveDescription(player.Clock().LocalNow(), player.GetCoinAmount(), player.GetStarAmount());
  services_.cloud->SaveGame(
      player.GetUserDataString(), desc, player.GetTotalPlayCount(),
      [this](const player::SavedGameMetadata& slot) {
        if (services_.hideLoading) services_.hideLoading();
        ShowDescription(slot.description);
        if (auto* notice = services_.popups ? services_.popups->Open<PopupNotice>(E_Popup::PopupNotice) : nullptr)
          notice->SetNoticeDescByKey(design_data::TextKey("Popup_Notice_Save_Success"));
      },
      [this] {
        if (services_.hideLoading) services_.hideLoading();
      });
}

void PopupGameData::Load() {
  if (!services_.cloud || !services_.cloud->loadedData || !services_.player) return;
  if (services_.showLoading) services_.showLoading();
  GameDataServices s = services_;
  services_.cloud->LoadGame(
      [s](const std::string& text) {
        if (s.hideLoading) s.hideLoading();
        auto* ask = s.popups ? s.popups->Open<PopupAsk>(E_Popup::PopupAsk) : nullptr;
        if (!ask) return;
        ask->SetAskSetting(design_data::TextKey("Popup_Ask_Load"), true, true, [s, text] {
          // The record being replaced stays in the preference store under a backup key.
          if (s.prefs) {
            const long long now = s.player->Clock().UtcNow().ToSeconds();
            s.prefs->SetString(std::string(kCloudLoadBackupPrefix) + std::to_string(now), s.player->GetUserDataString());
          }
          if (!s.player->ChageGameData(text)) {
            engine::LogWarn("cloud save: the loaded copy is not a player record; the record was kept");
            return;
          }
          auto* notice = s.popups->Open<PopupNotice>(E_Popup::PopupNotice, s.goToLobby);
          if (notice) notice->SetNoticeDescByKey(design_data::TextKey("Popup_Notice_Load_Success"));
        });
      },
      [s] {
        if (s.hideLoading) s.hideLoading();
      });
}

void OpenGameDataThroughSaveButton(const GameDataServices& services) {
  if (!services.cloud || !services.popups) return;
  if (services.showLoading) services.showLoading();
  GameDataServices s = services;
  services.cloud->OpenSave(
      [s] {
        if (s.hideLoading) s.hideLoading();
        s.popups->Open(E_Popup::PopupGameData);
      },
      [s] {
        if (s.hideLoading) s.hideLoading();
      });
}

}  // namespace croptangle::shell
