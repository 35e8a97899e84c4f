// The in-play items: conditions, effects, the hint's target and its forced takes, and the factory.
#include <gtest/gtest.h>

#include "play_fixture.h"
#include "puzzle/game_item_factory.h"

namespace croptangle::puzzle {
namespace {

using testing::Row;
using testing::RowPhase;

class ItemTest : public testing::PlayFixture {};

TEST_F(ItemTest, HintCompletesTheFirstTrayGroupTenthOfASecondApart) {
  Start(RowPhase({1, 2, 1, 1, 2, 2}));
  ASSERT_TRUE(core->TouchTile(Row(0)));
  ASSERT_TRUE(core->TouchTile(Row(1)));
  Run(1.0);
  GameItem_Hint hint;
  ASSERT_TRUE(hint.CanUseItem(*core));
  // The tray holds one 1 and one 2. Group 1 stands first and lacks two tiles, so the hint takes
  // two 1's from the board, the first within this call.
  ASSERT_TRUE(hint.UseItem(*core));
  EXPECT_EQ(TrayGroups(), (std::vector<int>{1, 1, 2}));  // the first take at once
  // Half of the tenth of a second: the second take must not have happened yet. The next run brings
  // the total to 0.15 and lets it through.
  Run(0.05);
  EXPECT_EQ(core->GetStockedTileCount(), 3);
  Run(0.1);
  EXPECT_EQ(TrayGroups(), (std::vector<int>{1, 1, 1, 2}));
  // Row(4) belongs to group 2, which the hint must leave alone.
  EXPECT_TRUE(core->IsMapExistTile(Row(4)));
  Run(1.0);
  EXPECT_EQ(TrayGroups(), std::vector<int>{2});
}

TEST_F(ItemTest, HintWithoutRoomHasNoTarget) {
  Start(RowPhase({1, 2, 3, 4, 5, 6, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}));
  // Six different groups fill six places, so completing any one of them would need two more tiles,
  // eight in all.
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(core->TouchTile(Row(i)));
  Run(1.0);
  EXPECT_EQ(GameItem_Hint::FindTargetGroup(*core), -1);
  GameItem_Hint hint;
  // CanUseItem does not look for a target, so it can say yes where UseItem then refuses. A caller
  // has to go by the result of UseItem.
  EXPECT_TRUE(hint.CanUseItem(*core));
  EXPECT_FALSE(hint.UseItem(*core));
  EXPECT_EQ(core->GetStockedTileCount(), 6);
}

TEST_F(ItemTest, HintFallsBackToABoardGroupAndReachesIntoTheRow) {
  Start(RowPhase({1, 1, 1}));
  ASSERT_TRUE(core->TouchTile(Row(0)));
  ASSERT_TRUE(core->TouchTile(Row(1)));
  core->AddStockOverTile();
  // Tray empty: the board's single 1 is the random group; two more come from the row.
  GameItem_Hint hint;
  ASSERT_TRUE(hint.UseItem(*core));
  Run(0.5);
  EXPECT_TRUE(core->GetTableOverTileDatas().empty());
  // All three tiles are still counted in the tray after half a second. The set clears only in the
  // run that follows.
  EXPECT_EQ(core->GetStockedTileCount(), 3);
  Run(1.0);
  EXPECT_EQ(clears.size(), 1u);
}

TEST_F(ItemTest, UndoConditions) {
  Start(RowPhase({1, 2, 3, 1, 2, 3}));
  GameItem_Undo undo;
  EXPECT_FALSE(undo.CanUseItem(*core));  // nothing taken
  ASSERT_TRUE(core->TouchTile(Row(0)));
  EXPECT_FALSE(undo.CanUseItem(*core));  // still flying
  // UseItem applies the condition itself, so calling it without asking CanUseItem first changes
  // nothing while the tile is in flight.
  EXPECT_FALSE(undo.UseItem(*core));
  Run(1.0);
  ASSERT_TRUE(undo.CanUseItem(*core));
  core->SetPauseGame(true);
  EXPECT_FALSE(undo.CanUseItem(*core));
  core->SetPauseGame(false);
  EXPECT_TRUE(undo.UseItem(*core));
  EXPECT_TRUE(core->IsRemoveAbleTile(Row(0)));
  // The only taken tile is back on the board, so nothing is left to undo.
  EXPECT_FALSE(undo.CanUseItem(*core));
  EXPECT_FALSE(undo.UseItem(*core));
}

TEST_F(ItemTest, StockOverAndShuffleConditions) {
  Start(RowPhase({1, 2, 3, 1, 2, 3}));
  GameItem_StockOver stockOver;
  GameItem_Shuffle shuffle;
  EXPECT_FALSE(stockOver.CanUseItem(*core));
  EXPECT_FALSE(stockOver.UseItem(*core));
  // Unlike the stock-over item, the shuffle works with an empty tray.
  EXPECT_TRUE(shuffle.UseItem(*core));
  ASSERT_TRUE(core->TouchTile(Row(0)));
  EXPECT_TRUE(stockOver.UseItem(*core));  // allowed while the check is pending
  EXPECT_EQ(core->GetTableOverTileDatas().size(), 1u);
  Run(1.0);
  // The tile left the tray before its check had run. The count of tiles on their way must still
  // come down to 0.
  EXPECT_EQ(core->GetStockingTileCount(), 0);
  core->SetPauseGame(true);
  EXPECT_FALSE(shuffle.CanUseItem(*core));
  EXPECT_FALSE(shuffle.UseItem(*core));
}

TEST(GameItemFactoryTable, ItemsAndSpendingReasons) {
  struct Case {
    GameItemType type;
    bool hasItem;
    ConsumedBy consumedBy;
    TutorialType tutorial;
  };
  for (const Case& c :
       {Case{GameItemType::UNDO, true, ConsumedBy::Item_Undo, TutorialType::Item_Undo},
        Case{GameItemType::HINT, true, ConsumedBy::Item_Hint, TutorialType::Item_Hint},
        Case{GameItemType::SHUFFLE, true, ConsumedBy::Item_Shuffle, TutorialType::Item_Shuffle},
        Case{GameItemType::STOCK_OVER, true, ConsumedBy::Stock_Over, TutorialType::Item_StockOver},
        Case{GameItemType::FREE_TICKET, false, ConsumedBy::ETC, TutorialType::Null},
        Case{GameItemType::NULL_, false, ConsumedBy::ETC, TutorialType::Null}}) {
    auto item = GameItemFactory::CreateGameItem(c.type);
    EXPECT_EQ(item != nullptr, c.hasItem) << static_cast<int>(c.type);
    EXPECT_EQ(GameItemFactory::GetConsumedBy(c.type), c.consumedBy);
    // Types without an item skip this check, so the tutorial value in the last two rows is never
    // compared.
    if (item) {
      EXPECT_EQ(item->GetTutorialType(), c.tutorial);
    }
  }
}

}  // namespace
}  // namespace croptangle::puzzle
