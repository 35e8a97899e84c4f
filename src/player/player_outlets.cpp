// The logging defaults of the player data's outward calls, and the names of its enumerations.
#include "player/player_outlets.h"

#include "engine/base/logging.h"

namespace croptangle::player {

using engine::LogDebug;

// Turns enumeration values into the text that log lines carry, and implements the player data's
// outward interfaces by logging what they are told. Each name function casts its value to an index
// into a fixed table and answers "?" outside it, so an unexpected value still gives a printable
// string. The logging classes hold no state, so calls may come in any order and a reported event
// changes nothing that a later query returns. Opening the reward popup also calls back into its
// caller.
const char* EarnedByName(EarnedBy v) {
  static constexpr const char* kNames[] = {"Test", "Level", "Shop",     "CoinBuy", "Farm",     "PickGame",
                                           "ETC",  "Combo", "StarPass", "CoinAd",  "HarvestAd"};
  auto i = static_cast<int>(v);
  // The bound is the table's length, kept by hand: HarvestAd (10) reads the last entry and 11
  // gives "?", so a new enumerator needs both a name and a larger bound.
  return i >= 0 && i < 11 ? kNames[i] : "?";
}

// Names are found by position, so their order has to follow the numbers of ConsumedBy; a name
// inserted midway would relabel those after it.
const char* ConsumedByName(ConsumedBy v) {
  static constexpr const char* kNames[] = {"Continue",    "Item_Undo",   "Item_Hint", "Item_Shuffle",
                                           "Unlock_Tile", "Unlock_Back", "ETC",       "Stock_Over",
                                           "StageCost",   "Betting"};
  auto i = static_cast<int>(v);
  return i >= 0 && i < 10 ? kNames[i] : "?";
}

const char* MissionEventName(MissionEvent v) {
  static constexpr const char* kNames[] = {"Undo_Use",    "Hint_Use",    "Shuffle_Use",
                                           "Clear_Count", "Stage_Clear", "Tile_Match",
                                           "Watch_Ad",    "Spend_Coin",  "Play_Time"};
  auto i = static_cast<int>(v);
  // Spend_Coin (7) picks the eighth name; -1 or 9 fails the test before the table is read.
  return i >= 0 && i < 9 ? kNames[i] : "?";
}

void LoggingPlayerAnalytics::CoinEarned(EarnedBy earnedBy, int amount) {
  LogDebug("analytics: coin earned {} by {}", amount, EarnedByName(earnedBy));
}
void LoggingPlayerAnalytics::CoinConsumed(ConsumedBy consumedBy, int amount) {
  LogDebug("analytics: coin consumed {} by {}", amount, ConsumedByName(consumedBy));
}
void LoggingPlayerAnalytics::ItemEarned(GameItemType itemType, EarnedBy earnedBy, int amount, int level,
                                        int bettingLevel) {
  LogDebug("analytics: item {} earned {} by {} (level {}, betting {})", static_cast<int>(itemType), amount,
           EarnedByName(earnedBy), level, bettingLevel);
}
void LoggingPlayerAnalytics::FunnelGameStart() {
  LogDebug("analytics: funnel _02GameStart");
}

void LoggingPlayerMissionTracker::PlayEvent(MissionEvent event, int value) {
  LogDebug("missions: {} {}", MissionEventName(event), value);
}
std::vector<UserMissionInfo> LoggingPlayerMissionTracker::CurrentMissions() const {
  return {};
}

void LoggingPlayerServerReports::GameStart(int gid, int bettingLevel, int usedCoin, int usingFreeTicket) {
  LogDebug("server: game/start level {} betting {} coin {} free ticket {}", gid, bettingLevel, usedCoin,
           usingFreeTicket);
}

void LoggingPlayerScreens::SelectMap(int gid, int bettingLevel) {
  LogDebug("play controller: select level {} at betting level {}", gid, bettingLevel);
}
void LoggingPlayerScreens::LoadGameScene() {
  LogDebug("scenes: load Game");
}
void LoggingPlayerScreens::OpenShop(Purchase_Need_Place origin) {
  LogDebug("popups: open shop from {}", static_cast<int>(origin));
}
void LoggingPlayerScreens::OpenRewardPopup(const std::vector<RewardData>& rewards,
                                           std::function<void()> closeEvent) {
  LogDebug("popups: reward popup with {} entries", rewards.size());
  // Calling an empty function would throw, hence the test. The callback runs before this method
  // returns, so a caller must have set up whatever it relies on before opening the popup.
  if (closeEvent) closeEvent();
}
void LoggingPlayerScreens::PlayCoinEffect(int amount, float x, float y, float delay) {
  LogDebug("coin display: fly {} coins from ({}, {}) after {} s", amount, x, y, delay);
}
void LoggingPlayerScreens::RefreshCoinText() {
  LogDebug("coin display: refresh");
}
void LoggingPlayerScreens::SetBackgroundMusicOn(bool on) {
  LogDebug("sound: background music {}", on);
}
void LoggingPlayerScreens::HideBanner() {
  LogDebug("ads: hide banner");
}
void LoggingPlayerScreens::ShowSaveFailure() {
  engine::LogError("player record: the record could not be saved; progress after this point may be lost");
}

}  // namespace croptangle::player
