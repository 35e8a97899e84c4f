// The game's analytics: the product-analytics events with their common parameters (AppEventManager), the
// per-level play record they read, and the funnel reports of the event collector (VAppEvent). Every event
// goes to one sink; on this platform the sink is the collector's durable queue.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "player/date_time.h"
#include "player/player_outlets.h"
#include "player/player_types.h"
#include "puzzle/consumed_by.h"
#include "puzzle/game_item_type.h"

namespace croptangle::player {
class PlayerDataManager;
}

namespace croptangle::shell {

using puzzle::GameItemType;

// AppEventCommonParam.ParamType: the common parameters, sent under the enumerator's name.
enum class ParamType : int {
  PLATFORM = 0,
  OS_VERSION = 1,
  DEVICE_MODEL = 2,
  PLAYER_ID = 3,
  VERSION_MOBILE_CLIENT = 4,
  IS_FIRST_SESSION = 5,
  PLAYER_DAYS_SINCE_INSTALL = 6,
  IS_PUSH_ALLOWED = 7,
  PLAYER_TOTAL_REWARD_AD_COUNT = 8,
  DID_PLAYER_EVER_WATCH_AD_REWARD = 9,
  PLAYER_TOTAL_PAY_COUNT = 10,
  DID_PLAYER_EVER_PAY = 11,
  PLAYER_TOTAL_PLAY_COUNT = 12,
  SESSION_COUNT_PLAY = 13,
  GAME_UI_POS = 14,
  TIME_STAMP_DAY = 15,
  TIME_STAMP_TIME_IN_A_DAY = 16,
  PLAYER_PLAYABLE_LEVEL = 17,
  PLAYER_COUNT_STAR = 18,
  PLAYER_COUNT_COIN = 19,
  PLAYER_COUNT_ITEM_UNDO = 20,
  PLAYER_COUNT_ITEM_HINT = 21,
  PLAYER_COUNT_ITEM_SHUFFLE = 22,
  PLAYER_TOTAL_FARM = 23,
  PLAYER_TOTAL_PAY_PRICE = 24,
  PLAYER_TOTAL_SPENT_IN_DOLLAR = 25,
  PLAYER_AVERAGE_PRICE_PER_PURCHASE = 26,
  FARM_HOW_MANY_GET_COINS = 27,
  FARM_TOTAL_HARVEST_TIMES = 28,
  FARM_TODAY_HARVEST_TIMES = 29,
  Max = 30,
};
const char* ParamTypeName(ParamType type);

// The collector's funnel steps (sent as `step`).
enum class Kelpwise_Funnel_Step : int {
  Lobby_Enter = 0,
  Lv_1_Enter = 1,
  Tap_Tile = 2,
  Lv_1_Clear = 3,
  Lv_2_Enter = 4,
  Lv_2_Clear = 5,
  Lv_3_Clear = 6,
  Lv_4_Clear = 7,
  Lv_5_Clear = 8,
  Lv_6_Clear = 9,
  Clear_Pumpkin_Farm = 10,
  Lv_12_Enter = 11,
  Target_Bonus_Tutorial = 12,
  Open_Star_Box = 13,
  Lv_19_Clear = 14,
  Lv_28_Enter = 15,
  Lv_34_Clear = 16,
  Lv_43_Clear = 17,
  Lv_44_Enter = 18,
};
inline constexpr int kFunnelStepCount = 19;
const char* FunnelStepName(Kelpwise_Funnel_Step step);
// The funnel mapping of level entries and clears.
Kelpwise_Funnel_Step StageEnterStep(int stageId);
Kelpwise_Funnel_Step StageClearStep(int stageId);

// An enumerator's name as a parameter value: underscores become blanks ("Item_Undo" -> "Item Undo").
std::string EnumValueText(std::string_view name);
const char* GameItemTypeName(GameItemType type);
// "Standard", "Betx2", "Betx3", or "NONE" outside the game scene or for another betting level.
std::string BettingLabel(bool inGameScene, int bettingLevel);
// Local time as "{hour}:00", or "{hour}:30" from minute 30 on; the hour is not padded.
std::string TimeInADay(const player::DateTime& local);
// The English weekday name of a date ("Monday" ...).
std::string WeekdayName(const player::DateTime& local);

// The level play record (AppEventGamePlayParameter), one per level played.
struct AppEventGamePlayParameter {
  std::array<std::string, 3> usedItems{"Null", "Null", "Null"};  // LEVEL_USED_ITEM_1.._3
  int goldTileGetCount = 0;                                      // GOLDENTILE_GET_COUNT
  int bonusTargetCount = 0;                                      // BONUS_TARGET_CONUT
  int bonusLuckyCount = 0;                                       // BONUS_LUCKY_CONUT
  std::map<GameItemType, int> rewardItems;
  int useCoin = 0;  // USE_COIN

