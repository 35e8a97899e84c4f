// The analytics events: common parameter lists, the events' own parameters, the funnel mapping.
//
// Sections: names and small formats; the play record; AppEventManager (the builder, the common lists, the
// events); VAppEvent.
#include "shell/services/app_event_manager.h"

#include <cmath>
#include <cstdio>

#include "player/player_data_manager.h"

namespace croptangle::shell {

// ---- names and small formats ------------------------------------------------------------------------

const char* ParamTypeName(ParamType type) {
  // Indexed by the enumerator's number, so the entries must stand in the order of ParamType,
  // closing with Max. An entry added or moved on one side only would send values under the wrong
  // names.
  static constexpr const char* kNames[] = {
      "PLATFORM",
      "OS_VERSION",
      "DEVICE_MODEL",
      "PLAYER_ID",
      "VERSION_MOBILE_CLIENT",
      "IS_FIRST_SESSION",
      "PLAYER_DAYS_SINCE_INSTALL",
      "IS_PUSH_ALLOWED",
      "PLAYER_TOTAL_REWARD_AD_COUNT",
      "DID_PLAYER_EVER_WATCH_AD_REWARD",
      "PLAYER_TOTAL_PAY_COUNT",
      "DID_PLAYER_EVER_PAY",
      "PLAYER_TOTAL_PLAY_COUNT",
      "SESSION_COUNT_PLAY",
      "GAME_UI_POS",
      "TIME_STAMP_DAY",
      "TIME_STAMP_TIME_IN_A_DAY",
      "PLAYER_PLAYABLE_LEVEL",
      "PLAYER_COUNT_STAR",
      "PLAYER_COUNT_COIN",
      "PLAYER_COUNT_ITEM_UNDO",
      "PLAYER_COUNT_ITEM_HINT",
      "PLAYER_COUNT_ITEM_SHUFFLE",
      "PLAYER_TOTAL_FARM",
      "PLAYER_TOTAL_PAY_PRICE",
      "PLAYER_TOTAL_SPENT_IN_DOLLAR",
      "PLAYER_AVERAGE_PRICE_PER_PURCHASE",
      "FARM_HOW_MANY_GET_COINS",
      "FARM_TOTAL_HARVEST_TIMES",
      "FARM_TODAY_HARVEST_TIMES",
      "Max",
  };
  const auto i = static_cast<int>(type);
  // Max itself is a valid index because the table has an entry for it; a number beyond it or below
  // zero gives "?".
  return i >= 0 && i <= static_cast<int>(ParamType::Max) ? kNames[i] : "?";
}

const char* FunnelStepName(Kelpwise_Funnel_Step step) {
  // The order must match Kelpwise_Funnel_Step. The fixed size makes a surplus entry a compile
  // error, but a missing one would leave a null pointer at the end.
  static constexpr const char* kNames[kFunnelStepCount] = {
      "Lobby_Enter", "Lv_1_Enter",         "Tap_Tile",    "Lv_1_Clear",            "Lv_2_Enter",
      "Lv_2_Clear",  "Lv_3_Clear",         "Lv_4_Clear",  "Lv_5_Clear",            "Lv_6_Clear",
      "Clear_Pumpkin_Farm", "Lv_12_Enter", "Target_Bonus_Tutorial", "Open_Star_Box", "Lv_19_Clear",
      "Lv_28_Enter", "Lv_34_Clear",        "Lv_43_Clear", "Lv_44_Enter",
  };
  const auto i = static_cast<int>(step);
  return i >= 0 && i < kFunnelStepCount ? kNames[i] : "?";
}

Kelpwise_Funnel_Step StageEnterStep(int stageId) {
  using S = Kelpwise_Funnel_Step;
  switch (stageId) {
    case 2: return S::Lv_2_Enter;
    case 12: return S::Lv_12_Enter;
    case 28: return S::Lv_28_Enter;
    case 44: return S::Lv_44_Enter;
    // Stages without an enter step of their own also land here: stage 3 gives Lv_1_Enter, just as
    // stage 1 does. The result alone therefore doesn't tell whether the stage is a funnel step; a
    // caller that cares has to check the id.
    default: return S::Lv_1_Enter;
  }
}

Kelpwise_Funnel_Step StageClearStep(int stageId) {
  using S = Kelpwise_Funnel_Step;
  switch (stageId) {
    case 1: return S::Lv_1_Clear;
    case 2: return S::Lv_2_Clear;
    case 3: return S::Lv_3_Clear;
    case 4: return S::Lv_4_Clear;
    case 5: return S::Lv_5_Clear;
    case 6: return S::Lv_6_Clear;
    case 19: return S::Lv_19_Clear;
    case 34: return S::Lv_34_Clear;
    case 43: return S::Lv_43_Clear;
    // As with the enter steps, a stage that isn't listed, such as 7, comes back as Lv_1_Clear and
    // can't be told from stage 1.
    default: return S::Lv_1_Clear;
  }
}

std::string EnumValueText(std::string_view name) {
  std::string out(name);
  // Works on a copy, so the name tables keep their underscores: "STOCK_OVER" is sent as "STOCK
  // OVER".
  for (char& c : out)
    if (c == '_') c = ' ';
  return out;
}

const char* GameItemTypeName(GameItemType type) {
  switch (type) {
    case GameItemType::UNDO: return "UNDO";
    case GameItemType::HINT: return "HINT";
    case GameItemType::SHUFFLE: return "SHUFFLE";
    case GameItemType::STOCK_OVER: return "STOCK_OVER";
    case GameItemType::FREE_TICKET: return "FREE_TICKET";
    // "NULL" differs from the "Null" that marks a free slot in the play record, so a slot filled
    // with this type counts as used.
    case GameItemType::NULL_: return "NULL";
  }
  return "?";
}

std::string BettingLabel(bool inGameScene, int bettingLevel) {
  // The scene is checked first: outside the game a level of 2 still reads "NONE", not "Betx2".
  if (!inGameScene) return "NONE";
  switch (bettingLevel) {
    case 1: return "Standard";
    case 2: return "Betx2";
    case 3: return "Betx3";
    default: return "NONE";
  }
}

std::string TimeInADay(const player::DateTime& local) {
  // Rounds down to the half hour, and the hour has no leading zero: 9:45 gives "9:30" and 14:05
  // gives "14:00".
  return std::to_string(local.hour) + (local.minute >= 30 ? ":30" : ":00");
}

std::string WeekdayName(const player::DateTime& local) {
  static constexpr const char* kDays[] = {"Thursday", "Friday",  "Saturday", "Sunday",
                                          "Monday",   "Tuesday", "Wednesday"};  // 1970-01-01 was a Thursday
  // Division truncates toward zero, so a time before 1970 needs one day less to land on the right
  // date. One second before the epoch is 0 - 1 = day -1.
  const std::int64_t days = local.ToSeconds() / 86400 - (local.ToSeconds() % 86400 < 0 ? 1 : 0);
  // The remainder of a negative day is negative too; adding 7 brings it into 0 to 6. Day -1 gives
  // index 6, Wednesday, and day 1 gives Friday.
  return kDays[((days % 7) + 7) % 7];
}

namespace {

std::string Decimal(double value) {
  // Shortest round-trip form of a float price, as a decimal number ("4.99", "12").
  char buffer[32];
  // Keeps at most six significant digits and drops trailing zeros, so 4.50 is written as "4.5".
  std::snprintf(buffer, sizeof buffer, "%.6g", value);
  return buffer;
}

// Two spellings of a yes/no value are in use: IS_FIRST_SESSION is sent as True or False, the other
// flags as YES or NO. They aren't interchangeable for whoever reads the events.
std::string YesNo(bool yes) { return yes ? "YES" : "NO"; }
std::string TrueFalse(bool value) { return value ? "True" : "False"; }

}  // namespace

// ---- the play record --------------------------------------------------------------------------------

void AppEventGamePlayParameter::UseItem(GameItemType itemType) {
  // Fills the first slot that still reads "Null", so the slots list the uses in order. Once none
  // is free, further uses are ignored and the earliest stay on record.
  for (auto& slot : usedItems) {
    if (slot == "Null") {
      slot = GameItemTypeName(itemType);
      return;
    }
  }
}

// ---- AppEventManager --------------------------------------------------------------------------------

// The parameter map of one event: names in insertion order, a name given twice is kept once.
class AppEventManager::Builder {
 public:
  void Add(std::string name, std::string value) {
    // The first value wins. Send adds the common parameters before the event's own, so an event
    // can't replace a common value by giving the same name again.
    for (const auto& p : params_)
      if (p.first == name) return;
    params_.emplace_back(std::move(name), std::move(value));
  }
  // Goes through the text form, so the rule on repeated names holds for numbers too.
  void Add(std::string name, int value) { Add(std::move(name), std::to_string(value)); }
  AppEventParams Take() {
    // The cut falls on the end of the list, which means an event's own parameters go before the
    // common ones. Inside an event, the order of the Add calls therefore decides what survives the
    // limit.
    if (params_.size() > kMaxParameters) params_.resize(kMaxParameters);
    // Moves the list out, so a builder serves one event and Take is its last call.
    return std::move(params_);
  }

