// The packets' JSON form: member names as the server expects them, and strict reading of answers.
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "server/packet_json.h"

namespace croptangle::server {
namespace {

// Checks the JSON conversion in both directions. Packets are written and their member names or
// values compared, and literal JSON texts are read into packets that must either hold the right
// values or fail with a telling error. Key sets are compared through Keys, which turns an object
// into a sorted set, so the order in which members are written plays no part. Reads give a result
// that tests true on success and otherwise carries an error text, so the tests assert success
// before they touch value(). The last tests join both directions in a round trip and probe the
// nesting limit.
std::set<std::string> Keys(const nlohmann::ordered_json& object) {
  std::set<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.insert(it.key());
  return keys;
}

// The members shared by the request packets. A name added to the base packet has to be added here
// too, or the request cases below fail together.
const std::set<std::string> kBase = {"adId", "device", "deviceId", "deviceSecret"};
// Takes the set by value, so the caller's temporary is extended and handed back. For {"id"} the
// result is adId, device, deviceId, deviceSecret and id.
std::set<std::string> WithBase(std::set<std::string> keys) {
  keys.insert(kBase.begin(), kBase.end());
  return keys;
}

TEST(PacketJson, RequestPacketsCarryEveryMemberUnderItsWireName) {
  struct Case {
    nlohmann::ordered_json json;
    std::set<std::string> keys;
  };
  // The packets are default-constructed, so a member must be written even while it is empty or
  // zero. The last two cases spell out their whole key set because they do not carry the device
  // members of a request.
  const Case cases[] = {
      {PacketToJsonValue(ReqPacketBase{}), kBase},
      {PacketToJsonValue(NetRequest_SpecDataPacket{}), WithBase({"needLevel", "dataVersion"})},
      {PacketToJsonValue(NetRequest_GameStartPacket{}),
       WithBase({"uid", "level", "betRatio", "usedCoin", "usingFreeTicket", "buildVersion"})},
      {PacketToJsonValue(NetRequest_GameEndPacket{}),
       WithBase({"uid", "level", "status", "goldBlockSet", "combo", "continueCount", "bonusCount",
                 "clearTime", "stars", "usedCoin", "rewardCoin", "usedItem", "rewardItem", "date",
                 "buildVersion"})},
      {PacketToJsonValue(NetRequest_SnapShopPacket{}),
       WithBase({"uid", "stageId", "remainTilePosList", "remainTileDataList", "stockList", "stockOverList",
                 "nowPhase", "nowStarCount", "useItems", "continueCount", "buildVersion", "status",
                 "useCoin"})},
      {PacketToJsonValue(NetRequest_HarvestPacket{}), WithBase({"uid", "level", "rewards"})},
      {PacketToJsonValue(NetRequest_PickGamePacket{}), WithBase({"uid", "level", "stars", "rewards"})},
      {PacketToJsonValue(NetRequest_StarPassPacket{}),
       WithBase({"uid", "level", "stars", "remainCoin", "starpassIndex", "rewards"})},
      {PacketToJsonValue(NetRequset_LoadSnapShotPacket{}), WithBase({"stageId", "date", "index"})},
      {PacketToJsonValue(NetRequset_SnapShotSeachIdPacket{}), WithBase({"id"})},
      {PacketToJsonValue(SpecDataFromServer{}),
       {"result", "message", "code", "map", "option", "localize", "farm", "starbox", "starpass", "pickgame",
        "targetBonus", "versions", "badWords"}},
      {PacketToJsonValue(SnapShot{}),
       {"id", "uid", "level", "remainTilePosList", "remainTileDataList", "stockList", "stockOverList",
        "nowPhase", "nowStarCount", "useItems", "continueCount", "buildVersion", "mapVersion", "status",
        "useCoin"}},
  };
  // Set equality catches a missing member as well as an unexpected one; the dump shows which
  // packet failed.
  for (const auto& c : cases) EXPECT_EQ(Keys(c.json), c.keys) << c.json.dump();
}

TEST(PacketJson, AbsentAdIdIsNullAndNestedRecordsAreObjects) {
  NetRequest_SnapShopPacket packet;
  packet.deviceId = "device-1";
  // The constructor takes floor, x, y, stack. The four values differ, so two swapped members would
  // show in the comparison below.
  packet.remainTilePosList = {puzzle::TilePos(2, 4, 6, 1)};
  packet.remainTileDataList = {puzzle::TileData(7, 3)};
  packet.useItems = {{4, 2}};
  auto json = nlohmann::json::parse(PacketToJson(packet));
  EXPECT_TRUE(json["adId"].is_null());
  EXPECT_EQ(json["device"], "android");
  EXPECT_EQ(json["remainTilePosList"][0], (nlohmann::json{{"floor", 2}, {"stack", 1}, {"x", 4}, {"y", 6}}));
  EXPECT_EQ(json["remainTileDataList"][0], (nlohmann::json{{"group", 7}, {"direction", 3}}));
  EXPECT_EQ(json["useItems"][0], (nlohmann::json{{"type", 4}, {"count", 2}}));

  packet.adId = "ad-9";
  EXPECT_EQ(nlohmann::json::parse(PacketToJson(packet))["adId"], "ad-9");
}

// An explicit null counts like a missing member: message stays an empty string instead of failing
// as a wrong type.
TEST(PacketJson, ReadingKeepsDefaultsForMissingMembersAndIgnoresUnknownOnes) {
  auto login = PacketFromJson<NetResLogin>(R"({"uid": 42, "extra": {"x": [1]}, "message": null})");
  ASSERT_TRUE(login) << login.error();
  EXPECT_EQ(login.value().uid, 42);
  EXPECT_EQ(login.value().code, 0);
  EXPECT_FALSE(login.value().result);
  EXPECT_EQ(login.value().message, "");

  auto check = PacketFromJson<NetResIntroCheck>(
      R"({"mobileVersion":[{"id":1,"osName":"ios"},{"id":2,"osName":"android","updateVersion":"1.3.0",
          "isForceUpdate":1}]})");
  ASSERT_TRUE(check) << check.error();
  ASSERT_EQ(check.value().mobileVersion.size(), 2u);
  EXPECT_EQ(check.value().mobileVersion[1].updateVersion, "1.3.0");
  EXPECT_EQ(check.value().mobileVersion[1].isForceUpdate, 1);
  // The second entry leaves this member out, so defaults hold inside nested records too.
  EXPECT_EQ(check.value().mobileVersion[1].isChooseUpdate, 0);
}

