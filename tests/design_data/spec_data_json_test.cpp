// The JSON form of the spec tables: names letter for letter, defaults for missing members, refused types.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "design_data/spec_data_json.h"
#include "design_data/spec_tables.h"

namespace croptangle::design_data {
namespace {

// Puts at least one row in each of the fourteen tables, so a table lost in reading shows up when
// the set is written again. Fields not set here keep their defaults and go through the round trip
// as such.
SpecData FilledSet() {
  SpecData d;
  d.specDataVersion = {{"farm", "123", 4}, {"map", "9", 2}};
  d.specMap = {{1, 1, 2, 13, 1000, "10,20,30", "1|-1|3|1|1:0:0:0"}};
  d.specOption = {{1, "MAX_LEVEL", "200"}};
  d.specTileArt = {{1, "fruits", "Skin_Fruits", 0, 0, ""}};
  d.specBackground = {{2, "meadow", "Bg_Meadow", 2, 500, "0.2.0"}};
  SpecShopProduct p;
  p.id = 3;
  p.product_name = "Coin Pack";
  p.aos_product_id = "coin_pack";
  p.rewardType5 = 1;
  p.rewardAmount5 = 5000;
  p.price = "$0.99";
  p.buyCount = 1;
  d.specShopProduct = {p};
  // The texts hold characters outside ASCII, which have to come back from the JSON unchanged; the
  // round trip checks the Japanese one directly.
  d.specLocalize = {{1, "Popup_Ask_Load", "불러올까요?", "Load?", "読み込みますか?", "¿Cargar?"}};
  SpecMission m;
  m.id = 1;
  m.missionGoal = "stage_clear";
  m.rewardType3 = 4;
  m.updatedVersion = "0.1.0";
  d.specMission = {m};
  SpecFarm f;
  f.id = 1;
  f.farmName = "Sunny";
  f.cropsType = 1;
  f.fieldIds = "1,2";
  f.rewardRateByPhase = "0.5,1";
  d.specFarms = {f};
  SpecStarBox b;
  b.id = 1;
  b.farmID = 1;
  b.rewadableAmount = "4,5";
  b.opened = 1;
  d.SpecStarBoxes = {b};
  SpecPickGame g;
  g.id = 1;
  g.rewardRate = "0.5,0.5";
  d.SpecPickGames = {g};
  d.specTargetBonus = {{1, 30, "Coin"}};
  SpecStarPass s;
  s.id = 1;
  s.goalAmount = 10;
  s.rewardType2 = "Null";
  // A negative amount in a slot without a type is kept as it is: the reader does not clamp or drop
  // it.
  s.rewardAmount4 = -1;
  d.specStarPass = {s};
  d.specBadWord = {{1, "badword"}};
  return d;
}

TEST(SpecDataJsonTest, RoundTripKeepsEveryFieldAndWritesMembersInOrder) {
  SpecData original = FilledSet();
  (void)original.specStarPass[0].GetRewardDatas();  // a built derived list must not be written
  std::string text = SpecDataToJsonText(original);

  // ordered_json keeps the members in the order of the text. The plain json type sorts them by
  // name, which would hide a wrong order.
  auto json = nlohmann::ordered_json::parse(text);
  std::vector<std::string> members;
  for (auto& [k, v] : json.items()) members.push_back(k);
  EXPECT_EQ(members, (std::vector<std::string>{"specDataVersion", "specMap", "specOption", "specTileArt",
                                               "specBackground", "specShopProduct", "specLocalize",
                                               "specMission", "specFarms", "SpecStarBoxes", "SpecPickGames",
                                               "specTargetBonus", "specStarPass", "specBadWord"}));
  // The ten members are id, goalAmount, four reward types and four amounts. A derived reward list
  // that got written would make it eleven.
  EXPECT_EQ(json["specStarPass"][0].size(), 10u) << json["specStarPass"][0].dump();
  EXPECT_EQ(json["specShopProduct"][0]["rewardAmount5"], 5000);
  EXPECT_FALSE(json.contains("specStarBoxes"));  // the member is spelled with a capital S
  EXPECT_EQ(json["SpecStarBoxes"][0]["rewadableAmount"], "4,5");

  auto back = ParseSpecDataJson(text);
  ASSERT_TRUE(back) << back.error();
  // Writing the parsed set again and comparing the texts covers all written members at once,
  // without a comparison for each record type.
  EXPECT_EQ(SpecDataToJsonText(back.value()), text);
  EXPECT_EQ(back.value().specLocalize[0].ja, "読み込みますか?");
  EXPECT_EQ(back.value().specStarPass[0].rewardAmount4, -1);
}

TEST(SpecDataJsonTest, MissingMembersKeepTheirDefaults) {
  // Three kinds of gap in one text: a row with only some of its members, a table given as null,
  // which reads as an empty one, and an unknown member, which is ignored.
  auto parsed = ParseSpecDataJson(R"({"specFarms":[{"id":5,"farmName":"North"}],"specMap":null,
                                      "somethingNew":[1,2]})");
  ASSERT_TRUE(parsed) << parsed.error();
  const SpecData& d = parsed.value();
  ASSERT_EQ(d.specFarms.size(), 1u);
  EXPECT_EQ(d.specFarms[0].id, 5);
  EXPECT_EQ(d.specFarms[0].farmName, "North");
  EXPECT_EQ(d.specFarms[0].rewardCoin, 0);
  EXPECT_EQ(d.specFarms[0].fieldIds, "");
  EXPECT_TRUE(d.specMap.empty());
  EXPECT_TRUE(d.specDataVersion.empty());

