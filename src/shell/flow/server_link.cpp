// The server connection's links to the spec tables and the player data.
#include "shell/flow/server_link.h"

#include "engine/base/logging.h"
#include "server/net_requests.h"

namespace croptangle::shell {

// Carries spec tables from a server answer to the live tables, and the game start report from the
// player data to the server. UpdateSpecData repacks an answer through FromAnswer and hands it to
// the updater, which was given this object as its outlets and so asks and notifies through the
// overrides here. The updater is the last member, so the play-scene test and the logging fallback
// exist before it is built.
ServerSpecDataUpdate::ServerSpecDataUpdate(design_data::SpecDataManager& spec,
                                           design_data::LocalizingStringManager& texts,
                                           std::function<bool()> isPlaySceneActive)
    : isPlaySceneActive_(std::move(isPlaySceneActive)), updater_(spec, texts, *this) {}

design_data::SpecDataUpdate ServerSpecDataUpdate::FromAnswer(const server::SpecDataFromServer& answer) {
  design_data::SpecDataUpdate update;
  update.map = answer.map;
  update.option = answer.option;
  update.localize = answer.localize;
  update.farm = answer.farm;
  update.starbox = answer.starbox;
  update.starpass = answer.starpass;
  update.pickgame = answer.pickgame;
  update.targetBonus = answer.targetBonus;
  update.versions = answer.versions;
  return update;
}

void ServerSpecDataUpdate::UpdateSpecData(const server::SpecDataFromServer& answer) {
  // A failure is noted by the updater; the player is shown nothing and the tables stay as they are.
  if (updater_.UpdateSpecData(FromAnswer(answer))) engine::LogDebug("spec update applied");
}

// With no test set the answer is false, as if no level were being played.
bool ServerSpecDataUpdate::IsPlaySceneActive() const {
  return isPlaySceneActive_ && isPlaySceneActive_();
}

void ServerSpecDataUpdate::RefreshFarmSpecData(const std::vector<design_data::SpecFarm>& rows) {
  if (refreshFarms) {
    refreshFarms(rows);
  } else {
    logOnly_.RefreshFarmSpecData(rows);
  }
}

void ServerSpecDataUpdate::RefreshStarBoxData(const std::vector<design_data::SpecStarBox>& rows) {
  if (refreshStarBoxes) {
    refreshStarBoxes(rows);
  } else {
    logOnly_.RefreshStarBoxData(rows);
  }
}

void NetworkPlayerServerReports::GameStart(int gid, int bettingLevel, int usedCoin, int usingFreeTicket) {
  // An unset source and a source that returns null are treated alike: the report is dropped, not
  // kept for later.
  server::NetworkManager* net = network_ ? network_() : nullptr;
  if (!net) return;
  server::NetRequest_GameStart::Request(*net, {}, gid, bettingLevel, usedCoin, usingFreeTicket != 0);
}

}  // namespace croptangle::shell
