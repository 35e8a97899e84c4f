// The calls the farming meta game makes into other subsystems (game server reports, analytics, rewarded ads,
// the lobby tutorials, the world map), as interfaces those subsystems implement, with plain defaults that log
// at debug level.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "design_data/reward_type.h"
#include "engine/base/vec2.h"

namespace croptangle::server {
class NetworkManager;
}

namespace croptangle::lobby {

using design_data::RewardData;
using design_data::RewardType;

// Reports to the game server; none is waited for, a failure changes nothing on the device.
class MetaServerReports {
 public:
  virtual ~MetaServerReports() = default;
  // "subgame/harvest" with the harvest's coins (the ad bonus is not part of it).
  virtual void Harvest(const std::vector<RewardData>& rewards) = 0;
  // "subgame/pick" with the rewards picked, in pick order.
  virtual void PickGame(const std::vector<RewardData>& rewards) = 0;
  // "subgame/starpass": `coin` is the player's coins before the tier's rewards are granted.
  virtual void StarPass(const std::vector<RewardData>& rewards, int coin, int starPassID) = 0;
};

class LoggingMetaServerReports final : public MetaServerReports {
 public:
  void Harvest(const std::vector<RewardData>& rewards) override;
  void PickGame(const std::vector<RewardData>& rewards) override;
  void StarPass(const std::vector<RewardData>& rewards, int coin, int starPassID) override;
};

// Sends the reports through the request builders of the game server's client. The connection is asked for
// at each report (it is made after the lobby, or not at all when no server is configured); with none, the
// report is only logged.
class NetMetaServerReports final : public MetaServerReports {
 public:
  explicit NetMetaServerReports(std::function<server::NetworkManager*()> network)
      : network_(std::move(network)) {}
  void Harvest(const std::vector<RewardData>& rewards) override;
  void PickGame(const std::vector<RewardData>& rewards) override;
  void StarPass(const std::vector<RewardData>& rewards, int coin, int starPassID) override;

 private:
  server::NetworkManager* Network() const { return network_ ? network_() : nullptr; }

  std::function<server::NetworkManager*()> network_;
  LoggingMetaServerReports offline_;
};

// Analytics events of the meta game.
class MetaAnalytics {
 public:
  virtual ~MetaAnalytics() = default;
  // The star-pass tier `id` was collected.
  virtual void StarBonus(int id) = 0;
  // The funnel step "Clear_Pumpkin_Farm" (the pumpkin farm became the player's own early on).
  virtual void FunnelClearPumpkinFarm() = 0;
  // The funnel step "Open_Star_Box" (a star box's reward sequence begins).
  virtual void FunnelOpenStarBox() = 0;
};

class LoggingMetaAnalytics final : public MetaAnalytics {
 public:
  void StarBonus(int id) override;
  void FunnelClearPumpkinFarm() override;
  void FunnelOpenStarBox() override;
};

// The rewarded ad of the harvest bonus (placement AD_Harvest).
class HarvestRewardedAd {
 public:
  virtual ~HarvestRewardedAd() = default;
  // Whether the offer may be shown at all; the harvest popup hides its ad button while this is false.
  virtual bool IsAvailable() const = 0;
  // Plays the ad; `onReward` runs (on the main thread) when the reward is granted, never otherwise.
  virtual void Show(std::function<void()> onReward) = 0;
};

// No ad network yet: the offer is never available.
class NoHarvestRewardedAd final : public HarvestRewardedAd {
 public:
  bool IsAvailable() const override { return false; }
  void Show(std::function<void()> onReward) override;
};

// The lobby tutorial kinds; the numbers are those of the shell's tutorial manager.
enum class LobbyTutorialType : int {
  NONE = 0,
  TUTORIAL_QUICK_LEVEL1_START = 1,
  TUTORIAL_CLICK_HARVEST_BUTTON = 2,
  TUTORIAL_CLICK_LEVEL_5 = 3,
};

// The lobby tutorial manager as the meta game uses it.
class LobbyTutorials {
 public:
  virtual ~LobbyTutorials() = default;
  virtual LobbyTutorialType CurrentTutorialType() const = 0;
  // True when the tutorial started.
  virtual bool TutorialStart(LobbyTutorialType kind) = 0;
  virtual void TutorialComplete(LobbyTutorialType kind) = 0;
  virtual void TutorialHide(LobbyTutorialType kind) = 0;
};

class LoggingLobbyTutorials final : public LobbyTutorials {
 public:
  LobbyTutorialType CurrentTutorialType() const override { return LobbyTutorialType::NONE; }
  bool TutorialStart(LobbyTutorialType kind) override;
  void TutorialComplete(LobbyTutorialType kind) override;
  void TutorialHide(LobbyTutorialType kind) override;
};

// What the meta game asks of the world map.
class MetaWorldMap {
 public:
  virtual ~MetaWorldMap() = default;
  virtual bool IsLockWorldMapUI() const = 0;
  // The star box's reward sequence has ended.
  virtual void OnStarBoxWorkComplete() = 0;
  // Whether a point (design units of the lobby) lies inside the visible part of the world map.
  virtual bool IsInWorldMapViewPort(engine::Vec2 point) const = 0;
};

// No world map: never locked, everything in view.
class LoggingMetaWorldMap final : public MetaWorldMap {
 public:
  bool IsLockWorldMapUI() const override { return false; }
  void OnStarBoxWorkComplete() override;
  bool IsInWorldMapViewPort(engine::Vec2) const override { return true; }
};

}  // namespace croptangle::lobby
