// The calls the player data makes into other subsystems (analytics, missions, the game server, the play
// controller, scenes, popups and displays), as interfaces those subsystems implement, with defaults that only
// log at debug level.
#pragma once

#include <functional>
#include <vector>

#include "design_data/reward_type.h"
#include "player/player_types.h"
#include "player/user_data.h"

namespace croptangle::player {

using design_data::RewardData;
using design_data::RewardType;

// Analytics reports of the player data operations.
class PlayerAnalytics {
 public:
  virtual ~PlayerAnalytics() = default;
  virtual void CoinEarned(EarnedBy earnedBy, int amount) = 0;
  virtual void CoinConsumed(ConsumedBy consumedBy, int amount) = 0;
  // `level` is the level being played while the game scene is active, else -1.
  virtual void ItemEarned(GameItemType itemType, EarnedBy earnedBy, int amount, int level,
                          int bettingLevel) = 0;
  // The first-launch funnel step "_02GameStart".
  virtual void FunnelGameStart() = 0;
};

// The daily-mission tracker.
class PlayerMissionTracker {
 public:
  virtual ~PlayerMissionTracker() = default;
  virtual void PlayEvent(MissionEvent event, int value) = 0;
  // The tracker's current missions as they are stored (id, completion value, current value).
  virtual std::vector<UserMissionInfo> CurrentMissions() const = 0;
};

// Reports to the game server; none is waited for.
class PlayerServerReports {
 public:
  virtual ~PlayerServerReports() = default;
  // "game/start".
  virtual void GameStart(int gid, int bettingLevel, int usedCoin, int usingFreeTicket) = 0;
};

// What the level being played is, for the item reports.
struct PlayContext {
  bool inGameScene = false;
  int level = -1;
  int bettingLevel = 1;
};

// The play controller, the scene switch, popups, the coin display, the music and the banner.
class PlayerScreens {
 public:
  virtual ~PlayerScreens() = default;
  // Hands the level (its row is looked up by level number) and the betting level to the play controller.
  virtual void SelectMap(int gid, int bettingLevel) = 0;
  // Switches to the game scene with the dissolve transition.
  virtual void LoadGameScene() = 0;
  virtual void OpenShop(Purchase_Need_Place origin) = 0;
  // Opens the reward popup once for `rewards`; `closeEvent` (may be empty) runs when it closes.
  virtual void OpenRewardPopup(const std::vector<RewardData>& rewards, std::function<void()> closeEvent) = 0;
  // The coin-flight effect of the coin display, from viewport point (x, y) after `delay` seconds.
  virtual void PlayCoinEffect(int amount, float x, float y, float delay) = 0;
  virtual void RefreshCoinText() = 0;
  virtual void SetBackgroundMusicOn(bool on) = 0;
  virtual void HideBanner() = 0;
  // The record could not be written (the first failed save of the run; later ones are not announced).
  virtual void ShowSaveFailure() = 0;
  virtual PlayContext CurrentPlay() const = 0;
};

class LoggingPlayerAnalytics final : public PlayerAnalytics {
 public:
  void CoinEarned(EarnedBy earnedBy, int amount) override;
  void CoinConsumed(ConsumedBy consumedBy, int amount) override;
  void ItemEarned(GameItemType itemType, EarnedBy earnedBy, int amount, int level, int bettingLevel) override;
  void FunnelGameStart() override;
};

class LoggingPlayerMissionTracker final : public PlayerMissionTracker {
 public:
  void PlayEvent(MissionEvent event, int value) override;
  std::vector<UserMissionInfo> CurrentMissions() const override;
};

class LoggingPlayerServerReports final : public PlayerServerReports {
 public:
  void GameStart(int gid, int bettingLevel, int usedCoin, int usingFreeTicket) override;
};

// Tests derive from it to watch only the calls they care about.
class LoggingPlayerScreens : public PlayerScreens {
 public:
  void SelectMap(int gid, int bettingLevel) override;
  void LoadGameScene() override;
  void OpenShop(Purchase_Need_Place origin) override;
  // Runs `closeEvent` at once, as a popup closed straight away would.
  void OpenRewardPopup(const std::vector<RewardData>& rewards, std::function<void()> closeEvent) override;
  void PlayCoinEffect(int amount, float x, float y, float delay) override;
  void RefreshCoinText() override;
  void SetBackgroundMusicOn(bool on) override;
  void HideBanner() override;
  void ShowSaveFailure() override;
  PlayContext CurrentPlay() const override { return {}; }
};

}  // namespace croptangle::player
