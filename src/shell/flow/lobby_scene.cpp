// The lobby scene's content and its registration.
#include "shell/flow/lobby_scene.h"

#include "design_data/spec_data.h"
#include "lobby/currency_ui.h"
#include "lobby/level_list.h"
#include "lobby/level_start.h"
#include "lobby/lobby_autoplay.h"
#include "lobby/lobby_services.h"
#include "lobby/lobby_tutorial.h"
#include "lobby/meta/lobby_meta_hooks.h"
#include "lobby/meta/meta_seams.h"
#include "lobby/popup_reward_get.h"
#include "lobby/world_map.h"
#include "play/autoplay_bot.h"
#include "shell/flow/application.h"

namespace croptangle::shell {

namespace {
// Finds the counter by node name on every call; the result is null without a map, without such a
// node, or when the node has another type.
lobby::CoinMainUI* CoinCounterOf(lobby::WorldMap* map) {
  return map ? dynamic_cast<lobby::CoinMainUI*>(map->CoinUI().Find("CoinMainUI")) : nullptr;
}
}  // namespace

LobbyModule::LobbyModule(Application& app, player::PlayerDataManager& player, engine::PreferenceStore& prefs,
                         const design_data::SpecData& spec, const design_data::LocalizingStringManager* texts,
                         LobbyOptions options)
    : app_(app),
      tutorials_(
          std::make_unique<lobby::LobbyTutorialManager>(prefs, player, [this] { return CurrentMap(); })) {
  // Fills one service set for the world map and the popups, then builds the meta game on the same
  // player, bus and tutorials, and registers the popups last because they take the finished set.
  auto s = std::make_shared<lobby::LobbyServices>();
  s->player = &player;
  s->popups = &app.Get().popups;
  s->sound = &app.Get().sound;
  s->texts = texts;
  s->bus = &bus_;
  s->prefs = &prefs;
  s->tutorials = tutorials_.get();
  // A function rather than a value, so each reader gets the background current at that moment.
  s->selectedBackground = [&app] { return app.CurrentBackground(); };
  Loading* loading = &app.Get().loading;
  s->showLoading = [loading](std::string text) { loading->ShowLoading(std::move(text)); };
  s->hideLoading = [loading] {
    if (loading->IsLoading()) loading->HideLoading();
  };
  lobby::LobbyMetaServices meta{player, prefs, bus_, app.Get().popups, spec};
  meta.tutorials = tutorials_.get();
  meta.sound = &app.Get().sound;
  meta.seed = std::move(options.seed);
  meta.farmTestPanel = options.farmTestPanel;
  decorate_ = std::move(options.decorate);
  meta.ad = options.harvestAd;
  reports_ = std::make_unique<lobby::NetMetaServerReports>(std::move(options.network));
  meta.server = reports_.get();
  meta.analytics = options.analytics;
  // Works through raw pointers to the tutorials and the reports; both members are declared before
  // meta_ and so are destroyed after it.
  meta_ = std::make_unique<lobby::LobbyMetaHooks>(meta);
  meta_->StartTimer(app.Get().engine.GetScheduler());
  s->meta = meta_.get();
  services_ = s;
  // The lobby starts the autoplay's levels from here on (see SceneLobbyWorldMap::OnCreate).
  play::AutoplayBot::SetLobbyStartsLevels(true);
  // The popups outlast a single visit, so they get a lookup instead of a counter pointer that
  // would dangle once the map is gone.
  lobby::RegisterLevelStartPopups(app.Get().popups, services_,
                                  [this]() -> lobby::CoinMainUI* { return CoinCounterOf(CurrentMap()); });
  lobby::RegisterRewardPopup(app.Get().popups, services_,
                             [this]() -> lobby::CoinMainUI* { return CoinCounterOf(CurrentMap()); });
  lobby::RegisterLevelListPopup(app.Get().popups, services_, [this] {
    lobby::WorldMap* map = CurrentMap();
    // Without a map the answer is false, so the level list sees no lock outside the lobby.
    return map && map->IsLockWorldMapUI();
  });
}

LobbyModule::~LobbyModule() {
  play::AutoplayBot::SetLobbyStartsLevels(false);
}

// The map belongs to the scene's node tree, not to the module. The lifetime reference reveals that
// it was destroyed, so leaving the lobby needs no call to clear the pointer.
lobby::WorldMap* LobbyModule::CurrentMap() const {
  return mapLife_.Alive() ? map_ : nullptr;
}

void LobbyModule::SetCurrentMap(lobby::WorldMap* map) {
  map_ = map;
  mapLife_ = map ? map->Owner() : engine::LifetimeRef{};
}

// Returns false without playing anything when no counter is found, so the caller can tell that no
// coins flew.
bool LobbyModule::PlayCoinEffect(int amount, float x, float y, float delay) {
  lobby::CoinMainUI* coins = CoinCounterOf(CurrentMap());
  if (!coins) return false;
  coins->PlayEffect(amount, {x, y}, delay);
  return true;
}

bool LobbyModule::RefreshCoinText() {
  lobby::CoinMainUI* coins = CoinCounterOf(CurrentMap());
  if (!coins) return false;
  coins->SyncText();
  return true;
}

// The indexes belong to the module and not to a scene, so new rows can be taken while no world map
// is shown.
void LobbyModule::RefreshFarmSpecData(const std::vector<design_data::SpecFarm>& rows) {
  meta_->Farms().RefreshFarmSpecData(rows);
}

void LobbyModule::RefreshStarBoxData(const std::vector<design_data::SpecStarBox>& rows) {
  meta_->StarBoxes().RefreshStarBoxData(rows);
}

// The scene keeps a plain reference to this module, which must therefore outlive it.
std::unique_ptr<SceneClass> LobbyModule::MakeScene(const SceneServices& services) {
  return std::make_unique<SceneLobbyWorldMap>(services, *this);
}

SceneLobbyWorldMap::SceneLobbyWorldMap(SceneServices services, LobbyModule& module)
    : SceneLobby(std::move(services)), module_(module) {}

// Defaulted here because destroying autoplay_ needs the complete LobbyAutoplay type, which the
// header only forward-declares.
SceneLobbyWorldMap::~SceneLobbyWorldMap() = default;

void SceneLobbyWorldMap::OnCreate() {
  if (!services_.root) return;
  // The services live in the module; the map keeps them alive while it exists.
  auto* map = services_.root->AddChild<lobby::WorldMap>(module_.Services());
  // Set before the decoration runs, so that anything it calls through CurrentMap already finds the
  // new map.
  module_.SetCurrentMap(map);
  AddRaycaster(map);
  if (module_.decorate_) module_.decorate_(*services_.root);
  if (services_.engine) {
    // The local pointer lets the quit callback capture the engine itself instead of this scene.
    engine::Engine* engine = services_.engine;
    autoplay_ = std::make_unique<lobby::LobbyAutoplay>(
        *engine, *map, [] { return play::AutoplayBot::Configured().levels > 0; },
        // The bot's own fallback start is off while the lobby runs: a level that cannot be entered from
        // here ends the run.
        [engine](const std::string&) { engine->Quit(); });
  }
}

std::shared_ptr<LobbyModule> RegisterLobby(Application& app, player::PlayerDataManager& player,
                                           engine::PreferenceStore& prefs, const design_data::SpecData& spec,
                                           const design_data::LocalizingStringManager* texts,
                                           LobbyOptions options) {
  auto module = std::make_shared<LobbyModule>(app, player, prefs, spec, texts, std::move(options));
  // The lambda's shared_ptr copy keeps the module alive for as long as the scene maker is
  // registered, even if the caller drops the returned pointer. The popup callbacks hold a bare
  // pointer to the module and depend on that.
  app.RegisterScene(E_SCENE::Lobby, [module](const SceneServices& s) { return module->MakeScene(s); });
  return module;
}

}  // namespace croptangle::shell
