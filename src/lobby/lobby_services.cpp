// The lobby's helpers over the process services.
#include "lobby/lobby_services.h"

#include "design_data/localizing_string_manager.h"
#include "design_data/text_key.h"
#include "engine/base/logging.h"
#include "shell/services/popup_frame.h"
#include "shell/services/popup_notice.h"
#include "shell/services/popup_shop.h"

namespace croptangle::lobby {

// Lets lobby code use texts, sound, popups and the shop without testing for absent services. Text
// falls back from the string table to the popup manager and finally to the key itself, while
// sounds, toasts and notices are silently dropped when their service is null.
std::string LobbyServices::Text(std::string_view key) const {
  if (texts) return texts->GetLangValue(key);
  return popups ? popups->Text(key) : std::string(key);
}

std::string LobbyServices::LevelName(int level) const {
  return design_data::FormatTextParam(Text(design_data::TextKey("UI_Common_Level_Format")), std::to_string(level));
}

engine::TextLanguage LobbyServices::Language() const {
  return shell::LabelLanguage(texts);
}

void LobbyServices::PlaySfx(shell::E_SFX key) const {
  if (sound) sound->PlaySFX(key);
}

void LobbyServices::Toast(engine::Vec2 where, std::string_view key) const {
  if (popups) popups->ShowToastMessageLocalKey(where, key);
}

void LobbyServices::OpenShop(player::Purchase_Need_Place destination) const {
  // A set hook replaces the steps below entirely; its outcome is not checked.
  if (openShop) {
    openShop(destination);
    return;
  }
  if (popups && shell::OpenShop(*popups, destination)) return;
  // A build without a shop: the action cannot go on for want of coins.
  engine::LogDebug("lobby: no shop (destination {})", static_cast<int>(destination));
  // The lobby's shop button is exempt, since pressing it is no failed purchase.
  if (destination != player::Purchase_Need_Place::Lobby_UI_Button)
    Notice(design_data::TextKey("Popup_Notice_Not_Enough_Coin"));
}

void LobbyServices::Notice(std::string_view key) const {
  if (!popups) return;
  // Open can yield null, so the text is set only on a popup that opened.
  if (auto* notice = popups->Open<shell::PopupNotice>(shell::E_Popup::PopupNotice))
    notice->SetNoticeDescByKey(key);
}

}  // namespace croptangle::lobby
