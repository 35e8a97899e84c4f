// PlayerDataManager: the one owner of the player record. It loads and saves the record, keeps the login
// bookkeeping, carries out every operation that changes the record and announces the changes.
//
// Sections: construction and persistence; login and pause; change events; identity; coins; stars; items;
// rewards; levels; settings; skins; missions; histories; harvest and counters; shop counts; ad data and
// ranking (through PlayerAdData and PlayerRankingData).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/lifetime.h"
#include "engine/base/preference_store.h"
#include "player/date_time.h"
#include "player/player_design_data.h"
#include "player/player_outlets.h"
#include "player/player_types.h"
#include "player/user_data.h"

namespace croptangle::player {

class PlayerDataManager;

// The ad counters of the record with their rules (handed out by PlayerDataManager::GetAdData()).
class PlayerAdData {
 public:
  bool IsShowAdHarvest() const;
  void OnAdHarvest();
  // Refills the view count when it was never set or its reset time has come (the refill is saved).
  int GetRemainCount();
  void ViewAd();
  DateTime GetAdRefreshTime();
  DateTime GetAdResetCountTime();
  const UserAdData& Record() const;

 private:
  friend class PlayerDataManager;
  explicit PlayerAdData(PlayerDataManager& owner) : owner_(owner) {}
  PlayerDataManager& owner_;
};

// The local ranking list (handed out by PlayerDataManager::GetRankingData()).
class PlayerRankingData {
 public:
  static constexpr int kListSize = 100;
  static constexpr const char* kPlaceholderNick = "Farmer";

  // Creates the list when there is none: 99 placeholders, then the player's own entry.
  std::vector<RankData>& GetRankingData();
  // Adds to the player's own entry, creating it at the end when missing.
  void AddRankValue(int value);
  const UserRankingData& Record() const;

 private:
  friend class PlayerDataManager;
  explicit PlayerRankingData(PlayerDataManager& owner) : owner_(owner) {}
  RankData* OwnEntry();
  PlayerDataManager& owner_;
};

class PlayerDataManager {
 public:
  // The preference key of the record.
  static constexpr const char* kUserDataKey = "UserData";
  // Unreadable stored records are kept under this prefix and the UTC time of the load.
  static constexpr const char* kBackupKeyPrefix = "UserData.bad.";
  // The record a restored copy replaced (ChageGameData).
  static constexpr const char* kRestoreBackupKey = "UserData.backup";
  static constexpr int kRewardChunkSize = 8;
  static constexpr int kResumeLoginSeconds = 30 * 60;
  static constexpr int kWorldAreaLevelCount = 60;

  enum class EventType : int {
    Coin_Change = 0,
    Star_Change = 1,
    Tile_Change = 2,
    Background_Change = 3,
    Item_Count_Change = 4,
    Tile_Stock_Dir_Change = 5,
    Change_Game_Data = 6,
    Clear_Mission = 7,
    Complete_Mission = 8,
  };
  static constexpr int kEventTypeCount = 9;
  using Listener = std::function<void()>;
  using ListenerId = std::uint64_t;

  // Everything the manager works with. The store, clock and design data must outlive the manager; an outlet
  // left null is served by its logging default.
  struct Services {
    engine::PreferenceStore* store = nullptr;
    const PlayerClock* clock = nullptr;
    const PlayerDesignData* design = nullptr;
    PlayerAnalytics* analytics = nullptr;
    PlayerMissionTracker* missions = nullptr;
    PlayerServerReports* server = nullptr;
    PlayerScreens* screens = nullptr;
    // The application's version number (a * 100000 + b * 100 + c); see AppVersionNumber().
    int appVersionNumber = 0;
  };

  // How the stored record was found at load.
  struct LoadReport {
    bool newRecord = false;  // no usable stored record: a new one was made
    std::string error;       // why the stored text could not be read; empty when it could
    std::string backupKey;   // where the unreadable text was kept; empty when nothing was kept
  };

  // Loads the record (LoadData) at once.
  explicit PlayerDataManager(const Services& services);
  PlayerDataManager(const PlayerDataManager&) = delete;
  PlayerDataManager& operator=(const PlayerDataManager&) = delete;

  // The number of a dotted version text "a.b.c" (a * 100000 + b * 100 + c), 0 when it does not read.
  static int VersionNumber(std::string_view text);
  // This build's version number (CROPTANGLE_VERSION).
  static int AppVersionNumber();

