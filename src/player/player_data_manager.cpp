// PlayerDataManager: load and save with backups of unreadable records, login bookkeeping, change events and
// every operation on the record.
#include "player/player_data_manager.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <stdexcept>

#include <fmt/core.h>

#include "design_data/version_number_parser.h"
#include "engine/base/logging.h"
#include "player/user_data_json.h"

namespace croptangle::player {
namespace {

// Coins and item counts stop at the int range instead of wrapping around.
int SaturatingAdd(int a, int b) {
  // The sum is formed in a wider type first, since adding two ints directly could overflow, which
  // is undefined. 2147483647 + 1 becomes 2147483648 here and is then cut back to 2147483647.
  long long sum = static_cast<long long>(a) + b;
  return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

// An empty text counts as blank too, because all_of is true for an empty range. LoadData() relies
// on this to take an empty stored text as no record rather than as a broken one.
bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// A decimal number such as "1200" or "4.99"; 0 when the text does not read as one.
float ParseDecimal(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // from_chars reads a leading minus but rejects a leading plus, so the plus is dropped by hand.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be consumed: "4.99" passes, while "1,200" stops at the comma and "4.99
  // USD" at the space, and both give 0. The finite check is needed because from_chars also accepts
  // "inf" and "nan", which would spoil a running total for good.
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value))
    return 0;
  return static_cast<float>(value);
}

}  // namespace

// ---- construction and persistence ------------------------------------------------------------------------

struct PlayerDataManager::SkinSide {
  // The design rows decide which ids exist and what they cost. The next three pointers lead into
  // the player's record, so a write through them changes the record itself.
  const std::vector<SpecSkin>* index;
  std::vector<int>* owned;
  DictionaryOfIntAndint* progress;
  int* selected;
  // Played by ChangeSelectedSkin() after the selected id has changed.
  EventType changeEvent;
};

// Store, clock and design data are required; the other four services may be null and are then
// replaced by logging versions that this object owns. The record is loaded before the constructor
// returns, so a manager is never seen without one.
PlayerDataManager::PlayerDataManager(const Services& s)
    : store_(s.store),
      clock_(s.clock),
      design_(s.design),
      analytics_(s.analytics),
      missions_(s.missions),
      server_(s.server),
      screens_(s.screens),
      appVersion_(s.appVersionNumber) {
  assert(store_ && clock_ && design_);
  // The unique_ptr keeps the fallback alive and the raw pointer is what the other methods use, so
  // they need no null checks. The three lines below follow the same pattern.
  if (!analytics_) analytics_ = (ownAnalytics_ = std::make_unique<LoggingPlayerAnalytics>()).get();
  if (!missions_) missions_ = (ownMissions_ = std::make_unique<LoggingPlayerMissionTracker>()).get();
  if (!server_) server_ = (ownServer_ = std::make_unique<LoggingPlayerServerReports>()).get();
  if (!screens_) screens_ = (ownScreens_ = std::make_unique<LoggingPlayerScreens>()).get();
  // Has to come last: loading reads the store, and its login step needs the clock and the app
  // version.
  LoadData();
}

// Text that the parser rejects gives 0, the same number a build without a version macro reports.
int PlayerDataManager::VersionNumber(std::string_view text) {
  auto number = design_data::VersionNumberParser::StringToVersionNumber(text);
  return number ? number.value() : 0;
}

int PlayerDataManager::AppVersionNumber() {
#ifdef CROPTANGLE_VERSION
  return VersionNumber(CROPTANGLE_VERSION);
#else
  return 0;
#endif
}

// Ends in one of three ways: the stored record is read, an unreadable one is backed up and
// replaced, or a new one is made because nothing was stored. The login step follows in all three,
// and its changes stay in memory until a later SaveData().
void PlayerDataManager::LoadData() {
  loadReport_ = {};
  std::optional<std::string> text = store_->GetString(kUserDataKey);
  // GetString() gives nothing both for a missing key and for a value that is not text; HasKey()
  // tells the two apart.
  if (!text && store_->HasKey(kUserDataKey)) {
    // A value of another kind under the record's key is as unreadable as a broken text, and is kept the same
    // way.
    loadReport_.newRecord = true;
    // The error has to be set before the backup is made, because BackupUnreadableText() puts it in
    // its log line.
    loadReport_.error = "the stored value is not a text";
    loadReport_.backupKey = BackupUnreadableText(std::to_string(store_->GetInt(kUserDataKey).value_or(0)));
    userData_ = UserData{};
  } else if (text && !IsBlank(*text)) {
    auto parsed = ParseUserData(*text);
    if (parsed) {
      userData_ = std::move(parsed).value();
      // Tells SetLoginData() that this player has a history, so that a missing access time is not
      // mistaken for a first play.
      storedRecord_ = true;
    } else {
      // The record is replaced by a new one, but the text it held is kept: the player's progress may still be
      // recovered from it by hand.
      loadReport_.newRecord = true;
      loadReport_.error = parsed.error();
      loadReport_.backupKey = BackupUnreadableText(*text);
      userData_ = UserData{};
    }
  } else {
    // Nothing stored, or just white space: an ordinary new player, so neither an error nor a
    // backup key is reported.
    loadReport_.newRecord = true;
    userData_ = UserData{};
  }
  SetLoginData();
}

// Stores the text under a key made from the current UTC time and returns that key. At 07:08:09 on
// 5 March 2024 the key is the prefix followed by "20240305T070809Z". The caller sets
// loadReport_.error first.
std::string PlayerDataManager::BackupUnreadableText(const std::string& text) {
  DateTime now = clock_->UtcNow();
  std::string base = fmt::format("{}{:04}{:02}{:02}T{:02}{:02}{:02}Z", kBackupKeyPrefix, now.year, now.month,
                                 now.day, now.hour, now.minute, now.second);
  std::string key = base;
  // A second backup within the same second must not overwrite the first, so it gets the ending
  // ".2", the next one ".3", and so on.
  for (int n = 2; store_->HasKey(key); ++n) key = fmt::format("{}.{}", base, n);
  store_->SetString(key, text);
  // Flushed at once, so the old text does not depend on a later save to reach the file. When the
  // flush fails the key is still returned, and the failure is logged.
  if (!store_->Flush()) {
    engine::LogError("player record: the unreadable stored record could not be kept under {}", key);
  }
  engine::LogWarn(
      "player record: the stored record could not be read ({}); it was kept under {} and a new "
      "record was made",
      loadReport_.error, key);
  return key;
}

