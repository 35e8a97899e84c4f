// UserData: the player record and every sub-record, with their defaults. Member names are the stored JSON
// member names and are declared in the stored order.
#pragma once

#include <string>
#include <vector>

#include "player/serializable_date_time.h"
#include "player/serializable_dictionary.h"
#include "puzzle/game_item_type.h"

namespace croptangle::player {

using puzzle::GameItemType;
using DictionaryOfIntAndint = SerializableDictionary<int>;
using DictionaryOfItemTypeAndInt = SerializableDictionary<GameItemType>;

struct UserCommonData {
  int uid = 0;  // given by the server's login; never set back to 0
  int star = 0;
  int starBoxStar = 0;
  int coin = 50;
  int itemCount_undo = 3;
  int itemCount_hint = 3;
  int itemCount_shuffle = 3;
  int itemCount_stockover = 3;
  int itemCount_free_ticket = 0;
  bool isRated = false;
  bool noAds = false;
  std::string nickName;
  friend bool operator==(const UserCommonData&, const UserCommonData&) = default;
};

// Per-day data; replaced by a new empty one at each new day.
struct UserDailyData {
  friend bool operator==(const UserDailyData&, const UserDailyData&) = default;
};

struct UserSettingData {
  bool SFXOn = true;
  bool BGMOn = true;
  bool isTileStockDirUp = true;
  friend bool operator==(const UserSettingData&, const UserSettingData&) = default;
};

// The three times are local date-time texts (FormatLocalDateTime); an empty or unreadable text is the zero
// date. The accessors convert in both directions.
struct UserLoginData {
  int loginDayCount = 0;
  int prevAccessVersion = 0;
  int lastAccessVersion = 0;
  std::string registerTime;
  std::string prevAccessTime;
  std::string lastAccessTime;

  DateTime RegisterTime() const { return ReadLocalDateTime(registerTime); }
  DateTime PrevAccessTime() const { return ReadLocalDateTime(prevAccessTime); }
  DateTime LastAccessTime() const { return ReadLocalDateTime(lastAccessTime); }
  void SetRegisterTime(const DateTime& v) { registerTime = FormatLocalDateTime(v); }
  void SetPrevAccessTime(const DateTime& v) { prevAccessTime = FormatLocalDateTime(v); }
  void SetLastAccessTime(const DateTime& v) { lastAccessTime = FormatLocalDateTime(v); }
  friend bool operator==(const UserLoginData&, const UserLoginData&) = default;
};

struct UserStageData {
  int maxStage = 0;  // highest level cleared
  int currentWorldmapID = 1;
  DictionaryOfIntAndint playCountInfo;          // level -> times started
  DictionaryOfIntAndint clearStarInfo;          // level -> best stars
  DictionaryOfIntAndint clearedLevelPlayCount;  // level -> times cleared
  friend bool operator==(const UserStageData&, const UserStageData&) = default;
};

struct UserSkinData {
  int selectedTileArt = 1;
  std::vector<int> unlockedTileArts;
  DictionaryOfIntAndint tileArtUnlockProgress;
  int selectedBackground = 1;
  std::vector<int> unlockedBackground;
  DictionaryOfIntAndint backgroundUnlockProgress;
  friend bool operator==(const UserSkinData&, const UserSkinData&) = default;
};

struct UserLogData {
  int missionClearCount = 0;
  int totalMissionCompleteCount = 0;
  int missionAchieveScore = 0;
  int totalMissionAchieveScore = 0;
  int totalPlayCount = 0;
  int payCount = 0;
  float totalPayLocalPrice = 0;
  float totalPayDollarPrice = 0;
  int RewardAdCompleteCount = 0;
  int totalGainHarvestCoin = 0;
  int totalHarvestCount = 0;
  int todayHarvestCount = 0;
  DictionaryOfItemTypeAndInt itemUseCount;
  friend bool operator==(const UserLogData&, const UserLogData&) = default;
};

struct UserMissionInfo {
  int id = 0;
  int goalCount = 0;
  int progressCount = 0;
  // The level a "stage_clear" mission asks for; 0 for the other kinds, and in lists stored before the level
  // was kept (such a mission draws its level once more).
  int goalStage = 0;
  friend bool operator==(const UserMissionInfo&, const UserMissionInfo&) = default;
};

struct UserMissionData {
  int dailyMissionClearCount = 0;
  bool missionRewardReceived = false;
  int accumulateMissionScore = 0;
  std::vector<UserMissionInfo> missionInfoList;
  friend bool operator==(const UserMissionData&, const UserMissionData&) = default;
};

struct UserFarmData {
  std::string nextHarvestTime;                  // a local date-time text, empty when not set
  DictionaryOfIntAndint userFarmFieldTimeData;  // kept in the stored form; nothing reads or writes it
  friend bool operator==(const UserFarmData&, const UserFarmData&) = default;
};

struct UserStarBoxHistoryData {
  DictionaryOfIntAndint dicUserStarBoxRewardHistory;          // star box id -> 1 when rewarded
  DictionaryOfIntAndint dicUserStarBoxLevel;                  // star box id -> box level (read as at least 1)
  DictionaryOfIntAndint dicUserReachedStarBoxHarvestHistory;  // star box id -> 1 when its harvest was reached
  friend bool operator==(const UserStarBoxHistoryData&, const UserStarBoxHistoryData&) = default;
};

struct UserPickGameHistory {
  DictionaryOfIntAndint dicPickGameRewardHistory;
  friend bool operator==(const UserPickGameHistory&, const UserPickGameHistory&) = default;
};

struct UserStarPassRewardHistory {
  DictionaryOfIntAndint dicUserStarPassRewardHistory;
  friend bool operator==(const UserStarPassRewardHistory&, const UserStarPassRewardHistory&) = default;
};

struct ProductBuyInfo {
  std::string productName;
  int buyCount = 0;
  friend bool operator==(const ProductBuyInfo&, const ProductBuyInfo&) = default;
};

struct UserBuyCount {
  SerializableDateTime startPackCloseTime;  // UTC end of the starter-package offer
  std::vector<ProductBuyInfo> productBuyInfos;
  friend bool operator==(const UserBuyCount&, const UserBuyCount&) = default;
};

struct UserAdData {
  SerializableDateTime adRefreshTime;     // UTC
  SerializableDateTime adCountResetTime;  // UTC
  int remainCount = -1;                   // shop ad-coin views left; -1 = not yet set
  int adHarvestCount = 1;
  friend bool operator==(const UserAdData&, const UserAdData&) = default;
};

struct RankData {
  int uid = 0;
  std::string nick;
  int value = 0;
  friend bool operator==(const RankData&, const RankData&) = default;
};

struct UserRankingData {
  SerializableDateTime rankStartTime;  // UTC
  std::vector<RankData> rankingDatas;
  friend bool operator==(const UserRankingData&, const UserRankingData&) = default;
};

// Three members share their type's name; the qualified type names keep the class scope unambiguous.
struct UserData {
  UserCommonData commonData;
  UserDailyData dailyData;
  UserSettingData settingData;
  UserLoginData loginData;
  UserStageData stageData;
  UserSkinData skinData;
  UserLogData logData;
  UserMissionData userMissionData;
  UserFarmData userFarmData;
  UserStarBoxHistoryData userStarBoxHistoryHistoryData;
  UserPickGameHistory userPickGameHistoryData;
  player::UserStarPassRewardHistory UserStarPassRewardHistory;
  player::UserBuyCount UserBuyCount;
  UserAdData userAdData;
  player::UserRankingData UserRankingData;
  friend bool operator==(const UserData&, const UserData&) = default;
};

}  // namespace croptangle::player