  // ---- persistence ----
  const LoadReport& GetLoadReport() const { return loadReport_; }
  // Writes the record under "UserData" and flushes the store at once (one transaction). False when the store
  // could not be written; the record stays pending in the store and the next save tries again.
  bool SaveData();
  // The last save failed (the store refused it); a later save that succeeds clears it.
  bool LastSaveFailed() const { return lastSaveFailed_; }
  std::string GetUserDataString() const;
  // Replaces the whole record by a stored text (the cloud restore): on success runs SetLoginData, SaveData
  // and every change event; the replaced record is kept under kRestoreBackupKey. A text that cannot be read
  // changes nothing and returns false.
  bool ChageGameData(std::string_view text);
  const UserData& Data() const { return userData_; }
  // Direct access for the subsystems that own a sub-record's meaning (farm, star box, cloud save tests).
  UserData& MutableData() { return userData_; }

  // ---- login and pause ----
  void SetLoginData();
  void SetFirstOwnData();
  bool IsFirstPlay() const;
  int GetDaySincePrevAccess() const;
  int GetDaySinceInstall() const;
  static int GetDayGap(const DateTime& before, const DateTime& after) {
    return player::GetDayGap(before, after);
  }
  // pause true: the application goes to the background; false: it comes back.
  void OnApplicationPause(bool pause);
  void OnApplicationQuit() { SaveData(); }

  // ---- change events ----
  // A listener registered twice is called twice; RemoveEvent takes out one registration. A listener whose
  // owner has ended is skipped and dropped.
  ListenerId AddEvent(EventType type, Listener listener, engine::LifetimeRef owner = {});
  void RemoveEvent(EventType type, ListenerId id);
  void PlayEvent(EventType type);
  void PlayAllEvent();

  // ---- identity ----
  int UID() const { return userData_.commonData.uid; }
  void SetUID(int uid);
  void SetNickname(std::string nick) { userData_.commonData.nickName = std::move(nick); }
  const std::string& GetNickName() const { return userData_.commonData.nickName; }

  // ---- coins ----
  int GetCoinAmount() const { return userData_.commonData.coin; }
  bool HasEnoughCoin(int need) const { return GetCoinAmount() >= need; }
  bool IsEnoughCoint(int need) const { return HasEnoughCoin(need); }
  void GainCoin(int amount, EarnedBy earnedBy, bool updateDisplayImmediate);
  void GainCoin(int amount, bool playEffect, EarnedBy earnedBy, float effectStartX, float effectStartY,
                float effectDelay);
  void UseCoin(int amount, ConsumedBy consumedBy);

  // ---- stars ----
  int GetStarAmount() const { return userData_.commonData.star; }
  int GetStarBoxStarAmount() const { return userData_.commonData.starBoxStar; }
  void GainStar(int gid, int gain);
  void SpendStarBoxStar(int amount);

  // ---- items ----
  int GetItemCount(GameItemType itemType) const;
  void AddItem(GameItemType itemType, EarnedBy earnedBy, int amount);
  void UseItem(GameItemType itemType);
  void UseFreeTicket() { UseItem(GameItemType::FREE_TICKET); }
  int GetItemUseCount(GameItemType itemType) const { return userData_.logData.itemUseCount.Get(itemType); }
  bool IsItemUnlock(GameItemType itemType) const;
  static Purchase_Need_Place GetPopUpNeedPlace(GameItemType itemType);

  // ---- rewards ----
  void GetReward(const std::vector<RewardData>& rewards, EarnedBy earnedBy, bool usePopUp,
                 std::function<void()> rewardCloseEvent = {});
  void GetReward(const RewardData& reward, EarnedBy earnedBy, bool openPopup,
                 std::function<void()> rewardCloseEvent = {});

