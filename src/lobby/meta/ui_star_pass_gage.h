// The star pass gauge at the top of the lobby: "{0} / {1}" of the current tier, the tooltip, the alert when
// the tier can be collected, stars flying in from a level ball, and one tier collected per check with its
// reward animation and the reward popup.
#pragma once

#include <functional>
#include <vector>

#include "engine/button.h"
#include "engine/label.h"
#include "engine/node.h"
#include "lobby/meta/star_pass_model.h"
#include "shell/services/sound_keys.h"

namespace croptangle::lobby {

struct StarPassServices {
  player::PlayerDataManager& player;
  const std::vector<SpecStarPass>& tiers;
  MetaServerReports& server;
  MetaAnalytics& analytics;
  std::function<void(shell::E_SFX)> playSfx;  // may be empty
};

class UIStarPassGageLobbyTop : public engine::Button {
 public:
  static constexpr double kStarMoveTweenDuration = 0.8;
  static constexpr double kStarMoveInterval = 0.2;

  explicit UIStarPassGageLobbyTop(StarPassServices services);

  void OnStart(bool isFirstSession);
  // Stars fly from `ballWorld` into the gauge; `complete` runs once when the gauge's work is done.
  void PlayStarObtainEffect(engine::Vec2 ballWorld, int gainStar, std::function<void()> complete);
  // Collects the tier when its goal is reached (after the reward animation), else hands on.
  void CheckSuccess();

  const StarPassGauge& Gauge() const { return gauge_; }
  const std::string& AmountText() const { return txtStarAmount->Text(); }
  bool AlertShown() const { return goRewardAlertEffect->ActiveSelf(); }
  bool ToolTipShown() const { return toolTip->ActiveSelf(); }
  void Draw(engine::Renderer& r) override;

 protected:
  void OnCreated() override;

 private:
  void SetData();
  void ShowGauge(const StarPassGauge& g);
  void Continue();

  StarPassServices services_;
  engine::Label* txtStarAmount = nullptr;
  engine::Node* toolTip = nullptr;
  engine::Node* goRewardAlertEffect = nullptr;
  engine::Node* starPassRewardAnimation = nullptr;
  StarPassGauge gauge_;
  int _farkGainStartCountForEffect = 0;
  std::function<void()> _onComplete;
};

}  // namespace croptangle::lobby
