// The star pass gauge at the top of the lobby: "{0} / {1}" of the current tier, the tooltip, the alert when
// the tier can be collected, stars flying in from a level ball and bursting on the gauge's star, and one tier
// collected per check with its reward animation and the reward popup.
#pragma once

#include <functional>
#include <vector>

#include "engine/back_key_stack.h"
#include "engine/button.h"
#include "engine/label.h"
#include "engine/node.h"
#include "lobby/meta/star_pass_model.h"
#include "shell/services/sound_keys.h"

namespace croptangle::design_data {
class LocalizingStringManager;
}

namespace croptangle::lobby {

class RewardUI;
class UIUserStar;

struct StarPassServices {
  player::PlayerDataManager& player;
  const std::vector<SpecStarPass>& tiers;
  MetaServerReports& server;
  MetaAnalytics& analytics;
  std::function<void(shell::E_SFX)> playSfx;  // may be empty
  // The tooltip's text; null: the texts of the world map the gauge sits on (none: the key shows).
  const design_data::LocalizingStringManager* texts = nullptr;
  // Whether a popup covers the lobby (the tooltip closes then); may be empty.
  std::function<bool()> popupOpen;
  // The stars of the last clear not yet landed in the gauge, each time that number changes (the HUD's
  // star counter holds them back); may be empty.
  std::function<void(int)> starsHeld;
};

// The tier reward animation, drawn over the whole screen (a layer of its own under the popups): the backdrop
// dims and glows, the gauge's star flies to the middle, then a gift box bursts open with stars.
class StarPassRewardAnimation : public engine::Canvas {
 public:
  static constexpr double kMoveIconSeconds = 0.66;
  static constexpr double kBoxOpenSeconds = 1.8;

  StarPassRewardAnimation();
  static constexpr double kFadeOutSeconds = 0.25;

  // Plays from the start; the flying star leaves from `iconFromWorld` (design units). Hides itself when done.
  void Play(engine::Vec2 iconFromWorld);
  // Fades the whole animation out and hides it: a popup opening over it brings its own dimming, and the
  // bursting box must not go on at the popup's edges.
  void FadeOut();

  engine::Node& BG() const { return *BGAnimator; }
  engine::Node& MoveIcon() const { return *moveIconAnimation; }
  engine::Node& StarBoxOpen() const { return *starBoxOpenAnimator; }

 protected:
  void OnUpdate(double dt) override;

 private:
  void CoverScreen();

  engine::Node* starBoxOpenAnimator = nullptr;
  engine::Node* BGAnimator = nullptr;
  engine::Node* moveIconAnimation = nullptr;
  int playID_ = 0;  // a newer Play ends the steps of the one before
};

class UIStarPassGageLobbyTop : public engine::Button {
 public:
  static constexpr double kStarMoveTweenDuration = 0.8;
  static constexpr double kStarMoveInterval = 0.2;
  // A star landing after the gauge has moved flies on to it this long, then waits as long again.
  static constexpr double kStarReaimDuration = 0.2;
  static constexpr double kStartDelay = 0.7;
  static constexpr double kAlertDelay = 1.2;
  // From the start of the reward animation to the collect (the reward popup).
  static constexpr double kRewardAnimationToCollect = 1.8;
  // The tooltip: its line of text, and the row of the tier's rewards under it.
  static constexpr float kToolTipTextHeight = 120;
  static constexpr float kToolTipRewardsHeight = 176;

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
  const std::string& ToolTipText() const { return toolTipText_->Text(); }
  // The reward cards the tooltip shows (the current tier's rewards) and the player's stars beside them.
  const std::vector<RewardUI*>& ToolTipRewards() const { return toolTipRewards_; }
  const UIUserStar* ToolTipStars() const { return toolTipStars_; }
  engine::Node& ToolTip() const { return *toolTip; }
  // Where flying stars land, and where the gauge remembered it when it started (design units).
  engine::Vec2 StarIconDestWorld() const;
  engine::Vec2 DesiredStarIconDestPos() const { return _desiredStarIconDestPos; }
  bool StarArriveEffectShown() const { return starArriveEffect->ActiveSelf(); }
  // The stars in the air (children of their layer, in design units).
  std::vector<engine::Node*> FlyingStars() const;
  // Stars that have landed (and burst) since the gauge was made.
  int ArrivedStarCount() const { return arrivedStars_; }
  const StarPassRewardAnimation& RewardAnimation() const { return *starPassRewardAnimation; }
  void Draw(engine::Renderer& r) override;

 protected:
  void OnCreated() override;
  void OnUpdate(double dt) override;
  void OnDestroyed() override;

 private:
  void SetData();
  void ShowGauge(const StarPassGauge& g);
  void Continue();
  void RememberLandingPoint();
  void FillToolTip();
  // Shows or hides the tooltip; while it shows, the back key closes it before anything else.
  void SetToolTipShown(bool shown);
  // The layer the stars fly in (made on first use, ended with the gauge).
  engine::Node& FlightLayer();
  void LaunchStar(engine::Vec2 ballWorld);
  void StarArrived(engine::Node& star);
  const design_data::LocalizingStringManager* Texts() const;

  StarPassServices services_;
  engine::Label* txtStarAmount = nullptr;
  engine::Node* starIconDest = nullptr;
  engine::Node* toolTip = nullptr;
  engine::Label* toolTipText_ = nullptr;
  engine::BackKeyStack::Id toolTipBackKey_ = 0;
  std::vector<RewardUI*> toolTipRewards_;
  UIUserStar* toolTipStars_ = nullptr;
  engine::Node* starArriveEffect = nullptr;
  engine::Node* goRewardAlertEffect = nullptr;
  StarPassRewardAnimation* starPassRewardAnimation = nullptr;
  engine::Canvas* flightLayer_ = nullptr;
  engine::LifetimeRef flightLife_;
  StarPassGauge gauge_;
  engine::Vec2 _desiredStarIconDestPos{0, 0};
  bool landingRemembered_ = false;
  int _farkGainStartCountForEffect = 0;
  int starsToLand_ = 0;
  int arrivedStars_ = 0;
  std::function<void()> _onComplete;
};

}  // namespace croptangle::lobby