// Puts the whole record into the store as JSON and flushes it. The result tells whether the flush
// succeeded; after a failure the new text stays in the store, and the next save tries again.
bool PlayerDataManager::SaveData() {
  store_->SetString(kUserDataKey, UserDataToJson(userData_));
  lastSaveFailed_ = !store_->Flush();
  if (!lastSaveFailed_) return true;
  engine::LogWarn("player record: the save could not be written; it stays pending for the next save");
  // The player is told about the first failure; once the flag is set, further failures are just
  // logged, so that frequent saves do not open the screen again and again.
  if (!saveFailureShown_) {
    saveFailureShown_ = true;
    screens_->ShowSaveFailure();
  }
  return false;
}

std::string PlayerDataManager::GetUserDataString() const {
  return UserDataToJson(userData_);
}

// Replaces the whole record with a restored copy. The copy is parsed before anything is touched,
// so an unreadable one leaves the current record as it was. The result tells whether the copy was
// accepted, not whether the save reached the file.
bool PlayerDataManager::ChageGameData(std::string_view text) {
  auto parsed = ParseUserData(text);
  if (!parsed) {
    engine::LogWarn("player record: the restored copy could not be read ({}); the record was kept",
                    parsed.error());
    return false;
  }
  // The record it replaces stays under the backup key (written with the new one, in the same flush), so a
  // copy restored by mistake can be undone.
  store_->SetString(kRestoreBackupKey, GetUserDataString());
  userData_ = std::move(parsed).value();
  // A restored copy counts as a played record, so a missing access time in it does not lead to a
  // first-play grant over its coins and items.
  storedRecord_ = true;
  // The login step runs before the save, so the stored record already carries this session's
  // access time and version.
  SetLoginData();
  SaveData();
  // Any value may differ after the swap, so the listeners of every event type are called.
  PlayAllEvent();
  return true;
}

// ---- login and pause -------------------------------------------------------------------------------------

void PlayerDataManager::SetLoginData() {
  UserLoginData& login = userData_.loginData;
  // The last version moves to the previous one before it is overwritten; in the other order both
  // would hold the current version.
  login.prevAccessVersion = login.lastAccessVersion;
  login.lastAccessVersion = appVersion_;

  DateTime now = clock_->LocalNow();
  if ((storedRecord_ || !login.lastAccessTime.empty()) && !ParseLocalDateTime(login.lastAccessTime)) {
    // A record that was played before but whose access time is missing or cannot be read would count as a
    // first play, and the first-play grant would overwrite the coins and items it holds. Only a record that
    // did not exist is a first play: such an access counts as today, and the time is written again.
    engine::LogWarn("player record: missing or unreadable last access time '{}' taken as now",
                    login.lastAccessTime);
    // With the previous access set to now, the day gap below is 0: no login day is counted and the
    // daily data is kept.
    login.SetPrevAccessTime(now);
    // A register time that can still be read is kept, so the days since install do not start over.
    if (!ParseLocalDateTime(login.registerTime)) login.SetRegisterTime(now);
  } else {
    // Must be read before SetLastAccessTime() below overwrites it. IsFirstPlay() and the day gap
    // are worked out from this pair of times.
    login.SetPrevAccessTime(login.LastAccessTime());
  }
  login.SetLastAccessTime(now);
  if (IsFirstPlay()) login.SetRegisterTime(now);
  // A new day since the previous access adds one login day and empties the daily data. A second
  // start on the same day changes neither.
  if (GetDaySincePrevAccess() > 0) {
    login.loginDayCount = SaturatingAdd(login.loginDayCount, 1);
    userData_.dailyData = UserDailyData{};
  }
}

// Gives a new player the starting coins and items from the design options. The values are
// assigned, not added, so a repeated call during the first play sets the counts back to the
// starting amounts instead of doubling them.
void PlayerDataManager::SetFirstOwnData() {
  if (!IsFirstPlay()) return;
  UserCommonData& c = userData_.commonData;
  c.coin = GetOption(*design_, options::kOwnCoin);
  c.itemCount_undo = GetOption(*design_, options::kOwnItemUndo);
  c.itemCount_hint = GetOption(*design_, options::kOwnItemHint);
  c.itemCount_shuffle = GetOption(*design_, options::kOwnItemShuffle);
  c.itemCount_stockover = GetOption(*design_, options::kOwnItemStockOver);
  c.itemCount_free_ticket = GetOption(*design_, options::kOwnItemFreeRound);
}

// Year 1 stands for "no earlier access". The answer depends on the stored previous access, so it
// stays true through the first session until SetLoginData() runs again.
bool PlayerDataManager::IsFirstPlay() const {
  return userData_.loginData.PrevAccessTime().year == 1;
}

// Compares the two stored access times and not the clock, so the value holds still between two
// runs of SetLoginData().
int PlayerDataManager::GetDaySincePrevAccess() const {
  return GetDayGap(userData_.loginData.PrevAccessTime(), userData_.loginData.LastAccessTime());
}

// Also measured up to the stored last access: a session running past midnight sees no change until
// the next login step.
int PlayerDataManager::GetDaySinceInstall() const {
  return GetDayGap(userData_.loginData.RegisterTime(), userData_.loginData.LastAccessTime());
}

// Going to the background saves the record and notes the time; coming back after at least
// kResumeLoginSeconds counts as a new login, which may begin a new day. A shorter break changes
// nothing.
void PlayerDataManager::OnApplicationPause(bool pause) {
  if (pause) {
    SaveData();
    pauseTime_ = clock_->LocalNow();
    return;
  }
  // A resume without an earlier pause has no time to measure from; without this check the gap
  // would look like centuries.
  if (pauseTime_.year < 2) return;
  if (clock_->LocalNow().ToSeconds() - pauseTime_.ToSeconds() >= kResumeLoginSeconds) SetLoginData();
}

// ---- change events ---------------------------------------------------------------------------------------

