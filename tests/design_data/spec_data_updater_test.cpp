// Applying a server answer to the live tables: level insertion, row refreshes by id and by position, the
// guards while a level is played, the failure rule, and the save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design_data/fake_preference_store.h"
#include "design_data/level_rows.h"
#include "design_data/localizing_string_manager.h"
#include "design_data/map_data_manager.h"
#include "design_data/options/option_data_manager.h"
#include "design_data/spec_data_json.h"
#include "design_data/spec_data_manager.h"
#include "design_data/spec_data_updater.h"

namespace croptangle::design_data {
namespace {

using testing::FakePreferenceStore;

// Stands in for the running game. inPlay decides the answer to whether a level is being played,
// and each refresh call adds one entry with its row count, so the vectors show how often a refresh
// was made and with how many rows.
class RecordingOutlets : public SpecDataUpdateOutlets {
 public:
  bool IsPlaySceneActive() const override { return inPlay; }
  void RefreshFarmSpecData(const std::vector<SpecFarm>& rows) override { farmRows.push_back(rows.size()); }
  void RefreshStarBoxData(const std::vector<SpecStarBox>& rows) override { boxRows.push_back(rows.size()); }

  bool inPlay = false;
  std::vector<std::size_t> farmRows, boxRows;
};

// The level texts tell the rows apart: a stored level N has variant N, a server's level N variant kServer + N.
constexpr int kServer = 1000;

std::string Text(int variant) {
  return testing::PlayableLevelText(variant);
}

// A negative variant means the level's own number: Level(5) carries text 5, while Level(5, kServer
// + 5) carries text 1005 for the same level.
MapPacketData Level(int gid, int variant = -1) {
  MapPacketData m;
  m.id = gid;
  m.gid = gid;
  m.maps = Text(variant < 0 ? gid : variant);
  return m;
}

// Both ends are included. Levels(1, 210, kServer) gives 210 rows, from level 1 with text 1001 to
// level 210 with text 1210.
std::vector<MapPacketData> Levels(int from, int to, int offset = 0) {
  std::vector<MapPacketData> rows;
  for (int gid = from; gid <= to; ++gid) rows.push_back(Level(gid, gid + offset));
  return rows;
}

// Types and counts are list columns given as text, such as "100,200". The rate is the same in all
// rows, as no test here looks at it.
SpecPickGame Pick(int id, const char* types, const char* counts, int opened) {
  SpecPickGame p;
  p.id = id;
  p.rewardType = types;
  p.rewardCount = counts;
  p.rewardRate = "1";
  p.opened = opened;
  return p;
}

// Fills only the first of the four reward slots, so a step yields one reward, or none when its
// type is "Null".
SpecStarPass Step(int id, int goal, const char* type, int amount) {
  SpecStarPass s;
  s.id = id;
  s.goalAmount = goal;
  s.rewardType1 = type;
  s.rewardAmount1 = amount;
  return s;
}

class SpecDataUpdaterTest : public ::testing::Test {
 protected:
  // The manager starts from an empty built-in text, so the tables are filled by hand below. The
  // options are put in force before the level index is built, because the index takes its cap from
  // them; the other way round it would be built without the option row.
  SpecDataUpdaterTest() : spec(store, ""), texts(Language::en), updater(spec, texts, outlets) {
    OptionDataManager::Reset();
    MapDataManager::Reset();
    SpecData& d = spec.specData();
    // Tests check these rows by index, and "map" with version 3 is at index 0. Star pass, star
    // box, pick game and localize have no version row here.
    d.specDataVersion = {{"map", "1", 3}, {"option", "2", 1}, {"targetbonus", "3", 1}, {"farm", "4", 1}};
    d.specMap = Levels(1, 200);
    d.specOption = {{1, "MAX_LEVEL", "200"}};
    d.specTargetBonus = {{1, 10, "Coin"}};
    d.specLocalize = {{1, "Hello", "", "old", "", ""}};
    OptionDataManager::InitOption(d.specOption);
    MapDataManager::InitMapDataList(d.specMap);
    texts.InitLocalizing(d.specLocalize);
  }
  // The two static managers outlive the fixture, so they are reset on the way out as well; the
  // other members go with the object.
  ~SpecDataUpdaterTest() override {
    OptionDataManager::Reset();
    MapDataManager::Reset();
  }

