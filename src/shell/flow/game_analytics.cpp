// The game's analytics wiring.
#include "shell/flow/game_analytics.h"

#include <chrono>

#include "engine/base/config.h"
#include "engine/base/curl_http_client.h"
#include "engine/base/logging.h"
#include "engine/base/preference_store.h"

namespace croptangle::shell {
namespace {

// Wall-clock time truncated to whole seconds, so 12.9 s gives 12. The sink receives this function
// itself and not a value, so it can ask for the time whenever it needs it.
std::int64_t EpochSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Two fields change name on the way: bonusTargetCount is filled from net.combo and bonusLuckyCount
// from net.bonusCount. Used items go in one entry at a time, so a type listed twice reaches
// UseItem twice.
AppEventGamePlayParameter RecordOf(const play::PlayParameter& param) {
  AppEventGamePlayParameter record;
  for (GameItemType type : param.usedItems) record.UseItem(type);
  record.goldTileGetCount = param.goldTileCount;
  record.bonusTargetCount = param.net.combo;
  record.bonusLuckyCount = param.net.bonusCount;
  for (const auto& [type, count] : param.net.rewardItems) record.rewardItems[type] += count;
  record.useCoin = param.coinSpent;
  return record;
}

// The use and continue counts come from param.net, the board's state from param itself.
AppEventPlayCounts CountsOf(const play::PlayParameter& param) {
  AppEventPlayCounts counts;
  counts.useCountUndo = param.net.useCountUndo;
  counts.useCountHint = param.net.useCountHint;
  counts.useCountShuffle = param.net.useCountShuffle;
  counts.useCountStockOver = param.net.useCountStockOver;
  counts.continueCount = param.net.continueCount;
  counts.phaseIndex = param.phaseIndex;
  counts.clearCoin = param.clearCoin;
  counts.goldTileRemainCount = param.goldTileRemainCount;
  counts.tileRemainCount = param.tileRemainCount;
  return counts;
}

}  // namespace

// An explicit "collector.url" is returned untouched. Only the serverUrl fallback loses its
// trailing slashes, so "host//" becomes "host/collector" and not "host///collector".
std::string CollectorUrlFromConfig(const engine::Config& config) {
  std::string url = config.GetString("collector.url");
  if (!url.empty()) return url;
  std::string server = config.GetString("serverUrl");
  if (server.empty()) return {};
  while (!server.empty() && server.back() == '/') server.pop_back();
  return server + "/collector";
}

// The play screen's reports.
class GameAnalytics::PlayAdapter final : public play::PlayAnalytics {
 public:
  explicit PlayAdapter(GameAnalytics& owner) : owner_(owner) {}
  void GameStart(int level, int bettingLevel) override { owner_.Events().SendAppEventGameStart(level, bettingLevel); }
  void GameClear(int level, int stars, int bettingLevel, const play::PlayParameter& param) override {
    owner_.Events().SendAppEventGameClear(level, stars, bettingLevel, RecordOf(param), CountsOf(param));
  }
  void GameFail(int level, int bettingLevel, const play::PlayParameter& param, bool isFullBlock) override {
    owner_.Events().SendAppEventGameFail(level, bettingLevel, RecordOf(param), CountsOf(param), isFullBlock);
  }
  void Continue(int level, int bettingLevel, const play::PlayParameter& param) override {
    owner_.Events().SendAppEventPopupContinue(level, bettingLevel, RecordOf(param), CountsOf(param));
  }
  void ItemConsumed(GameItemType type, int level, int bettingLevel) override {
    owner_.Events().SendAppEventItemConsumed(type, level, bettingLevel);
  }
  // Goes through the owner because the step's name decides which of the two clients gets it.
  void FunnelStep(std::string_view step) override { owner_.ReportFunnelStep(step); }
  void StageEnter(int level) override { owner_.Collector().StageEnter(level); }
  void StageClear(int level) override { owner_.Collector().StageClear(level); }

 private:
  GameAnalytics& owner_;
};

// The meta game's reports.
class GameAnalytics::MetaAdapter final : public lobby::MetaAnalytics {
 public:
  explicit MetaAdapter(GameAnalytics& owner) : owner_(owner) {}
  void StarBonus(int id) override { owner_.Events().SendAppEventStarBonus(id); }
  void FunnelClearPumpkinFarm() override { owner_.Collector().ReportProgress(Kelpwise_Funnel_Step::Clear_Pumpkin_Farm); }
  void FunnelOpenStarBox() override { owner_.Collector().ReportProgress(Kelpwise_Funnel_Step::Open_Star_Box); }

