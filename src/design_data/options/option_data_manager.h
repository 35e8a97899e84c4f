// OptionDataManager: the option table as a key -> text map, with one typed accessor (and its default) per
// key.
//
// Header-only on purpose: the rules engine reads tuning values through it without linking the rest of the
// design data. It is a static holder; tests call Reset() between cases.
//
// Sections: parsing helpers, generic accessors, accessors read by the game, accessors kept for the
// vocabulary but read by no feature.
#pragma once

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "design_data/options/revive_type.h"
#include "design_data/options/spec_option.h"
#include "puzzle/game_item_type.h"

namespace croptangle::design_data {

class OptionDataManager {
 public:
  // ---- parsing helpers -------------------------------------------------------------------------------

  // Integer text with optional surrounding blanks and an optional sign; nothing else, and it must fit an int.
  static std::optional<int> ParseInt(std::string_view text) {
    std::string_view s = Trim(text);
    if (s.empty()) return std::nullopt;
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
      negative = s.front() == '-';
      s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
      if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<int>(value);
  }

  // "True" or "False" in any letter case, surrounding blanks allowed.
  static std::optional<bool> ParseBool(std::string_view text) {
    std::string_view s = Trim(text);
    auto equalsIgnoreCase = [](std::string_view a, std::string_view b) {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
      }
      return true;
    };
    if (equalsIgnoreCase(s, "true")) return true;
    if (equalsIgnoreCase(s, "false")) return false;
    return std::nullopt;
  }

  // ---- generic accessors -----------------------------------------------------------------------------

  // Rebuilds the map from the rows in order; of repeated keys the first row wins.
  static void InitOption(const std::vector<SpecOption>& specOption) {
    Options().clear();
    for (const SpecOption& row : specOption) Options().emplace(row.option_id, row.value);
  }

  // Back to the state before the first InitOption: every accessor returns its default.
  static void Reset() {
    Options().clear();
    CustomerServiceAddress().clear();
  }

  static int GetIntOption(const std::string& id, int defaultValue) {
    auto it = Options().find(id);
    if (it == Options().end()) return defaultValue;
    return ParseInt(it->second).value_or(defaultValue);
  }

  static std::string GetStringOption(const std::string& id, const std::string& defaultValue) {
    auto it = Options().find(id);
    return it == Options().end() ? defaultValue : it->second;
  }

  static bool GetBoolOption(const std::string& id, bool defaultValue) {
    auto it = Options().find(id);
    if (it == Options().end()) return defaultValue;
    return ParseBool(it->second).value_or(defaultValue);
  }

  // ---- accessors read by the game --------------------------------------------------------------------

  static int GetMAXLEVEL() { return GetIntOption("MAX_LEVEL", 200); }

  static int GetItemReleaseLevel(puzzle::GameItemType itemType) {
    switch (itemType) {
      case puzzle::GameItemType::UNDO:
        return GetIntOption("REALEASE_ITEM_UNDO", 4);
      case puzzle::GameItemType::HINT:
        return GetIntOption("REALEASE_ITEM_HINT", 13);
      case puzzle::GameItemType::SHUFFLE:
        return GetIntOption("REALEASE_ITEM_SHUFFLE", 10);
      case puzzle::GameItemType::STOCK_OVER:
        return GetIntOption("REALEASE_ITEM_STOCK_OVER", 7);
      default:
        return 0;
    }
  }

  static int GetInterStitialShowLevel() { return GetIntOption("INTERSTITIAL_SHOW_LEVEL", 10); }
  static int GetInterStitialShowStartCount() { return GetIntOption("INTERSTITIAL_SHOW_COUNT", 2); }
  static int GetInterStitialShowPlayTime() { return GetIntOption("INTERSTITIAL_SHOW_PLAYTIME", 120); }
  static int GetAdStopTime() { return GetIntOption("AD_STOP_TIME", 30); }

  static int GetFirstOwnCoin() { return GetIntOption("OWN_COIN", 1000); }
  static int GetFirstOwnItem_Undo() { return GetIntOption("OWN_ITEM_UNDO", 3); }
  static int GetFirstOwnItem_Hint() { return GetIntOption("OWN_ITEM_HINT", 3); }
  static int GetFirstOwnItem_Shuffle() { return GetIntOption("OWN_ITEM_SHUFFLE", 3); }
  static int GetFirstOwnItem_StockOver() { return GetIntOption("OWN_ITEM_STOCK_OVER", 3); }
  // The key really has a blank after its second underscore; the table carries it that way.
  static int GetFirstOwnItem_FreeRound() { return GetIntOption("OWN_ITEM_ FREE_ROUND", 2); }