  // The tables as last saved, read back from the store.
  SpecData Saved() const {
    auto it = store.flushed.find(std::string(SpecDataManager::kSavedKey));
    // ASSERT_* returns without a value, so it cannot be used in a function that returns one. The
    // failure is recorded here and the next line leaves before the end iterator is dereferenced.
    EXPECT_NE(it, store.flushed.end()) << "nothing was saved";
    if (it == store.flushed.end()) return {};
    auto parsed = ParseSpecDataJson(it->second);
    EXPECT_TRUE(parsed.ok()) << parsed.error();
    return parsed.ok() ? parsed.value() : SpecData{};
  }

  // Members are built in this order: the store is needed by the manager's constructor, and the
  // updater is given the manager, the texts and the outlets, so it has to come last.
  FakePreferenceStore store;
  SpecDataManager spec;
  LocalizingStringManager texts;
  RecordingOutlets outlets;
  SpecDataUpdater updater;
};

TEST_F(SpecDataUpdaterTest, LevelsBeyondTheStoredOnesGrowTheListAndTheIndexStopsAtMaxLevel) {
  SpecDataUpdate answer;
  // Levels 1 to 200 meet filled slots with the same number and replace them, and 201 to 210 need
  // ten new slots.
  answer.map = Levels(1, 210, kServer);
  ASSERT_TRUE(updater.UpdateSpecData(answer).ok());

  const auto& specMap = spec.specData().specMap;
  ASSERT_EQ(specMap.size(), 210u);
  // ASSERT ends the test at the first wrong slot instead of reporting up to 210 of them.
  for (std::size_t i = 0; i < specMap.size(); ++i) {
    ASSERT_EQ(specMap[i].gid, static_cast<int>(i) + 1);
    ASSERT_EQ(specMap[i].maps, Text(kServer + static_cast<int>(i) + 1));
  }
  EXPECT_EQ(MapDataManager::GetLastGID(), 200);
  // The new text shows that the index was rebuilt from the updated rows. Level 201 is stored, but
  // it is above the cap of 200.
  EXPECT_EQ(MapDataManager::GetMapData(200)->maps, Text(kServer + 200));
  EXPECT_FALSE(MapDataManager::GetMapData(201));
  // The save holds the whole table, including the levels the index leaves out, so they are there
  // when the cap is raised later.
  EXPECT_EQ(Saved().specMap.size(), 210u);
}

TEST_F(SpecDataUpdaterTest, ALevelWhoseSlotHoldsAnotherNumberIsDroppedAndTheSameNumberReplaces) {
  // A reference into the live set: the update changes the same vector, so the checks below see its
  // result.
  auto& specMap = spec.specData().specMap;
  specMap = {Level(1), Level(2), Level(7)};  // slot 3 holds level 7
  SpecDataUpdate answer;
  // Level N goes to index N - 1. Level 2 finds its own number at index 1 and replaces it; level 3
  // finds level 7 at index 2 and is dropped, since overwriting would lose level 7.
  answer.map = {Level(2, kServer + 2), Level(3, kServer + 3)};
  ASSERT_TRUE(updater.UpdateSpecData(answer).ok());

  ASSERT_EQ(specMap.size(), 3u);  // 3 is below the stored last number 7: no growth
  EXPECT_EQ(specMap[0].maps, Text(1));
  EXPECT_EQ(specMap[1].maps, Text(kServer + 2));
  EXPECT_EQ(specMap[2].gid, 7);
  EXPECT_EQ(specMap[2].maps, Text(7));
  EXPECT_EQ(MapDataManager::GetMapData(2)->maps, Text(kServer + 2));
}

TEST_F(SpecDataUpdaterTest, LevelsFillTheGrownEmptySlotsOfAnEmptyList) {
  spec.specData().specMap.clear();
  SpecDataUpdate answer;
  // The empty list grows to four slots, then level 2 goes to index 1 and level 4 to index 3. The
  // slots between stay empty, so the place of a level still follows from its number.
  answer.map = {Level(2), Level(4)};
  ASSERT_TRUE(updater.UpdateSpecData(answer).ok());
  const auto& specMap = spec.specData().specMap;
  ASSERT_EQ(specMap.size(), 4u);
  EXPECT_TRUE(IsEmptyMapSlot(specMap[0]));
  EXPECT_EQ(specMap[1].gid, 2);
  EXPECT_TRUE(IsEmptyMapSlot(specMap[2]));
  EXPECT_EQ(specMap[3].gid, 4);
  // Empty slots count in the table's size but not in the index, which lists only 2 and 4.
  EXPECT_EQ(MapDataManager::GetAllLevelGIDList(), (std::vector<int>{2, 4}));
}

TEST_F(SpecDataUpdaterTest, ALevelOutsideTheGrownListStopsTheUpdateBeforeAnythingIsAppliedOrSaved) {
  struct Case {
    const char* what;
    std::vector<MapPacketData> rows;
  };
  const std::vector<Case> cases = {
      {"a row past the highest incoming number", {Level(250), Level(201)}},
      {"level number 0", {Level(0), Level(201)}},
      {"a negative level number", {Level(-3), Level(201)}},
  };
  for (const auto& c : cases) {
    SpecDataUpdate answer;
    answer.map = c.rows;
    // The option, the text and the version are valid by themselves. They are sent along so that a
    // partly applied answer would show in the checks below.
    answer.option = {{1, "MAX_LEVEL", "300"}};
    answer.localize = {{1, "Hello", "", "new", "", ""}};
    answer.versions = {{"map", "1", 9}};

    const auto status = updater.UpdateSpecData(answer);
    EXPECT_FALSE(status.ok()) << c.what;
    // All three cases run on the same live set, so a trace left by one failed update would also
    // upset the next.
    EXPECT_EQ(spec.specData().specMap.size(), 200u) << c.what;  // not even the row that fitted
    EXPECT_EQ(MapDataManager::GetLastGID(), 200) << c.what;
    EXPECT_EQ(OptionDataManager::GetMAXLEVEL(), 200) << c.what;
    EXPECT_EQ(texts.GetLangValue("Hello"), "old") << c.what;
    EXPECT_EQ(spec.specData().specDataVersion[0].table_version, 3) << c.what;
    // Nothing was flushed, so the next start still finds the last complete save.
    EXPECT_EQ(store.flushCount, 0) << c.what;
  }
}

TEST_F(SpecDataUpdaterTest, OptionsAndTextsReplaceTheirTablesAndRebuildTheirIndexes) {
  SpecDataUpdate answer;
  answer.option = {{1, "MAX_LEVEL", "250"}};
  answer.localize = {{1, "Hello", "", "new", "", ""}, {2, "Added", "", "added", "", ""}};
  // These levels are under the new limit of 250 and above the old one of 200, so the last number
  // in the index shows which limit was in force when it was built.
  answer.map = Levels(201, 210);
  ASSERT_TRUE(updater.UpdateSpecData(answer).ok());

  EXPECT_EQ(OptionDataManager::GetMAXLEVEL(), 250);
  EXPECT_EQ(texts.GetLangValue("Hello"), "new");
  EXPECT_EQ(texts.GetLangValue("Added"), "added");
  // The level index was built before the new option: levels above the old limit stay out until next start.
  EXPECT_EQ(MapDataManager::GetLastGID(), 200);
  // The answer's table takes the place of the stored one. Appending would leave three rows, with
  // "Hello" twice.
  EXPECT_EQ(Saved().specLocalize.size(), 2u);
}

TEST_F(SpecDataUpdaterTest, FarmsAndStarBoxesAreRefreshedByIdAndNewIdsAppended) {
  SpecFarm farm1;
  farm1.id = 1;
  farm1.farmName = "old";
  farm1.fieldIds = "1,2";
  spec.specData().specFarms = {farm1};
  SpecStarBox box1;
  box1.id = 1;
  box1.farmID = 1;
  box1.upgradNeedStarAmount = "3,6";
  box1.opened = 1;
  spec.specData().SpecStarBoxes = {box1};
  // Reading the lists here builds them from the old columns. The checks after the update then show
  // that a row refreshed in place gives lists of the new text and not the ones built before.
  ASSERT_EQ(spec.specData().specFarms[0].FieldIdList(), (std::vector<int>{1, 2}));
  ASSERT_EQ(spec.specData().SpecStarBoxes[0].NeedStarAmountList(), (std::vector<int>{3, 6}));

  // The copy keeps id 1 and so meets the stored farm; farm2 has an id that is not stored and is
  // appended.
  SpecFarm farmIn = farm1;
  farmIn.farmName = "new";
  farmIn.fieldIds = "5";
  SpecFarm farm2;
  farm2.id = 2;
  SpecStarBox boxIn;
  boxIn.id = 1;
  boxIn.farmID = 2;
  boxIn.startLevel = 10;
  boxIn.endLevel = 20;
  boxIn.rewadableAmount = "1,2";
  boxIn.upgradNeedStarAmount = "9";
  // Sent as 0 while the stored box has 1, so the check below can tell a kept flag from a copied
  // one.
  boxIn.opened = 0;
  SpecStarBox box3;
  box3.id = 3;
  SpecDataUpdate answer;
  answer.farm = {farmIn, farm2};
  answer.starbox = {boxIn, box3};
  ASSERT_TRUE(updater.UpdateSpecData(answer).ok());

  const auto& farms = spec.specData().specFarms;
  ASSERT_EQ(farms.size(), 2u);
  EXPECT_EQ(farms[0].farmName, "new");
  EXPECT_EQ(farms[0].FieldIdList(), (std::vector<int>{5}));
  EXPECT_EQ(farms[1].id, 2);
  const auto& boxes = spec.specData().SpecStarBoxes;
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].farmID, 2);
  EXPECT_EQ(boxes[0].startLevel, 10);
  EXPECT_EQ(boxes[0].endLevel, 20);
  EXPECT_EQ(boxes[0].PickRewardCountList(), (std::vector<int>{1, 2}));
  EXPECT_EQ(boxes[0].NeedStarAmountList(), (std::vector<int>{9}));
  EXPECT_EQ(boxes[0].opened, 1);  // not one of the refreshed fields
  EXPECT_EQ(boxes[1].id, 3);
  // One entry each: the farms and the boxes were passed on once in this update, with two rows.
  EXPECT_EQ(outlets.farmRows, (std::vector<std::size_t>{2}));
  EXPECT_EQ(outlets.boxRows, (std::vector<std::size_t>{2}));
}