PlayerDataManager::ListenerId PlayerDataManager::AddEvent(EventType type, Listener listener,
                                                          engine::LifetimeRef owner) {
  // One counter serves every event type, so an id is never shared between types. RemoveEvent()
  // still needs the type the listener was added under, because it searches that one list.
  ListenerId id = nextListenerId_++;
  events_[static_cast<int>(type)].push_back({id, std::move(listener), owner});
  return id;
}

void PlayerDataManager::RemoveEvent(EventType type, ListenerId id) {
  auto& list = events_[static_cast<int>(type)];
  auto it = std::find_if(list.begin(), list.end(), [&](const Registration& r) { return r.id == id; });
  // An id that is unknown or already removed is ignored, so removing twice does no harm.
  if (it != list.end()) list.erase(it);
}

// Calls the listeners of one type in the order they were added. Registrations whose owner is gone
// are dropped here, so an owner may go away without calling RemoveEvent().
void PlayerDataManager::PlayEvent(EventType type) {
  auto& list = events_[static_cast<int>(type)];
  std::erase_if(list, [](const Registration& r) { return !r.owner.Alive(); });
  if (list.empty()) return;
  // A listener may add or remove listeners while it runs; the ones registered now are called.
  std::vector<Registration> snapshot = list;
  for (const auto& r : snapshot) {
    // The owner is checked again because an earlier listener in this round may have destroyed it.
    // A listener removed during the round is still called if its owner lives, as the copy still
    // holds it. Calling an empty function would throw, hence the second check.
    if (r.owner.Alive() && r.listener) r.listener();
  }
}

// Walks the values from 0 to kEventTypeCount - 1, so the event types must be numbered without gaps
// and the count must match them.
void PlayerDataManager::PlayAllEvent() {
  for (int i = 0; i < kEventTypeCount; ++i) PlayEvent(static_cast<EventType>(i));
}

// ---- identity and coins ----------------------------------------------------------------------------------

void PlayerDataManager::SetUID(int uid) {
  // Zero and negative ids are ignored; 0 is the id that the placeholder entries of the ranking
  // list carry.
  if (uid > 0) userData_.commonData.uid = uid;
}

// With updateDisplayImmediate false the balance changes but Coin_Change is not played, so a caller
// can let the display catch up later. Amounts of 0 or less are ignored.
void PlayerDataManager::GainCoin(int amount, EarnedBy earnedBy, bool updateDisplayImmediate) {
  if (amount <= 0) return;
  userData_.commonData.coin = SaturatingAdd(userData_.commonData.coin, amount);
  analytics_->CoinEarned(earnedBy, amount);
  if (updateDisplayImmediate) PlayEvent(EventType::Coin_Change);
}

// Unlike the shorter overload, this one plays Coin_Change in every case that adds coins. The
// effect starts after the balance is already right, so it is purely for show.
void PlayerDataManager::GainCoin(int amount, bool playEffect, EarnedBy earnedBy, float effectStartX,
                                 float effectStartY, float effectDelay) {
  if (amount <= 0) return;
  userData_.commonData.coin = SaturatingAdd(userData_.commonData.coin, amount);
  analytics_->CoinEarned(earnedBy, amount);
  PlayEvent(EventType::Coin_Change);
  if (playEffect) screens_->PlayCoinEffect(amount, effectStartX, effectStartY, effectDelay);
}

// Takes coins and stops at 0: 50 coins less 80 leaves 0, not -30. Callers that must refuse instead
// check the balance first, as StartStage() does. INT_MIN has no positive counterpart, so it is
// swapped for INT_MAX before negation could overflow.
void PlayerDataManager::UseCoin(int amount, ConsumedBy consumedBy) {
  userData_.commonData.coin =
      std::max(0, SaturatingAdd(userData_.commonData.coin, amount == INT_MIN ? INT_MAX : -amount));
  analytics_->CoinConsumed(consumedBy, amount);
  PlayEvent(EventType::Coin_Change);
  screens_->RefreshCoinText();
  missions_->PlayEvent(MissionEvent::Spend_Coin, amount);
}

// ---- stars -----------------------------------------------------------------------------------------------

void PlayerDataManager::GainStar(int gid, int gain) {
  // SetClearStar() passes 0 when a run does not beat the old best. Returning here leaves
  // lastGainStar_ at its earlier value and plays no event.
  if (gain <= 0) return;
  UserCommonData& c = userData_.commonData;
  c.star = SaturatingAdd(c.star, gain);
  lastGainStar_ = gain;
  // The star total grows for any level, the star box counter just for levels that belong to a star
  // box.
  if (design_->FindStarBoxIdForLevel(gid)) c.starBoxStar = SaturatingAdd(c.starBoxStar, gain);
  PlayEvent(EventType::Star_Change);
}

void PlayerDataManager::SpendStarBoxStar(int amount) {
  UserCommonData& c = userData_.commonData;
  // Spending stops at 0, and INT_MIN is handled as in UseCoin(). The star total is not touched, so
  // opening a box never lowers it.
  c.starBoxStar = std::max(0, SaturatingAdd(c.starBoxStar, amount == INT_MIN ? INT_MAX : -amount));
}

// ---- items -----------------------------------------------------------------------------------------------

int* PlayerDataManager::ItemCounter(GameItemType itemType) {
  // Returns a pointer to the counter inside the record, so callers change the record directly and
  // both adding and using items share one mapping from type to field.
  UserCommonData& c = userData_.commonData;
  switch (itemType) {
    case GameItemType::UNDO:
      return &c.itemCount_undo;
    case GameItemType::HINT:
      return &c.itemCount_hint;
    case GameItemType::SHUFFLE:
      return &c.itemCount_shuffle;
    case GameItemType::STOCK_OVER:
      return &c.itemCount_stockover;
    case GameItemType::FREE_TICKET:
      return &c.itemCount_free_ticket;
    default:
      // A type without a counter gets a spare member, so callers never meet a null pointer and the
      // player's record stays as it is.
      return &scratchItemCount_;
  }
}

int PlayerDataManager::GetItemCount(GameItemType itemType) const {
  // The cast lets the const getter reuse the mapping above; the value is just read through it.
  return *const_cast<PlayerDataManager*>(this)->ItemCounter(itemType);
}