TEST(PacketJson, WrongTypesFailNamingTheMember) {
  struct Case {
    const char* text;
    const char* names;
  };
  // Nothing is converted to fit: a quoted 42, the fraction 1.5 and 2147483648, one above the
  // largest 32-bit signed int, are all refused for uid, and 1 is not a boolean. [1,2] is valid
  // JSON but no object, so the error names the packet itself.
  const Case cases[] = {
      {R"({"uid":"42"})", "uid"},        {R"({"uid":2147483648})", "uid"}, {R"({"uid":1.5})", "uid"},
      {R"({"result":1})", "result"},     {R"({"message":7})", "message"},  {"[1,2]", "packet"},
      {R"({"uid":)", "not a JSON text"}, {"", "not a JSON text"},
  };
  for (const auto& c : cases) {
    auto packet = PacketFromJson<NetResLogin>(c.text);
    ASSERT_FALSE(packet) << c.text;
    // Looks only for the name within the error, leaving the rest of the wording free to change.
    EXPECT_NE(packet.error().find(c.names), std::string::npos) << c.text << " -> " << packet.error();
  }
  // The first data entry reads well, so the error has to carry the zero-based path to the bad
  // element, not just the member's name.
  auto nested = PacketFromJson<NetResLoadSnapShot>(R"({"data":[{"id":1},{"useItems":[{"count":"x"}]}]})");
  ASSERT_FALSE(nested);
  EXPECT_NE(nested.error().find("data[1].useItems[0].count"), std::string::npos) << nested.error();
}

