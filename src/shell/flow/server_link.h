// The links between the server connection and the game's managers: "spec" answers applied to the live
// tables by the spec updater, and the player data's "game/start" report sent to the server.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "design_data/spec_data_updater.h"
#include "player/player_outlets.h"
#include "server/spec_data_update_handler.h"

namespace croptangle::server {
class NetworkManager;
}

namespace croptangle::shell {

// Receives each readable "spec" answer and hands its tables to the SpecDataUpdater. Whether a level is being
// played is asked of `isPlaySceneActive`; the lobby's farm and star-box indexes are refreshed through the two
// hooks once their owner sets them (unset, the refresh is only noted in the debug log).
class ServerSpecDataUpdate final : public server::SpecDataUpdateHandler,
                                   public design_data::SpecDataUpdateOutlets {
 public:
  // `spec` and `texts` must outlive this object.
  ServerSpecDataUpdate(design_data::SpecDataManager& spec, design_data::LocalizingStringManager& texts,
                       std::function<bool()> isPlaySceneActive);

  void UpdateSpecData(const server::SpecDataFromServer& answer) override;

  bool IsPlaySceneActive() const override;
  void RefreshFarmSpecData(const std::vector<design_data::SpecFarm>& rows) override;
  void RefreshStarBoxData(const std::vector<design_data::SpecStarBox>& rows) override;

  std::function<void(const std::vector<design_data::SpecFarm>&)> refreshFarms;
  std::function<void(const std::vector<design_data::SpecStarBox>&)> refreshStarBoxes;

  // The tables of a server answer as the updater takes them (the forbidden words are never taken).
  static design_data::SpecDataUpdate FromAnswer(const server::SpecDataFromServer& answer);

 private:
  std::function<bool()> isPlaySceneActive_;
  design_data::LoggingSpecDataUpdateOutlets logOnly_;
  design_data::SpecDataUpdater updater_;
};

// The player data's server reports over the connection; with no connection nothing is sent. The connection
// is asked for at each report, so it may be made after the player data.
class NetworkPlayerServerReports final : public player::PlayerServerReports {
 public:
  explicit NetworkPlayerServerReports(std::function<server::NetworkManager*()> network)
      : network_(std::move(network)) {}
  void GameStart(int gid, int bettingLevel, int usedCoin, int usingFreeTicket) override;

 private:
  std::function<server::NetworkManager*()> network_;
};

}  // namespace croptangle::shell