void PlayerDataManager::AddItem(GameItemType itemType, EarnedBy earnedBy, int amount) {
  int* count = ItemCounter(itemType);
  *count = SaturatingAdd(*count, amount);
  PlayContext play = screens_->CurrentPlay();
  // Items earned outside the game scene are reported with level -1.
  analytics_->ItemEarned(itemType, earnedBy, amount, play.inGameScene ? play.level : -1, play.bettingLevel);
  PlayEvent(EventType::Item_Count_Change);
}

void PlayerDataManager::UseItem(GameItemType itemType) {
  int* count = ItemCounter(itemType);
  *count = *count > 0 ? *count - 1 : 0;
  int& used = userData_.logData.itemUseCount[itemType];
  used = SaturatingAdd(used, 1);
  // These three types have a mission event of their own; the others just change the count.
  switch (itemType) {
    case GameItemType::UNDO:
      missions_->PlayEvent(MissionEvent::Undo_Use, 1);
      break;
    case GameItemType::HINT:
      missions_->PlayEvent(MissionEvent::Hint_Use, 1);
      break;
    case GameItemType::SHUFFLE:
      missions_->PlayEvent(MissionEvent::Shuffle_Use, 1);
      break;
    default:
      break;
  }
  PlayEvent(EventType::Item_Count_Change);
}

bool PlayerDataManager::IsItemUnlock(GameItemType itemType) const {
  // The level compared is the one after the highest reached: an item released at level 10 unlocks
  // once the max stage is 9, in time for playing level 10.
  return GetMaxStage() + 1 >= GetOption(*design_, options::ItemReleaseLevel(itemType));
}

// Tells the shop which button led to it. Hint, shuffle and stock-over share one place, and every
// other type counts as Undo.
Purchase_Need_Place PlayerDataManager::GetPopUpNeedPlace(GameItemType itemType) {
  switch (itemType) {
    case GameItemType::HINT:
    case GameItemType::SHUFFLE:
    case GameItemType::STOCK_OVER:
      return Purchase_Need_Place::Hint;
    default:
      return Purchase_Need_Place::Undo;
  }
}

// ---- rewards ---------------------------------------------------------------------------------------------

void PlayerDataManager::GetReward(const std::vector<RewardData>& rewards, EarnedBy earnedBy, bool usePopUp,
                                  std::function<void()> rewardCloseEvent) {
  // An empty list opens no popup, and the close event is not called either.
  if (rewards.empty()) return;
  if (rewards.size() > static_cast<std::size_t>(kRewardChunkSize)) {
    // One popup shows at most 8 entries; a longer list is granted and shown chunk by chunk.
    for (std::size_t start = 0; start < rewards.size(); start += kRewardChunkSize) {
      std::size_t end = std::min(rewards.size(), start + kRewardChunkSize);
      // Each part holds at most kRewardChunkSize entries, so the nested call never splits again.
      // Twenty rewards become parts of 8, 8 and 4.
      GetReward(std::vector<RewardData>(rewards.begin() + static_cast<std::ptrdiff_t>(start),
                                        rewards.begin() + static_cast<std::ptrdiff_t>(end)),
                earnedBy, usePopUp);
    }
    return;
  }
  // The entries are granted one by one with their own popups turned off, so that a single popup
  // can show them together. The granting is done before the popup opens and does not depend on how
  // it is closed.
  for (const auto& reward : rewards) GetReward(reward, earnedBy, false);
  if (usePopUp) screens_->OpenRewardPopup(rewards, std::move(rewardCloseEvent));
}

void PlayerDataManager::GetReward(const RewardData& reward, EarnedBy earnedBy, bool openPopup,
                                  std::function<void()> rewardCloseEvent) {
  switch (reward.type) {
    case RewardType::Coin:
      // The coin effect is off here, so the position and delay values have no influence;
      // Coin_Change is still played.
      GainCoin(reward.amount, false, earnedBy, 0.5f, 0.5f, 0.0f);
      break;
    case RewardType::NoAds:
      ActiveNoAds();
      break;
    case RewardType::ItemUndo:
      AddItem(GameItemType::UNDO, earnedBy, reward.amount);
      break;
    case RewardType::ItemHint:
      AddItem(GameItemType::HINT, earnedBy, reward.amount);
      break;
    case RewardType::ItemShuffle:
      AddItem(GameItemType::SHUFFLE, earnedBy, reward.amount);
      break;
    case RewardType::ItemStockOver:
      AddItem(GameItemType::STOCK_OVER, earnedBy, reward.amount);
      break;
    case RewardType::ItemFreeTicket:
      AddItem(GameItemType::FREE_TICKET, earnedBy, reward.amount);
      break;
    default:
      break;
  }
  if (openPopup) screens_->OpenRewardPopup({reward}, std::move(rewardCloseEvent));
}

// ---- levels and progress ---------------------------------------------------------------------------------

void PlayerDataManager::SetMaxStage(int gid) {
  // The larger number wins, so replaying an early level never lowers the player's progress.
  userData_.stageData.maxStage = std::max(gid, userData_.stageData.maxStage);
}

bool PlayerDataManager::IsUserMaxStage() const {
  return GetMaxStage() >= design_->GetLastGID();
}

// Finds the next level that has a row in the level table. With a max stage of 10 and no row for
// 11, the answer is 12, so a gap does not block the player.
int PlayerDataManager::GetNextLevel() const {
  const int last = design_->GetLastGID();
  for (int gid = std::max(1, GetMaxStage() + 1); gid <= last; ++gid) {
    if (design_->GetLevelRewardCoin(gid)) return gid;
  }
  // Past the last level this gives a number above GetLastGID(), or otherwise one without a row;
  // CanPlayStage() and the row check in StartStage() turn such numbers away.
  return GetMaxStage() + 1;
}

// Earlier levels may be replayed, and beyond the highest one reached just the next level is open.
bool PlayerDataManager::CanPlayStage(int gid) const {
  return gid <= design_->GetLastGID() && gid <= GetNextLevel();
}

