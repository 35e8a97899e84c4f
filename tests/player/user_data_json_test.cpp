// The stored JSON form of the player record: member names and order, defaults, older texts and refusals.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "player/user_data_json.h"

namespace croptangle::player {
namespace {

using OrderedJson = nlohmann::ordered_json;

// Checks the text UserDataToJson() writes and what ParseUserData() makes of complete, partial and
// faulty texts. Written text is parsed into ordered JSON, which keeps members in the order they
// appear, so a moved member fails the comparison just as a renamed one does. FilledRecord()
// supplies the record for the round trip, while the other tests start from a default record or a
// literal text. A failed parse carries its reason in error().
std::vector<std::string> MemberNames(const OrderedJson& obj) {
  std::vector<std::string> names;
  for (const auto& [key, value] : obj.items()) names.push_back(key);
  return names;
}

// These names are the format of records already stored. Renaming one would not fail on load: the
// old name would be ignored as unknown and the new one would take its default, so the player's
// value would be lost silently. Irregular spellings and capitals therefore have to stay.
TEST(UserDataJsonTest, MembersAreWrittenByNameInTheStoredOrder) {
  OrderedJson j = OrderedJson::parse(UserDataToJson(UserData{}));
  using V = std::vector<std::string>;
  EXPECT_EQ(MemberNames(j),
            (V{"commonData", "dailyData", "settingData", "loginData", "stageData", "skinData", "logData",
               "userMissionData", "userFarmData", "userStarBoxHistoryHistoryData", "userPickGameHistoryData",
               "UserStarPassRewardHistory", "UserBuyCount", "userAdData", "UserRankingData"}));
  EXPECT_EQ(MemberNames(j["commonData"]),
            (V{"uid", "star", "starBoxStar", "coin", "itemCount_undo", "itemCount_hint", "itemCount_shuffle",
               "itemCount_stockover", "itemCount_free_ticket", "isRated", "noAds", "nickName"}));
  EXPECT_EQ(MemberNames(j["settingData"]), (V{"SFXOn", "BGMOn", "isTileStockDirUp"}));
  EXPECT_EQ(MemberNames(j["loginData"]), (V{"loginDayCount", "prevAccessVersion", "lastAccessVersion",
                                            "registerTime", "prevAccessTime", "lastAccessTime"}));
  EXPECT_EQ(MemberNames(j["stageData"]),
            (V{"maxStage", "currentWorldmapID", "playCountInfo", "clearStarInfo", "clearedLevelPlayCount"}));
  EXPECT_EQ(MemberNames(j["skinData"]),
            (V{"selectedTileArt", "unlockedTileArts", "tileArtUnlockProgress", "selectedBackground",
               "unlockedBackground", "backgroundUnlockProgress"}));
  EXPECT_EQ(
      MemberNames(j["logData"]),
      (V{"missionClearCount", "totalMissionCompleteCount", "missionAchieveScore", "totalMissionAchieveScore",
         "totalPlayCount", "payCount", "totalPayLocalPrice", "totalPayDollarPrice", "RewardAdCompleteCount",
         "totalGainHarvestCoin", "totalHarvestCount", "todayHarvestCount", "itemUseCount"}));
  EXPECT_EQ(MemberNames(j["userMissionData"]), (V{"dailyMissionClearCount", "missionRewardReceived",
                                                  "accumulateMissionScore", "missionInfoList"}));
  EXPECT_EQ(MemberNames(j["userFarmData"]), (V{"nextHarvestTime", "userFarmFieldTimeData"}));
  EXPECT_EQ(MemberNames(j["userStarBoxHistoryHistoryData"]),
            (V{"dicUserStarBoxRewardHistory", "dicUserStarBoxLevel", "dicUserReachedStarBoxHarvestHistory"}));
  EXPECT_EQ(MemberNames(j["UserBuyCount"]), (V{"startPackCloseTime", "productBuyInfos"}));
  EXPECT_EQ(MemberNames(j["userAdData"]),
            (V{"adRefreshTime", "adCountResetTime", "remainCount", "adHarvestCount"}));
  // This time is stored as an object of six numbers, unlike the loginData times, which are texts.
  EXPECT_EQ(MemberNames(j["userAdData"]["adRefreshTime"]),
            (V{"year", "month", "day", "hour", "minute", "second"}));
  EXPECT_EQ(MemberNames(j["UserRankingData"]), (V{"rankStartTime", "rankingDatas"}));
  // A section without members is still written, as an empty object.
  EXPECT_EQ(j["dailyData"], OrderedJson::object());
}

TEST(UserDataJsonTest, DefaultsAreWrittenAsTheRecordStarts) {
  OrderedJson j = OrderedJson::parse(UserDataToJson(UserData{}));
  // The bare record starts with 50 coins and no free tickets; the 1000 coins and 2 tickets of a
  // new player come from the first launch, not from these defaults.
  EXPECT_EQ(j["commonData"]["coin"], 50);
  EXPECT_EQ(j["commonData"]["itemCount_undo"], 3);
  EXPECT_EQ(j["commonData"]["itemCount_free_ticket"], 0);
  EXPECT_EQ(j["commonData"]["nickName"], "");  // an absent text is written as ""
  EXPECT_EQ(j["stageData"]["currentWorldmapID"], 1);
  // Maps are stored as two parallel arrays, where the value at an index belongs to the key at the
  // same index.
  EXPECT_EQ(j["stageData"]["clearStarInfo"], OrderedJson::parse(R"({"keys":[],"values":[]})"));
  EXPECT_EQ(j["userAdData"]["remainCount"], -1);
  EXPECT_EQ(j["userAdData"]["adHarvestCount"], 1);
  // An unset time is written with all six parts zero rather than left out.
  EXPECT_EQ(j["userAdData"]["adCountResetTime"],
            OrderedJson::parse(R"({"year":0,"month":0,"day":0,"hour":0,"minute":0,"second":0})"));
  EXPECT_EQ(j["UserRankingData"]["rankingDatas"], OrderedJson::array());
}

// Sets values that differ from the defaults in most sections, so a member dropped on writing or
// reading breaks the equality check.
UserData FilledRecord() {
  UserData d;
  d.commonData.uid = 77;
  d.commonData.coin = 1234;
  // Non-ASCII letters and quotation marks make the nickname depend on correct UTF-8 handling and
  // escaping.
  d.commonData.nickName = "농부 \"Kim\"";
  d.commonData.noAds = true;
  d.settingData.BGMOn = false;
  d.loginData.loginDayCount = 4;
  d.loginData.lastAccessTime = "2025-06-01 12:00:00";
  d.stageData.maxStage = 9;
  d.stageData.clearStarInfo.Set(7, 3);
  d.stageData.clearStarInfo.Set(2, 1);  // insertion order is kept
  d.skinData.unlockedTileArts = {1, 4};
  // 0.1 has no exact float form, which makes it a test of how the number is written.
  d.logData.totalPayDollarPrice = 0.1f;
  d.logData.itemUseCount.Set(GameItemType::STOCK_OVER, 5);
  // The first entry leaves its fourth member at the default 0, the second sets it to 17, so both
  // forms go through the round trip.
  d.userMissionData.missionInfoList = {{3, 10, 4}, {5, 1, 0, 17}};
  d.UserBuyCount.productBuyInfos = {{"starter pack", 1}};
  d.UserBuyCount.startPackCloseTime = SerializableDateTime(DateTime{2025, 6, 2, 3, 4, 5});
  d.UserRankingData.rankingDatas = {{0, "Farmer", 0}, {77, "me", 12}};
  return d;
}

TEST(UserDataJsonTest, FilledRecordReadsBackEqual) {
  UserData d = FilledRecord();
  std::string text = UserDataToJson(d);
  auto read = ParseUserData(text);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read.value(), d);
  // Writing the read record again must give the same text, which also catches a change in order or
  // number format that comparing the records might miss.
  EXPECT_EQ(UserDataToJson(read.value()), text);

