// The lobby scene's content: the world map with the farming meta game on it, the lobby popups, and the lobby
// half of the autoplay. LobbyModule lives as long as the application and makes one scene object per visit.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/base/lifetime.h"
#include "engine/base/message_bus.h"
#include "shell/flow/scenes.h"

namespace croptangle::design_data {
struct SpecData;
struct SpecFarm;
struct SpecStarBox;
class LocalizingStringManager;
}  // namespace croptangle::design_data
namespace croptangle::engine {
class PreferenceStore;
class Node;
}  // namespace croptangle::engine
namespace croptangle::player {
class PlayerDataManager;
}
namespace croptangle::server {
class NetworkManager;
}
namespace croptangle::lobby {
struct LobbyServices;
class LobbyMetaHooks;
class MetaServerReports;
class MetaAnalytics;
class LobbyTutorialManager;
class WorldMap;
class LobbyAutoplay;
class HarvestRewardedAd;
class MetaAnalytics;
}  // namespace croptangle::lobby

namespace croptangle::shell {

class Application;

struct LobbyOptions {
  std::function<unsigned()> seed;  // the seeds of the meta game's random draws; empty: from the device
  bool farmTestPanel = false;      // the designers' farm test panel over the world map
  // The game server's connection, asked for at each meta-game report ("subgame/..."); empty or null: none
  // is sent.
  std::function<server::NetworkManager*()> network;
  // The meta game's analytics (null: only logged).
  lobby::MetaAnalytics* analytics = nullptr;
  // Adds the shell's own buttons over the world map (settings, the starter package) at each visit.
  std::function<void(engine::Node& root)> decorate;
  // The harvest bonus's rewarded ad (null: not offered).
  lobby::HarvestRewardedAd* harvestAd = nullptr;
};

class LobbyModule {
 public:
  // Everything handed in must outlive the module; `spec` is read when the meta game builds its indexes.
  LobbyModule(Application& app, player::PlayerDataManager& player, engine::PreferenceStore& prefs,
              const design_data::SpecData& spec, const design_data::LocalizingStringManager* texts,
              LobbyOptions options = {});
  ~LobbyModule();

  std::unique_ptr<SceneClass> MakeScene(const SceneServices& services);
  // The shown world map, or null outside the lobby.
  lobby::WorldMap* CurrentMap() const;
  void SetCurrentMap(lobby::WorldMap* map);
  const std::shared_ptr<lobby::LobbyServices>& Services() const { return services_; }
  // The lobby tutorials (the farm sets its harvest-button command here).
  lobby::LobbyTutorialManager& Tutorials() { return *tutorials_; }
  // The player record's coin outlets while the lobby is up: flying coins from a viewport point (0-1, y up)
  // into the lobby's coin counter, and the counter set to the purse. False outside the lobby.
  bool PlayCoinEffect(int amount, float x, float y, float delay);
  bool RefreshCoinText();
  // A table update from the server: the meta game's farm and star-box indexes take the new rows.
  void RefreshFarmSpecData(const std::vector<design_data::SpecFarm>& rows);
  void RefreshStarBoxData(const std::vector<design_data::SpecStarBox>& rows);

 private:
  Application& app_;
  engine::MessageBus bus_;
  std::unique_ptr<lobby::LobbyTutorialManager> tutorials_;
  std::shared_ptr<lobby::LobbyServices> services_;
  std::unique_ptr<lobby::MetaServerReports> reports_;
  std::unique_ptr<lobby::LobbyMetaHooks> meta_;
  lobby::WorldMap* map_ = nullptr;
  engine::LifetimeRef mapLife_;
  std::function<void(engine::Node& root)> decorate_;
  friend class SceneLobbyWorldMap;
};

// The lobby scene with the world map under the scene's canvas.
class SceneLobbyWorldMap : public SceneLobby {
 public:
  SceneLobbyWorldMap(SceneServices services, LobbyModule& module);
  ~SceneLobbyWorldMap() override;
  void OnCreate() override;

 private:
  LobbyModule& module_;
  std::unique_ptr<lobby::LobbyAutoplay> autoplay_;
};

// Registers the lobby's popups and scene with the application.
std::shared_ptr<LobbyModule> RegisterLobby(Application& app, player::PlayerDataManager& player,
                                           engine::PreferenceStore& prefs, const design_data::SpecData& spec,
                                           const design_data::LocalizingStringManager* texts,
                                           LobbyOptions options = {});

}  // namespace croptangle::shell
