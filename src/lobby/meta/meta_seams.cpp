// The logging defaults of the meta game's outward calls, and the reports through the game server's client.
#include "lobby/meta/meta_seams.h"

#include <string>

#include "engine/base/logging.h"
#include "server/net_requests.h"

namespace croptangle::lobby {
namespace {

// Joins the rewards into one text for the log lines below, each as its type name, a space and its
// amount. Amounts 5 and 2 give "<name> 5, <name> 2"; an empty list gives an empty text.
std::string Describe(const std::vector<RewardData>& rewards) {
  std::string s;
  for (const auto& r : rewards) {
    // Each entry leaves at least a space and a number behind, so the text is empty only before the
    // first reward and no comma leads the list.
    if (!s.empty()) s += ", ";
    s += std::string(design_data::RewardTypeName(r.type)) + " " + std::to_string(r.amount);
  }
  return s;
}

}  // namespace

void LoggingMetaServerReports::Harvest(const std::vector<RewardData>& rewards) {
  engine::LogDebug("subgame/harvest not sent (no server): {}", Describe(rewards));
}
void LoggingMetaServerReports::PickGame(const std::vector<RewardData>& rewards) {
  engine::LogDebug("subgame/pick not sent (no server): {}", Describe(rewards));
}
// The log names the tier before the coins, the reverse of the parameter order.
void LoggingMetaServerReports::StarPass(const std::vector<RewardData>& rewards, int coin, int starPassID) {
  engine::LogDebug("subgame/starpass not sent (no server): tier {}, coin {}, {}", starPassID, coin,
                   Describe(rewards));
}

void NetMetaServerReports::Harvest(const std::vector<RewardData>& rewards) {
  // Returning the request's void call ends the method here, so a report goes either to the server
  // or to the log, not to both.
  if (server::NetworkManager* net = Network()) return server::NetRequest_Harvest::Request(*net, {}, rewards);
  offline_.Harvest(rewards);
}
void NetMetaServerReports::PickGame(const std::vector<RewardData>& rewards) {
  if (server::NetworkManager* net = Network()) return server::NetRequest_PickGame::Request(*net, {}, rewards);
  offline_.PickGame(rewards);
}
void NetMetaServerReports::StarPass(const std::vector<RewardData>& rewards, int coin, int starPassID) {
  // Network() is asked once and its answer kept for this report; a connection made later serves
  // the next report, and a report that was logged is not sent again.
  if (server::NetworkManager* net = Network())
    return server::NetRequest_StarPass::Request(*net, {}, rewards, coin, starPassID);
  offline_.StarPass(rewards, coin, starPassID);
}

void LoggingMetaAnalytics::StarBonus(int id) {
  engine::LogDebug("analytics StarBonus {}", id);
}
void LoggingMetaAnalytics::FunnelClearPumpkinFarm() {
  engine::LogDebug("analytics funnel Clear_Pumpkin_Farm");
}
void LoggingMetaAnalytics::FunnelOpenStarBox() {
  engine::LogDebug("analytics funnel Open_Star_Box");
}

// The reward callback is left unnamed and dropped, so no bonus can be granted through this
// default.
void NoHarvestRewardedAd::Show(std::function<void()>) {
  engine::LogDebug("harvest rewarded ad asked for, but no ad network is set up");
}

// Returning false tells the caller that nothing was started, in line with CurrentTutorialType(),
// which stays at NONE here.
bool LoggingLobbyTutorials::TutorialStart(LobbyTutorialType kind) {
  engine::LogDebug("lobby tutorial {} not started (no tutorial manager)", static_cast<int>(kind));
  return false;
}
void LoggingLobbyTutorials::TutorialComplete(LobbyTutorialType kind) {
  engine::LogDebug("lobby tutorial {} complete (no tutorial manager)", static_cast<int>(kind));
}
void LoggingLobbyTutorials::TutorialHide(LobbyTutorialType kind) {
  engine::LogDebug("lobby tutorial {} hide (no tutorial manager)", static_cast<int>(kind));
}

void LoggingMetaWorldMap::OnStarBoxWorkComplete() {
  engine::LogDebug("star box work complete (no world map)");
}

}  // namespace croptangle::lobby