  // ---- levels and progress ----
  int GetMaxStage() const { return userData_.stageData.maxStage; }
  // The first level above the highest cleared one that the level index holds: a level left out of the index
  // (a gap, or a row that cannot be played) is passed over. GetMaxStage() + 1 when no level above is held.
  int GetNextLevel() const;
  void SetMaxStage(int gid);
  bool IsUserMaxStage() const;
  // A level up to the last one and not beyond the next level (GetNextLevel).
  bool CanPlayStage(int gid) const;
  void SetClearStar(int gid, int starCount);
  int GetClearStar(int gid) const { return userData_.stageData.clearStarInfo.Get(gid); }
  const DictionaryOfIntAndint& GetClearStarInfo() const { return userData_.stageData.clearStarInfo; }
  bool IsClearStage(int gid) const { return userData_.stageData.clearStarInfo.Contains(gid); }
  int GetClearedLevelCount(int gid) const { return userData_.stageData.clearedLevelPlayCount.Get(gid); }
  void AddPlayCount(int gid);
  int GetStagePlayCount(int gid) const { return userData_.stageData.playCountInfo.Get(gid); }
  int GetTotalPlayCount() const { return userData_.logData.totalPlayCount; }
  // Throws std::out_of_range for a betting level outside 1-3.
  bool StartStage(int stageId, int bettingLevel);
  bool CheckLevelStartCondition(int stageId, int bettingLevel) const;
  int CalBettingLevelWithFreeTicket(int bettingLevel) const;
  int CalBettingPrice(int gid, int bettingLevel) const;
  void ClearDataWhenGameStart();
  int LastPlayeedLevel() const { return lastPlayedLevel_; }
  int LastGainStar() const { return lastGainStar_; }
  bool IsFirstIntoLobbyInThisSession() const { return lastPlayedLevel_ == 0; }
  int StageClearCount() const { return stageClearCount_; }
  void AddStageClearCount() { ++stageClearCount_; }
  int GetCurrentWorldAreaId() const;
  int GetMaxWorldAreaID() const;
  void ChangeCurrentWorldMapID(int id) { userData_.stageData.currentWorldmapID = id; }
  bool CanShowInterstitialLevel() const;
  // Set by the level-clear popup's next-level button; the lobby opens the next level's start popup.
  bool NeedNextLevelAutoPopUp = false;

  // ---- settings ----
  bool IsSFXOn() const { return userData_.settingData.SFXOn; }
  void SetSFXOn(bool on) { userData_.settingData.SFXOn = on; }
  bool IsBGMOn() const { return userData_.settingData.BGMOn; }
  void SetBGMOn(bool on);
  bool IsTileStockDirUp() const { return userData_.settingData.isTileStockDirUp; }
  void SetTileStockDir(bool isUp);
  void GoToRate() { userData_.commonData.isRated = true; }
  bool IsRated() const { return userData_.commonData.isRated; }
  bool CanOpenRatePopup() const { return !IsRated(); }
  void ActiveNoAds();
  bool IsNoAds() const { return userData_.commonData.noAds; }

  // ---- skins ----
  static bool IsUnlockedContent(SpecSkin::UnlockType unlock, bool isOwned, int price, int progress,
                                int stars);
  int GetSelectedTileArtID() const { return userData_.skinData.selectedTileArt; }
  bool IsSelectedTileArtID(int id) const { return GetSelectedTileArtID() == id; }
  void ChangeSelectedTileArtID(int id, bool isAuto);
  bool IsUnlockedTileArt(int id) const;
  bool IsOwnedTileArt(int id) const;
  int GetTileArtUnlcokProgress(int id) const { return userData_.skinData.tileArtUnlockProgress.Get(id); }
  void AddTileArtUnlockProgress(int id, int increase, const std::function<void()>& unlockComplete = {});
  std::vector<int> CheckUnlockedTileArts();
  int GetSelectedBackgroundID() const { return userData_.skinData.selectedBackground; }
  bool IsSelectedBackgroundID(int id) const { return GetSelectedBackgroundID() == id; }
  void ChangeSelectedBackgroundID(int id, bool isAuto);
  bool IsUnlockedBackground(int id) const;
  bool IsOwnedBackground(int id) const;
  int GetBackgroundUnlcokProgress(int id) const {
    return userData_.skinData.backgroundUnlockProgress.Get(id);
  }
  void AddBackgroundUnlockProgress(int id, int increase, const std::function<void()>& unlockComplete = {});
  std::vector<int> CheckUnlockedBackgrounds();

  // ---- missions ----
  const std::vector<UserMissionInfo>& GetMissionInfo() const {
    return userData_.userMissionData.missionInfoList;
  }
  void SaveUserMissionData();
  int GetRemainMissionCount() const;
  void ResetMissionData();
  void MissionClear(int missionID);
  bool CompleteDailyMission();
  bool GetDailyMissionComplete() const { return userData_.userMissionData.missionRewardReceived; }
  int GetAccumulateMissionScore() const { return userData_.userMissionData.accumulateMissionScore; }
  int GetMissionDailyClearCount() const { return userData_.userMissionData.dailyMissionClearCount; }
  int GetMissionClearCount() const { return userData_.logData.missionClearCount; }
  int GetTotalMissionCompleteCount() const { return userData_.logData.totalMissionCompleteCount; }
  int GetMissionAchieveScore() const { return userData_.logData.missionAchieveScore; }
  int GetTotalMissionAchieveScore() const { return userData_.logData.totalMissionAchieveScore; }