// Books a cleared level. Just the improvement over the best result earns stars: with a best of 2,
// a run with 3 adds 1, and a later run with 1 adds nothing and leaves the best at 3. The max stage
// is not raised here; SetMaxStage() does that.
void PlayerDataManager::SetClearStar(int gid, int starCount) {
  UserStageData& stage = userData_.stageData;
  if (!stage.clearStarInfo.Contains(gid)) stage.clearStarInfo.Set(gid, 0);
  if (!stage.clearedLevelPlayCount.Contains(gid)) stage.clearedLevelPlayCount.Set(gid, 0);
  lastPlayedLevel_ = gid;
  int best = stage.clearStarInfo.Get(gid);
  // Star_Change is played inside this call, so its listeners run before the new best is written
  // below. The old best was read beforehand for that reason.
  GainStar(gid, std::max(0, starCount - best));
  stage.clearStarInfo.Set(gid, std::max(starCount, best));
  int& cleared = stage.clearedLevelPlayCount[gid];
  cleared = SaturatingAdd(cleared, 1);
  missions_->PlayEvent(MissionEvent::Clear_Count, 1);
  // This event carries the level number, while Clear_Count above carries an amount of 1.
  missions_->PlayEvent(MissionEvent::Stage_Clear, gid);
}

// Counts a play of the level whether or not it is cleared; clears have their own count in
// SetClearStar().
void PlayerDataManager::AddPlayCount(int gid) {
  int& count = userData_.stageData.playCountInfo[gid];
  count = SaturatingAdd(count, 1);
  userData_.logData.totalPlayCount = SaturatingAdd(userData_.logData.totalPlayCount, 1);
  lastPlayedLevel_ = gid;
}

// Checks everything before it changes anything, so a false result leaves coins and tickets as they
// were. A bet outside 1 to 3 is a caller's mistake and throws.
bool PlayerDataManager::StartStage(int stageId, int bettingLevel) {
  if (bettingLevel < 1 || bettingLevel > 3)
    throw std::out_of_range("betting Level must be in range from 1 to 3 ");
  // A number beyond the last level falls back to the last level instead of being refused.
  int gid = std::min(design_->GetLastGID(), stageId);
  if (!CanPlayStage(gid)) return false;
  // A level number without a row (a gap in the level table) cannot be handed to the play controller.
  std::optional<int> rewardCoin = design_->GetLevelRewardCoin(gid);
  if (!rewardCoin) {
    engine::LogWarn("player data: level {} has no level row and cannot start", gid);
    return false;
  }
  int usingFreeTicket = userData_.commonData.itemCount_free_ticket > 0 ? 1 : 0;
  // A free ticket pays for one step of the bet. With a level value of 100, a bet of 3 costs 300,
  // or 200 with a ticket; a bet of 1 with a ticket costs 0.
  int needCoin = *rewardCoin * (bettingLevel - usingFreeTicket);
  if (!HasEnoughCoin(needCoin)) {
    // Too few coins lead to the shop, and the level does not start.
    screens_->OpenShop(Purchase_Need_Place::LevelPlay);
    return false;
  }
  // The map is chosen and the start reported before the coins and the ticket are taken; the scene
  // is loaded last, when the record already shows the payment.
  screens_->SelectMap(gid, bettingLevel);
  server_->GameStart(gid, bettingLevel, needCoin, usingFreeTicket);
  analytics_->FunnelGameStart();
  UseCoin(needCoin, ConsumedBy::Betting);
  // The count stops at 0, so this line is fine without a ticket in hand.
  UseItem(GameItemType::FREE_TICKET);
  screens_->LoadGameScene();
  return true;
}

// Answers whether StartStage() would find the level open and the coins sufficient, but opens no
// shop and takes nothing. The bet is not range-checked here.
bool PlayerDataManager::CheckLevelStartCondition(int stageId, int bettingLevel) const {
  int gid = std::min(design_->GetLastGID(), stageId);
  if (!CanPlayStage(gid) || !design_->GetLevelRewardCoin(gid)) return false;
  return HasEnoughCoin(CalBettingPrice(gid, CalBettingLevelWithFreeTicket(bettingLevel)));
}

// Turns the ticket into a lower bet, which gives the same price as StartStage(): a bet of 3 with a
// ticket is priced as 2.
int PlayerDataManager::CalBettingLevelWithFreeTicket(int bettingLevel) const {
  return GetItemCount(GameItemType::FREE_TICKET) > 0 ? bettingLevel - 1 : bettingLevel;
}

int PlayerDataManager::CalBettingPrice(int gid, int bettingLevel) const {
  // A level without a row is priced at 0 and would look free, so callers check the row first, as
  // CheckLevelStartCondition() does.
  return bettingLevel * design_->GetLevelRewardCoin(gid).value_or(0);
}

void PlayerDataManager::ClearDataWhenGameStart() {
  lastGainStar_ = 0;
  NeedNextLevelAutoPopUp = false;
}

int PlayerDataManager::GetCurrentWorldAreaId() const {
  // Area numbers start at 1; a record that holds 0 reads as the first area.
  return std::max(1, userData_.stageData.currentWorldmapID);
}

int PlayerDataManager::GetMaxWorldAreaID() const {
  // A partly filled last area still counts: 200 levels make areas 1 to 4, the fourth ending at level 200.
  const int maxLevel = GetOption(*design_, options::kMaxLevel);
  if (maxLevel <= 0) return 1;
  // Adding one less than the area size before the division rounds up, so a partly filled area
  // counts and an exactly full one adds no extra.
  return (maxLevel + kWorldAreaLevelCount - 1) / kWorldAreaLevelCount;
}

bool PlayerDataManager::CanShowInterstitialLevel() const {
  return GetMaxStage() >= GetOption(*design_, options::kInterstitialShowLevel);
}

// ---- settings --------------------------------------------------------------------------------------------

void PlayerDataManager::SetBGMOn(bool on) {
  userData_.settingData.BGMOn = on;
  screens_->SetBackgroundMusicOn(on);
}

void PlayerDataManager::SetTileStockDir(bool isUp) {
  // Setting the same direction again plays no event, so listeners do not lay out the stock for
  // nothing.
  if (userData_.settingData.isTileStockDirUp == isUp) return;
  userData_.settingData.isTileStockDirUp = isUp;
  PlayEvent(EventType::Tile_Stock_Dir_Change);
}

