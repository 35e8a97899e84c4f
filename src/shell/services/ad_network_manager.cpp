// The ad manager's pacing and rewarded requests.
#include "shell/services/ad_network_manager.h"

#include <algorithm>

namespace croptangle::shell {

// Paces interstitials with credits earned from play time and hands out the reward of a rewarded
// ad. Update, called once a frame, turns play time into credits, then asks the network which ads
// have finished. ShowInterstitial spends those credits, ShowRewardAd sets them to zero, and the
// end of an interstitial stops play time from counting for a while. The reward callback waits in
// one slot between ShowRewardAd and the Update that sees the completion.
const char* RewardADPlacementName(RewardADPlacement p) {
  switch (p) {
    case RewardADPlacement::Test: return "Test";
    case RewardADPlacement::ETC: return "ETC";
    case RewardADPlacement::Continue: return "Continue";
    case RewardADPlacement::Item_Undo: return "Item_Undo";
    case RewardADPlacement::Item_Hint: return "Item_Hint";
    case RewardADPlacement::Item_Shuffle: return "Item_Shuffle";
    case RewardADPlacement::Result_Coin: return "Result_Coin";
    case RewardADPlacement::Daily_AD_Coin: return "Daily_AD_Coin";
    case RewardADPlacement::Refresh_Mission: return "Refresh_Mission";
    case RewardADPlacement::AD_Harvest: return "AD_Harvest";
  }
  // Reached only by a value outside the enumerators, which then shares the name of ETC.
  return "ETC";
}

const char* InterstitalADPlacementName(InterstitalADPlacement p) {
  switch (p) {
    case InterstitalADPlacement::Test: return "Test";
    case InterstitalADPlacement::ETC: return "ETC";
    case InterstitalADPlacement::Ingame_Start: return "Ingame_Start";
    case InterstitalADPlacement::Ingame_Restart: return "Ingame_Restart";
    case InterstitalADPlacement::Ingame_Lobby: return "Ingame_Lobby";
    case InterstitalADPlacement::Fail_Restart: return "Fail_Restart";
    case InterstitalADPlacement::Fail_Lobby: return "Fail_Lobby";
    case InterstitalADPlacement::Clear_Next_Level: return "Clear_Next_Level";
    case InterstitalADPlacement::Clear_Lobby: return "Clear_Lobby";
  }
  return "ETC";
}

AdNetworkManager::AdNetworkManager(IAdNetwork& network, AdPlayerFacts facts)
    : network_(network), facts_(std::move(facts)) {
  network_.Init();
}

void AdNetworkManager::InitOptionValue() {
  // Without an option reader the fields keep their defaults, 2 credits and 120 seconds.
  if (!facts_.option) return;
  interstitialShowStartCount = facts_.option("INTERSTITIAL_SHOW_COUNT", 2);
  interstitialShowPlayTime = facts_.option("INTERSTITIAL_SHOW_PLAYTIME", 120);
}

bool AdNetworkManager::ShowInterstitial(InterstitalADPlacement placement) {
  // The Test placement skips the no-ads, level and credit checks, but still pays credits below.
  if (placement != InterstitalADPlacement::Test) {
    if (facts_.isNoAds && facts_.isNoAds()) return false;
    const int level = facts_.option ? facts_.option("INTERSTITIAL_SHOW_LEVEL", 10) : 10;
    if (facts_.maxStage && facts_.maxStage() < level) return false;
    if (interstitialTimeCount < interstitialShowStartCount) return false;
  }
  interstitalADPlacement = placement;
  if (!network_.ShowInterstitial()) return false;
  // Credits are paid only once an ad is showing. With a price of 2, a balance of 3 leaves 1; a
  // Test ad shown at 0 would give -2, so the result is held at 0.
  interstitialTimeCount = std::max(0.0, interstitialTimeCount - interstitialShowStartCount);
  return true;
}

bool AdNetworkManager::ShowRewardAd(RewardADPlacement placement, std::function<void()> callback) {
  rewardCallback_ = std::move(callback);
  rewardADPlacement = placement;
  if (network_.ShowRewardAd()) {
    interstitialTimeCount = 0;  // no interstitial right after a rewarded ad
    return true;
  }
  // No ad started, so the callback is dropped; a later completion must not run it.
  rewardCallback_ = {};
  if (facts_.notLoaded) facts_.notLoaded();
  return false;
}

void AdNetworkManager::ShowBannerAd() {
  if (facts_.isNoAds && facts_.isNoAds()) return;
  network_.ShowBannerAd();
}

void AdNetworkManager::HideBannerAd() {
  network_.HideBannerAd();
}

float AdNetworkManager::CalculateBannerHeight(float canvasScaler) {
  if (facts_.isNoAds && facts_.isNoAds()) return 0;
  return network_.GetBannerHeight(canvasScaler);
}

void AdNetworkManager::Update(double dt, bool inGameScene) {
  const double now = facts_.localNowSeconds ? facts_.localNowSeconds() : 0;
  if (inGameScene) {
    // Play time stands still until the clock has passed the end of the last pause.
    if (now > gameTimeStockStartTime) inGameTime += dt;
    // Frame times add up with rounding: a credit is due at the configured play time, not a frame later.
    if (inGameTime + 1e-6 >= interstitialShowPlayTime) {
      // Any excess over the play time is dropped, and one call gives at most one credit.
      inGameTime = 0;
      interstitialTimeCount += 1;
    }
  }
  if (network_.IsRewardAdWatchingComplete()) {
    // The slot is emptied before the reward runs, so a reward that requests another ad can store
    // its own callback without losing it here.
    std::function<void()> reward = std::move(rewardCallback_);
    rewardCallback_ = {};
    if (reward) reward();
    if (facts_.rewardCompleted) facts_.rewardCompleted();
  }
  if (network_.IsInterstitialWatchingComplete()) {
    const int pause = facts_.option ? facts_.option("AD_STOP_TIME", 30) : 30;
    // With the default of 30, an interstitial seen as finished at 1000 blocks play time up to and
    // including 1030.
    gameTimeStockStartTime = now + pause;
  }
  network_.IsBannerClicked();
  // Runs after the queries, so a completion that arises in this step is picked up next frame.
  network_.Update(dt);
}

}  // namespace croptangle::shell
