// Advertising: the placements, the network seam (IAdNetwork), and AdNetworkManager with the interstitial
// pacing (credits from play time, the pause after an ad), rewarded requests whose reward runs once, and the
// banner. One manager per process.
#pragma once

#include <functional>
#include <string>

namespace croptangle::shell {

enum class RewardADPlacement {
  Test = 0,
  ETC = 1,
  Continue = 2,
  Item_Undo = 3,
  Item_Hint = 4,
  Item_Shuffle = 5,
  Result_Coin = 6,
  Daily_AD_Coin = 7,
  Refresh_Mission = 8,
  AD_Harvest = 9,
};

enum class InterstitalADPlacement {
  Test = 0,
  ETC = 1,
  Ingame_Start = 2,
  Ingame_Restart = 3,
  Ingame_Lobby = 4,
  Fail_Restart = 5,
  Fail_Lobby = 6,
  Clear_Next_Level = 7,
  Clear_Lobby = 8,
};

const char* RewardADPlacementName(RewardADPlacement placement);
const char* InterstitalADPlacementName(InterstitalADPlacement placement);

// The advertising network. The two completion queries report an event once and then reset.
class IAdNetwork {
 public:
  virtual ~IAdNetwork() = default;
  virtual void Init() = 0;
  virtual void ShowBannerAd() = 0;
  virtual void HideBannerAd() = 0;
  virtual float GetBannerHeight(float canvasScaler) = 0;
  // True when an ad is now showing (false: none loaded; one is requested for next time).
  virtual bool ShowInterstitial() = 0;
  virtual bool ShowRewardAd() = 0;
  virtual bool IsRewardAdWatchingComplete() = 0;
  virtual bool IsInterstitialWatchingComplete() = 0;
  virtual bool IsBannerClicked() = 0;
  virtual void Update(double dt) = 0;
};

// What the manager reads of the player and the device.
struct AdPlayerFacts {
  std::function<bool()> isNoAds;
  std::function<int()> maxStage;
  // The device's local time in seconds (the pause after an ad).
  std::function<double()> localNowSeconds;
  // An option's integer value (key, default).
  std::function<int(const char*, int)> option;
  // A rewarded ad was completed (the player record's count).
  std::function<void()> rewardCompleted;
  // The notice "Popup_Notice_Ads_Not_Loaded".
  std::function<void()> notLoaded;
};

class AdNetworkManager {
 public:
  AdNetworkManager(IAdNetwork& network, AdPlayerFacts facts);

  // Reads "INTERSTITIAL_SHOW_COUNT" and "INTERSTITIAL_SHOW_PLAYTIME" (start-up, after the options).
  void InitOptionValue();
  bool ShowInterstitial(InterstitalADPlacement placement);
  // True when a rewarded ad is now showing; `callback` runs later, once, if the reward is earned.
  bool ShowRewardAd(RewardADPlacement placement, std::function<void()> callback);
  void ShowBannerAd();
  void HideBannerAd();
  float CalculateBannerHeight(float canvasScaler);
  // Once a frame: play-time credits (only while `inGameScene`), then the network's completions.
  void Update(double dt, bool inGameScene);

  IAdNetwork& Network() { return network_; }
  RewardADPlacement rewardADPlacement = RewardADPlacement::ETC;
  InterstitalADPlacement interstitalADPlacement = InterstitalADPlacement::ETC;
  double inGameTime = 0;
  double interstitialTimeCount = 0;
  double gameTimeStockStartTime = 0;  // local seconds; play time counts only after it
  int interstitialShowStartCount = 2;
  int interstitialShowPlayTime = 120;

 private:
  IAdNetwork& network_;
  AdPlayerFacts facts_;
  std::function<void()> rewardCallback_;
};

}  // namespace croptangle::shell