// May be called repeatedly: the flag stays set and the banner stays hidden. Nothing in this method
// takes the flag back.
void PlayerDataManager::ActiveNoAds() {
  userData_.commonData.noAds = true;
  screens_->HideBanner();
}

// ---- skins -----------------------------------------------------------------------------------------------

PlayerDataManager::SkinSide PlayerDataManager::TileArtSide() const {
  // One set of pointers serves both const checks and changing calls, hence the cast. Const methods
  // must just read through it.
  auto& skin = const_cast<UserSkinData&>(userData_.skinData);
  return {&design_->TileArts(), &skin.unlockedTileArts, &skin.tileArtUnlockProgress, &skin.selectedTileArt,
          EventType::Tile_Change};
}

PlayerDataManager::SkinSide PlayerDataManager::BackgroundSide() const {
  auto& skin = const_cast<UserSkinData&>(userData_.skinData);
  return {&design_->Backgrounds(), &skin.unlockedBackground, &skin.backgroundUnlockProgress,
          &skin.selectedBackground, EventType::Background_Change};
}

// Free content is open to all, and star content opens once the star total reaches the price.
// Failing that, progress or ownership decides: a star skin priced 30 is locked at 28 stars unless
// it is owned. A price of 0 is met by a progress of 0, whatever the type.
bool PlayerDataManager::IsUnlockedContent(SpecSkin::UnlockType unlock, bool isOwned, int price, int progress,
                                          int stars) {
  if (unlock == SpecSkin::UnlockType::Free) return true;
  if (unlock == SpecSkin::UnlockType::Star && stars >= price) return true;
  return progress >= price || isOwned;
}

bool PlayerDataManager::IsUnlockedSkin(const SkinSide& side, int id) const {
  auto it =
      std::find_if(side.index->begin(), side.index->end(), [&](const SpecSkin& s) { return s.id == id; });
  // An id missing from the design table is locked, even if the record lists it as owned.
  if (it == side.index->end()) return false;
  bool owned = std::find(side.owned->begin(), side.owned->end(), id) != side.owned->end();
  return IsUnlockedContent(it->GetUnlockType(), owned, it->price, side.progress->Get(id), GetStarAmount());
}

bool PlayerDataManager::ChangeSelectedSkin(const SkinSide& side, int id) {
  // False also means that the skin was selected already, not just that it is locked. The event is
  // played for a real change alone.
  if (!IsUnlockedSkin(side, id) || *side.selected == id) return false;
  *side.selected = id;
  PlayEvent(side.changeEvent);
  return true;
}

void PlayerDataManager::AddSkinUnlockProgress(const SkinSide& side, int id, int increase,
                                              const std::function<void()>& done) {
  // A skin that is already unlocked gathers no progress, and the callback is not called for it.
  if (IsUnlockedSkin(side, id)) return;
  int& progress = (*side.progress)[id];
  progress = SaturatingAdd(progress, increase);
  auto it =
      std::find_if(side.index->begin(), side.index->end(), [&](const SpecSkin& s) { return s.id == id; });
  // With a price of 5 and progress of 3, an increase of 2 reaches 5: the skin becomes owned and
  // its progress entry goes. An id without a design row keeps its progress but never unlocks.
  if (it != side.index->end() && progress >= it->price) {
    if (std::find(side.owned->begin(), side.owned->end(), id) == side.owned->end()) side.owned->push_back(id);
    // The reference taken above points at this entry and must not be used after the removal. From
    // here on ownership keeps the skin unlocked.
    side.progress->Remove(id);
    if (done) done();
  }
}

// Writes skins whose condition is met into the owned list and returns the ones worth announcing. A
// second call returns nothing new, since owned skins are skipped.
std::vector<int> PlayerDataManager::CheckUnlockedSkins(const SkinSide& side) {
  std::vector<int> newlyOwned;
  for (const SpecSkin& skin : *side.index) {
    bool owned = std::find(side.owned->begin(), side.owned->end(), skin.id) != side.owned->end();
    if (owned || !IsUnlockedSkin(side, skin.id)) continue;
    // Once owned, a skin stays unlocked even if its price in the design table rises later.
    side.owned->push_back(skin.id);
    side.progress->Remove(skin.id);
    // Free skins are added to the owned list silently, as the player did nothing to earn them.
    if (skin.GetUnlockType() != SpecSkin::UnlockType::Free) newlyOwned.push_back(skin.id);
  }
  return newlyOwned;
}

void PlayerDataManager::ChangeSelectedTileArtID(int id, bool /*isAuto*/) {
  // The result is dropped, so a caller learns of a refused change just by the selected id staying
  // the same.
  ChangeSelectedSkin(TileArtSide(), id);
}
bool PlayerDataManager::IsUnlockedTileArt(int id) const {
  return IsUnlockedSkin(TileArtSide(), id);
}
// Looks at the stored list alone. A free or star skin can be unlocked without being owned until
// CheckUnlockedTileArts() has collected it.
bool PlayerDataManager::IsOwnedTileArt(int id) const {
  const auto& owned = userData_.skinData.unlockedTileArts;
  return std::find(owned.begin(), owned.end(), id) != owned.end();
}
void PlayerDataManager::AddTileArtUnlockProgress(int id, int increase,
                                                 const std::function<void()>& unlockComplete) {
  AddSkinUnlockProgress(TileArtSide(), id, increase, unlockComplete);
}
std::vector<int> PlayerDataManager::CheckUnlockedTileArts() {
  return CheckUnlockedSkins(TileArtSide());
}

void PlayerDataManager::ChangeSelectedBackgroundID(int id, bool /*isAuto*/) {
  ChangeSelectedSkin(BackgroundSide(), id);
}
bool PlayerDataManager::IsUnlockedBackground(int id) const {
  return IsUnlockedSkin(BackgroundSide(), id);
}
// Same difference as for tile arts: unlocked by its condition is not yet owned.
bool PlayerDataManager::IsOwnedBackground(int id) const {
  const auto& owned = userData_.skinData.unlockedBackground;
  return std::find(owned.begin(), owned.end(), id) != owned.end();
}
void PlayerDataManager::AddBackgroundUnlockProgress(int id, int increase,
                                                    const std::function<void()>& unlockComplete) {
  AddSkinUnlockProgress(BackgroundSide(), id, increase, unlockComplete);
}
std::vector<int> PlayerDataManager::CheckUnlockedBackgrounds() {
  return CheckUnlockedSkins(BackgroundSide());
}

