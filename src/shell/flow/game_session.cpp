// The game session: building the managers, the first-load steps over them, the player data's screen calls
// and the optional server connection.
#include "shell/flow/game_session.h"

#include <SDL.h>

#include <algorithm>
#include <random>

#include "design_data/map_data_manager.h"
#include "design_data/options/option_data_manager.h"
#include "design_data/spec_data.h"
#include "design_data/text_key.h"
#include "engine/base/config.h"
#include "engine/base/curl_http_client.h"
#include "engine/base/logging.h"
#include "lobby/popup_reward_get.h"
#include "play/game_manager.h"
#include "server/advertising_id_provider.h"
#include "server/irv_manager.h"
#include "server/net_requests.h"
#include "server/network_manager.h"
#include "server/player_info_source.h"
#include "player/cloud_save.h"
#include "server/server_saved_games.h"
#include "player/local_store.h"
#include "player/purchase_manager.h"
#include "server/spec_data_update_handler.h"
#include "engine/base/device_identity.h"
#include "shell/flow/application.h"
#include "shell/flow/game_analytics.h"
#include "lobby/mission/mission_manager.h"
#include "lobby/mission/mission_popup.h"
#include "engine/url_opener.h"
#include "shell/services/app_review_manager.h"
#include "shell/services/cross_promotion.h"
#include "lobby/currency_ui.h"
#include "lobby/world_map.h"
#include "shell/flow/lobby_scene.h"
#include "shell/flow/map_tool_scene.h"
#include "shell/flow/server_link.h"
#include "shell/services/popup_lobby_option.h"
#include "shell/services/popup_game_data.h"
#include "shell/services/popup_notice.h"
#include "lobby/meta/meta_seams.h"
#include "shell/services/ad_network_manager.h"
#include "shell/services/popup_game_data.h"
#include "shell/services/popup_shop.h"
#include "shell/services/popup_skins.h"
#include "shell/services/stand_in_ad_network.h"
#include "shell/services/store_sheet.h"

namespace croptangle::shell {

// Fallback for GameSession::InitAdOptionValue, which calls this only while its ad manager is null.
// The manager is built in Attach, so a start-up step that runs earlier ends here and leaves
// nothing but a log line.
void StartupHooks::InitAdOptionValue() {
  engine::LogDebug("start-up: ad options (no ad network)");
}
void StartupHooks::InitFarms() {
  engine::LogDebug("start-up: farm index (no farm data manager)");
}
void StartupHooks::InitStarBoxes() {
  engine::LogDebug("start-up: star box index (no star box data manager)");
}
// Reached through GameSession::SendAppEventAppStart when no analytics object exists; with one, the
// event goes to GameAnalytics::OnAppStart instead, so a single start is never reported both ways.
void StartupHooks::SendAppEventAppStart() {
  engine::LogDebug("analytics: app start");
}
void StartupHooks::ReportFunnelAppLaunched() {
  engine::LogDebug("analytics: funnel step _01AppLaunched");
}

// The player data's calls into scenes, popups and displays.
class GameSession::Screens final : public player::PlayerScreens {
 public:
  explicit Screens(GameSession& session) : session_(session) {}

  // The choice is stored before the callback runs, and also when there is no callback, because
  // CurrentPlay later reports the level and betting level from these two fields.
  void SelectMap(int gid, int bettingLevel) override {
    session_.selectedLevel_ = gid;
    session_.selectedBetting_ = bettingLevel;
    if (session_.selectMap) {
      session_.selectMap(gid, bettingLevel);
    } else {
      engine::LogDebug("level {} at betting level {} selected (no play controller)", gid, bettingLevel);
    }
  }
  void LoadGameScene() override {
    if (Application* app = session_.app_) {
      app->Get().scenes.LoadSceneAsync(E_SCENE::Game, LoadingType::Dissolve, 0, 0);
    }
  }
  // The origin is stored before the app is checked or any popup opens. The purchase report set up
  // in Attach reads it when a purchase completes, which can be long after this call has returned.
  void OpenShop(player::Purchase_Need_Place origin) override {
    session_.shopOrigin_ = origin;
    Application* app = session_.app_;
    if (!app) return;
    PopupManager& popups = app->Get().popups;
    // The shell:: qualifier is needed: inside this method the plain name would find the method
    // itself. A true result means the shop took over; a false one falls through to the coin
    // notice.
    if (shell::OpenShop(popups, origin)) return;
    // A build without a shop: the level cannot start for want of coins.
    if (auto* notice = popups.Open<PopupNotice>(E_Popup::PopupNotice)) {
      notice->SetNoticeDescByKey(design_data::TextKey("Popup_Notice_Not_Enough_Coin"));
    }
  }
  // closeEvent goes one of two ways: the reward popup takes it when its template is registered,
  // otherwise it is called at once. Callers that continue their flow from it therefore are not
  // left waiting in a build without the popup.
  void OpenRewardPopup(const std::vector<player::RewardData>& rewards,
                       std::function<void()> closeEvent) override {
    Application* app = session_.app_;
    if (app && app->Get().popups.HasTemplate(E_Popup::PopupRewardGet)) {
      Popup* popup = app->Get().popups.Open(E_Popup::PopupRewardGet, std::move(closeEvent));
      if (auto* rewardPopup = dynamic_cast<lobby::PopupRewardGet*>(popup)) rewardPopup->SetPopup(rewards);
      return;
    }
    engine::LogDebug("{} rewards granted (no reward popup)", rewards.size());
    if (closeEvent) closeEvent();
  }
  // The lobby's coin counter shows coin changes while the lobby is up; elsewhere the screen that changed
  // the purse shows it itself.
  void PlayCoinEffect(int amount, float x, float y, float delay) override {
    // The lobby is held weakly, so it may be gone. Its PlayCoinEffect also has to return true;
    // when there is no lobby or it declines, the effect is only logged and the coin amount is not
    // touched here.
    if (auto lobby = session_.lobby_.lock(); lobby && lobby->PlayCoinEffect(amount, x, y, delay)) return;
    engine::LogDebug("coin effect {} from ({}, {}) after {} s (no coin display)", amount, x, y, delay);
  }
  void RefreshCoinText() override {
    if (auto lobby = session_.lobby_.lock(); lobby && lobby->RefreshCoinText()) return;
    engine::LogDebug("coin display refresh (no coin display)");
  }
  void SetBackgroundMusicOn(bool on) override {
    if (Application* app = session_.app_) app->Get().sound.SetBGMOn(on);
  }
  void HideBanner() override {
    if (session_.ads_) session_.ads_->HideBannerAd();
  }
  // The player learns once that progress is not being kept, and where to look.
  void ShowSaveFailure() override {
    // Logged before the app is checked, so that a failed save before Attach still leaves a trace
    // even though no popup can be opened yet.
    engine::LogError("player record: the record could not be saved in {}", session_.dataFolder);
    Application* app = session_.app_;
    if (!app) return;
    if (auto* notice = app->Get().popups.Open<PopupNotice>(E_Popup::PopupNotice)) {
      notice->SetNoticeDesc(
          session_.texts_.GetLangValueParam(design_data::TextKey("Popup_Notice_Save_Failed"), session_.dataFolder));
    }
  }
  player::PlayContext CurrentPlay() const override {
    player::PlayContext play;
    Application* app = session_.app_;
    play.inGameScene = app && app->Get().scenes.CurrentSceneType() == E_SCENE::Game;
    // The stored selection outlives the play it was made for, so it is copied only while the Game
    // scene is current. In the lobby or the editor the context keeps the default level and betting
    // level.
    if (play.inGameScene) {
      play.level = session_.selectedLevel_;
      play.bettingLevel = session_.selectedBetting_;
    }
    return play;
  }