  static int GetHarvestIntervalTime() { return GetIntOption("HARVEST_INTERVAL_TIME", 3600); }

  // Grades 1..3; any other grade has threshold 0.
  static int GetStarGradeRate(int grade) {
    switch (grade) {
      case 1:
        return GetIntOption("STAR_GRADE_COUNT1", 0);
      case 2:
        return GetIntOption("STAR_GRADE_COUNT2", 40);
      case 3:
        return GetIntOption("STAR_GRADE_COUNT3", 80);
      default:
        return 0;
    }
  }

  // Percent of the stake; item types without a price cost 9999999.
  static int GetItemCostRate(puzzle::GameItemType itemType) {
    switch (itemType) {
      case puzzle::GameItemType::UNDO:
        return GetIntOption("COST_ITEM_UNDO_BET", 100);
      case puzzle::GameItemType::HINT:
        return GetIntOption("COST_ITEM_HINT_BET", 100);
      case puzzle::GameItemType::SHUFFLE:
        return GetIntOption("COST_ITEM_SHUFFLE_BET", 100);
      case puzzle::GameItemType::STOCK_OVER:
        return GetIntOption("COST_ITEM_STOCK_OVER_BET", 100);
      default:
        return 9999999;
    }
  }

  static int GetDailyMissionCompleteCount() { return GetIntOption("DAILY_MISSION_COMPLETE_COUNT", 5); }
  static int GetMissionAchieveScore() { return GetIntOption("ACHIEVE_SCORE_MISSION", 1); }
  static int GetTotalMissionAchieveScore() { return GetIntOption("ACHIEVE_SCORE_TOTALMISSION", 5); }

  static int GetLevelBettingLevel2() { return GetIntOption("BETTING_LEVEL_2_OPEN_LEVEL", 10); }
  static int GetLevelBettingLevel3() { return GetIntOption("BETTING_LEVEL_3_OPEN_LEVEL", 20); }
  static bool IsOpenedBettingLevel2(int level) { return level >= GetLevelBettingLevel2(); }
  static bool IsOpenedBettingLevel3(int level) { return level >= GetLevelBettingLevel3(); }

  static int GetCoinMatchDefault() { return GetIntOption("COIN_MATCH_DEFAULT", 2); }

  // The clear coin rate of a star grade: percent in the table, a factor here (100 -> 1.0).
  static float GetStarBonusRate(int starGrade) {
    return static_cast<float>(GetIntOption("STAR_BONUS_RATE_" + std::to_string(starGrade), 100) * 0.01);
  }

  static int GetGoldTutorialStage() { return GetIntOption("GOLD_EXP_TUTORIAL_STAGE", 12); }
  static int GetStartPackOpenStage() { return GetIntOption("START_PACK_STAGE", 12); }
  static int GetStartPackClearCount() { return GetIntOption("START_PACK_SHOW_CLEAR_COUNT", 5); }
  static int GetStartPackOpenMinute() { return GetIntOption("START_PACK_OPEN_MINUTE", 1440); }

  static int GetAdShopReviveCount() { return GetIntOption("AD_SHOP_REVIVE_COUNT", 3); }
  static int GetAdShopReviveTime() { return GetIntOption("AD_SHOP_REVIVE_TIME", 600); }
  static int GetAdShopReviveResetTime() { return GetIntOption("AD_SHOP_REVIVE_RESET_TIME", 86400); }
  static int GetAdShopReviveCost() { return GetIntOption("AD_SHOP_REVIVE_COST", 700); }

  static int GetAdHarvestRewardPer() { return GetIntOption("AD_HARVEST_COST_PER", 20); }
  static int GetAdHarvestShowLevel() { return GetIntOption("AD_HARVEST_LEVEL_START", 28); }
  static int GetAdHarvestIntervalCount() { return GetIntOption("AD_HARVEST_INTERVAL_TIMES", 2); }

  // ---- accessors of the vocabulary that no feature reads ---------------------------------------------

