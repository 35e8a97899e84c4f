// The designers' farm test panel: its read-out text, the farms it lists for the shown area, following the
// player's progress, and a harvest that it shows without paying the farms a second time.
#include <gtest/gtest.h>

#include "design_data/spec_data.h"
#include "lobby/lobby_fixture.h"
#include "lobby/meta/farm_manager.h"
#include "lobby/meta/farm_test_panel.h"
#include "lobby/meta/lobby_meta_hooks.h"
#include "lobby/spec_rows.h"

namespace croptangle::lobby::testing {
namespace {

TEST(FarmOnStageTest, TextNamesFarmCropCoinsAndWhetherItIsOpen) {
  const FarmOnStageData data{"Meadow", "carrot", 40, 4};
  EXPECT_EQ(FarmOnStage::Text(data, true), "농장이름 : Meadow \n농작물 : carrot\n보상코인: 40\n오픈여부: True");
  EXPECT_EQ(FarmOnStage::Text(data, false), "농장이름 : Meadow \n농작물 : carrot\n보상코인: 40\n오픈여부: False");
}

class FarmTestPanelTest : public LobbyMetaTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    // Two farms in area 1 (the first owned at 4, the second at 12) and one in area 2.
    spec.specFarms = {Farm(1, 1, 1, 4, "1,2", "1,3", 40), Farm(2, 2, 5, 12, "3", "6", 150),
                      Farm(3, 3, 61, 70, "4", "61", 400)};
  }
  void MakeHooks(bool panel) {
    MakeMetaHooks(false, [panel](LobbyMetaServices& meta) { meta.farmTestPanel = panel; });
  }
  FarmTestPanel* Panel() const { return dynamic_cast<FarmTestPanel*>(map->TopUI().Find("FarmTestPanel")); }
};

TEST_F(FarmTestPanelTest, ShownOnlyWhenAskedFor) {
  MakeHooks(false);
  Cleared(4);
  OpenMap();
  Frames(2);
  EXPECT_EQ(Panel(), nullptr);
}

TEST_F(FarmTestPanelTest, ListsTheShownAreasFarmsFollowsProgressAndShowsAHarvestPaidOnce) {
  MakeHooks(true);
  Cleared(4);
  OpenMap();
  Frames(2);
  FarmTestPanel* panel = Panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->ShownArea(), 1);
  ASSERT_EQ(panel->Areas().size(), 2u);
  EXPECT_EQ(panel->Areas()[0]->FarmName(), "Farm1");
  EXPECT_EQ(panel->Areas()[1]->FarmName(), "Farm2");
  FarmOnStage& first = *panel->Areas()[0]->Stages().at(0);
  FarmOnStage& second = *panel->Areas()[1]->Stages().at(0);
  EXPECT_TRUE(first.IsOpen());
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(second.TextLabel().Text(), FarmOnStage::Text(second.Data(), false));

  // The second farm becomes the player's own at 12: its read-out follows without a rebuild.
  Cleared(12);
  Frames(1);
  EXPECT_TRUE(second.IsOpen());
  EXPECT_EQ(second.TextLabel().Text(), FarmOnStage::Text(second.Data(), true));

  // A harvest pays the two farms once; each open read-out pops its share.
  hooks->Farms().HarvestTimeReachImmedate();
  const int coins = manager->GetCoinAmount();
  EXPECT_EQ(hooks->FarmMgr().Collect(), 190);
  EXPECT_EQ(manager->GetCoinAmount(), coins + 190);
  EXPECT_EQ(first.HarvestPops(), 1);
  EXPECT_EQ(second.HarvestPops(), 1);
  Seconds(1.5);
  EXPECT_EQ(first.Find("PopCoin"), nullptr) << "the pop ends";
  EXPECT_EQ(manager->GetCoinAmount(), coins + 190);

  // Area 2 lists its own farm.
  map->OnClickChangeWorldMap(2);
  Seconds(1.0);
  ASSERT_EQ(map->CurrentWorldMapArea()->AreaID(), 2);
  EXPECT_EQ(panel->ShownArea(), 2);
  ASSERT_EQ(panel->Areas().size(), 1u);
  EXPECT_EQ(panel->Areas()[0]->FarmName(), "Farm3");
  EXPECT_FALSE(panel->Areas()[0]->Stages().at(0)->IsOpen());
}

}  // namespace
}  // namespace croptangle::lobby::testing
