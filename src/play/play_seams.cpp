// The default outlets of the play screen (debug logs) and the server reports through the request builders.
#include "engine/base/logging.h"
#include "play/play_services.h"
#include "shell/services/popup_notice.h"
#include "shell/services/popup_shop.h"

namespace croptangle::play {

// Carries the play's events out to the log, the server, the lobby, the shop and the mission
// tracker. The logging classes turn each call into a debug line, while the network reports forward
// the same arguments to the request builders through net_. Navigation uses the popup manager,
// lobby callback and mission tracker given at construction, and falls back when one is absent.
void LoggingPlayServerReports::GameEnd(int gid, int star, double clearTime, int status,
                                       const server::NetPlayParam&) {
  engine::LogDebug("play: game/end level {} stars {} time {} status {}", gid, star, clearTime, status);
}

// Logs the number of board cells, not their contents.
void LoggingPlayServerReports::SnapShot(int gid, const server::NetPlayParam& param) {
  engine::LogDebug("play: game/snapshot level {} with {} board cells", gid, param.boardCells.size());
}

void NetworkPlayServerReports::GameEnd(int gid, int star, double clearTime, int status,
                                       const server::NetPlayParam& param) {
  server::NetRequest_GameEnd::Request(net_, {}, gid, star, clearTime, status, param);
}

void NetworkPlayServerReports::SnapShot(int gid, const server::NetPlayParam& param) {
  server::NetRequest_SnapShot::Request(net_, {}, gid, param);
}

void LoggingPlayAnalytics::GameStart(int level, int bettingLevel) {
  engine::LogDebug("play: analytics game start level {} betting {}", level, bettingLevel);
}
void LoggingPlayAnalytics::GameClear(int level, int stars, int bettingLevel, const PlayParameter&) {
  engine::LogDebug("play: analytics game clear level {} stars {} betting {}", level, stars, bettingLevel);
}
void LoggingPlayAnalytics::GameFail(int level, int bettingLevel, const PlayParameter&, bool isFullBlock) {
  engine::LogDebug("play: analytics game fail level {} betting {} full {}", level, bettingLevel, isFullBlock);
}
void LoggingPlayAnalytics::Continue(int level, int bettingLevel, const PlayParameter&) {
  engine::LogDebug("play: analytics continue level {} betting {}", level, bettingLevel);
}
void LoggingPlayAnalytics::ItemConsumed(GameItemType type, int level, int bettingLevel) {
  engine::LogDebug("play: analytics item {} consumed level {} betting {}", static_cast<int>(type), level,
                   bettingLevel);
}
void LoggingPlayAnalytics::FunnelStep(std::string_view step) {
  engine::LogDebug("play: funnel step {}", step);
}
void LoggingPlayAnalytics::StageEnter(int level) {
  engine::LogDebug("play: stage enter {}", level);
}
void LoggingPlayAnalytics::StageClear(int level) {
  engine::LogDebug("play: stage clear {}", level);
}

// loadLobby_ may be empty, and calling an empty std::function throws, hence the test.
void LoggingPlayNavigation::LoadLobby() {
  if (loadLobby_) {
    loadLobby_();
  } else {
    engine::LogDebug("play: to the lobby (no lobby)");
  }
}
// Tries the shop, then the notice, then runs onClose directly. With popups_ null the first two are
// skipped, so the callback runs before this method returns and callers must be ready for that.
void LoggingPlayNavigation::OpenShop(player::Purchase_Need_Place origin, std::function<void()> onClose) {
  // onClose is passed as a copy, since the fallbacks below still need it when this returns false.
  if (popups_ && shell::OpenShop(*popups_, origin, onClose)) return;
  engine::LogDebug("play: shop for missing coins from {} (no shop)", static_cast<int>(origin));
  // The template is checked before onClose is moved away, so without one the callback is still
  // intact for the direct call.
  if (popups_ && popups_->HasTemplate(shell::E_Popup::PopupNotice)) {
    if (auto* notice = popups_->Open<shell::PopupNotice>(shell::E_Popup::PopupNotice, std::move(onClose))) {
      notice->SetNoticeDescByKey("Popup_Notice_Not_Enough_Coin");
    }
    // onClose has been moved from by now, so control must not reach the call below.
    return;
  }
  if (onClose) onClose();
}
void LoggingPlayNavigation::ShowLobbyCoinDisplay(bool show) {
  engine::LogDebug("play: lobby coin display {}", show);
}
// A tracker takes the event in place of the log line.
void LoggingPlayNavigation::MissionEvent(player::MissionEvent event, int value) {
  if (missions_) {
    missions_->PlayEvent(event, value);
    return;
  }
  engine::LogDebug("play: mission event {} {}", static_cast<int>(event), value);
}

}  // namespace croptangle::play