TEST_F(SpecDataUpdaterTest, PickGameRowsArePairedByPositionAndKeepTheirOpenedFlag) {
  auto& picks = spec.specData().SpecPickGames;
  picks = {Pick(1, "1", "10", 1), Pick(2, "1", "20", 0), Pick(3, "1", "30", 1)};
  // Builds the list from "10" before the update, so the later check for {100, 200} also covers the
  // rebuild.
  ASSERT_EQ(picks[0].RewardCounts(), (std::vector<int>{10}));

  SpecDataUpdate answer;
  // The ids 11 and 12 match no stored row, so matching by id would find nothing. By position, row
  // 11 goes over the first and row 12 over the second, and the third stays as it was.
  answer.pickgame = {Pick(11, "2", "100,200", 0), Pick(12, "2", "300", 1)};
  ASSERT_TRUE(updater.UpdateSpecData(answer).ok());

  ASSERT_EQ(picks.size(), 3u);
  EXPECT_EQ(picks[0].id, 11);
  EXPECT_EQ(picks[0].rewardType, "2");
  EXPECT_EQ(picks[0].RewardCounts(), (std::vector<int>{100, 200}));
  // The flags were sent the other way round, 0 for the first row and 1 for the second. Both keep
  // their stored value, although the id beside them is replaced.
  EXPECT_EQ(picks[0].opened, 1);
  EXPECT_EQ(picks[1].id, 12);
  EXPECT_EQ(picks[1].opened, 0);
  EXPECT_EQ(picks[2].id, 3);
  EXPECT_EQ(picks[2].RewardCounts(), (std::vector<int>{30}));
}

