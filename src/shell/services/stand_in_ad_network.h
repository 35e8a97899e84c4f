// The desktop's advertising network, our own stand-in for a platform ad SDK: a full-screen advertisement
// drawn by the game with a countdown; the close button appears when the countdown has run out, and a rewarded
// ad counts as earned at that moment. No banners. Instant mode (tests) runs no countdown.
#pragma once

#include <string>

#include "engine/button.h"
#include "engine/label.h"
#include "shell/services/ad_network_manager.h"

namespace croptangle::design_data {
class LocalizingStringManager;
}
namespace croptangle::engine {
class Engine;
class Canvas;
}  // namespace croptangle::engine

namespace croptangle::shell {

class StandInAdNetwork final : public IAdNetwork {
 public:
  static constexpr int kSortingOrder = 19000;  // above popups, below the store's sheet
  struct Settings {
    double rewardedSeconds = 5;      // until a rewarded ad is earned and can be closed
    double interstitialSeconds = 3;  // until an interstitial can be closed
    bool loaded = true;              // false: no ad is ever ready (CROPTANGLE_ADS=none)
  };
  StandInAdNetwork(engine::Engine& engine, const design_data::LocalizingStringManager* texts, Settings settings);
  ~StandInAdNetwork() override;

  void Init() override {}
  void ShowBannerAd() override {}
  void HideBannerAd() override {}
  float GetBannerHeight(float) override { return 0; }
  bool ShowInterstitial() override;
  bool ShowRewardAd() override;
  bool IsRewardAdWatchingComplete() override;
  bool IsInterstitialWatchingComplete() override;
  bool IsBannerClicked() override { return false; }
  void Update(double dt) override;

  bool Showing() const { return root_ != nullptr; }
  int ShownCount() const { return shown_; }

 private:
  void Show(bool rewarded);
  void Close();
  std::string Text(std::string_view key) const;
  void RefreshCountdown();

  engine::Engine& engine_;
  const design_data::LocalizingStringManager* texts_;
  Settings settings_;
  engine::Canvas* root_ = nullptr;
  engine::LifetimeRef rootLife_;
  engine::Label* countdown_ = nullptr;
  engine::Button* close_ = nullptr;
  double left_ = 0;
  bool rewarded_ = false;
  bool earned_ = false;
  bool isAdWatchEnd_ = false;
  bool isRewardComplete_ = false;
  int shown_ = 0;
};

}  // namespace croptangle::shell