 private:
  GameSession& session_;
};

// The harvest bonus's rewarded ad through the ad manager.
class GameSession::HarvestAd final : public lobby::HarvestRewardedAd {
 public:
  explicit HarvestAd(AdNetworkManager& ads) : ads_(ads) {}
  bool IsAvailable() const override { return true; }
  void Show(std::function<void()> onReward) override {
    ads_.ShowRewardAd(RewardADPlacement::AD_Harvest, std::move(onReward));
  }

 private:
  // Held by reference, so the manager must outlive this object. The session's destructor keeps to
  // that by resetting harvestAd_ before ads_.
  AdNetworkManager& ads_;
};

// What the server connection reads of the player record.
class GameSession::PlayerInfo final : public server::PlayerInfoSource {
 public:
  explicit PlayerInfo(player::PlayerDataManager& player) : player_(player) {}
  int UID() const override { return player_.UID(); }
  // Zero and negative ids are dropped, so an answer without a usable id cannot overwrite the one
  // in the player record.
  void SetUID(int uid) override {
    if (uid > 0) player_.SetUID(uid);
  }
  int GetNextLevel() const override { return player_.GetNextLevel(); }
  int GetMaxStage() const override { return player_.GetMaxStage(); }
  int GetStarAmount() const override { return player_.GetStarAmount(); }
  int GetCoinAmount() const override { return player_.GetCoinAmount(); }