TEST(PacketJson, ServerTablesUseTheDesignRecordsRules) {
  auto spec = PacketFromJson<SpecDataFromServer>(
      R"({"map":[{"id":3,"gid":3,"difficulty":2,"maps":"text"}],
          "option":[{"id":1,"option_id":"MAX_LEVEL","value":"200"}],
          "versions":[{"table_name":"map","table_gid":"1","table_version":4}]})");
  ASSERT_TRUE(spec) << spec.error();
  ASSERT_EQ(spec.value().map.size(), 1u);
  EXPECT_EQ(spec.value().map[0].gid, 3);
  EXPECT_EQ(spec.value().map[0].maps, "text");
  EXPECT_EQ(spec.value().option[0].option_id, "MAX_LEVEL");
  EXPECT_EQ(spec.value().versions[0].table_version, 4);

  // A quoted number is refused for gid, although table_gid above is given as a string.
  EXPECT_FALSE(PacketFromJson<SpecDataFromServer>(R"({"map":[{"gid":"3"}]})"));
  // A table must be an array; a single record in its place is not taken as a list of one.
  EXPECT_FALSE(PacketFromJson<SpecDataFromServer>(R"({"farm":{"id":1}})"));
}

TEST(PacketJson, SnapShotSurvivesARoundTrip) {
  SnapShot shot;
  shot.id = 9;
  shot.level = 12;
  // The negative x checks that the sign survives both directions.
  shot.remainTilePosList = {puzzle::TilePos(1, 2, 3, 0), puzzle::TilePos(2, -1, 5, 2)};
  shot.remainTileDataList = {puzzle::TileData(4, 0), puzzle::TileData(5, 2)};
  shot.stockList = {1, 1, 3};
  shot.useItems = {{3, 1}};
  shot.buildVersion = "1.0.0";
  auto back = PacketFromJson<SnapShot>(PacketToJson(shot));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back.value().remainTilePosList, shot.remainTilePosList);
  EXPECT_EQ(back.value().remainTileDataList[1].direction, 2);
  EXPECT_EQ(back.value().stockList, shot.stockList);
  EXPECT_EQ(back.value().useItems, shot.useItems);
  EXPECT_EQ(back.value().buildVersion, "1.0.0");
}

TEST(PacketJson, TextsNestedDeeperThanTheLimitAreRefusedBeforeParsing) {
  auto nested = [](int depth, const std::string& inner) {
    return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
  };
  // The packet's own members sit at depth 2 at most; the rest of the nesting is in an unknown member.
  const std::string within = R"({"uid":3,"extra":)" + nested(63, "1") + "}";
  // The outer object counts as a level: 63 arrays inside it make 64, which is still accepted, and
  // 64 arrays make 65, which is refused.
  const std::string deep = R"({"uid":3,"extra":)" + nested(64, "1") + "}";
  // Far past the limit the answer must be the same plain error as at 65 levels.
  const std::string huge = R"({"uid":3,"extra":)" + nested(100000, "") + "}";
  auto ok = PacketFromJson<NetResLogin>(within);
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok.value().uid, 3);
  for (const auto* text : {&deep, &huge}) {
    auto refused = PacketFromJson<NetResLogin>(*text);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "JSON nested deeper than 64 levels");
  }
  // Brackets inside strings are text, not nesting.
  auto quoted = PacketFromJson<ResPacketBase>(R"({"message":")" + std::string(500, '[') + R"(\"[["})");
  ASSERT_TRUE(quoted) << quoted.error();
  // 500 brackets, the escaped quote, which decodes to one character, and two more brackets give
  // 503.
  EXPECT_EQ(quoted.value().message.size(), 503u);
}

}  // namespace
}  // namespace croptangle::server