TEST_F(SpecDataUpdaterTest, StarPassStepsAreOverwrittenByPositionOrBecomeTheTableWhenNoneIsStored) {
  auto& steps = spec.specData().specStarPass;
  steps = {Step(1, 5, "Coin", 100), Step(2, 10, "Coin", 200)};
  ASSERT_EQ(steps[0].GetRewardDatas().size(), 1u);

  SpecDataUpdate answer;
  // Three steps meet two stored ones. The second has the type "Null", so the Coin reward stored
  // there has to disappear and not live on beside the new goal.
  answer.starpass = {Step(1, 6, "Coin", 150), Step(2, 12, "Null", 0), Step(3, 20, "Coin", 900)};
  ASSERT_TRUE(updater.UpdateSpecData(answer).ok());
  ASSERT_EQ(steps.size(), 2u);  // the answer's third step is left out
  EXPECT_EQ(steps[0].goalAmount, 6);
  ASSERT_EQ(steps[0].GetRewardDatas().size(), 1u);
  EXPECT_EQ(steps[0].GetRewardDatas()[0].amount, 150);
  EXPECT_EQ(steps[1].goalAmount, 12);
  EXPECT_TRUE(steps[1].GetRewardDatas().empty());

  // With no stored step there is no position to overwrite, so the same answer is now taken whole,
  // third step included.
  steps.clear();
  ASSERT_TRUE(updater.UpdateSpecData(answer).ok());
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[2].goalAmount, 20);
}

