// Loading the tables (built-in file, saved copy), merging by table versions, and saving.
#include <gtest/gtest.h>

#include "design_data/fake_preference_store.h"
#include "design_data/spec_data_json.h"
#include "design_data/spec_data_manager.h"

namespace croptangle::design_data {
namespace {

using testing::FakePreferenceStore;

// A farm with just an id and a name. The name is what tells the tests whether the built-in or the
// saved table ended up in the live set.
SpecFarm Farm(int id, const char* name) {
  SpecFarm f;
  f.id = id;
  f.farmName = name;
  return f;
}

// The tests rely on the order of the version rows: index 0 is "map", 1 is "farm" and 2 is
// "option". The bad words have rows but no version row, so a merge has no version by which to take
// them from a saved copy.
SpecData BuiltIn() {
  SpecData d;
  d.specDataVersion = {{"map", "1", 3}, {"farm", "2", 1}, {"option", "3", 5}};
  d.specFarms = {Farm(1, "built-in farm")};
  d.specOption = {{1, "MAX_LEVEL", "200"}};
  d.specBadWord = {{1, "word"}};
  return d;
}

TEST(MergeSpecDataTest, OnlyNewerTablesPresentInBothListsAreTaken) {
  SpecData base = BuiltIn();
  SpecData source;
  // Against the base versions map 3, farm 1 and option 5, only farm is newer (2 > 1). Option is
  // equal, map is lower and localize is not in the base list. The second farm row with 7 must not
  // count, or the merged version would end as 7.
  source.specDataVersion = {
      {"farm", "x", 2}, {"option", "x", 5}, {"map", "x", 1}, {"localize", "x", 9}, {"farm", "x", 7}};
  source.specFarms = {Farm(1, "saved farm"), Farm(2, "second")};
  source.specOption = {{1, "MAX_LEVEL", "50"}};
  source.specMap = {{1, 1, 1, 13, 10, "", ""}};
  source.specLocalize = {{1, "K", "", "", "", ""}};

  SpecDataManager::MergeSpecData(base, source);

  // The table is replaced as a whole, so the second farm comes along although the base never had
  // its id.
  ASSERT_EQ(base.specFarms.size(), 2u);
  EXPECT_EQ(base.specFarms[0].farmName, "saved farm");
  EXPECT_EQ(base.specDataVersion[1].table_version, 2);  // the first "farm" row of the source counts
  // Only the version number moves over: table_gid stays "2" and does not become the "x" of the
  // source.
  EXPECT_EQ(base.specDataVersion[1].table_gid, "2");
  EXPECT_EQ(base.specOption[0].value, "200");  // equal version: kept
  EXPECT_TRUE(base.specMap.empty());           // lower version: kept
  EXPECT_EQ(base.specDataVersion[0].table_version, 3);
  EXPECT_TRUE(base.specLocalize.empty());  // the base's list lacks "localize": nothing changes
  EXPECT_EQ(base.specDataVersion.size(), 3u);
}

TEST(MergeSpecDataTest, SkinTablesOfTheSameTypeAreKeptApart) {
  SpecData base;
  base.specDataVersion = {{"tileart", "", 1}, {"background", "", 1}};
  base.specTileArt = {{1, "fruits", "", 0, 0, ""}};
  base.specBackground = {{1, "meadow", "", 0, 0, ""}};
  SpecData source;
  // The source has rows for both skin tables but a version row for the background alone, so the
  // tile art row "wrong" has to stay behind. Mixing up the two tables would show in one of the
  // names below.
  source.specDataVersion = {{"background", "", 2}};
  source.specTileArt = {{1, "wrong", "", 0, 0, ""}};
  source.specBackground = {{1, "orchard", "", 0, 0, ""}};
  SpecDataManager::MergeSpecData(base, source);
  EXPECT_EQ(base.specTileArt[0].sourceName, "fruits");
  EXPECT_EQ(base.specBackground[0].sourceName, "orchard");
}

TEST(SpecDataManagerTest, ASavedCopyWithANewerFarmTableWinsAtLoad) {
  FakePreferenceStore store;
  SpecData saved = BuiltIn();
  // Index 1 is the "farm" row, and 4 beats the built-in 1. The other versions are equal, so those
  // tables stay built-in.
  saved.specDataVersion[1].table_version = 4;
  saved.specFarms = {Farm(1, "saved farm")};
  saved.specBadWord.clear();
  // The saved copy has to be in the store before the manager exists, because loading and merging
  // happen in the constructor.
  store.SetString("SpecData", SpecDataToJsonText(saved));

  SpecDataManager manager(store, SpecDataToJsonText(BuiltIn()));

  EXPECT_TRUE(manager.loadProblems().empty());
  EXPECT_EQ(manager.specData().specFarms[0].farmName, "saved farm");
  EXPECT_EQ(manager.specData().specDataVersion[1].table_name, "farm");
  EXPECT_EQ(manager.specData().specDataVersion[1].table_version, 4);
  ASSERT_EQ(manager.specData().specBadWord.size(), 1u);  // no version row: always the built-in one
}

TEST(SpecDataManagerTest, ASavedTableNameTheBuiltInListLacksChangesNothing) {
  FakePreferenceStore store;
  SpecData saved;
  saved.specDataVersion = {{"starpass", "", 50}};
  // Three default rows are enough: had they been merged, they would show in the text compared
  // below.
  saved.specStarPass.resize(3);
  store.SetString("SpecData", SpecDataToJsonText(saved));
  std::string builtInText = SpecDataToJsonText(BuiltIn());

  SpecDataManager manager(store, builtInText);

  // Comparing the whole text also shows that no "starpass" row was added to the version list.
  EXPECT_EQ(SpecDataToJsonText(manager.specData()), builtInText);
}

TEST(SpecDataManagerTest, AnUnreadableSavedCopyIsKeptAsideAndTheBuiltInTablesAreUsed) {
  FakePreferenceStore store;
  const std::string broken = R"({"specFarms":[{"id":"one"}]})";
  store.SetString("SpecData", broken);
  std::string builtInText = SpecDataToJsonText(BuiltIn());

  SpecDataManager manager(store, builtInText);

  EXPECT_EQ(SpecDataToJsonText(manager.specData()), builtInText);
  // The copy is looked up among the flushed values, so it has already been written out by the time
  // loading ends. It holds the original text byte for byte.
  EXPECT_EQ(store.flushed.at("SpecData.bad"), broken);
  // The problem names the table, the row and the member, so the cause can be found from the
  // message alone.
  ASSERT_EQ(manager.loadProblems().size(), 1u);
  EXPECT_NE(manager.loadProblems()[0].find("specFarms[0].id"), std::string::npos)
      << manager.loadProblems()[0];

  // Saving afterwards replaces the bad copy under "SpecData" but leaves the kept one alone.
  ASSERT_TRUE(manager.SaveSpecData());
  EXPECT_EQ(store.flushed.at("SpecData"), builtInText);
  EXPECT_EQ(store.flushed.at("SpecData.bad"), broken);
}

TEST(SpecDataManagerTest, MissingOrUnreadableBuiltInFileGivesEmptyTables) {
  // Empty text, text that is not JSON, and valid JSON of the wrong kind end alike, with one
  // problem each. The absent saved copy is not counted as a problem, or the number would be 2.
  for (const char* builtIn : {"", "not json", "[1,2]"}) {
    FakePreferenceStore store;
    SpecDataManager manager(store, builtIn);
    EXPECT_TRUE(manager.specData().specFarms.empty()) << builtIn;
    EXPECT_TRUE(manager.specData().specDataVersion.empty()) << builtIn;
    EXPECT_EQ(manager.loadProblems().size(), 1u) << builtIn;
  }
}

TEST(SpecDataManagerTest, WithAnEmptyBuiltInSetTheSavedCopyAddsNothing) {
  // Merging takes only tables the built-in version list names.
  FakePreferenceStore store;
  // The saved copy is readable and full. What keeps it out is that the empty built-in version list
  // names no table to merge.
  store.SetString("SpecData", SpecDataToJsonText(BuiltIn()));
  SpecDataManager manager(store, "");
  EXPECT_TRUE(manager.specData().specFarms.empty());
}

TEST(SpecDataManagerTest, SaveWritesTheLiveSetAndReportsAFailedFlush) {
  FakePreferenceStore store;
  SpecDataManager manager(store, SpecDataToJsonText(BuiltIn()));
  // specData() gives access to the live set itself, so a change made through it is what the next
  // save writes.
  manager.specData().specFarms[0].farmName = "changed";
  ASSERT_TRUE(manager.SaveSpecData());
  auto reread = ParseSpecDataJson(store.flushed.at("SpecData"));
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread.value().specFarms[0].farmName, "changed");

  store.failFlush = true;
  manager.specData().specFarms[0].farmName = "again";
  EXPECT_FALSE(manager.SaveSpecData());
  // After the failed flush the last good save is still the stored one. The quotes in the search
  // text match the name as a whole JSON string.
  EXPECT_NE(store.flushed.at("SpecData").find("\"changed\""), std::string::npos);
}

}  // namespace
}  // namespace croptangle::design_data
