// What the play screen uses of the rest of the process: the engine, popups, sound, the player record, the
// texts, the tile art, and the seams to subsystems that sit above or beside it (server reports, analytics,
// missions, the lobby and the shop), each with a default that only logs at debug level.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/background_painter.h"
#include "engine/base/preference_store.h"
#include "engine/engine.h"
#include "engine/tile_atlas.h"
#include "player/player_data_manager.h"
#include "puzzle/game_item_type.h"
#include "server/net_requests.h"
#include "shell/services/popup_manager.h"
#include "shell/services/sound_manager.h"

namespace croptangle::design_data {
class LocalizingStringManager;
}

namespace croptangle::play {

using puzzle::GameItemType;

// The play's analytics record: the counters the server reports carry, plus what the analytics events read.
struct PlayParameter {
  server::NetPlayParam net;
  int coinSpent = 0;  // coins spent on items during the play
  int goldTileCount = 0;
  // Items used, in the order of use.
  std::vector<GameItemType> usedItems;
  // Read when the level's end or continue is reported.
  int phaseIndex = 0;
  int goldTileRemainCount = 0;
  int tileRemainCount = 0;  // on the board and in the stock-over row
  int clearCoin = 0;        // coins the clear gained
};

// Reports of one play to the game server. None is waited for; failures change nothing in the play.
class PlayServerReports {
 public:
  virtual ~PlayServerReports() = default;
  // "game/end": status 1 cleared, 0 closed after the tray filled, 2 given up.
  virtual void GameEnd(int gid, int star, double clearTime, int status,
                       const server::NetPlayParam& param) = 0;
  // "game/snapshot": the board at the fill of the tray.
  virtual void SnapShot(int gid, const server::NetPlayParam& param) = 0;
};

// The analytics events and funnel steps of a play.
class PlayAnalytics {
 public:
  virtual ~PlayAnalytics() = default;
  virtual void GameStart(int level, int bettingLevel) = 0;
  virtual void GameClear(int level, int stars, int bettingLevel, const PlayParameter& param) = 0;
  virtual void GameFail(int level, int bettingLevel, const PlayParameter& param, bool isFullBlock) = 0;
  virtual void Continue(int level, int bettingLevel, const PlayParameter& param) = 0;
  virtual void ItemConsumed(GameItemType type, int level, int bettingLevel) = 0;
  // "_05IngameStart", "_06IngameResult", "Tap_Tile".
  virtual void FunnelStep(std::string_view step) = 0;
  virtual void StageEnter(int level) = 0;
  virtual void StageClear(int level) = 0;
};

// Where the play screen hands over to other screens.
class PlayNavigation {
 public:
  virtual ~PlayNavigation() = default;
  // Loads the lobby with the dissolve transition.
  virtual void LoadLobby() = 0;
  // The shop for missing coins; `onClose` runs when it closes (at once when there is no shop).
  virtual void OpenShop(player::Purchase_Need_Place origin, std::function<void()> onClose) = 0;
  // The lobby's coin display (hidden while playing).
  virtual void ShowLobbyCoinDisplay(bool show) = 0;
  // One mission event (Tile_Match, Play_Time).
  virtual void MissionEvent(player::MissionEvent event, int value) = 0;
};

class LoggingPlayServerReports final : public PlayServerReports {
 public:
  void GameEnd(int gid, int star, double clearTime, int status, const server::NetPlayParam& param) override;
  void SnapShot(int gid, const server::NetPlayParam& param) override;
};

// Sends the reports through the request builders of the network manager (which must outlive it).
class NetworkPlayServerReports final : public PlayServerReports {
 public:
  explicit NetworkPlayServerReports(server::NetworkManager& net) : net_(net) {}
  void GameEnd(int gid, int star, double clearTime, int status, const server::NetPlayParam& param) override;
  void SnapShot(int gid, const server::NetPlayParam& param) override;

 private:
  server::NetworkManager& net_;
};

class LoggingPlayAnalytics : public PlayAnalytics {
 public:
  void GameStart(int level, int bettingLevel) override;
  void GameClear(int level, int stars, int bettingLevel, const PlayParameter& param) override;
  void GameFail(int level, int bettingLevel, const PlayParameter& param, bool isFullBlock) override;
  void Continue(int level, int bettingLevel, const PlayParameter& param) override;
  void ItemConsumed(GameItemType type, int level, int bettingLevel) override;
  void FunnelStep(std::string_view step) override;
  void StageEnter(int level) override;
  void StageClear(int level) override;
};

// Without a lobby or a shop: the lobby request is logged, and for missing coins the notice
// "Popup_Notice_Not_Enough_Coin" opens in place of the shop (or, without popups, the shop "closes" at once).
class LoggingPlayNavigation : public PlayNavigation {
 public:
  explicit LoggingPlayNavigation(shell::PopupManager* popups = nullptr, std::function<void()> loadLobby = {},
                                 player::PlayerMissionTracker* missions = nullptr)
      : popups_(popups), loadLobby_(std::move(loadLobby)), missions_(missions) {}
  void LoadLobby() override;
  void OpenShop(player::Purchase_Need_Place origin, std::function<void()> onClose) override;
  void ShowLobbyCoinDisplay(bool show) override;
  void MissionEvent(player::MissionEvent event, int value) override;

 private:
  shell::PopupManager* popups_;
  std::function<void()> loadLobby_;
  player::PlayerMissionTracker* missions_;
};

struct PlayServices {
  engine::Engine* engine = nullptr;
  shell::PopupManager* popups = nullptr;
  shell::SoundManager* sound = nullptr;  // may be null (no sound)
  player::PlayerDataManager* player = nullptr;
  engine::PreferenceStore* preferences = nullptr;               // the "Unlock" keys of the item introductions
  const design_data::LocalizingStringManager* texts = nullptr;  // null: keys are shown
  const engine::TileAtlas* atlas = nullptr;                     // null: tiles are drawn without pictures
  std::string tileArtSet;  // the art set of the screen (empty: the atlas's first)
  // The background recipe of a background skin id (null: the plain meadow).
  std::function<engine::BackgroundRecipe(int backgroundId)> background;
  PlayServerReports* server = nullptr;  // null: through `network` when set, else logged
  server::NetworkManager* network = nullptr;
  PlayAnalytics* analytics = nullptr;
  PlayNavigation* navigation = nullptr;  // null: `loadLobby` for the way back, a notice for the shop
  player::PlayerMissionTracker* missions = nullptr;  // the play's mission events (null: logged)
  std::function<void()> loadLobby;
  // The interstitial shown when the game-over popup is closed without a revive (placement Fail_Lobby);
  // unset: none.
  std::function<void()> failLobbyInterstitial;
  // When the clear popup shows its stars: the skins the new star total unlocked are announced.
  std::function<void()> skinUnlockCheck;
  std::optional<std::uint64_t> seed;  // the play's random source; none: a fresh one per screen
  // The session's count of plays (SessionDataManager.gamePlayCount); may be null.
  int* sessionPlayCount = nullptr;
};

}  // namespace croptangle::play