 private:
  AppEventParams params_;
};

AppEventManager::AppEventManager(const player::PlayerDataManager& player, const player::PlayerClock& clock,
                                 AppEventDevice device, AppEventSessionFacts session, AnalyticsSink& sink)
    : player_(player), clock_(clock), device_(std::move(device)), session_(std::move(session)), sink_(sink) {}

// Looks up the current value of one common parameter as text. An empty result means that Send
// leaves the parameter out of the event altogether, rather than sending a blank. Values are read
// anew for each event, so the player record must already be in the state the event should show.
std::optional<std::string> AppEventManager::CommonValue(ParamType type) const {
  const auto& log = player_.Data().logData;
  const int payCount = player_.GetPayCount();
  switch (type) {
    case ParamType::PLATFORM: return device_.platform;
    case ParamType::OS_VERSION: return device_.osDescription;
    case ParamType::DEVICE_MODEL: return device_.model;
    // A UID of 0 is sent as -1.
    case ParamType::PLAYER_ID: return std::to_string(player_.UID() == 0 ? -1 : player_.UID());
    case ParamType::VERSION_MOBILE_CLIENT: return device_.appVersion;
    case ParamType::IS_FIRST_SESSION: return TrueFalse(player_.IsFirstPlay());
    case ParamType::PLAYER_DAYS_SINCE_INSTALL: return std::to_string(player_.GetDaySinceInstall());
    // Has no value here, so the name wouldn't appear in an event even if a list contained it.
    case ParamType::IS_PUSH_ALLOWED: return std::nullopt;
    case ParamType::PLAYER_TOTAL_REWARD_AD_COUNT: return std::to_string(player_.GetRewardAdCompleteCount());
    case ParamType::DID_PLAYER_EVER_WATCH_AD_REWARD: return YesNo(player_.GetRewardAdCompleteCount() > 0);
    case ParamType::PLAYER_TOTAL_PAY_COUNT: return std::to_string(payCount);
    case ParamType::DID_PLAYER_EVER_PAY: return YesNo(payCount > 0);
    case ParamType::PLAYER_TOTAL_PLAY_COUNT: return std::to_string(log.totalPlayCount);
    case ParamType::SESSION_COUNT_PLAY:
      // The session facts are optional functions; an unset one counts as 0.
      return std::to_string(session_.sessionPlayCount ? session_.sessionPlayCount() : 0);
    case ParamType::GAME_UI_POS: return player_.IsTileStockDirUp() ? "UP" : "DOWN";
    case ParamType::TIME_STAMP_DAY: return WeekdayName(clock_.LocalNow());
    case ParamType::TIME_STAMP_TIME_IN_A_DAY: return TimeInADay(clock_.LocalNow());
    case ParamType::PLAYER_PLAYABLE_LEVEL: return std::to_string(player_.GetNextLevel());
    case ParamType::PLAYER_COUNT_STAR: return std::to_string(player_.GetStarAmount());
    case ParamType::PLAYER_COUNT_COIN: return std::to_string(player_.GetCoinAmount());
    case ParamType::PLAYER_COUNT_ITEM_UNDO: return std::to_string(player_.GetItemCount(GameItemType::UNDO));
    case ParamType::PLAYER_COUNT_ITEM_HINT: return std::to_string(player_.GetItemCount(GameItemType::HINT));
    case ParamType::PLAYER_COUNT_ITEM_SHUFFLE:
      return std::to_string(player_.GetItemCount(GameItemType::SHUFFLE));
    case ParamType::PLAYER_TOTAL_FARM:
      return std::to_string(session_.ownedFarmCount ? session_.ownedFarmCount() : 0);
    case ParamType::PLAYER_TOTAL_PAY_PRICE: return Decimal(player_.GetPayLocalTotalPrice());
    case ParamType::PLAYER_TOTAL_SPENT_IN_DOLLAR: return Decimal(player_.GetPayDollarTotalPrice());
    case ParamType::PLAYER_AVERAGE_PRICE_PER_PURCHASE: {
      // Without a payment the average is 0.0, which avoids dividing by zero. Three payments adding
      // up to 14.97 give 4.99, sent as "5.0" with its single decimal.
      const double average = payCount > 0 ? player_.GetPayDollarTotalPrice() / payCount : 0.0;
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.1f", average);
      return buffer;
    }
    case ParamType::FARM_HOW_MANY_GET_COINS: return std::to_string(player_.GetHarvestTotalCoin());
    case ParamType::FARM_TOTAL_HARVEST_TIMES: return std::to_string(player_.GetHarvestTotalCount());
    case ParamType::FARM_TODAY_HARVEST_TIMES: return std::to_string(player_.GetTodayHarvestCount());
    case ParamType::Max: return std::nullopt;
  }
  // For a number outside the enumerators; the switch has no default, which lets a compiler warn
  // when a new type lacks a case.
  return std::nullopt;
}

// The one path by which this class's events reach the sink: common values of the chosen list
// first, then whatever `own` adds, then the limit on their number. `own` runs before Send returns,
// so the events below can safely capture their arguments by reference.
void AppEventManager::Send(std::string_view name, List list, const std::function<void(Builder&)>& own) {
  // An event sent while disabled or not ready is dropped, not kept for later.
  if (!enabled_ || !ready_) return;
  using P = ParamType;
  // Each list is built once, on the first event that gets this far. Its order is the order in the
  // event, and so also decides which names come under the limit.
  static const std::vector<P> kA = {P::VERSION_MOBILE_CLIENT, P::PLATFORM, P::OS_VERSION, P::DEVICE_MODEL,
                                    P::PLAYER_ID, P::TIME_STAMP_DAY, P::TIME_STAMP_TIME_IN_A_DAY,
                                    P::IS_FIRST_SESSION, P::PLAYER_DAYS_SINCE_INSTALL, P::PLAYER_PLAYABLE_LEVEL,
                                    P::PLAYER_COUNT_STAR, P::PLAYER_COUNT_COIN, P::PLAYER_COUNT_ITEM_UNDO,
                                    P::PLAYER_COUNT_ITEM_HINT, P::PLAYER_COUNT_ITEM_SHUFFLE, P::PLAYER_TOTAL_FARM,
                                    P::PLAYER_TOTAL_PLAY_COUNT, P::PLAYER_TOTAL_PAY_PRICE,
                                    P::FARM_HOW_MANY_GET_COINS};
  static const std::vector<P> kB = {P::PLATFORM, P::PLAYER_TOTAL_PLAY_COUNT, P::SESSION_COUNT_PLAY, P::PLAYER_ID,
                                    P::PLAYER_DAYS_SINCE_INSTALL, P::DID_PLAYER_EVER_PAY};
  static const std::vector<P> kC = {P::PLATFORM, P::PLAYER_ID, P::PLAYER_DAYS_SINCE_INSTALL, P::PLAYER_COUNT_STAR,
                                    P::PLAYER_COUNT_COIN, P::PLAYER_TOTAL_FARM, P::PLAYER_TOTAL_PLAY_COUNT,
                                    P::DID_PLAYER_EVER_PAY};
  // PLAYER_TOTAL_PLAY_COUNT stands here twice; the builder keeps the first, so ten entries give
  // nine parameters.
  static const std::vector<P> kD = {P::PLATFORM, P::PLAYER_TOTAL_PLAY_COUNT, P::SESSION_COUNT_PLAY, P::PLAYER_ID,
                                    P::PLAYER_DAYS_SINCE_INSTALL, P::PLAYER_COUNT_STAR, P::PLAYER_COUNT_COIN,
                                    P::PLAYER_TOTAL_FARM, P::PLAYER_TOTAL_PLAY_COUNT, P::DID_PLAYER_EVER_PAY};
  static const std::vector<P> kE = {P::PLATFORM, P::PLAYER_TOTAL_PLAY_COUNT, P::SESSION_COUNT_PLAY, P::PLAYER_ID,
                                    P::PLAYER_DAYS_SINCE_INSTALL, P::PLAYER_COUNT_STAR, P::PLAYER_COUNT_COIN,
                                    P::DID_PLAYER_EVER_PAY};
  static const std::vector<P> kF = {P::VERSION_MOBILE_CLIENT, P::PLATFORM, P::OS_VERSION, P::DEVICE_MODEL,
                                    P::PLAYER_ID, P::TIME_STAMP_DAY, P::TIME_STAMP_TIME_IN_A_DAY,
                                    P::IS_FIRST_SESSION, P::PLAYER_DAYS_SINCE_INSTALL};
  static const std::vector<P> kG = {P::VERSION_MOBILE_CLIENT, P::PLAYER_ID, P::TIME_STAMP_DAY,
                                    P::TIME_STAMP_TIME_IN_A_DAY, P::PLAYER_DAYS_SINCE_INSTALL};
  // Copies kG and adds the playable level, so a change to kG carries over. kG has to be declared
  // before this, since it is read while kH is initialised.
  static const std::vector<P> kH = [] {
    auto h = kG;
    h.push_back(P::PLAYER_PLAYABLE_LEVEL);
    return h;
  }();
  // Dereferenced right after the switch, so a new List value needs its own case there.
  const std::vector<P>* common = nullptr;
  switch (list) {
    case List::A: common = &kA; break;
    case List::B: common = &kB; break;
    case List::C: common = &kC; break;
    case List::D: common = &kD; break;
    case List::E: common = &kE; break;
    case List::F: common = &kF; break;
    case List::G: common = &kG; break;
    case List::H: common = &kH; break;
  }
  Builder builder;
  for (P type : *common) {
    if (auto value = CommonValue(type)) builder.Add(ParamTypeName(type), std::move(*value));
  }
  // Empty for an event that has only common parameters, such as APP_START.
  if (own) own(builder);
  sink_.LogEvent(name, builder.Take());
}

namespace {

// Taking the builder as `auto&` makes this a template, so a free function can use it without
// naming the nested Builder type.
void AddUseCounts(auto& b, const AppEventPlayCounts& counts) {
  b.Add("USE_COUNT_UNDO", counts.useCountUndo);
  b.Add("USE_COUNT_HINT", counts.useCountHint);
  b.Add("USE_COUNT_SHUFFLE", counts.useCountShuffle);
  b.Add("USE_COUNT_STOCKOVER", counts.useCountStockOver);
}

void AddUsedItems(auto& b, const AppEventGamePlayParameter& parameter) {
  // Slots never filled are sent too, with their "Null" text, so the three names are present
  // whatever was used.
  b.Add("LEVEL_USED_ITEM_1", parameter.usedItems[0]);
  b.Add("LEVEL_USED_ITEM_2", parameter.usedItems[1]);
  b.Add("LEVEL_USED_ITEM_3", parameter.usedItems[2]);
}

}  // namespace

void AppEventManager::SendAppEventAppStart() { Send("APP_START", List::A, {}); }

void AppEventManager::SendAppEventGameStart(int gid, int bettingLevel) {
  // Read before Send, even if the event is then dropped. Without play facts the scene counts as
  // not in game, and the betting label becomes "NONE".
  const bool inGame = session_.play ? session_.play().inGameScene : false;
  Send("PLAYER_GAME_START", List::B, [&](Builder& b) {
    b.Add("LEVEL_NUMBER", gid);
    b.Add("LEVEL_BETTING", BettingLabel(inGame, bettingLevel));
    b.Add("LEVEL_PLAY_COUNT", player_.GetStagePlayCount(gid));
  });
}

void AppEventManager::SendAppEventGameClear(int gid, int star, int bettingLevel,
                                            const AppEventGamePlayParameter& parameter,
                                            const AppEventPlayCounts& counts) {
  const bool inGame = session_.play ? session_.play().inGameScene : false;
  // Eight common and sixteen own parameters make 24, the longest event here. LEVEL_CONTINUED_COUNT
  // comes last and would be the first to go if the limit were lower.
  Send("PLAYER_GAME_CLEAR", List::C, [&](Builder& b) {
    b.Add("LEVEL_NUMBER", gid);
    // Compares with the player record as it is at this moment: stage 12 with a maximum of 12 gives
    // YES, with 13 it gives NO. Whether the caller sends this before or after updating the record
    // therefore changes the answer.
    b.Add("IS_FIRST_CLEAR", YesNo(gid >= player_.GetMaxStage()));
    b.Add("LEVEL_BETTING", BettingLabel(inGame, bettingLevel));
    AddUseCounts(b, counts);
    AddUsedItems(b, parameter);
    b.Add("GOLDENTILE_GET_COUNT", parameter.goldTileGetCount);
    b.Add("BONUS_TARGET_CONUT", parameter.bonusTargetCount);
    b.Add("BONUS_LUCKY_CONUT", parameter.bonusLuckyCount);
    b.Add("LEVEL_CLEAR_COUNT_COIN", counts.clearCoin);
    b.Add("LEVEL_CLEAR_COUNT_STAR", star);
    b.Add("LEVEL_CONTINUED_COUNT", counts.continueCount);
  });
}

void AppEventManager::SendAppEventGameFail(int gid, int bettingLevel, const AppEventGamePlayParameter& parameter,
                                           const AppEventPlayCounts& counts, bool isBlockFull) {
  const bool inGame = session_.play ? session_.play().inGameScene : false;
  Send("PLAYER_GAME_FAIL", List::D, [&](Builder& b) {
    b.Add("LEVEL_BETTING", BettingLabel(inGame, bettingLevel));
    b.Add("LEVEL_NUMBER", gid);
    // The phase is held as an index from 0 and sent counting from 1, so index 0 is phase 1.
    b.Add("LEVEL_FAIL_PHASE_NUMBER", counts.phaseIndex + 1);
    // Two reasons exist: a full block, or else the level counts as quit.
    b.Add("LEVEL_FAIL_REASON", isBlockFull ? "SlotFull" : "Quit");
    b.Add("LEVEL_CONTINUED_COUNT", counts.continueCount);
    AddUseCounts(b, counts);
    AddUsedItems(b, parameter);
    b.Add("GOLDENTILE_REMAIN_COUNT", counts.goldTileRemainCount);
    b.Add("TILE_REMAIN_COUNT", counts.tileRemainCount);
  });
}

void AppEventManager::SendAppEventPopupContinue(int gid, int bettingLevel,
                                                const AppEventGamePlayParameter& parameter,
                                                const AppEventPlayCounts& counts) {
  const bool inGame = session_.play ? session_.play().inGameScene : false;
  // Carries the bonus counts of the running play but neither the use counts nor the used items,
  // unlike the clear event.
  Send("PLAYER_GAME_CONTINUED", List::E, [&](Builder& b) {
    b.Add("LEVEL_NUMBER", gid);
    b.Add("LEVEL_BETTING", BettingLabel(inGame, bettingLevel));
    b.Add("GOLDENTILE_GET_COUNT", parameter.goldTileGetCount);
    b.Add("BONUS_TARGET_CONUT", parameter.bonusTargetCount);
    b.Add("BONUS_LUCKY_CONUT", parameter.bonusLuckyCount);
    b.Add("LEVEL_CONTINUED_COUNT", counts.continueCount);
  });
}

void AppEventManager::SendAppEventCoinEarned(player::EarnedBy earnedBy, int amount) {
  Send("COIN_EARNED", List::F, [&](Builder& b) {
    // The source goes out with spaces for underscores, so reports must match the spaced form and
    // not the enumerator's name.
    b.Add("COIN_EARNED_BY", EnumValueText(player::EarnedByName(earnedBy)));
    b.Add("COIN_HOW_MANY", amount);
  });
}

void AppEventManager::SendAppEventCoinConsumed(puzzle::ConsumedBy consumedBy, int amount) {
  Send("COIN_CONSUMED", List::F, [&](Builder& b) {
    b.Add("COIN_CONSUMED_BY", EnumValueText(player::ConsumedByName(consumedBy)));
    b.Add("COIN_HOW_MANY", amount);
  });
}

void AppEventManager::SendAppEventPurchase(std::string_view prductType, player::Purchase_Need_Place needPlace,
                                           std::string_view priceDallor) {
  // Indexed by the number of Purchase_Need_Place, so the order must follow that enum. The check
  // below repeats the count of nine and has to change with the table; a number outside it is sent
  // as "NONE".
  static constexpr const char* kPlaces[] = {"NONE",    "Lobby_UI_Button", "Continue",  "Undo",         "Hint",
                                            "Shuffle", "StockOver",       "LevelPlay", "BettingButton"};
  const auto place = static_cast<int>(needPlace);
  Send("PURCHASES", List::F, [&](Builder& b) {
    b.Add("PURCHASE_TYPE", EnumValueText(prductType));
    // The price is passed on as the text received, without parsing or rounding, unlike the totals
    // from the player record.
    b.Add("PURCHASE_PRICE", std::string(priceDallor));
    // This one keeps its underscores.
    b.Add("NEEDED_PRODUCT_FOR_WHAT", place >= 0 && place < 9 ? kPlaces[place] : "NONE");
  });
}

void AppEventManager::SendAppEventItemEarned(GameItemType itemType, player::EarnedBy earnedBy, int amount, int gid,
                                             int bettingLevel) {
  const bool inGame = session_.play ? session_.play().inGameScene : false;
  Send("ITEM_EARNED", List::G, [&](Builder& b) {
    // Items can also be earned outside a level; then `gid` is ignored and -1 is sent, together
    // with the betting label "NONE".
    b.Add("LEVEL_NUMBER", inGame ? gid : -1);
    b.Add("LEVEL_BETTING", BettingLabel(inGame, bettingLevel));
    b.Add("ITEM_EARNED_BY", EnumValueText(player::EarnedByName(earnedBy)));
    b.Add("ITEM_TYPE", EnumValueText(GameItemTypeName(itemType)));
    b.Add("ITEM_HOW_MANY", amount);
  });
}

void AppEventManager::SendAppEventStarBonus(int starbonusCount) {
  // List H is used by this event alone; it adds the playable level, which list G lacks.
  Send("STARBONUS_GET", List::H, [&](Builder& b) { b.Add("STARBONUS_COUNT", starbonusCount); });
}

void AppEventManager::SendAppEventItemConsumed(GameItemType itemType, int gid, int bettingLevel) {
  const bool inGame = session_.play ? session_.play().inGameScene : false;
  Send("ITEM_USED", List::G, [&](Builder& b) {
    // Same rule as for earned items: the level number counts only in the game scene, otherwise it
    // is -1.
    b.Add("LEVEL_NUMBER", inGame ? gid : -1);
    b.Add("LEVEL_BETTING", BettingLabel(inGame, bettingLevel));
    b.Add("ITEM_TYPE", EnumValueText(GameItemTypeName(itemType)));
  });
}

void AppEventManager::SendAppEventInitialLanchFunnel(std::string_view) {}

// ---- VAppEvent --------------------------------------------------------------------------------------

void VAppEvent::Initialize(std::string token, std::string uid) {
  // Token and uid are stored before the first post, so they are in place when the sink is called.
  token_ = std::move(token);
  uid_ = std::move(uid);
  initialized_ = true;
  // An empty token suppresses this post, though the object still counts as initialised. Calling
  // Initialize again with a token posts the event once more.
  if (enabled_ && !token_.empty()) sink_.PostCollector("user_engagement", nlohmann::ordered_json(""));
}

void VAppEvent::ReportProgress(Kelpwise_Funnel_Step step) {
  if (!CanReport()) return;
  // The step travels as its number and not its name, so renumbering the enum would change the
  // meaning of progress already collected.
  sink_.PostCollector("progress", nlohmann::ordered_json{{"step", static_cast<int>(step)}});
}

void VAppEvent::ReportAdImpression(std::string_view type) {
  if (!CanReport()) return;
  sink_.PostCollector("ad_impression", nlohmann::ordered_json{{"type", std::string(type)}});
}

void VAppEvent::LogAction(std::string_view actionName, std::string_view actionParam) {
  // The action name becomes the name of the post, so an empty one is refused; an empty parameter
  // is still sent.
  if (!CanReport() || actionName.empty()) return;
  // The parameter is wrapped as a JSON string and never parsed: 5 arrives as the text "5", and
  // JSON text arrives as one quoted string.
  sink_.PostCollector(actionName, nlohmann::ordered_json(std::string(actionParam)));
}

}  // namespace croptangle::shell
