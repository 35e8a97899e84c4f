// The game's process-wide managers outside the shell (spec tables, texts, the player record, the server
// connection) and their wiring to the shell: the first-load steps in their fixed order, the player data's
// screen calls, and the music and effect switches.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design_data/language.h"
#include "design_data/localizing_string_manager.h"
#include "design_data/spec_data_manager.h"
#include "engine/background_painter.h"
#include "engine/base/preference_store.h"
#include "player/cloud_save.h"
#include "player/player_data_manager.h"
#include "player/shared_player_design_data.h"
#include "shell/flow/e_scene.h"
#include "shell/flow/scene_first_load.h"
#include "shell/services/popup_game_data.h"
#include "shell/services/popup_shop.h"
#include "shell/services/sound_manager.h"

namespace croptangle::engine {
class Config;
class HttpClient;
struct DeviceInfo;
class UrlOpener;
}  // namespace croptangle::engine
namespace croptangle::server {
class NetworkManager;
class ReachabilityVerifier;
class IRVManager;
class AdvertisingIdProvider;
class PlayerInfoSource;
class ServerSavedGames;
}  // namespace croptangle::server

namespace croptangle::player {
class LocalStore;
class PurchaseManager;
}  // namespace croptangle::player

namespace croptangle::lobby {
class MissionTable;
class MissionManager;
class PlayerMissionRelay;
}  // namespace croptangle::lobby

namespace croptangle::shell {

class Application;
class LocalStoreSheet;
class AdNetworkManager;
class ButtonSaveGame;
class IAdNetwork;
class LobbyModule;
class MapToolModule;
class ServerSpecDataUpdate;
class NetworkPlayerServerReports;
class GameAnalytics;
class PlayerAnalyticsRelay;
class IReview;
class AppReviewManager;
class CrossPromotionManager;
class PromotionPictureCache;

// The start-up calls into subsystems built elsewhere: the ad options, the farm and star box indexes, the
// game data indexes of the lobby, the analytics reports. The default only logs at debug level.
class StartupHooks {
 public:
  virtual ~StartupHooks() = default;
  virtual void InitGameData() {}
  virtual void InitAdOptionValue();
  virtual void InitFarms();
  virtual void InitStarBoxes();
  virtual void SendAppEventAppStart();
  virtual void ReportFunnelAppLaunched();
};

class GameSession : public FirstLoadSteps, public SoundSwitches {
 public:
  // `store` must outlive the session. `tableText` is the built-in table file's content (empty: none).
  // `clock` is the player record's clock (null: the system's); it must outlive the session.
  // The preference key of the language chosen in the options ("kr", "en", "ja"); --lang wins over it.
  static constexpr const char* kLanguageKey = "OptionLanguage";

  GameSession(engine::PreferenceStore& store, std::string tableText, design_data::Language language,
              const player::PlayerClock* clock = nullptr);
  ~GameSession() override;

  // The server connection, when the configuration names a server: requests, the reachability check, and
  // the client's completions every frame. Without one the network is offline and nothing is sent. The
  // device secret the server issues is kept in `credentialFile` (in the data folder; empty: not kept).
  void ConnectServer(const engine::Config& config, std::string deviceId,
                     std::filesystem::path credentialFile = {});
  bool HasServer() const { return network_ != nullptr; }
  // The analytics: events queued durably in `queueFile` and sent to the configured collector (the game
  // server's /collector by default; none configured, they wait for a start that has one). Call after
  // ConnectServer and before Attach. Without it nothing is reported.
  void StartAnalytics(const std::filesystem::path& queueFile, const engine::Config& config,
                      const engine::DeviceInfo& device);
  GameAnalytics* Analytics() { return analytics_.get(); }
  // The daily missions (null until the start-up built the game data); inactive unless MISSION_ENABLE is 1.
  lobby::MissionManager* Missions() { return missions_.get(); }
  // The level editor's store: "levelStoreUrl" of the configuration, else the embedded store in
  // `dataFolder` (empty: none). Call before Attach; without it the editor has no store.
  void SetMapToolStore(const engine::Config& config, std::filesystem::path dataFolder);
  MapToolModule* MapTool() { return mapTool_.get(); }
  // The store page (review, update) and the cross-promotion's picture cache: "store.pageUrl" (where "{0}"
  // stands for "store.packageId") and the cache folder. Call before Attach; unset, the rate button and the
  // update open nothing and no promotion is loaded.
  void ConfigureOutwardLinks(const engine::Config& config, std::filesystem::path crossPromotionFolder);
  engine::UrlOpener* Links() { return urlOpener_.get(); }
  CrossPromotionManager* CrossPromotion() { return crossPromotion_.get(); }

