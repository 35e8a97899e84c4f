// The tray-full message: plays its "OnMsg" animation and alert sound, and 1.7 seconds later closes itself and
// opens the fail popup with the coins gained in the level.
#pragma once

#include "engine/base/animation_state.h"
#include "shell/services/popup.h"

namespace croptangle::shell {

// Implemented by the popup that receives the coins gained in the level (the in-play fail popup).
class GainedCoinsReceiver {
 public:
  virtual ~GainedCoinsReceiver() = default;
  virtual void SetGainedCoins(int coins) = 0;
};

class PopupFullBlockMsg : public Popup {
 public:
  static constexpr double kShowSeconds = 1.7;

  PopupFullBlockMsg();
  // Set by the opener right after Open.
  void SetGainedCoins(int coins) { gainedCoins_ = coins; }
  engine::AnimationStatePlayer& Animator() { return animator_; }
  float BannerScale() const { return bannerScale_; }

  void OnCreate() override;
  void OnPopupOpen() override;

 private:
  void ShowFail();
  engine::AnimationStatePlayer animator_;
  int gainedCoins_ = 0;
  float bannerScale_ = 0;
};

}  // namespace croptangle::shell
