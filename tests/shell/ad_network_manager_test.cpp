// The ad manager's pacing with the options' values (credits from level play only, the budget per
// interstitial, the pause after an ad, the level and no-ads gates, the Test placement) and rewarded requests
// whose reward runs once; the stand-in network's countdown through the manager.
#include "shell/services/ad_network_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/engine.h"
#include "shell/services/stand_in_ad_network.h"

namespace croptangle::shell {
namespace {

// A network that always has an ad loaded and reports what the test tells it to.
class FakeAdNetwork final : public IAdNetwork {
 public:
  void Init() override {}
  void ShowBannerAd() override { ++banners; }
  void HideBannerAd() override {}
  float GetBannerHeight(float) override { return 150; }
  bool ShowInterstitial() override { return loaded && ++interstitials > 0; }
  bool ShowRewardAd() override { return loaded && ++rewarded > 0; }
  bool IsRewardAdWatchingComplete() override { return std::exchange(earned, false); }
  bool IsInterstitialWatchingComplete() override { return std::exchange(ended, false); }
  bool IsBannerClicked() override { return false; }
  void Update(double) override {}

  bool loaded = true, earned = false, ended = false;
  int interstitials = 0, rewarded = 0, banners = 0;
};

class AdNetworkManagerTest : public ::testing::Test {
 protected:
  AdNetworkManagerTest() {
    AdPlayerFacts facts;
    facts.isNoAds = [this] { return noAds; };
    facts.maxStage = [this] { return maxStage; };
    facts.localNowSeconds = [this] { return now; };
    facts.option = [this](const char* key, int fallback) {
      auto it = options.find(key);
      return it == options.end() ? fallback : it->second;
    };
    facts.rewardCompleted = [this] { ++completed; };
    facts.notLoaded = [this] { ++notices; };
    ads = std::make_unique<AdNetworkManager>(network, std::move(facts));
    ads->InitOptionValue();
  }
  // Seconds of frames at 60 a second, in the game scene or elsewhere.
  void Play(double seconds, bool inGame = true) {
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
      now += 1.0 / 60;
      ads->Update(1.0 / 60, inGame);
    }
  }

  FakeAdNetwork network;
  std::map<std::string, int> options;
  bool noAds = false;
  int maxStage = 10;
  double now = 1000;
  int completed = 0, notices = 0;
  std::unique_ptr<AdNetworkManager> ads;
};

TEST_F(AdNetworkManagerTest, InterstitialsFollowTheBudgetOfPlayTime) {
  Play(239);
  EXPECT_FALSE(ads->ShowInterstitial(InterstitalADPlacement::Fail_Lobby));
  Play(1);
  EXPECT_TRUE(ads->ShowInterstitial(InterstitalADPlacement::Fail_Lobby));
  EXPECT_EQ(ads->interstitalADPlacement, InterstitalADPlacement::Fail_Lobby);
  EXPECT_FALSE(ads->ShowInterstitial(InterstitalADPlacement::Fail_Lobby));  // two credits spent
  EXPECT_EQ(network.interstitials, 1);
  // Lobby time gathers nothing.
  Play(600, /*inGame=*/false);
  EXPECT_FALSE(ads->ShowInterstitial(InterstitalADPlacement::Clear_Lobby));
}

TEST_F(AdNetworkManagerTest, PauseAfterAnAdAndTheOptionsValues) {
  options = {{"INTERSTITIAL_SHOW_COUNT", 1}, {"INTERSTITIAL_SHOW_PLAYTIME", 60}, {"AD_STOP_TIME", 30}};
  ads->InitOptionValue();
  Play(60);
  ASSERT_TRUE(ads->ShowInterstitial(InterstitalADPlacement::Clear_Next_Level));
  network.ended = true;  // closed
  Play(1.0 / 60);
  Play(59);  // inside the 30 s pause only 29 s count
  EXPECT_FALSE(ads->ShowInterstitial(InterstitalADPlacement::Clear_Next_Level));
  Play(31);
  EXPECT_TRUE(ads->ShowInterstitial(InterstitalADPlacement::Clear_Next_Level));
}

TEST_F(AdNetworkManagerTest, GatesForLevelNoAdsAndTheTestPlacement) {
  Play(480);  // four credits
  maxStage = 9;
  EXPECT_FALSE(ads->ShowInterstitial(InterstitalADPlacement::Ingame_Lobby));
  maxStage = 10;
  noAds = true;
  EXPECT_FALSE(ads->ShowInterstitial(InterstitalADPlacement::Ingame_Lobby));
  ads->ShowBannerAd();
  EXPECT_EQ(network.banners, 0);
  EXPECT_EQ(ads->CalculateBannerHeight(1), 0);
  // A Test placement shows whatever the gates say, whenever one is loaded.
  EXPECT_TRUE(ads->ShowInterstitial(InterstitalADPlacement::Test));
  noAds = false;
  ads->ShowBannerAd();
  EXPECT_EQ(network.banners, 1);
}

TEST_F(AdNetworkManagerTest, RewardRunsOnceAndClearsTheCredits) {
  Play(960);  // four credits saved
  int rewards = 0;
  ASSERT_TRUE(ads->ShowRewardAd(RewardADPlacement::Daily_AD_Coin, [&] { ++rewards; }));
  EXPECT_EQ(ads->interstitialTimeCount, 0);
  network.earned = network.ended = true;
  Play(1);
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(completed, 1);
  network.earned = true;  // a stray second report runs nothing
  Play(1);
  EXPECT_EQ(rewards, 1);
  // Not loaded: the notice, and the callback never runs.
  network.loaded = false;
  EXPECT_FALSE(ads->ShowRewardAd(RewardADPlacement::AD_Harvest, [&] { ++rewards; }));
  EXPECT_EQ(notices, 1);
  network.earned = true;
  Play(1);
  EXPECT_EQ(rewards, 1);
}

TEST(StandInAdNetworkTest, RewardedAdEarnsOnceWhenItsCountdownEndsAndClosesByItsButton) {
  engine::EngineConfig config;
  config.headless = true;
  config.audio = false;
  engine::Engine engine(config);
  ASSERT_TRUE(engine.Start().ok());
  StandInAdNetwork network(engine, nullptr, {/*rewardedSeconds=*/2, /*interstitialSeconds=*/1, true});
  AdNetworkManager ads(network, {});
  int rewards = 0;
  ASSERT_TRUE(ads.ShowRewardAd(RewardADPlacement::AD_Harvest, [&] { ++rewards; }));
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      engine.Step(engine::Engine::kFixedStep);
      ads.Update(engine::Engine::kFixedStep, false);
    }
  };
  frames(60);
  EXPECT_EQ(rewards, 0);
  engine::Node* close = engine.Root().Find("Advertisement/btnAdClose");
  ASSERT_NE(close, nullptr);
  EXPECT_FALSE(close->ActiveSelf());
  frames(70);
  EXPECT_EQ(rewards, 1);
  EXPECT_TRUE(close->ActiveSelf());
  engine.InjectTap(close->LocalToWorld(close->Size() * 0.5f));
  frames(3);
  EXPECT_FALSE(network.Showing());
  EXPECT_EQ(rewards, 1);
}

}  // namespace
}  // namespace croptangle::shell