  auto empty = ParseSpecDataJson("{}");
  // An object without members is a valid set of empty tables and not an error.
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty.value().specLocalize.empty());
}

TEST(SpecDataJsonTest, RefusesWrongTypesAndNamesTheMember) {
  struct Case {
    const char* text;
    const char* where;
  };
  // Row numbers in the error path start at 0, so the second farm is specFarms[1]. Numbers are not
  // bent to fit: 1.5 is refused instead of cut to 1, and 3000000000 is refused because it is above
  // 2147483647, the largest 32-bit int.
  for (auto c : {Case{"[]", "not a JSON object"}, Case{"{\"specFarms\":", "not valid JSON"},
                 Case{R"({"specFarms":{}})", "specFarms: expected an array"},
                 Case{R"({"specFarms":[{"id":1},{"id":"2"}]})", "specFarms[1].id: expected an integer"},
                 Case{R"({"specFarms":[{"id":1.5}]})", "specFarms[0].id"},
                 Case{R"({"specMap":[{"gid":3000000000}]})", "specMap[0].gid"},
                 Case{R"({"specLocalize":[{"key":7}]})", "specLocalize[0].key: expected a string"},
                 Case{R"({"specBadWord":[5]})", "specBadWord[0]: expected an object"}}) {
    auto parsed = ParseSpecDataJson(c.text);
    ASSERT_FALSE(parsed) << c.text;
    // Only the part that names the place and the cause is looked for, so the wording around it may
    // change.
    EXPECT_NE(parsed.error().find(c.where), std::string::npos) << parsed.error();
  }
}

TEST(SpecDataJsonTest, RefusesATableSetNestedDeeperThanTheLimit) {
  // The brackets are balanced, so the text is valid JSON and its depth is the only thing the
  // parser can object to. At 200000 levels, code that recurses once per level could run out of
  // stack, so the limit has to turn this into an ordinary error.
  const std::string deep = R"({"specFarms":[)" + std::string(200000, '[') + std::string(200000, ']') + "]}";
  auto parsed = ParseSpecDataJson(deep);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error(), "the table set: JSON nested deeper than 64 levels");
}

TEST(SpecDataJsonTest, NullTableElementIsAnEmptySlot) {
  // The null keeps its place in the list. Level N belongs at index N - 1, so dropping the null
  // would move level 3 to index 1, the place of level 2.
  auto parsed = ParseSpecDataJson(R"({"specMap":[{"id":1,"gid":1},null,{"id":3,"gid":3}]})");
  ASSERT_TRUE(parsed) << parsed.error();
  ASSERT_EQ(parsed.value().specMap.size(), 3u);
  EXPECT_TRUE(IsEmptyMapSlot(parsed.value().specMap[1]));
  EXPECT_FALSE(IsEmptyMapSlot(parsed.value().specMap[2]));
}

TEST(SpecDataJsonTest, ConversionHooksUseTheSameRules) {
  nlohmann::json j =
      nlohmann::json::parse(R"({"id":2,"goalAmount":30,"rewardType1":"Coin","rewardAmount1":50})");
  // get<> calls the conversion hook of the record. A hook has no result in which to return an
  // error, so a wrong type is thrown, as the std::invalid_argument check below shows.
  auto step = j.get<SpecStarPass>();
  EXPECT_EQ(step.goalAmount, 30);
  EXPECT_EQ(step.GetRewardDatas(), (std::vector<RewardData>{{RewardType::Coin, 50}}));
  EXPECT_THROW(nlohmann::json::parse(R"({"goalAmount":"30"})").get<SpecStarPass>(), std::invalid_argument);

  auto level = nlohmann::json::parse(R"({"gid":4,"maps":"x"})").get<MapPacketData>();
  EXPECT_EQ(level.gid, 4);
  EXPECT_EQ(level.maps, "x");
  // Writing goes through the hook as well and includes members the input never had: rewardCoin
  // appears with its default 0.
  nlohmann::json written = level;
  EXPECT_EQ(written["rewardCoin"], 0);

  // The library converts a vector element by element, so the hook of a single record is enough for
  // whole tables.
  auto options = nlohmann::json::parse(R"([{"id":1,"option_id":"MAX_LEVEL","value":"150"}])")
                     .get<std::vector<SpecOption>>();
  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(options[0].value, "150");

  // This way in reports failure through its result, unlike get<>. The row has no id, which is
  // allowed as for any missing member.
  auto rows =
      RecordsFromJson<SpecOption>(nlohmann::json::parse(R"([{"option_id":"A","value":"1"}])"), "option");
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows.value()[0].option_id, "A");
}

TEST(SpecDataJsonTest, ReadingAFileNamesTheFileInErrors) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes that run at the same time out of each other's
  // files.
  fs::path dir = fs::temp_directory_path() / ("croptangle_spec_file_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto missing = ReadSpecDataFile(dir / "absent.json");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("absent.json: cannot be opened"), std::string::npos) << missing.error();

  // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
  // closed before the next line reads it.
  std::ofstream(dir / "bad.json") << R"({"specOption":[{"value":3}]})";
  auto bad = ReadSpecDataFile(dir / "bad.json");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().find("bad.json: specOption[0].value"), std::string::npos) << bad.error();

  // The file is written with an indent of 2, while both sides of the comparison below use the
  // default form, so only the content counts and not the white space.
  std::ofstream(dir / "good.json") << SpecDataToJsonText(FilledSet(), 2);
  auto good = ReadSpecDataFile(dir / "good.json");
  ASSERT_TRUE(good) << good.error();
  EXPECT_EQ(SpecDataToJsonText(good.value()), SpecDataToJsonText(FilledSet()));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace croptangle::design_data