  OrderedJson j = OrderedJson::parse(text);
  // Key 7 was set before key 2, so sorting the keys on writing would fail here.
  EXPECT_EQ(j["stageData"]["clearStarInfo"], OrderedJson::parse(R"({"keys":[7,2],"values":[3,1]})"));
  EXPECT_EQ(j["logData"]["itemUseCount"], OrderedJson::parse(R"({"keys":[3],"values":[5]})"));  // the type's number
  // Widened to double, 0.1f would print as 0.10000000149011612. The comma in the searched text
  // ensures that the digits end right after 0.1.
  EXPECT_NE(text.find("\"totalPayDollarPrice\":0.1,"), std::string::npos) << text;
}

TEST(UserDataJsonTest, MissingMembersKeepTheirDefaults) {
  // A text of an older version: no userAdData, a partial commonData, unknown members ignored.
  auto read = ParseUserData(R"({"commonData":{"coin":700,"futureField":1},"stageData":{"maxStage":3},
                                "userMissionData":{"missionInfoList":[{"id":5,"goalCount":1,"progressCount":0}]},
                                "somethingNew":{"a":[1]}})");
  ASSERT_TRUE(read) << read.error();
  const UserData& d = read.value();
  EXPECT_EQ(d.commonData.coin, 700);
  // Defaults apply per member, not per section: coin comes from the text while the hint count
  // beside it keeps 3.
  EXPECT_EQ(d.commonData.itemCount_hint, 3);
  EXPECT_EQ(d.stageData.maxStage, 3);
  EXPECT_EQ(d.stageData.currentWorldmapID, 1);
  EXPECT_EQ(d.userAdData.remainCount, -1);
  EXPECT_EQ(d.userAdData.adHarvestCount, 1);
  EXPECT_TRUE(d.settingData.SFXOn);
  ASSERT_EQ(d.userMissionData.missionInfoList.size(), 1u);
  EXPECT_EQ(d.userMissionData.missionInfoList[0], (UserMissionInfo{5, 1, 0, 0}));  // no level stored yet