 private:
  player::PlayerDataManager& player_;
};

// The design data is built from the tables inside spec_, so spec_ has to be constructed first,
// which depends on the member order in the class. Screens stores only a reference to the session,
// which is why it can be created while the session is still under construction.
GameSession::GameSession(engine::PreferenceStore& store, std::string tableText,
                         design_data::Language language, const player::PlayerClock* clock)
    : store_(store),
      spec_(store, std::move(tableText)),
      texts_(language),
      design_(spec_.specData(), CROPTANGLE_VERSION),
      screens_(std::make_unique<Screens>(*this)),
      hooks_(std::make_unique<StartupHooks>()) {
  // Problems in the tables are warnings only: construction goes on with whatever was loaded.
  for (const auto& problem : spec_.loadProblems()) engine::LogWarn("tables: {}", problem);
  player::PlayerDataManager::Services services;
  services.store = &store_;
  // A clock passed by the caller replaces the session's own. Only its address is handed on, so the
  // caller has to keep it alive as long as the session.
  services.clock = clock ? clock : &clock_;
  services.design = &design_;
  services.screens = screens_.get();
  // The connection is looked up on each call instead of being captured, because network_ is still
  // null here. ConnectServer fills it later, or leaves it null when there is no usable address.
  serverReports_ = std::make_unique<NetworkPlayerServerReports>([this] { return network_.get(); });
  services.server = serverReports_.get();
  // The two relays give the player data fixed addresses from the start, while the objects behind
  // them come later: StartAnalytics sets the analytics target and InitGameData the mission target.
  // Until then the relays have no target.
  analyticsRelay_ = std::make_unique<PlayerAnalyticsRelay>();
  services.analytics = analyticsRelay_.get();
  missionRelay_ = std::make_unique<lobby::PlayerMissionRelay>();
  services.missions = missionRelay_.get();
  services.appVersionNumber = player::PlayerDataManager::AppVersionNumber();
  player_ = std::make_unique<player::PlayerDataManager>(services);
  const auto& report = player_->GetLoadReport();
  if (!report.backupKey.empty()) {
    engine::LogWarn("the stored player record could not be read ({}); kept under {}", report.error,
                    report.backupKey);
  }
}

// Teardown runs from users to the things they use. The per-frame callbacks go first, then the
// services holding references to each other, and the player data is told about the quit last,
// while the store it writes to still exists.
GameSession::~GameSession() {
  // The per-frame callbacks were registered with a reference to this token. Ending it first keeps
  // the scheduler from calling into the analytics, ads or transfers while they are being destroyed
  // below.
  alive_.End();
  // The promotions' transfers point at their cache, the cache at its client.
  crossPromotion_.reset();
  pictureCache_.reset();
  pictureHttp_.reset();
  // From here on the player data may still raise events, at the latest in OnApplicationQuit below.
  // With the targets cleared, these no longer reach the analytics or the mission manager.
  if (analyticsRelay_) analyticsRelay_->SetTarget(nullptr);
  if (missionRelay_) missionRelay_->SetTarget(nullptr);
  purchases_.reset();
  sheet_.reset();
  // The harvest ad refers to the ad manager and the manager to the ad network, so they go in the
  // reverse order of their creation in Attach.
  harvestAd_.reset();
  ads_.reset();
  adNetwork_.reset();
  // The connection goes first: its transfers point at the player record.
  network_.reset();
  // Same rule as above: the manager refers to the verifier, and the verifier to the HTTP client,
  // which therefore goes last.
  irv_.reset();
  verifier_.reset();
  http_.reset();
  // Only a session with cloud save has loaded the stored play time. Without this check a session
  // that never read it would overwrite the stored total with its own unloaded value.
  if (googlePlay_) KeepPlayedSeconds();
  if (player_) player_->OnApplicationQuit();
}

// Call this before StartAnalytics and Attach, which look at http_ and network_ to decide what to
// set up. With an empty or rejected address both stay null and the session runs offline; that is a
// normal outcome, not an error for the caller.
void GameSession::ConnectServer(const engine::Config& config, std::string deviceId,
                                std::filesystem::path credentialFile) {
  // Read before the address is looked at, so the support mail address also applies in a build
  // without a server.
  supportEmail_ = config.GetString("supportEmail", supportEmail_);
  server::NetworkSettings settings = server::NetworkSettingsFromConfig(config);
  if (settings.serverUrl.empty()) return;
  if (auto valid = server::ValidateServerUrl(settings.serverUrl); !valid.ok()) {
    engine::LogWarn("server address not used: {}", valid.error());
    return;
  }
  serverUrl_ = settings.serverUrl;
  settings.deviceId = std::move(deviceId);
  settings.buildVersion = CROPTANGLE_VERSION;
  settings.credentialFile = std::move(credentialFile);
  http_ = std::make_unique<engine::CurlHttpClient>();
  // The connection takes the player info and the advertising id provider by reference, so both are
  // session members and not locals of this function.
  playerInfo_ = std::make_unique<PlayerInfo>(*player_);
  adIds_ = std::make_unique<server::NoAdvertisingIdProvider>();
  network_ = std::make_unique<server::NetworkManager>(*http_, settings, *playerInfo_, *adIds_);
  verifier_ =
      std::make_unique<server::HttpReachabilityVerifier>(*http_, network_->URL, settings.timeoutSeconds);
  irv_ = std::make_unique<server::IRVManager>(*verifier_);
}

// Belongs between ConnectServer and Attach. It takes the HTTP client as it is now, null without a
// server, and Attach wires the lobby's analytics, funnel steps and frame pump only if analytics_
// already exists.
void GameSession::StartAnalytics(const std::filesystem::path& queueFile, const engine::Config& config,
                                 const engine::DeviceInfo& device) {
  GameAnalytics::Setup setup;
  setup.queueFile = queueFile;
  setup.collectorUrl = CollectorUrlFromConfig(config);
  setup.collectorToken = config.GetString("collector.token");
  setup.deviceId = device.deviceId;
  setup.device.osDescription = device.osDescription;
  setup.device.model = device.model;
  setup.device.appVersion = CROPTANGLE_VERSION;
  setup.http = http_.get();
  AppEventSessionFacts facts;
  facts.sessionPlayCount = [this] { return static_cast<int>(playsStarted_); };
  // A farm counts as owned once its last level lies behind the player. With next level 21, a farm
  // ending at level 20 counts (20 < 21), while one ending at level 21 does not, as that level is
  // still to be cleared.
  facts.ownedFarmCount = [this] {
    int owned = 0;
    for (const auto& farm : spec_.specData().specFarms)
      if (farm.endLevel < player_->GetNextLevel()) ++owned;
    return owned;
  };
  facts.play = [this] { return screens_->CurrentPlay(); };
  analytics_ = GameAnalytics::Open(std::move(setup), *player_, player_->Clock(), std::move(facts), store_);
  // Open may return null. The relay then gets a null target and the player data's events go
  // nowhere.
  analyticsRelay_->SetTarget(analytics_ ? &analytics_->Events() : nullptr);
}

// Has to run before Attach, which reads both values once: the store page goes into the review
// service, and an empty folder means that no cross-promotion is built.
void GameSession::ConfigureOutwardLinks(const engine::Config& config, std::filesystem::path crossPromotionFolder) {
  storePage_ = StorePageUrl(config.GetString("store.pageUrl"), config.GetString("store.packageId"));
  crossPromotionFolder_ = std::move(crossPromotionFolder);
}

void GameSession::SendAppEventAppStart() {
  if (analytics_) {
    analytics_->OnAppStart();
    return;
  }
  hooks_->SendAppEventAppStart();
}

// Call this before SetFirstOwnData, so that unfinished purchases can be granted, and before
// Attach, which creates the store sheet and the purchase report only when purchases_ exists. The
// store must not be null, as it is dereferenced here.
void GameSession::SetStore(std::unique_ptr<engine::PreferenceStore> storeFile,
                           std::unique_ptr<player::LocalStore> store) {
  storeFile_ = std::move(storeFile);
  localStore_ = std::move(store);
  // The title is looked up each time it is asked for, so it follows the tables and the language in
  // use at that moment.
  localStore_->SetTitleText([this](const design_data::SpecShopProduct& row) { return texts_.GetLangValue(row.ProductNameKey()); });
  purchases_ = std::make_unique<player::PurchaseManager>(*player_, store_, *localStore_);
}

void GameSession::InitAdOptionValue() {
  if (ads_) {
    ads_->InitOptionValue();
    return;
  }
  hooks_->InitAdOptionValue();
}

// The first-time data is set before the pending purchases are handled, so that what they grant is
// added to the finished record.
void GameSession::SetFirstOwnData() {
  player_->SetFirstOwnData();
  // Purchases paid but not granted when the game last stopped are granted now, once each.
  if (purchases_) {
    if (const int granted = purchases_->ProcessPending(false); granted > 0)
      engine::LogInfo("store: {} purchase(s) left unfinished last time were granted", granted);
  }
}

void GameSession::SetMapToolStore(const engine::Config& config, std::filesystem::path dataFolder) {
  mapTool_ = std::make_unique<MapToolModule>(config, std::move(dataFolder), [this] {
    std::vector<puzzle::MapPacketData> levels;
    // The list is built anew on each call from the current tables, so the editor sees rows from a
    // later table update. Empty map slots are left out.
    for (const auto& row : spec_.specData().specMap) {
      if (!design_data::IsEmptyMapSlot(row)) levels.push_back(row);
    }
    return levels;
  });
}

// Wires the finished session to the application. ConnectServer, StartAnalytics,
// ConfigureOutwardLinks and SetStore must have run by now where they are wanted, because their
// results are tested here once. The application is kept by address and captured by reference in
// many callbacks, so it has to outlive them.
void GameSession::Attach(Application& app) {
  app_ = &app;
  // The game screen: the level handed over by StartStage, and the play's services beside the shell.
  if (!selectMap) {
    // Set only when the host has not supplied its own callback. A gid without map data selects
    // nothing, and the previously selected level stays in place.
    selectMap = [](int gid, int bettingLevel) {
      if (auto row = design_data::MapDataManager::GetMapData(gid))
        play::GameManager::SelectMap(*row, bettingLevel);
    };
  }
  app.RegisterScene(E_SCENE::Game, [this, &app](const SceneServices& scene) -> std::unique_ptr<SceneClass> {
    SceneServices services = scene;
    services.play = [this, &app](play::PlayServices& s) {
      s.player = player_.get();
      // With a fixed seed each play gets the next number, so a whole run can be repeated: a seed
      // of 100 gives 100, 101, 102 and so on. Without one the service's own seed is left as it is.
      if (playSeed) s.seed = *playSeed + playsStarted_++;
      s.preferences = &store_;
      s.network = network_.get();
      s.missions = missionRelay_.get();
      if (analytics_) s.analytics = &analytics_->Play();
      // A play-test's normal way out goes back to the editor.
      s.loadLobby = [this, &app] {
        const bool playTest = mapTool_ && mapTool_->PlayTestActive();
        app.Get().scenes.LoadSceneAsync(playTest ? E_SCENE::MapTool : E_SCENE::Lobby, LoadingType::Dissolve);
      };
      // The ad manager is looked up when the callback runs, not when it is made: this factory is
      // registered before ads_ is created further down.
      s.failLobbyInterstitial = [this] { ads_->ShowInterstitial(InterstitalADPlacement::Fail_Lobby); };
      s.skinUnlockCheck = [this, &app] { CheckSkinUnlocks(*player_, app.Get().popups); };
      s.tileArtSet = SelectedTileArtName();
    };
    // Decided each time the scene is created. A play-test gets the scene variant with its own way
    // back to the editor, any other play the ordinary game scene.
    if (mapTool_ && mapTool_->PlayTestActive()) {
      return std::make_unique<SceneGamePlayTest>(std::move(services), [&app] {
        app.Get().scenes.LoadSceneAsync(E_SCENE::MapTool, LoadingType::Dissolve);
      });
    }
    return std::make_unique<SceneGame>(std::move(services));
  });
  // The level editor, with the level it keeps across scenes; a play-test hands its level over at betting
  // level 1.
  if (!mapTool_) {
    // Without an earlier SetMapToolStore call the module is made from an empty configuration and
    // folder, because the options below take its address.
    engine::Config none;
    SetMapToolStore(none, {});
  }
  MapToolSceneOptions mapToolOptions;
  mapToolOptions.module = mapTool_.get();
  mapToolOptions.preferences = &store_;
  mapToolOptions.network = [this] { return network_.get(); };
  mapToolOptions.selectMap = [](const puzzle::MapPacketData& level) { play::GameManager::SelectMap(level, 1); };
  RegisterMapTool(app, std::move(mapToolOptions));
  // The ads: the desktop's stand-in network and the manager's pacing, stepped once a frame.
  {
    StandInAdNetwork::Settings adSettings;
    // The mode only adjusts the defaults: "instant" sets both ad durations to zero, "none" makes
    // the network report no loaded ad, and any other value leaves the settings alone.
    if (adsMode == "instant") adSettings.rewardedSeconds = adSettings.interstitialSeconds = 0;
    if (adsMode == "none") adSettings.loaded = false;
    adNetwork_ = std::make_unique<StandInAdNetwork>(app.Get().engine, &texts_, adSettings);
    AdPlayerFacts facts;
    facts.isNoAds = [this] { return player_->IsNoAds(); };
    facts.maxStage = [this] { return player_->GetMaxStage(); };
    facts.localNowSeconds = [this] { return static_cast<double>(player_->Clock().LocalNow().ToSeconds()); };
    facts.option = [](const char* key, int fallback) { return design_data::OptionDataManager::GetIntOption(key, fallback); };
    // One completed rewarded ad counts twice over: in the player's own ad counter and as progress
    // for a mission that asks for watched ads.
    facts.rewardCompleted = [this] {
      player_->AddRewardAdCompleteCount();
      missionRelay_->PlayEvent(player::MissionEvent::Watch_Ad, 1);
    };
    PopupManager* popups = &app.Get().popups;
    facts.notLoaded = [popups] {
      if (auto* notice = popups->Open<PopupNotice>(E_Popup::PopupNotice))
        notice->SetNoticeDescByKey(design_data::TextKey("Popup_Notice_Ads_Not_Loaded"));
    };
    ads_ = std::make_unique<AdNetworkManager>(*adNetwork_, std::move(facts));
    harvestAd_ = std::make_unique<HarvestAd>(*ads_);
    // Runs on unscaled time, so slowing or pausing the game clock does not change the ad pacing.
    // The second argument tells the manager whether a level is on screen.
    app.Get().engine.GetScheduler().EveryFrame(
        [this, &app](double dt) { ads_->Update(dt, app.Get().scenes.CurrentSceneType() == E_SCENE::Game); },
        alive_.Ref(), engine::TimeKind::Unscaled);
  }
  // The lobby: the world map with the meta game, and its popups (the maker keeps the module alive).
  // With a seed for the plays, the meta game's draws follow it too (reproducible autoplay runs).
  LobbyOptions lobbyOptions;
  // Without a play seed each request draws a fresh random number. With one, the base is the seed
  // mixed with a constant, which keeps it apart from the play seeds, and each further request adds
  // 7919: base, base + 7919, base + 15838. The cast keeps what fits into an unsigned.
  lobbyOptions.seed = [this]() -> unsigned {
    if (!playSeed) return std::random_device{}();
    return static_cast<unsigned>((*playSeed ^ 0x6d657461u) + 7919u * metaDraws_++);
  };
  lobbyOptions.farmTestPanel = farmTestPanel;
  lobbyOptions.network = [this] { return network_.get(); };
  if (analytics_) {
    lobbyOptions.analytics = &analytics_->Meta();
    app.funnelSteps = [this](std::string_view step) { analytics_->ReportFunnelStep(step); };
    // The collector's sends, and the completions of its own transfers, once a frame.
    app.Get().engine.GetScheduler().EveryFrame(
        [this, &app](double) { analytics_->Pump(app.Get().engine.GetClock().UnscaledTime()); }, alive_.Ref(),
        engine::TimeKind::Unscaled);
  }
  lobbyOptions.decorate = [this, &app](engine::Node& root) { AddLobbyButtons(app, root); };
  // A plain pointer to an object the session owns, so the ad block above has to come before the
  // lobby's registration.
  lobbyOptions.harvestAd = harvestAd_.get();
  lobby_ = RegisterLobby(app, *player_, store_, spec_.specData(), &texts_, std::move(lobbyOptions));
  // The shop and its packages, selling through the store's sheet drawn over everything.
  if (purchases_) {
    // The sheet needs the engine, which is why it is made here and not in SetStore. The store gets
    // only its address; the session keeps ownership.
    sheet_ = std::make_unique<LocalStoreSheet>(app.Get().engine, &texts_);
    localStore_->SetSheet(sheet_.get());
  }
  ShopServices shop;
  shop.player = player_.get();
  shop.purchases = purchases_.get();
  shop.popups = &app.Get().popups;
  shop.shopRows = &spec_.specData().specShopProduct;
  shop.coinEffect = [this](int amount) { screens_->PlayCoinEffect(amount, 0.5f, 0.5f, 0); };
  shop.showDailyAdCoin = [this](std::function<void()> earned) {
    return ads_->ShowRewardAd(RewardADPlacement::Daily_AD_Coin, std::move(earned));
  };
  // The copy is for AddLobbyButtons, which needs the same services for the starter package button
  // when a lobby is decorated later on.
  shopServices_ = shop;
  RegisterShopPopups(app.Get().popups, shop);
  // The purchase report, once the bought product was granted and saved.
  if (purchases_ && analytics_) {
    purchases_->onPurchased = [this](const design_data::SpecShopProduct& row, const player::StoreProduct&) {
      // The origin is cleared after the report, so a later purchase that did not come through
      // OpenShop is not credited to the place of this one.
      analytics_->Events().SendAppEventPurchase(row.product_name, shopOrigin_, row.price);
      shopOrigin_ = player::Purchase_Need_Place::NONE;
    };
  }
  // Links to the outside: the rate button's store page and the cross-promotion with its picture cache.
  urlOpener_ = std::make_unique<engine::UrlOpener>(app.Get().engine.Headless());
  review_ = std::make_unique<Review_Desktop>(*urlOpener_, storePage_);
  reviews_ = std::make_unique<AppReviewManager>(*player_, *review_);
  // Needs both a server to ask for the targets and a folder for the pictures. Otherwise
  // crossPromotion_ stays null, and the lobby button and the load request below are skipped.
  if (network_ && !crossPromotionFolder_.empty()) {
    engine::CurlHttpClient::Options pictureOptions;
    // The pictures get a client of their own because its limit on the body size is the cache's
    // largest picture, which should not apply to the game server's answers.
    pictureOptions.maxBodyBytes = PromotionPictureCache::kMaxPictureBytes;
    pictureHttp_ = std::make_unique<engine::CurlHttpClient>(pictureOptions);
    pictureCache_ = std::make_unique<PromotionPictureCache>(crossPromotionFolder_, *pictureHttp_);
    CrossPromotionManager::Services xpromo;
    xpromo.requestTargets = [this](std::function<void(std::vector<CrossPromotionTarget>)> answer) {
      if (!network_) return;
      server::NetRequest_CrossPromotion::Request(*network_, [answer = std::move(answer)](
                                                                const server::ResPacketCrossPromotion& res) {
        std::vector<CrossPromotionTarget> targets;
        // The values are matched by position, so this line depends on the field order of
        // CrossPromotionTarget: link, banner, icon, popup.
        for (const auto& t : res.targets) targets.push_back({t.link, t.banner, t.icon, t.popup});
        answer(std::move(targets));
      });
    };
    xpromo.cache = pictureCache_.get();
    engine::Engine* engine = &app.Get().engine;
    xpromo.makeTexture = [engine](SDL_Surface* surface) { return engine->GetRenderer().CreateTexture(surface); };
    xpromo.opener = urlOpener_.get();
    xpromo.popups = &app.Get().popups;
    crossPromotion_ = std::make_unique<CrossPromotionManager>(std::move(xpromo));
    CrossPromotionManager* manager = crossPromotion_.get();
    app.Get().popups.SetTemplate(
        E_Popup::PopupCrosspromotion,
        {[manager] { return std::make_unique<PopupCrosspromotion>(*manager); }, {900, 1300}});
    // The picture client's completions are delivered only by this call; the dispatcher for http_
    // further down does not cover them.
    app.Get().engine.GetScheduler().EveryFrame([this](double) { pictureHttp_->DispatchCompletions(); },
                                               alive_.Ref(), engine::TimeKind::Unscaled);
  }
  SkinServices skins;
  skins.player = player_.get();
  skins.popups = &app.Get().popups;
  skins.sound = &app.Get().sound;
  skins.atlas = app.MakeSceneServices().atlas;
  skins.background = backgroundByName;
  skins.openShop = [this] { screens_->OpenShop(player::Purchase_Need_Place::NONE); };
  RegisterSkinPopups(app.Get().popups, skins);
  AttachCloudSave(app);
  // A popup template that is already registered wins, and none of the option services below are
  // then set up.
  if (!app.Get().popups.HasTemplate(E_Popup::PopupLobbyOption)) {
    OptionServices options;
    options.player = player_.get();
    options.texts = &texts_;
    options.deviceId = deviceId;
    options.rate = [this] { reviews_->OnClickRate(); };
    if (analytics_) {
      options.analyticsEnabled = [this] { return analytics_->IsEnabled(); };
      options.setAnalyticsEnabled = [this](bool on) { analytics_->SetEnabled(on); };
    }
    PopupManager* popups = &app.Get().popups;
    // This has to come after AttachCloudSave, which registers the cloud save popups. Where none
    // are registered the callback stays empty and the options show no row.
    if (popups->HasTemplate(E_Popup::PopupGameData)) options.cloudSave = [this] { OpenCloudSave(); };
    // Support: a mail to the customer service in the system's mail client.
    options.support = [this] {
      const std::string url = "mailto:" + supportEmail_;
      if (SDL_OpenURL(url.c_str()) != 0) engine::LogWarn("support: no mail client opened ({})", SDL_GetError());
    };
    // A new language is remembered, and the screen below is rebuilt in it once the popup has closed.
    options.languageChanged = [this](design_data::Language language) {
      // Flushed at once, so the choice is kept even if the game ends abruptly. The flag leaves the
      // rebuild to the closed callback, since reloading now would pull the scene away from under
      // the open popup.
      store_.SetString(kLanguageKey, std::string(design_data::LanguageCode(language)));
      store_.Flush();
      languageChanged_ = true;
    };
    // Only a lobby is reloaded; in another scene the flag is cleared and nothing is rebuilt.
    // Closing the popup without a language change does nothing.
    options.closed = [this, &app] {
      if (!languageChanged_) return;
      languageChanged_ = false;
      if (app.Get().scenes.CurrentSceneType() == E_SCENE::Lobby)
        app.Get().scenes.LoadSceneAsync(E_SCENE::Lobby, LoadingType::Fade_Default);
    };
    app.Get().popups.SetTemplate(
        E_Popup::PopupLobbyOption,
        {[options] { return std::make_unique<PopupLobbyOption>(options); }, {940, 1460}});
  }
  // ConnectServer creates http_, network_ and irv_ together, so this one test covers all three.
  // The first requests go out at the very end, once the dispatcher and the services that take
  // their answers are in place.
  if (http_) {
    // Completions of the transfers are delivered on the main thread, once per frame.
    app.Get().engine.GetScheduler().EveryFrame([this](double) { http_->DispatchCompletions(); }, alive_.Ref(),
                                               engine::TimeKind::Unscaled);
    network_->Start();
    irv_->Verify();
    if (crossPromotion_) crossPromotion_->LoadCrossPromotion();
  }
}

// Picks where saves are kept: a configured server wins over a local folder, and with neither there
// is no cloud save. It returns early when a manager exists or the popup is already registered, so
// a second call does not replace a running setup.
void GameSession::AttachCloudSave(Application& app) {
  if (googlePlay_ || app.Get().popups.HasTemplate(E_Popup::PopupGameData)) return;
  if (http_ && !serverUrl_.empty()) {
    auto service = std::make_unique<server::ServerSavedGames>(*http_, serverUrl_);
    // A second, non-owning pointer to the object that savedGames_ owns. It is set only for the
    // server, and its being non-null later selects the sign-in path.
    serverSaves_ = service.get();
    savedGames_ = std::move(service);
  } else if (!savedGamesFolder_.empty()) {
    savedGames_ = std::make_unique<player::LocalFolderSavedGames>(savedGamesFolder_);
  } else {
    return;  // no cloud save in this build: the options show no row for it
  }
  googlePlay_ = std::make_unique<player::GooglePlayManager>(*savedGames_);
  googlePlay_->Init();
  // Play time: what the store kept plus the frames of this run.
  playedSeconds_ = static_cast<double>(store_.GetInt(kPlayedSecondsKey, 0));
  // Counts on from the stored total: 3600 stored seconds and 90 seconds of frames give 3690.
  // Unscaled time is used, so the count follows real time and not the game's speed.
  app.Get().engine.GetScheduler().EveryFrame([this](double dt) { playedSeconds_ += dt; }, alive_.Ref(),
                                             engine::TimeKind::Unscaled);
  // Stores the total before returning it, so the value that goes into a cloud copy and the one in
  // the local store come from the same moment.
  googlePlay_->playedSeconds = [this] {
    KeepPlayedSeconds();
    return playedSeconds_;
  };

  PopupManager* popups = &app.Get().popups;
  Loading* loading = &app.Get().loading;
  CloudSaveServices services;
  services.manager = googlePlay_.get();
  services.player = player_.get();
  services.popups = popups;
  services.showLoading = [this, loading] { loading->ShowLoading(texts_.GetLangValue("UI_Common_Loading")); };
  services.hideLoading = [loading] {
    if (loading->IsLoading()) loading->HideLoading();
  };
  services.toLobby = [&app] { app.Get().scenes.LoadSceneAsync(E_SCENE::Lobby, LoadingType::Fade_Default, 0, 0); };
  // The loaded copy's time replaces the running count and is not added to it: with 3690 seconds
  // here and 5000 in the copy, counting goes on from 5000.
  services.loaded = [this](double played) {
    // The copy's play time goes on from here.
    playedSeconds_ = played;
    KeepPlayedSeconds();
  };
  PopupCloudSignIn::Attempt attempt;
  if (serverSaves_) {
    server::ServerSavedGames* saves = serverSaves_;
    services.accountName = [saves] { return saves->PlayerName(); };
    attempt = [saves](const std::string& name, const std::string& password,
                      std::function<void(CloudSignInAnswer)> answer) {
      saves->SignInWithPassword(name, password, [answer = std::move(answer)](server::CloudSignInResult result) {
        // A newly created account counts as signed in. A wrong password keeps its own answer so
        // that the popup can tell it apart; everything else becomes a plain failure.
        switch (result) {
          case server::CloudSignInResult::SignedIn:
          case server::CloudSignInResult::Created:
            return answer(CloudSignInAnswer::SignedIn);
          case server::CloudSignInResult::WrongPassword:
            return answer(CloudSignInAnswer::WrongPassword);
          default:
            return answer(CloudSignInAnswer::Failed);
        }
      });
    };
    // The service asks for a name and a password through the sign-in popup, over the loading overlay's place.
    saves->signInPrompt = [popups, loading, services](std::function<void(bool)> done) {
      // The overlay is taken down so the popup can be used, and shown again only after a
      // successful sign-in, while the service carries on. If the popup cannot be opened,
      // done(false) is still called, so the service is not left waiting.
      loading->HideLoading();
      auto* popup = popups->Open<PopupCloudSignIn>(E_Popup::PopupCloudSignIn);
      if (!popup) return done(false);
      popup->SetDone([done = std::move(done), services](bool ok) {
        if (ok && services.showLoading) services.showLoading();
        done(ok);
      });
    };
  } else {
    services.accountName = [this] { return texts_.GetLangValue("Popup_GameData_Local_Account"); };
  }
  // For a local folder the attempt is an empty function, as there is no account to sign in to.
  RegisterCloudSavePopups(*popups, services, std::move(attempt));
  cloudButton_ = std::make_unique<ButtonSaveGame>(services);
}

// Only whole seconds are stored, so 12.9 becomes 12. The running count keeps its fraction, which
// means repeated calls during a run do not add up a rounding loss.
void GameSession::KeepPlayedSeconds() {
  store_.SetInt(kPlayedSecondsKey, static_cast<std::int64_t>(playedSeconds_));
}

void GameSession::OpenCloudSave() {
  if (cloudButton_) cloudButton_->OnClick();
}

// Runs as the lobby's decorate callback, so its nodes belong to that lobby and are built again for
// the next one. If no map is shown, the buttons hang on the scene root.
void GameSession::AddLobbyButtons(Application& app, engine::Node& sceneRoot) {
  // The round buttons sit on the lobby's top bar, in its left corner beside the level list's button; the
  // starter package's gift in the bar's right corner. Nothing of the map lies under them. They belong to
  // the map's top group, so that they slide away with the counters (a harvest tutorial, a first clear).
  auto shown = lobby_.lock();
  lobby::WorldMap* shownMap = shown ? shown->CurrentMap() : nullptr;
  engine::Node& root = shownMap ? shownMap->TopUI() : sceneRoot;
  PopupManager* popups = &app.Get().popups;
  SoundManager* sound = &app.Get().sound;
  // A round button of the bar's left corner that opens a popup.
  auto roundButton = [&root, popups, sound](const char* name, ButtonTone tone, int cell, const char* picture,
                                            float pictureSize, E_Popup kind) {
    constexpr float kSize = lobby::WorldMap::kCornerButtonSize;
    auto* b = root.AddChild<engine::Button>(name, ButtonStyle(tone));
    b->SetAlignment({0, 0});
    b->SetSize({kSize, kSize});
    b->SetPosition(lobby::WorldMap::LeftCornerCell(cell));
    // Half the edge length as corner radius turns the square button into a circle.
    b->Style().radius = kSize / 2;
    b->Style().border = engine::Color::Rgb(255, 255, 255);
    b->Style().borderWidth = 5;
    b->SetLabel(picture, pictureSize);
    b->SetOnClick([popups, sound, kind] {
      sound->PlaySFX(E_SFX::kw_ui_click);
      popups->OpenUnlessOnTop(kind);
    });
    return b;
  };
  roundButton("btnSetting", ButtonTone::Secondary, 0, "\u2699", 60, E_Popup::PopupLobbyOption);
  // The tile-art and background lists.
  roundButton("btnSkin", ButtonTone::Danger, 1, "\U0001F3A8", 54, E_Popup::PopupSelectTileArt);
  ShopServices packServices = shopServices_;
  // The offer opens by itself once the lobby has settled: the dissolve from the last screen over, no popup
  // open, the world map's result sequence and a full star box's reward sequence (the map is locked for it)
  // played, and no reward coins in the air.
  packServices.screenSettled = [&app, lobby = lobby_] {
    // Evaluated whenever the package button asks, with the lobby held weakly so that the button
    // does not keep it alive. A scene switch or an open popup alone is enough to hold the offer
    // back.
    if (app.Get().scenes.IsSwitching() || app.Get().popups.GetOpendPopupCount() > 0) return false;
    auto module = lobby.lock();
    lobby::WorldMap* map = module ? module->CurrentMap() : nullptr;
    // Without a map there is no sequence to wait for, so the screen counts as settled.
    if (map == nullptr) return true;
    const auto* coins = dynamic_cast<const lobby::CoinMainUI*>(map->CoinUI().Find("CoinMainUI"));
    return !map->Busy() && !map->IsLockWorldMapUI() && !(coins && coins->IsPlayingAnimation());
  };
  auto* pack = root.AddChild<StartPackageBtn>(packServices);
  pack->SetAlignment({0, 0});
  pack->SetPivot({0, 0});
  // Scales the button to the width of the corner: a button 200 wide in a corner of 100 would get
  // 0.5. With the pivot at its top left, that point stays on the corner's origin whatever the
  // scale.
  pack->SetScale(lobby::WorldMap::kRightCornerSize / pack->Size().x);
  pack->SetPosition(lobby::WorldMap::RightCornerOrigin());

  // The daily missions beside the level list's button, with the badge of finished missions (only while the module is on).
  auto lobby = lobby_.lock();
  if (missions_ && missions_->IsActive() && lobby) {
    // This function runs for each new lobby, but the popup's template is registered only the first
    // time.
    if (!popups->HasTemplate(E_Popup::PopupMission)) {
      lobby::MissionOutlets outlets;
      if (ads_) {
        AdNetworkManager* ads = ads_.get();
        outlets.showRefreshAd = [ads](std::function<void()> onReward) {
          ads->ShowRewardAd(RewardADPlacement::Refresh_Mission, std::move(onReward));
        };
      }
      lobby::RegisterMissionPopup(*popups, lobby->Services(), *missions_, std::move(outlets));
    }
    // Cells 0 and 1 hold the settings and skin buttons made above; cell 2 is not filled here.
    auto* mission = roundButton("btnMission", ButtonTone::Primary, 3, "\U0001F4CB", 54, E_Popup::PopupMission);
    auto* badge = mission->AddChild<lobby::MissionNotice>(*missions_);
    badge->SetAlignment({1, 0});
    badge->SetPosition({10, -10});
  }
  // One of the maker's other games, when the server promoted any (hidden otherwise).
  if (crossPromotion_) {
    auto* promo = root.AddChild<CrossPromotionButton>("btnCrossPromotion", *crossPromotion_, XPMSource::Icon);
    // On the top bar between the coin and star counters.
    promo->SetAlignment({0.5f, 0});
    promo->SetSize({110, 110});
    promo->SetPosition({0, 30});
    promo->Style().radius = 34;
    promo->Style().border = engine::Color::Rgb(255, 255, 255);
    promo->Style().borderWidth = 6;
    // There is one onChanged slot and each new lobby overwrites it. The liveness check covers the
    // time after a lobby has gone, when the manager may still report a change for a button that no
    // longer exists.
    crossPromotion_->onChanged = [promo, alive = promo->Owner()] {
      if (alive.Alive()) promo->Refresh();
    };
    // The promotions may have arrived before this button was made, in which case no change would
    // be reported for it, so it is brought up to date once by hand.
    promo->Refresh();
  }
}

// Gives an empty name when the selected id is not in the design data, for example after the item
// was taken out of the tables.
std::string GameSession::SelectedTileArtName() const {
  const int id = player_->GetSelectedTileArtID();
  for (const auto& skin : design_.TileArts()) {
    if (skin.id == id) return skin.sourceName;
  }
  return {};
}

// Unlike the tile art, this always gives a usable name: an unknown id or a background without a
// source name ends at "meadow".
std::string GameSession::SelectedBackgroundName() const {
  const int id = player_->GetSelectedBackgroundID();
  for (const auto& skin : design_.Backgrounds()) {
    if (skin.id == id && !skin.sourceName.empty()) return skin.sourceName;
  }
  return "meadow";
}

NetStatus GameSession::CurrentNetStatus() const {
  if (!irv_) return NetStatus::Offline;
  // The two enums are separate types converted through their number, so their values must stay in
  // the same order. A change to one has to be made in the other too.
  return static_cast<NetStatus>(static_cast<int>(irv_->CurrentNetStatus()));
}

void GameSession::InitOption() {
  design_data::OptionDataManager::InitOption(spec_.specData().specOption);
}

void GameSession::InitMapDataList() {
  design_data::MapDataManager::InitMapDataList(spec_.specData().specMap);
}

// May run again with new tables. The design data is refreshed first, then the missions are rebuilt
// in order: relay target cleared, old manager destroyed, table replaced, new manager made. The
// manager refers to the table, so replacing the table earlier would leave it pointing at freed
// memory.
void GameSession::InitGameData() {
  design_.Refresh();
  // The mission index, then the day's missions (the module stays empty while it is switched off).
  missionRelay_->SetTarget(nullptr);
  missions_.reset();
  missionTable_ = std::make_unique<lobby::MissionTable>(
      lobby::MissionTable::Build(spec_.specData().specMission, CROPTANGLE_VERSION));
  // A play seed makes the missions repeatable as well; the constant keeps their sequence apart
  // from that of the plays. Otherwise the seed is random.
  const std::uint64_t missionSeed = playSeed ? (*playSeed ^ 0x6d697373u) : std::random_device{}();
  missions_ = std::make_unique<lobby::MissionManager>(*player_, *missionTable_, missionSeed);
  missions_->Init();
  // While the module is switched off the relay stays without a target, so mission events from the
  // player data have no effect.
  if (missions_->IsActive()) missionRelay_->SetTarget(missions_.get());
  hooks_->InitGameData();
}

// An unknown key gives no value, so the caller can choose its own fallback instead of showing
// whatever the text table returns for a missing key.
std::optional<std::string> GameSession::LocalizedText(std::string_view key) const {
  if (!texts_.HasKey(key)) return std::nullopt;
  return texts_.GetLangValue(key);
}

void GameSession::InitLocalizing() {
  texts_.InitLocalizing(spec_.specData().specLocalize);
}

void GameSession::SaveSpecData() {
  if (!spec_.SaveSpecData())
    engine::LogWarn("the spec tables could not be saved; the next start tries again");
}

// Does nothing offline. The handler is made on the first call and kept as a member, because the
// request takes it by reference and its answer arrives after this function has returned.
void GameSession::RequestSpecData() {
  if (!network_) return;
  if (!specUpdate_) {
    specUpdate_ = std::make_unique<ServerSpecDataUpdate>(
        spec_, texts_, [this] { return app_ && app_->Get().scenes.CurrentSceneType() == E_SCENE::Game; });
    // Both refresh callbacks look the lobby up when the answer arrives; if it is gone by then, the
    // new rows are not passed on to it.
    specUpdate_->refreshFarms = [this](const std::vector<design_data::SpecFarm>& rows) {
      if (auto lobby = lobby_.lock()) lobby->RefreshFarmSpecData(rows);
    };
    specUpdate_->refreshStarBoxes = [this](const std::vector<design_data::SpecStarBox>& rows) {
      if (auto lobby = lobby_.lock()) lobby->RefreshStarBoxData(rows);
    };
  }
  // The answer is applied whenever it arrives, in whatever scene is then active.
  server::NetworkHelper::NetRequest_SpecData(*network_, spec_.specData().specDataVersion, *specUpdate_);
}

// No value means that there is no server or no list from it yet; an empty list means that the
// server answered without any rules.
std::optional<std::vector<MobileVersionRule>> GameSession::MobileVersions() const {
  if (!network_ || !network_->mobileVersion) return std::nullopt;
  std::vector<MobileVersionRule> rules;
  for (const auto& v : *network_->mobileVersion) {
    // Filled by position, so the order here has to match the fields of MobileVersionRule.
    rules.push_back({v.id, v.osName, v.updateVersion, v.isForceUpdate, v.isChooseUpdate, v.bundleVersion});
  }
  return rules;
}

// A scene override takes precedence and the level is not started at all. A refused start ends in
// the lobby, so the player is never left on the previous screen; on success nothing more is loaded
// from here.
void GameSession::StartStage(int level, int bettingLevel) {
  if (sceneOverride) {
    GoToLobbyScene();
    return;
  }
  if (!player_->StartStage(level, bettingLevel)) {
    engine::LogWarn("level {} could not be started; going to the lobby", level);
    GoToLobbyScene();
  }
}

// This is where the override takes effect: it replaces the lobby as the target. Before Attach the
// call does nothing.
void GameSession::GoToLobbyScene() {
  if (!app_) return;
  app_->Get().scenes.LoadSceneAsync(sceneOverride.value_or(E_SCENE::Lobby), LoadingType::Dissolve, 0, 0);
}

// The review service is made in Attach with the page set by ConfigureOutwardLinks; an earlier
// request is only logged.
void GameSession::OpenStorePage() {
  if (review_) {
    review_->GoToReview_URL({});
  } else {
    engine::LogInfo("store page requested before the links were set up");
  }
}

void GameSession::QuitApplication() {
  if (app_) app_->Get().engine.Quit();
}

}  // namespace croptangle::shell
