// The game-data popup of the cloud save: the saved copy's description, a save button and a load button
// (load asks first, keeps the record it replaces under a backup key, then goes to the lobby).
#pragma once

#include <functional>
#include <string>

#include "engine/base/preference_store.h"
#include "engine/button.h"
#include "engine/label.h"
#include "shell/services/popup_frame.h"

namespace croptangle::player {
class GooglePlayManager;
class PlayerDataManager;
}  // namespace croptangle::player

namespace croptangle::shell {

class PopupManager;

struct GameDataServices {
  player::GooglePlayManager* cloud = nullptr;
  player::PlayerDataManager* player = nullptr;
  engine::PreferenceStore* prefs = nullptr;  // the record being replaced is kept here
  PopupManager* popups = nullptr;
  std::function<void()> showLoading;
  std::function<void()> hideLoading;
  // The switch to the lobby with the fade transition after a load.
  std::function<void()> goToLobby;
};

// The preference key prefix of a record replaced by a loaded copy (the UTC seconds of the load follow).
inline constexpr const char* kCloudLoadBackupPrefix = "UserData.beforeCloudLoad.";

class PopupGameData final : public FramedPopup {
 public:
  static constexpr engine::Vec2 kSize{900, 900};
  explicit PopupGameData(GameDataServices services);

  void OnPopupOpen() override;
  engine::Button* buttonLoad = nullptr;
  engine::Button* buttonSave = nullptr;
  engine::Label* textGameData = nullptr;

 protected:
  void BuildContent(PopupFrame& frame) override;

 private:
  void ShowDescription(const std::string& description);
  void Save();
  void Load();

  GameDataServices services_;
};

// The save button's flow (ButtonSaveGame): loading overlay, open the slot, then the game-data popup.
void OpenGameDataThroughSaveButton(const GameDataServices& services);

}  // namespace croptangle::shell
