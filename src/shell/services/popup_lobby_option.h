// The options popup: music and effect switches, the text language, rating, cloud save and support, the
// game version and the player's identifier.
#pragma once

#include <functional>
#include <string>

#include "design_data/language.h"
#include "engine/button.h"
#include "shell/services/popup_frame.h"

namespace croptangle::design_data {
class LocalizingStringManager;
}
namespace croptangle::player {
class PlayerDataManager;
}

namespace croptangle::shell {

struct OptionServices {
  player::PlayerDataManager* player = nullptr;
  // Changed by the language buttons; may be null (no language row).
  design_data::LocalizingStringManager* texts = nullptr;
  // Shown when the player has no server identifier (0).
  std::string deviceId;
  std::string appVersion = CROPTANGLE_VERSION;
  // The rows that lead elsewhere; an unset one is not shown.
  std::function<void()> rate;
  std::function<void()> cloudSave;
  std::function<void()> support;
  // After the language changed (other screens refill their texts).
  std::function<void(design_data::Language)> languageChanged;
  // After the popup closed (a changed language relabels the screen below then).
  std::function<void()> closed;
  // The analytics switch; unset, the row is not shown.
  std::function<bool()> analyticsEnabled;
  std::function<void(bool)> setAnalyticsEnabled;
};

class PopupLobbyOption : public FramedPopup {
 public:
  explicit PopupLobbyOption(OptionServices services);

  void OnPopupOpen() override;
  void OnCloseAnimationEnd() override;

  // "<Popup_Lobby_Option_GameVer>. <version>".
  std::string VersionText() const;
  // The server identifier, or the device's when the player has none.
  std::string UserIdText() const;
  void SetLanguage(design_data::Language language);

  engine::Toggle* MusicToggle() const { return music_; }
  engine::Toggle* EffectToggle() const { return effect_; }
  engine::Toggle* AnalyticsToggle() const { return analytics_; }
  engine::Button* LanguageButton(design_data::Language language) const;

 protected:
  void BuildContent(PopupFrame& frame) override;

 private:
  void ShowLanguage();
  void RefreshInfo();

  OptionServices services_;
  engine::Toggle* music_ = nullptr;
  engine::Toggle* effect_ = nullptr;
  engine::Toggle* analytics_ = nullptr;
  engine::Button* languages_[3] = {nullptr, nullptr, nullptr};
  engine::Label* version_ = nullptr;
  engine::Label* userId_ = nullptr;
};

}  // namespace croptangle::shell