  // The store the shop sells through (the local store and its own file, both kept by the session); without
  // one the shop offers only what needs no store (the ad coins). Call before Attach.
  void SetStore(std::unique_ptr<engine::PreferenceStore> storeFile, std::unique_ptr<player::LocalStore> store);
  player::PurchaseManager* Purchases() { return purchases_.get(); }
  // The cloud save: croptangle-server's saved games when a server is connected, else slots in `folder`
  // (empty: no cloud save). Call before Attach.
  void SetCloudSaveFolder(const std::filesystem::path& folder) { savedGamesFolder_ = folder; }
  player::GooglePlayManager* CloudSave() { return googlePlay_.get(); }
  // The play time written with a cloud copy, kept in the preference store.
  static constexpr const char* kPlayedSecondsKey = "CloudPlayedSeconds";
  // The background recipe of a background skin's picture set (the skin lists' previews). Set before Attach.
  std::function<engine::BackgroundRecipe(const std::string& sourceName)> backgroundByName;
  // The ad network: "instant" (no countdown, for tests), "none" (no ad is ever ready) or empty (the
  // stand-in's countdown); CROPTANGLE_ADS or the configuration's ads.mode. Set before Attach.
  std::string adsMode;
  AdNetworkManager* Ads() { return ads_.get(); }
  // What the shop's popups and buttons use (filled by Attach).
  const ShopServices& Shop() const { return shopServices_; }

  // Connects the player data's screen calls and the start-up to the application; call once, before
  // Application::StartFirstLoad(*this).
  void Attach(Application& app);
  void SetHooks(std::unique_ptr<StartupHooks> hooks) { hooks_ = std::move(hooks); }
  // The device's unique identifier, shown by the options popup when the player has no server id.
  std::string deviceId;
  // The data folder holding the player record, named to the player when a save fails.
  std::string dataFolder;
  // --seed: the plays' random sources follow from it (one play after another), so a run repeats exactly;
  // none: a fresh source per play.
  std::optional<std::uint64_t> playSeed;
  // --farm-test-panel: the lobby shows the designers' farm test panel.
  bool farmTestPanel = false;
  // Set: the first-load sequence ends in this scene in place of the lobby or level 1 (--scene).
  std::optional<E_SCENE> sceneOverride;
  // Where StartStage hands the chosen level (the play controller's SelectMap); unset, it is only noted.
  std::function<void(int gid, int bettingLevel)> selectMap;

  design_data::SpecDataManager& Spec() { return spec_; }
  design_data::LocalizingStringManager& Texts() { return texts_; }
  const design_data::LocalizingStringManager& Texts() const { return texts_; }
  player::PlayerDataManager& Player() { return *player_; }
  server::NetworkManager* Network() { return network_.get(); }
  // The background recipe name of the player's selected background skin ("meadow" when it has none).
  std::string SelectedBackgroundName() const;
  // The picture set of the player's selected tile art (empty: the atlas's first).
  std::string SelectedTileArtName() const;
  // The level StartStage handed over last (0 before any).
  int SelectedLevel() const { return selectedLevel_; }
  int SelectedBettingLevel() const { return selectedBetting_; }

  // SoundSwitches: the player record's settings.
  bool IsBGMOn() const override { return player_->IsBGMOn(); }
  bool IsSFXOn() const override { return player_->IsSFXOn(); }

  // FirstLoadSteps.
  NetStatus CurrentNetStatus() const override;
  void InitOption() override;
  void InitMapDataList() override;
  void InitGameData() override;
  void InitLocalizing() override;
  std::optional<std::string> LocalizedText(std::string_view key) const override;
  void InitAdOptionValue() override;
  void SetFirstOwnData() override;
  void InitFarms() override { hooks_->InitFarms(); }
  void InitStarBoxes() override { hooks_->InitStarBoxes(); }
  void SendAppEventAppStart() override;
  void ReportFunnelAppLaunched() override { hooks_->ReportFunnelAppLaunched(); }
  void SaveSpecData() override;
  void RequestSpecData() override;
  std::optional<std::vector<MobileVersionRule>> MobileVersions() const override;
  std::string AppVersion() const override { return CROPTANGLE_VERSION; }
  int NextLevel() const override { return player_->GetNextLevel(); }
  void StartStage(int level, int bettingLevel) override;
  void GoToLobbyScene() override;
  void OpenStorePage() override;
  void QuitApplication() override;