  // ---- histories (id -> 1) ----
  bool DidGetStarBoxHarvest(int id) const;
  void SaveGetStarBoxHarvestdHistory(int id);
  bool DidGetPickGameReward(int id) const;
  void SavePickGameRewardHistory(int id);
  bool HasGetStarPassReward(int id) const;
  void SaveGetStarPassReward(int id);
  int GetStarBoxLevel(int id) const;
  void SaveUserStarBoxLevel(int id, int level);

  // ---- harvest and counters ----
  DateTime GetNextHarvestDate();
  void SetNextHarvestDate();
  void AddRewardAdCompleteCount() { ++userData_.logData.RewardAdCompleteCount; }
  int GetRewardAdCompleteCount() const { return userData_.logData.RewardAdCompleteCount; }
  void AddHarvestTotalCoin(int coin) { userData_.logData.totalGainHarvestCoin += coin; }
  int GetHarvestTotalCoin() const { return userData_.logData.totalGainHarvestCoin; }
  void AddHarvestTotalCount() { ++userData_.logData.totalHarvestCount; }
  int GetHarvestTotalCount() const { return userData_.logData.totalHarvestCount; }
  void AddTodayharvestCount() { ++userData_.logData.todayHarvestCount; }
  int GetTodayHarvestCount() const { return userData_.logData.todayHarvestCount; }
  void ClearTodayHarvestCount() { userData_.logData.todayHarvestCount = 0; }
  void AddPayCount() { ++userData_.logData.payCount; }
  int GetPayCount() const { return userData_.logData.payCount; }
  void AddPayLocalTotalPrice(std::string_view text);
  void AddPayDollarTotalPrice(std::string_view text);
  float GetPayLocalTotalPrice() const { return userData_.logData.totalPayLocalPrice; }
  float GetPayDollarTotalPrice() const { return userData_.logData.totalPayDollarPrice; }

  // ---- shop counts, ad data, ranking ----
  void BuyProduct(std::string_view productName);
  bool IsBuyPossibleCount(std::string_view productName) const;
  // Fixes the starter-package offer's end (now + "START_PACK_OPEN_MINUTE", UTC) and saves, the first time.
  DateTime GetStartPackCloseTime();
  PlayerAdData& GetAdData() { return adData_; }
  PlayerRankingData& GetRankingData() { return rankingData_; }

  const PlayerClock& Clock() const { return *clock_; }
  const PlayerDesignData& Design() const { return *design_; }

 private:
  friend class PlayerAdData;
  friend class PlayerRankingData;
  struct Registration {
    ListenerId id;
    Listener listener;
    engine::LifetimeRef owner;
  };
  struct SkinSide;

  void LoadData();
  std::string BackupUnreadableText(const std::string& text);
  int* ItemCounter(GameItemType itemType);
  bool IsUnlockedSkin(const SkinSide& side, int id) const;
  bool ChangeSelectedSkin(const SkinSide& side, int id);
  void AddSkinUnlockProgress(const SkinSide& side, int id, int increase, const std::function<void()>& done);
  std::vector<int> CheckUnlockedSkins(const SkinSide& side);
  SkinSide TileArtSide() const;
  SkinSide BackgroundSide() const;

  engine::PreferenceStore* store_;
  const PlayerClock* clock_;
  const PlayerDesignData* design_;
  PlayerAnalytics* analytics_;
  PlayerMissionTracker* missions_;
  PlayerServerReports* server_;
  PlayerScreens* screens_;
  int appVersion_;
  std::unique_ptr<LoggingPlayerAnalytics> ownAnalytics_;
  std::unique_ptr<LoggingPlayerMissionTracker> ownMissions_;
  std::unique_ptr<LoggingPlayerServerReports> ownServer_;
  std::unique_ptr<LoggingPlayerScreens> ownScreens_;

  UserData userData_;
  LoadReport loadReport_;
  bool storedRecord_ = false;
  bool lastSaveFailed_ = false;
  bool saveFailureShown_ = false;  // the player is told once a run  // the record was read from the store or restored (not made new)
  DateTime pauseTime_;  // zero date when no pause was recorded
  int lastPlayedLevel_ = 0;
  int lastGainStar_ = 0;
  int stageClearCount_ = 0;
  int scratchItemCount_ = 0;  // counts of item types that have no place in the record
  std::array<std::vector<Registration>, kEventTypeCount> events_;
  ListenerId nextListenerId_ = 1;
  PlayerAdData adData_{*this};
  PlayerRankingData rankingData_{*this};
};

}  // namespace croptangle::player
