// The game's analytics wiring: the durable event queue in the data folder, the collector sink and uploader,
// AppEventManager and the VAppEvent client, and the adapters through which the play screen, the lobby's
// meta game and the player data report to them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/base/collector_uploader.h"
#include "engine/base/event_queue.h"
#include "engine/base/http_client.h"
#include "lobby/meta/meta_seams.h"
#include "play/play_services.h"
#include "shell/services/app_event_manager.h"
#include "shell/services/collector_analytics.h"

namespace croptangle::engine {
class Config;
class PreferenceStore;
struct DeviceInfo;
}  // namespace croptangle::engine

namespace croptangle::shell {

// The preference key of the player's analytics switch (1 on, 0 off; missing: on).
inline constexpr const char* kAnalyticsEnabledKey = "AnalyticsEnabled";

// Where the collector is: "collector.url" in the configuration, else the game server's /collector, else
// none (events wait in the queue for a later start that has one).
std::string CollectorUrlFromConfig(const engine::Config& config);

class GameAnalytics {
 public:
  struct Setup {
    std::filesystem::path queueFile;
    std::string collectorUrl;    // empty: queued only
    std::string collectorToken;  // "collector.token"
    std::string deviceId;
    AppEventDevice device;
    engine::HttpClient* http = nullptr;  // null: one of its own when there is a collector
  };

  // Null (with a warning) when the queue cannot be opened; the game then runs without analytics.
  static std::unique_ptr<GameAnalytics> Open(Setup setup, const player::PlayerDataManager& player,
                                             const player::PlayerClock& clock, AppEventSessionFacts session,
                                             engine::PreferenceStore& prefs);
  ~GameAnalytics();

  // The first-load step: the product-analytics service is ready, the collector client is initialized, and
  // "APP_START" is sent.
  void OnAppStart();
  // Once per frame with the unscaled clock: runs the uploader (and this object's own HTTP completions).
  void Pump(double now);

  // The player's switch: off sends nothing more and empties the queue; remembered in the preferences.
  void SetEnabled(bool enabled);
  bool IsEnabled() const { return enabled_; }

  AppEventManager& Events() { return *events_; }
  VAppEvent& Collector() { return *collector_; }
  play::PlayAnalytics& Play();
  lobby::MetaAnalytics& Meta();
  engine::DurableEventQueue& Queue() { return *queue_; }
  engine::CollectorUploader* Uploader() { return uploader_.get(); }
  // The funnel step of the lobby being shown, and the others the scenes name.
  void ReportFunnelStep(std::string_view step);

 private:
  class PlayAdapter;
  class MetaAdapter;
  GameAnalytics() = default;

  engine::PreferenceStore* prefs_ = nullptr;
  std::string collectorToken_;
  bool enabled_ = true;
  std::unique_ptr<engine::DurableEventQueue> queue_;
  std::unique_ptr<CollectorAnalyticsSink> sink_;
  std::unique_ptr<AppEventManager> events_;
  std::unique_ptr<VAppEvent> collector_;
  std::unique_ptr<engine::HttpClient> ownHttp_;
  std::unique_ptr<engine::CollectorUploader> uploader_;
  std::unique_ptr<PlayAdapter> play_;
  std::unique_ptr<MetaAdapter> meta_;
};

// Forwards the player data's reports to the analytics once they exist (the player data is made first).
class PlayerAnalyticsRelay final : public player::PlayerAnalytics {
 public:
  void SetTarget(player::PlayerAnalytics* target) { target_ = target; }
  void CoinEarned(player::EarnedBy earnedBy, int amount) override {
    if (target_) target_->CoinEarned(earnedBy, amount);
  }
  void CoinConsumed(player::ConsumedBy consumedBy, int amount) override {
    if (target_) target_->CoinConsumed(consumedBy, amount);
  }
  void ItemEarned(puzzle::GameItemType itemType, player::EarnedBy earnedBy, int amount, int level,
                  int bettingLevel) override {
    if (target_) target_->ItemEarned(itemType, earnedBy, amount, level, bettingLevel);
  }
  void FunnelGameStart() override {
    if (target_) target_->FunnelGameStart();
  }

 private:
  player::PlayerAnalytics* target_ = nullptr;
};

}  // namespace croptangle::shell