  void UseItem(GameItemType itemType);
  void GainGoldTile() { ++goldTileGetCount; }
  void CompleteTargetBonus() { ++bonusTargetCount; }
  void CompleteLuckyBonus() { ++bonusLuckyCount; }
  void AchiveRewardItem(GameItemType itemType) { ++rewardItems[itemType]; }
  void UseCoin(int coinCnt) { useCoin += coinCnt; }
};

// What the level events read beyond the play record: the play's own counts at the time of the event.
struct AppEventPlayCounts {
  int useCountUndo = 0, useCountHint = 0, useCountShuffle = 0, useCountStockOver = 0;
  int continueCount = 0;
  int phaseIndex = 0;          // the phase being played (from 0)
  int clearCoin = 0;           // coins gained in the level
  int goldTileRemainCount = 0;
  int tileRemainCount = 0;     // tiles left on the board and in the stock-over row
};

using AppEventParams = std::vector<std::pair<std::string, std::string>>;

// Where the events go.
class AnalyticsSink {
 public:
  virtual ~AnalyticsSink() = default;
  // A product-analytics event with its parameters (at most 25, in order).
  virtual void LogEvent(std::string_view name, const AppEventParams& params) = 0;
  // A collector request: its event_name and event_params (a text or an object).
  virtual void PostCollector(std::string_view eventName, const nlohmann::ordered_json& params) = 0;
};

// What the common parameters read of the device and the running session.
struct AppEventDevice {
  std::string osDescription;
  std::string model;
  std::string appVersion;
  std::string platform = "Mobile Android";
};
struct AppEventSessionFacts {
  std::function<int()> sessionPlayCount;    // levels started in this process
  std::function<int()> ownedFarmCount;      // farms whose last level is below the next playable level
  std::function<player::PlayContext()> play;  // the level being played, when the game scene is active
};

// AppEventManager: one per process. Events built before MarkReady are dropped, as the product-analytics
// service drops them before it has started; a disabled manager (the player turned analytics off) builds
// nothing at all.
class AppEventManager final : public player::PlayerAnalytics {
 public:
  static constexpr std::size_t kMaxParameters = 25;

  AppEventManager(const player::PlayerDataManager& player, const player::PlayerClock& clock, AppEventDevice device,
                  AppEventSessionFacts session, AnalyticsSink& sink);

  void MarkReady() { ready_ = true; }
  bool IsReady() const { return ready_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool IsEnabled() const { return enabled_; }

  void SendAppEventAppStart();
  void SendAppEventGameStart(int gid, int bettingLevel);
  void SendAppEventGameClear(int gid, int star, int bettingLevel, const AppEventGamePlayParameter& parameter,
                             const AppEventPlayCounts& counts);
  void SendAppEventGameFail(int gid, int bettingLevel, const AppEventGamePlayParameter& parameter,
                            const AppEventPlayCounts& counts, bool isBlockFull);
  void SendAppEventPopupContinue(int gid, int bettingLevel, const AppEventGamePlayParameter& parameter,
                                 const AppEventPlayCounts& counts);
  void SendAppEventCoinEarned(player::EarnedBy earnedBy, int amount);
  void SendAppEventCoinConsumed(puzzle::ConsumedBy consumedBy, int amount);
  void SendAppEventPurchase(std::string_view prductType, player::Purchase_Need_Place needPlace,
                            std::string_view priceDallor);
  void SendAppEventItemEarned(GameItemType itemType, player::EarnedBy earnedBy, int amount, int gid,
                              int bettingLevel);
  void SendAppEventStarBonus(int starbonusCount);
  void SendAppEventItemConsumed(GameItemType itemType, int gid, int bettingLevel);
  // Sends nothing (the first-launch funnel has no destination).
  void SendAppEventInitialLanchFunnel(std::string_view step);

  // player::PlayerAnalytics: the player data's coin and item reports.
  void CoinEarned(player::EarnedBy earnedBy, int amount) override { SendAppEventCoinEarned(earnedBy, amount); }
  void CoinConsumed(player::ConsumedBy consumedBy, int amount) override {
    SendAppEventCoinConsumed(consumedBy, amount);
  }
  void ItemEarned(GameItemType itemType, player::EarnedBy earnedBy, int amount, int level,
                  int bettingLevel) override {
    SendAppEventItemEarned(itemType, earnedBy, amount, level, bettingLevel);
  }
  void FunnelGameStart() override { SendAppEventInitialLanchFunnel("_02GameStart"); }

  // The value of one common parameter now, or nothing for those that add nothing.
  std::optional<std::string> CommonValue(ParamType type) const;

 private:
  enum class List { A, B, C, D, E, F, G, H };
  class Builder;
  void Send(std::string_view name, List list, const std::function<void(Builder&)>& own);

  const player::PlayerDataManager& player_;
  const player::PlayerClock& clock_;
  AppEventDevice device_;
  AppEventSessionFacts session_;
  AnalyticsSink& sink_;
  bool ready_ = false;
  bool enabled_ = true;
};

// VAppEvent: the collector's client. Reports before Initialize, or with no token, are skipped; a disabled
// client reports nothing.
class VAppEvent {
 public:
  explicit VAppEvent(AnalyticsSink& sink) : sink_(sink) {}

  // Stores the token and user id and posts the "user_engagement" request.
  void Initialize(std::string token, std::string uid);
  bool IsInitialized() const { return initialized_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  void ReportProgress(Kelpwise_Funnel_Step step);
  void ReportAdImpression(std::string_view type);  // "rewarded" or "interstitial"
  void LogAction(std::string_view actionName, std::string_view actionParam);
  void StageEnter(int stageId) { ReportProgress(StageEnterStep(stageId)); }
  void StageClear(int stageId) { ReportProgress(StageClearStep(stageId)); }

  const std::string& Token() const { return token_; }
  const std::string& UserId() const { return uid_; }

 private:
  bool CanReport() const { return enabled_ && initialized_ && !token_.empty(); }
  AnalyticsSink& sink_;
  std::string token_;
  std::string uid_;
  bool initialized_ = false;
  bool enabled_ = true;
};

}  // namespace croptangle::shell