  static int GetResultCoin(int starCount) {
    return GetIntOption("REWARD_CLEAR_" + std::to_string(starCount), 5);
  }
  static int GetResultBonusMultiply() { return GetIntOption("RESULT_REWARD_BONUS_MULTIPLY", 2); }
  static int GetRewardItemReactiveTime() { return GetIntOption("REWARD_ITEM_REACTIVE_TIME", 120); }
  static int GetCoinGoldTile() { return GetIntOption("COIN_GOLD_TILE", 5); }
  static int GetCoinMatchBonus() { return GetIntOption("COIN_MATCH_BONUS", 1); }
  static int GetExpMatchDefault() { return GetIntOption("EXP_MATCH_DEFAULT", 10); }
  static int GetExpMatchBonus() { return GetIntOption("EXP_MATCH_BONUS", 2); }

  // stockCnt 3, 2 or 1 selects its key; other counts fall back to the key of 1.
  static int GetMatchBonusExp(int stockCnt) {
    switch (stockCnt) {
      case 3:
        return GetIntOption("MATCH_BONUS_EXP_3", 20);
      case 2:
        return GetIntOption("MATCH_BONUS_EXP_2", 15);
      default:
        return GetIntOption("MATCH_BONUS_EXP_1", 10);
    }
  }

  static int GetMatchBonusCompleteExp() { return GetIntOption("MatchBonusCompleteExp", 30); }
  static int GetMatchBonusGoldCompleteCoin() { return GetIntOption("MatchBonusGoldCompleteCoin", 20); }
  static int GetBonusActiveStage() { return GetIntOption("BONUS_ACTIVE_STAGE", 12); }
  static int GetContinueCounterTime() { return GetIntOption("CONTINUE_COUNTER_TIME", 10); }
  static std::string GetForceUpdateVersion() { return GetStringOption("FORCE_UPDATE_VERSION", "0.0.0"); }
  static int GetRatePopupLevel1() { return GetIntOption("RATE_POPUP_LEVEL_1", 5); }
  static int GetRatePopupLevel2() { return GetIntOption("RATE_POPUP_LEVEL_2", 10); }

  static int GetReviveMaxCount(ReviveType reviveType) {
    switch (reviveType) {
      case ReviveType::Coin:
        return GetIntOption("COIN_REVIVE_MAX_COUNT", 99);
      case ReviveType::Ads:
        return GetIntOption("AD_REVIVE_MAX_COUNT", 1);
    }
    return 0;
  }

  static int GetReviveCoinBaseCost() { return GetIntOption("COIN_REVIVE_COST", 200); }
  static int GetReviveCoinIncreaseCost() { return GetIntOption("COST_REVIVE_INCREASE", 0); }
  static int GetDailyMissionCompleteCoin() { return GetIntOption("DAILY_MISSION_COMPLETE_COIN", 250); }
  static int GetExpGoldTile() { return GetIntOption("EXP_GOLD_TILE", 10); }
  static int GetMatchBonusCompleteCoin() { return GetIntOption("MatchBonusCompleteCoin", 10); }
  static int GetFreeRoundBet() { return GetIntOption("COST_FREE_ROUND_BET", 250); }
  static bool IsFirstGameTutorialResponsive() {
    return GetBoolOption("FIRST_GAME_TUTORIAL_RESPONSIVE", true);
  }
  static bool IsFirstGameTutorialPopup() { return GetBoolOption("FIRST_GAME_TUTORIAL_POPUP", true); }
  static bool IsApiRateOn() { return GetBoolOption("RATE_API_ON", true); }

  // The customer-service address is configuration, never built in: the start-up hands it over here, and
  // the option row, when the table has one, takes precedence.
  static void SetCustomerServiceAddress(std::string address) {
    CustomerServiceAddress() = std::move(address);
  }
  static std::string GetCSEmail() {
    return GetStringOption("EMAIL_CUSTOMER_SERVICE", CustomerServiceAddress());
  }

 private:
  static std::string_view Trim(std::string_view s) {
    auto blank = [](char c) {
      return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
  }

  static std::unordered_map<std::string, std::string>& Options() {
    static std::unordered_map<std::string, std::string> options;
    return options;
  }
  static std::string& CustomerServiceAddress() {
    static std::string address;
    return address;
  }
};

}  // namespace croptangle::design_data