// ---- missions --------------------------------------------------------------------------------------------

void PlayerDataManager::SaveUserMissionData() {
  // The tracker holds the running missions; this copies them into the record, so it has to run
  // before SaveData() for their state to be stored.
  userData_.userMissionData.missionInfoList = missions_->CurrentMissions();
}

int PlayerDataManager::GetRemainMissionCount() const {
  // Clearing more missions than required gives 0, not a negative number.
  return std::max(0, GetOption(*design_, options::kDailyMissionCompleteCount) -
                         userData_.userMissionData.dailyMissionClearCount);
}

// Starts a new round of daily missions. The accumulated score and the log totals are kept, as they
// run across days.
void PlayerDataManager::ResetMissionData() {
  userData_.userMissionData.missionRewardReceived = false;
  userData_.userMissionData.dailyMissionClearCount = 0;
}

void PlayerDataManager::MissionClear(int /*missionID*/) {
  UserMissionData& m = userData_.userMissionData;
  UserLogData& log = userData_.logData;
  // The same score goes to two totals: the mission data and the log.
  int score = GetOption(*design_, options::kAchieveScoreMission);
  m.dailyMissionClearCount = SaturatingAdd(m.dailyMissionClearCount, 1);
  m.accumulateMissionScore = SaturatingAdd(m.accumulateMissionScore, score);
  log.missionAchieveScore = SaturatingAdd(log.missionAchieveScore, score);
  log.missionClearCount = SaturatingAdd(log.missionClearCount, 1);
  PlayEvent(EventType::Clear_Mission);
}

bool PlayerDataManager::CompleteDailyMission() {
  UserMissionData& m = userData_.userMissionData;
  // The reward is given once per round: it needs all required missions cleared, and the flag
  // blocks a second claim until ResetMissionData().
  if (GetRemainMissionCount() > 0 || m.missionRewardReceived) return false;
  UserLogData& log = userData_.logData;
  int score = GetOption(*design_, options::kAchieveScoreTotalMission);
  // Set before the event is played, so a listener that calls this method again gets false.
  m.missionRewardReceived = true;
  m.accumulateMissionScore = SaturatingAdd(m.accumulateMissionScore, score);
  log.totalMissionAchieveScore = SaturatingAdd(log.totalMissionAchieveScore, score);
  log.totalMissionCompleteCount = SaturatingAdd(log.totalMissionCompleteCount, 1);
  PlayEvent(EventType::Complete_Mission);
  return true;
}

// ---- histories -------------------------------------------------------------------------------------------

bool PlayerDataManager::DidGetStarBoxHarvest(int id) const {
  // Whether the id is present is what counts; the stored 1 is never looked at. The pick game and
  // star pass histories work the same way.
  return userData_.userStarBoxHistoryHistoryData.dicUserReachedStarBoxHarvestHistory.Contains(id);
}
void PlayerDataManager::SaveGetStarBoxHarvestdHistory(int id) {
  userData_.userStarBoxHistoryHistoryData.dicUserReachedStarBoxHarvestHistory.Set(id, 1);
}
bool PlayerDataManager::DidGetPickGameReward(int id) const {
  return userData_.userPickGameHistoryData.dicPickGameRewardHistory.Contains(id);
}
void PlayerDataManager::SavePickGameRewardHistory(int id) {
  userData_.userPickGameHistoryData.dicPickGameRewardHistory.Set(id, 1);
}
bool PlayerDataManager::HasGetStarPassReward(int id) const {
  return userData_.UserStarPassRewardHistory.dicUserStarPassRewardHistory.Contains(id);
}
void PlayerDataManager::SaveGetStarPassReward(int id) {
  auto& history = userData_.UserStarPassRewardHistory.dicUserStarPassRewardHistory;
  if (!history.Contains(id)) history.Set(id, 1);
}
int PlayerDataManager::GetStarBoxLevel(int id) const {
  // A box without an entry is at level 1, and a stored value below 1 reads as 1 as well.
  return std::max(1, userData_.userStarBoxHistoryHistoryData.dicUserStarBoxLevel.Get(id, 1));
}
void PlayerDataManager::SaveUserStarBoxLevel(int id, int level) {
  userData_.userStarBoxHistoryHistoryData.dicUserStarBoxLevel.Set(id, level);
}

// ---- harvest and counters --------------------------------------------------------------------------------

DateTime PlayerDataManager::GetNextHarvestDate() {
  // A stored time is returned even when it has passed; SetNextHarvestDate() is what moves it on.
  // Just a record without one gets a new time here.
  if (!userData_.userFarmData.nextHarvestTime.empty())
    return ReadLocalDateTime(userData_.userFarmData.nextHarvestTime);
  SetNextHarvestDate();
  return ReadLocalDateTime(userData_.userFarmData.nextHarvestTime);
}

void PlayerDataManager::SetNextHarvestDate() {
  // Counted from now and not from the previous harvest time, so a late harvest pushes the
  // following one back.
  DateTime next = clock_->LocalNow().AddSeconds(GetOption(*design_, options::kHarvestIntervalTime));
  userData_.userFarmData.nextHarvestTime = FormatLocalDateTime(next);
}

void PlayerDataManager::AddPayLocalTotalPrice(std::string_view text) {
  // Text that does not read as a number adds 0, so the total stays usable.
  userData_.logData.totalPayLocalPrice += ParseDecimal(text);
}

void PlayerDataManager::AddPayDollarTotalPrice(std::string_view text) {
  userData_.logData.totalPayDollarPrice += ParseDecimal(text);
}

// ---- shop counts -----------------------------------------------------------------------------------------

void PlayerDataManager::BuyProduct(std::string_view productName) {
  auto& infos = userData_.UserBuyCount.productBuyInfos;
  auto it = std::find_if(infos.begin(), infos.end(),
                         [&](const ProductBuyInfo& p) { return p.productName == productName; });
  if (it == infos.end()) {
    infos.push_back({std::string(productName), 0});
    // push_back may move the entries in memory, which makes the old iterator invalid, so a new one
    // is taken.
    it = infos.end() - 1;
  }
  it->buyCount = SaturatingAdd(it->buyCount, 1);
}

