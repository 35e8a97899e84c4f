// What the lobby's views and popups use of the process: the player data owner, popups, sound, texts, the
// loading overlay, the message bus, the preference store, the meta game and the lobby tutorials, with a few
// helpers over them. Members other than `player` and `popups` may be null.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/base/message_bus.h"
#include "engine/base/preference_store.h"
#include "engine/background_painter.h"
#include "engine/base/vec2.h"
#include "engine/label.h"
#include "player/player_data_manager.h"
#include "shell/services/popup_manager.h"
#include "shell/services/sound_keys.h"
#include "shell/services/sound_manager.h"

namespace croptangle::design_data {
class LocalizingStringManager;
}

namespace croptangle::lobby {

class ILobbyMetaHooks;
class LobbyTutorials;

struct LobbyServices {
  player::PlayerDataManager* player = nullptr;
  shell::PopupManager* popups = nullptr;
  shell::SoundManager* sound = nullptr;
  const design_data::LocalizingStringManager* texts = nullptr;
  // The loading overlay of the shell (shown while an area is switched).
  std::function<void(std::string text)> showLoading;
  std::function<void()> hideLoading;
  engine::MessageBus* bus = nullptr;
  engine::PreferenceStore* prefs = nullptr;
  ILobbyMetaHooks* meta = nullptr;
  LobbyTutorials* tutorials = nullptr;
  // Opens the shop with a destination; unset: the shop popup when one is registered, else a notice (see
  // OpenShop).
  std::function<void(player::Purchase_Need_Place)> openShop;
  // The player's selected background, drawn as each area's horizon; unset: no horizon.
  std::function<engine::BackgroundRecipe()> selectedBackground;

  std::string Text(std::string_view key) const;
  // A level's name ("Level 12"), the one form every lobby screen uses.
  std::string LevelName(int level) const;
  engine::TextLanguage Language() const;
  void PlaySfx(shell::E_SFX key) const;
  // A toast at a point of the screen (design units) with the text of a key.
  void Toast(engine::Vec2 where, std::string_view key) const;
  void OpenShop(player::Purchase_Need_Place destination) const;
  // The notice popup with the text of a key.
  void Notice(std::string_view key) const;
};

}  // namespace croptangle::lobby