 private:
  std::uint64_t playsStarted_ = 0;  // plays begun, for the seed of the next one
  std::uint64_t metaDraws_ = 0;     // seeds handed to the meta game
  class Screens;
  class PlayerInfo;

  engine::PreferenceStore& store_;
  design_data::SpecDataManager spec_;
  design_data::LocalizingStringManager texts_;
  player::SystemPlayerClock clock_;
  player::SharedPlayerDesignData design_;
  std::unique_ptr<Screens> screens_;
  // Before the player data, which reports through them.
  std::unique_ptr<NetworkPlayerServerReports> serverReports_;
  std::unique_ptr<PlayerAnalyticsRelay> analyticsRelay_;
  std::unique_ptr<lobby::PlayerMissionRelay> missionRelay_;
  std::unique_ptr<lobby::MissionTable> missionTable_;
  std::unique_ptr<lobby::MissionManager> missions_;
  std::unique_ptr<player::PlayerDataManager> player_;
  std::unique_ptr<StartupHooks> hooks_;
  void AddLobbyButtons(Application& app, engine::Node& sceneRoot);
  // The editor's level and store; after the player data (its store may hold transfers of its own).
  std::unique_ptr<MapToolModule> mapTool_;
  // The options' cloud save row: the save button's flow (sign in, open the slot, then the game-data popup).
  void OpenCloudSave();

  Application* app_ = nullptr;
  // The lobby's module (kept alive by its scene maker); the spec update refreshes its meta game indexes.
  std::weak_ptr<LobbyModule> lobby_;
  int selectedLevel_ = 0;
  int selectedBetting_ = 0;
  // The customer-service address the options' support row writes to (configuration "supportEmail").
  std::string supportEmail_ = "support@croptangle.example";
  bool languageChanged_ = false;

  std::unique_ptr<engine::HttpClient> http_;
  std::unique_ptr<server::PlayerInfoSource> playerInfo_;
  std::unique_ptr<server::AdvertisingIdProvider> adIds_;
  std::unique_ptr<server::ReachabilityVerifier> verifier_;
  std::unique_ptr<server::IRVManager> irv_;
  // Outlives the connection, which hands it the "spec" answers.
  std::unique_ptr<ServerSpecDataUpdate> specUpdate_;
  std::unique_ptr<server::NetworkManager> network_;
  std::unique_ptr<GameAnalytics> analytics_;
  // Where the shop was last opened for missing coins (the purchase report's place); NONE otherwise.
  player::Purchase_Need_Place shopOrigin_ = player::Purchase_Need_Place::NONE;
  std::unique_ptr<engine::PreferenceStore> storeFile_;
  std::unique_ptr<player::LocalStore> localStore_;
  ShopServices shopServices_;
  std::unique_ptr<LocalStoreSheet> sheet_;
  std::unique_ptr<player::PurchaseManager> purchases_;
  std::string storePage_;
  std::filesystem::path crossPromotionFolder_;
  std::unique_ptr<engine::UrlOpener> urlOpener_;
  std::unique_ptr<IReview> review_;
  std::unique_ptr<AppReviewManager> reviews_;
  std::unique_ptr<engine::HttpClient> pictureHttp_;
  std::unique_ptr<PromotionPictureCache> pictureCache_;
  std::unique_ptr<CrossPromotionManager> crossPromotion_;
  std::unique_ptr<IAdNetwork> adNetwork_;
  std::unique_ptr<AdNetworkManager> ads_;
  class HarvestAd;
  std::unique_ptr<HarvestAd> harvestAd_;
  // The cloud save's service and slot steps (after the HTTP client they send through).
  void AttachCloudSave(Application& app);
  void KeepPlayedSeconds();
  std::string serverUrl_;
  std::filesystem::path savedGamesFolder_;
  std::unique_ptr<player::ISavedGamesService> savedGames_;
  server::ServerSavedGames* serverSaves_ = nullptr;
  std::unique_ptr<player::GooglePlayManager> googlePlay_;
  std::unique_ptr<ButtonSaveGame> cloudButton_;
  double playedSeconds_ = 0;
  engine::Lifetime alive_;
};

}  // namespace croptangle::shell