TEST_F(SpecDataUpdaterTest, DuringPlayTheLevelsAndTargetBonusStayAndKeepTheirStoredVersions) {
  // Has to be set before the update, which asks the outlets whether a level is being played.
  outlets.inPlay = true;
  SpecDataUpdate answer;
  answer.map = Levels(1, 210, kServer);
  answer.targetBonus = {{1, 99, "ItemHint"}};
  answer.option = {{1, "MAX_LEVEL", "250"}};
  answer.localize = {{1, "Hello", "", "new", "", ""}};
  answer.farm = {SpecFarm{}};
  answer.starpass = {Step(1, 5, "Coin", 1)};
  // Each table is sent with a version one above the stored one, so any row that is raised or held
  // back can be seen.
  answer.versions = {{"map", "1", 4}, {"option", "2", 2}, {"targetbonus", "3", 2}, {"farm", "4", 2}};
  ASSERT_TRUE(updater.UpdateSpecData(answer).ok());

  const SpecData& d = spec.specData();
  EXPECT_EQ(d.specMap.size(), 200u);
  EXPECT_EQ(d.specMap[0].maps, Text(1));
  // The stored 10 is still there and not the 99 of the answer, so the bonus cannot change in the
  // middle of a level.
  EXPECT_EQ(d.specTargetBonus[0].rewardRate, 10);
  EXPECT_EQ(OptionDataManager::GetMAXLEVEL(), 250);
  EXPECT_EQ(texts.GetLangValue("Hello"), "new");
  // The farm table was empty, so the default farm with id 0 is appended. Farms and star pass steps
  // are not held back during play.
  EXPECT_EQ(d.specFarms.size(), 1u);
  EXPECT_EQ(d.specStarPass.size(), 1u);
  // Map and target bonus keep 3 and 1 because their rows were not applied; option and farm move to
  // 2. Raising a skipped table's version would make the set claim rows it does not hold.
  const std::vector<SpecDataVersion> expected = {
      {"map", "1", 3}, {"option", "2", 2}, {"targetbonus", "3", 1}, {"farm", "4", 2}};
  EXPECT_EQ(d.specDataVersion, expected);
  // The held-back versions are in the saved copy too, so the next start does not take the old rows
  // for new ones.
  EXPECT_EQ(Saved().specDataVersion, expected);
}

TEST_F(SpecDataUpdaterTest, OutsidePlayTheVersionListIsTheAnswersAndMissingPartsChangeNothing) {
  SpecDataUpdate answer;
  answer.targetBonus = {{1, 99, "ItemHint"}, {2, 1, "Coin"}};
  answer.versions = {{"targetbonus", "3", 2}};
  ASSERT_TRUE(updater.UpdateSpecData(answer).ok());
  EXPECT_EQ(spec.specData().specTargetBonus.size(), 2u);
  // Outside play the list is replaced and not merged: the four stored rows become the single one
  // sent.
  EXPECT_EQ(spec.specData().specDataVersion, (std::vector<SpecDataVersion>{{"targetbonus", "3", 2}}));

  // Nothing sent: every table and the version list stay, and the set is still saved.
  const int flushes = store.flushCount;
  // An empty part means that nothing was sent for that table, not that the table should be
  // emptied.
  ASSERT_TRUE(updater.UpdateSpecData(SpecDataUpdate{}).ok());
  EXPECT_EQ(spec.specData().specMap.size(), 200u);
  EXPECT_EQ(spec.specData().specOption.size(), 1u);
  EXPECT_EQ(spec.specData().specDataVersion.size(), 1u);
  EXPECT_EQ(store.flushCount, flushes + 1);
}

TEST_F(SpecDataUpdaterTest, ASaveThatFailsIsReportedAndTheAppliedTablesStayInMemory) {
  store.failFlush = true;
  SpecDataUpdate answer;
  answer.option = {{1, "MAX_LEVEL", "250"}};
  // Saving comes after applying, so a failed flush leaves 250 in force for this run while the
  // store holds no new copy. A level outside the list, by contrast, stops the update before any
  // change.
  const auto status = updater.UpdateSpecData(answer);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(OptionDataManager::GetMAXLEVEL(), 250);
  EXPECT_TRUE(store.flushed.empty());
}

}  // namespace
}  // namespace croptangle::design_data