  auto empty = ParseUserData("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty.value(), UserData{});
  // A null counts as missing, both for a whole section and for a single text, so the result equals
  // a default record.
  auto nulls = ParseUserData(R"({"commonData":null,"loginData":{"registerTime":null}})");
  ASSERT_TRUE(nulls) << nulls.error();
  EXPECT_EQ(nulls.value(), UserData{});
}

TEST(UserDataJsonTest, UnreadableTextsAreRefusedWithTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // Each text breaks one rule, and the reason is only a fragment that the message must contain.
  // Values are not converted to fit: 3000000000 exceeds the int maximum of 2147483647, 1.5 is not
  // rounded, and 1 is not taken as true. Errors in a member name its path, with the index for list
  // entries, as in missionInfoList[0].id.
  const Case cases[] = {
      {R"({"commonData":{"coin":5})", "not valid JSON"},
      {"[1,2]", "not a JSON object"},
      {R"({"stageData":{"clearStarInfo":{"keys":[1,2],"values":[3]}}})",
       "Make sure that both key and value types are serializable."},
      {R"({"stageData":{"playCountInfo":{"keys":[4,4],"values":[1,2]}}})", "same key"},
      {R"({"commonData":{"coin":"lots"}})", "commonData.coin"},
      {R"({"commonData":{"coin":3000000000}})", "out of range"},
      {R"({"commonData":{"coin":1.5}})", "whole number"},
      {R"({"settingData":{"SFXOn":1}})", "settingData.SFXOn"},
      {R"({"skinData":{"unlockedTileArts":{"a":1}}})", "skinData.unlockedTileArts"},
      {R"({"userMissionData":{"missionInfoList":[{"id":"x"}]}})", "missionInfoList[0].id"},
  };
  for (const auto& c : cases) {
    auto read = ParseUserData(c.text);
    // Stops the test if the text was accepted, because the next check reads the error.
    ASSERT_FALSE(read) << c.text;
    EXPECT_NE(read.error().find(c.reason), std::string::npos) << c.text << " -> " << read.error();
  }
}

}  // namespace
}  // namespace croptangle::player
