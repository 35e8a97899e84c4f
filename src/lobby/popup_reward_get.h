// The reward popup: up to eight merged rewards, each with its picture, name and amount; coins fly into the
// coin counter when the popup has opened.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/label.h"
#include "lobby/lobby_services.h"
#include "lobby/reward_rules.h"
#include "shell/services/popup_frame.h"

namespace croptangle::lobby {

class CoinMainUI;

// One reward of the popup.
class RewardItemInPopUp : public engine::Node {
 public:
  explicit RewardItemInPopUp(const LobbyServices& services);
  void SetData(const RewardData& reward, bool activeBackground);
  const RewardData& Data() const { return reward_; }
  engine::Label* iconReward = nullptr;
  engine::Label* txtRewardType = nullptr;
  engine::Label* txtAmount = nullptr;

 private:
  const LobbyServices& services_;
  RewardData reward_;
};

class PopupRewardGet : public shell::FramedPopup {
 public:
  static constexpr int maxRewardUICount = kMaxRewardUICount;

  explicit PopupRewardGet(std::shared_ptr<const LobbyServices> services);
  void SetPopup(const RewardData& reward);
  void SetPopup(const std::vector<RewardData>& rewards);
  const std::vector<RewardData>& Rewards() const { return rewards; }
  const std::vector<RewardItemInPopUp*>& RewardUIList() const { return rewardUIList; }

  void OnOpenAnimationStart() override;
  void OnOpenAnimationEnd() override;
  void PlayOpenSound() override;
  void SetUILayer() override;
  // The coin counter the coins fly into (the lobby's); null: no flight.
  std::function<CoinMainUI*()> coinCounter;

 protected:
  void BuildContent(shell::PopupFrame& frame) override;

 private:
  std::shared_ptr<const LobbyServices> services_;
  std::vector<RewardData> rewards;
  std::vector<RewardItemInPopUp*> rewardUIList;
};

void RegisterRewardPopup(shell::PopupManager& popups, std::shared_ptr<const LobbyServices> services,
                         std::function<CoinMainUI*()> coinCounter);

}  // namespace croptangle::lobby