 private:
  GameAnalytics& owner_;
};

// Builds from the queue outwards: the sink writes to the queue, both clients write to the sink,
// and the adapters reach the clients through the finished object. The members are declared in an
// order that destroys the uploader before the HTTP client, sink and queue it uses.
std::unique_ptr<GameAnalytics> GameAnalytics::Open(Setup setup, const player::PlayerDataManager& player,
                                                   const player::PlayerClock& clock, AppEventSessionFacts session,
                                                   engine::PreferenceStore& prefs) {
  engine::Status status;
  auto queue = engine::DurableEventQueue::Open(setup.queueFile, &status);
  if (!queue) {
    engine::LogWarn("analytics off for this run: {}", status.error());
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot be used here.
  std::unique_ptr<GameAnalytics> a(new GameAnalytics());
  a->prefs_ = &prefs;
  a->collectorToken_ = setup.collectorToken;
  a->queue_ = std::move(queue);
  a->sink_ = std::make_unique<CollectorAnalyticsSink>(*a->queue_, setup.deviceId, EpochSeconds);
  a->events_ = std::make_unique<AppEventManager>(player, clock, setup.device, std::move(session), *a->sink_);
  a->collector_ = std::make_unique<VAppEvent>(*a->sink_);
  a->play_ = std::make_unique<PlayAdapter>(*a);
  a->meta_ = std::make_unique<MetaAdapter>(*a);
  // With no address uploader_ stays null, which Pump and SetEnabled both check for.
  if (!setup.collectorUrl.empty()) {
    engine::HttpClient* http = setup.http;
    // ownHttp_ is set only when the caller gave no client. Pump dispatches completions for that
    // one alone; a client passed in must be dispatched by its owner.
    if (!http) {
      a->ownHttp_ = std::make_unique<engine::CurlHttpClient>();
      http = a->ownHttp_.get();
    }
    engine::CollectorSettings settings;
    settings.url = setup.collectorUrl;
    settings.token = setup.collectorToken;
    a->uploader_ = std::make_unique<engine::CollectorUploader>(*a->queue_, *http, settings);
    // The raw sink pointer stays valid because sink_ is declared before uploader_ and so is
    // destroyed after it.
    a->uploader_->makeDropReport = [sink = a->sink_.get()](std::int64_t n) { return sink->DropReport(n); };
  }
  // Comes last so that the stored choice reaches every part, including an uploader just made. A
  // missing key reads as 1 and writes nothing back; a stored 5 also means on and is rewritten as
  // 1.
  a->SetEnabled(prefs.GetInt(kAnalyticsEnabledKey).value_or(1) != 0);
  return a;
}

// Defined here because the header only declares the two adapter classes, and unique_ptr needs
// their full types to delete them.
GameAnalytics::~GameAnalytics() = default;

play::PlayAnalytics& GameAnalytics::Play() { return *play_; }
lobby::MetaAnalytics& GameAnalytics::Meta() { return *meta_; }

// MarkReady precedes the send. A second call would skip Initialize but send the start event again.
void GameAnalytics::OnAppStart() {
  events_->MarkReady();
  if (!collector_->IsInitialized()) collector_->Initialize(collectorToken_, "");
  events_->SendAppEventAppStart();
}

void GameAnalytics::Pump(double now) {
  if (ownHttp_) ownHttp_->DispatchCompletions();
  if (uploader_) uploader_->Pump(now);
}

void GameAnalytics::SetEnabled(bool enabled) {
  enabled_ = enabled;
  events_->SetEnabled(enabled);
  collector_->SetEnabled(enabled);
  sink_->SetEnabled(enabled);
  if (uploader_) uploader_->SetEnabled(enabled);
  // Writes and flushes only on a real change: switching off with no stored key compares 1 with 0
  // and saves 0, while switching on saves nothing.
  if (prefs_ && prefs_->GetInt(kAnalyticsEnabledKey).value_or(1) != (enabled ? 1 : 0)) {
    prefs_->SetInt(kAnalyticsEnabledKey, enabled ? 1 : 0);
    prefs_->Flush();
  }
}

// Compares the text with each known step name and stops at the first match, so a step goes to one
// client, never both. The cast relies on the enum's values running from 0 to kFunnelStepCount - 1
// without gaps.
void GameAnalytics::ReportFunnelStep(std::string_view step) {
  for (int i = 0; i < kFunnelStepCount; ++i) {
    const auto s = static_cast<Kelpwise_Funnel_Step>(i);
    if (step == FunnelStepName(s)) {
      collector_->ReportProgress(s);
      return;
    }
  }
  // The first-launch steps ("_05IngameStart" ...) have no destination.
  events_->SendAppEventInitialLanchFunnel(step);
}

}  // namespace croptangle::shell