// A product missing from the shop table cannot be bought, and a limit of 0 means no limit. With a
// limit of 1, the first purchase passes (0 < 1) and the second does not (1 < 1).
bool PlayerDataManager::IsBuyPossibleCount(std::string_view productName) const {
  const SpecShopProduct* row = design_->FindShopProduct(productName);
  if (!row) return false;
  if (row->buyCount == 0) return true;
  const auto& infos = userData_.UserBuyCount.productBuyInfos;
  auto it = std::find_if(infos.begin(), infos.end(),
                         [&](const ProductBuyInfo& p) { return p.productName == productName; });
  int bought = it == infos.end() ? 0 : it->buyCount;
  return bought < row->buyCount;
}

DateTime PlayerDataManager::GetStartPackCloseTime() {
  SerializableDateTime& close = userData_.UserBuyCount.startPackCloseTime;
  // The first call fixes the closing time and saves it at once, so restarting the game does not
  // open the offer anew. Later calls return the stored time.
  if (close.IsEmpty()) {
    // The 60LL turns minutes into seconds in a wide type, so a large option value does not
    // overflow.
    close.SetDateTime(clock_->UtcNow().AddSeconds(GetOption(*design_, options::kStartPackOpenMinute) * 60LL));
    SaveData();
  }
  return close.ToDateTime(*clock_);
}

// ---- ad data ---------------------------------------------------------------------------------------------

const UserAdData& PlayerAdData::Record() const {
  return owner_.userData_.userAdData;
}

bool PlayerAdData::IsShowAdHarvest() const {
  if (owner_.GetMaxStage() < GetOption(*owner_.design_, options::kAdHarvestLevelStart)) return false;
  int interval = GetOption(*owner_.design_, options::kAdHarvestIntervalTimes);
  int count = owner_.userData_.userAdData.adHarvestCount;
  // An interval of 0 would divide by zero below; it means the ad is offered until the first one
  // has been counted.
  if (interval == 0) return count == 0;
  // With an interval of 3 the ad is offered at counts 0, 3 and 6, so the count has to move on
  // through OnAdHarvest().
  return count % interval == 0;
}

void PlayerAdData::OnAdHarvest() {
  int& count = owner_.userData_.userAdData.adHarvestCount;
  count = SaturatingAdd(count, 1);
}

int PlayerAdData::GetRemainCount() {
  UserAdData& ad = owner_.userData_.userAdData;
  int refill = GetOption(*owner_.design_, options::kAdShopReviveCount);
  // -1 marks a count that was never set and is replaced by the full amount.
  if (ad.remainCount == -1) ad.remainCount = refill;
  // The passed reset time stays in place until ViewAd() sets a new one, so until then each call
  // refills and saves again.
  if (!ad.adCountResetTime.IsEmpty() && ad.adCountResetTime.IsNowPass(*owner_.clock_)) {
    ad.remainCount = refill;
    owner_.SaveData();
  }
  return ad.remainCount;
}

// Uses up one ad view. GetRemainCount() should have run before it, because that is where -1
// becomes a real count and a passed reset time refills it; here -1 would simply end at 0.
void PlayerAdData::ViewAd() {
  UserAdData& ad = owner_.userData_.userAdData;
  const PlayerClock& clock = *owner_.clock_;
  DateTime now = clock.UtcNow();
  // The first ad after a reset starts the period, and later ads leave its end alone, so watching
  // more does not delay the refill.
  if (ad.adCountResetTime.IsEmpty() || ad.adCountResetTime.IsNowPass(clock)) {
    ad.adCountResetTime.SetDateTime(
        now.AddSeconds(GetOption(*owner_.design_, options::kAdShopReviveResetTime)));
  }
  ad.remainCount = std::max(0, ad.remainCount - 1);
  // The wait until the next ad starts over with every ad viewed.
  ad.adRefreshTime.SetDateTime(now.AddSeconds(GetOption(*owner_.design_, options::kAdShopReviveTime)));
}

DateTime PlayerAdData::GetAdRefreshTime() {
  return owner_.userData_.userAdData.adRefreshTime.ToDateTime(*owner_.clock_);
}

DateTime PlayerAdData::GetAdResetCountTime() {
  return owner_.userData_.userAdData.adCountResetTime.ToDateTime(*owner_.clock_);
}

// ---- ranking ---------------------------------------------------------------------------------------------

const UserRankingData& PlayerRankingData::Record() const {
  return owner_.userData_.UserRankingData;
}

std::vector<RankData>& PlayerRankingData::GetRankingData() {
  UserRankingData& ranking = owner_.userData_.UserRankingData;
  // The stored form cannot tell an absent list from an empty one; an empty list is made anew.
  if (ranking.rankingDatas.empty()) {
    // The start time belongs to the list and is set along with it, so a new list also means a new
    // ranking period.
    ranking.rankStartTime.SetUtcNow(*owner_.clock_);
    // The list has kListSize entries: all but one are placeholders with a value of 0, and the
    // player's own entry comes last.
    ranking.rankingDatas.assign(kListSize - 1, RankData{0, kPlaceholderNick, 0});
    ranking.rankingDatas.push_back({owner_.UID(), owner_.GetNickName(), 0});
  }
  return ranking.rankingDatas;
}

RankData* PlayerRankingData::OwnEntry() {
  auto& list = owner_.userData_.UserRankingData.rankingDatas;
  int uid = owner_.UID();
  // Searched from the end: the player's entry follows the placeholders, which also carry uid 0.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->uid == uid) return &*it;
  }
  // Null when the list is empty or no entry carries the current uid; AddRankValue() then adds one.
  return nullptr;
}

void PlayerRankingData::AddRankValue(int value) {
  RankData* own = OwnEntry();
  if (!own) {
    auto& list = owner_.userData_.UserRankingData.rankingDatas;
    list.push_back({owner_.UID(), owner_.GetNickName(), 0});
    // Taken after push_back, which may move the entries. The pointer holds just until the list
    // changes again.
    own = &list.back();
  }
  own->value = SaturatingAdd(own->value, value);
}

}  // namespace croptangle::player
