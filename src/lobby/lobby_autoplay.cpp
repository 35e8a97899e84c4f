// The lobby half of the autoplay.
#include "lobby/lobby_autoplay.h"

#include <algorithm>

#include "engine/base/logging.h"
#include "lobby/betting_rules.h"
#include "lobby/level_start.h"
#include "lobby/world_map.h"
#include "play/autoplay_bot.h"

namespace croptangle::lobby {

void LobbyAutoplay::ConfigureBet(int bettingLevel) {
  bet_ = std::clamp(bettingLevel, 1, 3);
}

int LobbyAutoplay::ChooseBet(int wished, int maxLevel, int coins, int rewardCoin, int freeTickets) {
  int b = std::clamp(std::min(wished, maxLevel), 1, 3);
  while (b > 1 && coins < PriceWithFreeTicket(rewardCoin, b, freeTickets)) --b;
  return b;
}

LobbyAutoplay::LobbyAutoplay(engine::Engine& engine, WorldMap& map, std::function<bool()> enabled,
                             std::function<void(const std::string&)> stop)
    : engine_(engine), map_(map), enabled_(std::move(enabled)), stop_(std::move(stop)), meta_(engine, map) {
  engine_.GetScheduler().EveryFrame([this](double dt) { Frame(dt); }, map_.Owner(),
                                    engine::TimeKind::Unscaled);
}

void LobbyAutoplay::Tap(const engine::Node& node) {
  engine_.InjectTap(node.LocalToWorld(node.Size() * 0.5f));
}

void LobbyAutoplay::Stop(const std::string& why) {
  state_ = State::Stopped;
  engine::LogError("autoplay: {}", why);
  // The run's last line on standard output says why it ended early.
  const player::PlayerDataManager& player = *map_.Services().player;
  const int price = player.CanPlayStage(requestedLevel_)
                        ? player.CalBettingPrice(requestedLevel_, player.CalBettingLevelWithFreeTicket(1))
                        : -1;
  play::AutoplayBot::ReportStopped(requestedLevel_, price, player.GetCoinAmount(), why);
  if (stop_) stop_(why);
}

void LobbyAutoplay::Frame(double dt) {
  if (enabled_ && !enabled_()) return;
  const LobbyServices& s = map_.Services();
  clock_ += dt;
  // The next level's start popup the world map opened by itself is used as it is (as a player would),
  // rather than closed and opened again from the ball.
  if (state_ == State::Idle && !map_.Busy()) {
    auto* open = dynamic_cast<LevelStartPopupBase*>(s.popups->GetCurrentPopup());
    if (open && open->Level() == s.player->GetNextLevel()) {
      // A ready harvest comes first (a player takes it before the next level): the popup is closed, and
      // the level's ball opens it again afterwards.
      if (meta_.HarvestDue()) {
        if (clock_ > 0.5) {
          s.popups->Close();
          clock_ = 0;
        }
        return;
      }
      requestedLevel_ = open->Level();
      state_ = State::WaitPopup;
      clock_ = 0;
      return;
    }
  }
  // The meta game's popups, a waiting star box and a ready harvest are answered before the next level.
  if (state_ == State::Idle && meta_.Frame(dt)) {
    clock_ = 0;
    return;
  }
  switch (state_) {
    case State::Idle: {
      // Wait until the result sequence has settled and nothing is open.
      // Offers that open by themselves (the starter package) are declined.
      if (const shell::E_Popup top = s.popups->GetCurrentPopupType();
          top == shell::E_Popup::PopupStartPackage || top == shell::E_Popup::PopupCoinPackage) {
        if (clock_ > 1) s.popups->Close();
        return;
      }
      if (map_.Busy() || map_.IsLockWorldMapUI() || s.popups->GetOpendPopupCount() > 0) {
        clock_ = 0;
        return;
      }
      if (clock_ < 0.5) return;
      requestedLevel_ = s.player->GetNextLevel();
      if (!s.player->CanPlayStage(requestedLevel_)) {
        Stop("level " + std::to_string(requestedLevel_) + " cannot be played");
        return;
      }
      // Even betting level 1 (a free ticket counted) is more than the purse holds: the run cannot go on.
      if (!s.player->CheckLevelStartCondition(requestedLevel_, 1)) {
        Stop("not enough coins for the entry fee of level " + std::to_string(requestedLevel_));
        return;
      }
      if (LevelBall* ball = map_.GetLevelBall(requestedLevel_); ball && !ball->IsLock()) {
        map_.Scroller().SetPosTo(*ball);
        Tap(*ball);
      } else if (engine::Node* quick = map_.BottomUI().Find("UIQuickPlayButton")) {
        Tap(*quick);
      }
      state_ = State::WaitPopup;
      clock_ = 0;
      return;
    }
    case State::WaitPopup: {
      auto* popup = dynamic_cast<LevelStartPopupBase*>(s.popups->GetCurrentPopup());
      if (!popup) {
        if (clock_ > 3) state_ = State::Idle;  // the tap found nothing (an area switch): look again
        return;
      }
      if (popup->Scale() < 0.99f || clock_ < 0.4) return;
      if (auto* bet = dynamic_cast<PopupLevelBetStart*>(popup)) {
        auto& bc = bet->BettingController();
        const int reward = bc.GetCalcBettingPriceWithOutFreeTicket(1);
        const int b = ChooseBet(bet_, bc.CurrentMaxBetLevel(), s.player->GetCoinAmount(), reward,
                                s.player->GetItemCount(player::GameItemType::FREE_TICKET));
        // The gauge steps are the first three controls.
        if (b != bc.CurrentBetLevel()) Tap(bc.uiBetControls[static_cast<std::size_t>(b - 1)]->SelectButton());
      }
      state_ = State::Chose;
      clock_ = 0;
      return;
    }
    case State::Chose: {
      auto* popup = dynamic_cast<LevelStartPopupBase*>(s.popups->GetCurrentPopup());
      if (!popup) {
        state_ = State::Idle;
        return;
      }
      if (clock_ < 0.3) return;
      engine::LogInfo("autoplay: starting level {} from the lobby", popup->Level());
      Tap(*popup->StartButton());
      state_ = State::Started;
      clock_ = 0;
      return;
    }
    case State::Started:
      // The game scene replaces the lobby; a refused start leaves the popup: close it and look again.
      if (clock_ > 3 && s.popups->GetOpendPopupCount() > 0) {
        engine::LogWarn("autoplay: level {} did not start", requestedLevel_);
        s.popups->CloseAllPopup();
        state_ = State::Idle;
        clock_ = 0;
        if (++refusedStarts_ >= 2) Stop("level " + std::to_string(requestedLevel_) + " could not be started");
      }
      return;
    case State::Stopped:
      return;
  }
}

}  // namespace croptangle::lobby
