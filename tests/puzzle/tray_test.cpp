// GameCore's tray: insertion, delayed match checks, fail, phases, the stock-over row, undo and the clock.
#include <gtest/gtest.h>

#include "play_fixture.h"

namespace croptangle::puzzle {
namespace {

using testing::Row;
using testing::RowPhase;

class TrayTest : public testing::PlayFixture {};

TEST_F(TrayTest, InsertionJoinsTheRunOfItsGroup) {
  struct Case {
    std::vector<int> board;  // tiles taken in this order
    std::vector<int> slotsTaken;
    std::vector<int> trayBeforeCheck;
    std::vector<int> trayAfter;
  };
  for (const Case& c : {Case{{1, 2, 2, 2}, {0, 1, 2, 3}, {1, 2, 2, 2}, {1}},
                        Case{{2, 2, 1, 2}, {0, 1, 2, 2}, {2, 2, 2, 1}, {1}},
                        Case{{1, 2, 1, 3}, {0, 1, 1, 3}, {1, 1, 2, 3}, {1, 1, 2, 3}}}) {
    Start(RowPhase(c.board));
    for (std::size_t i = 0; i < c.board.size(); ++i) ASSERT_TRUE(core->TouchTile(Row(static_cast<int>(i))));
    EXPECT_EQ(slots, c.slotsTaken);
    EXPECT_EQ(TrayGroups(), c.trayBeforeCheck);
    Run(1.0);
    EXPECT_EQ(TrayGroups(), c.trayAfter);
  }
}

TEST_F(TrayTest, FirstExpiringCheckMatchesAndTheFourthStays) {
  Start(RowPhase({1, 1, 1, 1, 2, 2}), 1, /*autoFlight=*/false);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(core->TouchTile(Row(i)));
  // Tile ids 0..3; the last one lands first.
  core->StockRemove(0.5, 0);
  core->StockRemove(0.5, 1);
  core->StockRemove(0.4, 2);
  core->StockRemove(0.1, 3);
  Run(0.2);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0][0].id, 3);
  EXPECT_EQ(matches[0][1].id, 2);
  EXPECT_EQ(matches[0][2].id, 1);
  EXPECT_EQ(TrayGroups(), std::vector<int>{1});
  EXPECT_EQ(core->GetStockingTileCount(), 3);
  Run(1.0);
  EXPECT_EQ(matches.size(), 1u);
  EXPECT_EQ(core->GetStockingTileCount(), 0);
}

TEST_F(TrayTest, ChecksDueInOneFrameRunInTheOrderTheirDelaysExpire) {
  Start(RowPhase({1, 1, 1, 2, 2, 2}), 1, false);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(core->TouchTile(Row(i)));
  core->StockRemove(0.30, 0);
  core->StockRemove(0.20, 1);  // expires first, but finds only two of its group
  core->StockRemove(0.25, 2);  // the first check that sees three
  core->Step(1.0);             // one long frame: all three are due
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0][0].id, 2);
}

TEST_F(TrayTest, ACheckWaitsAtLeastOneFrameAndStretchesWithPause) {
  Start(RowPhase({1, 1, 1}), 1, false);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(core->TouchTile(Row(i)));
  core->StockRemove(0.0, 2);
  EXPECT_TRUE(matches.empty());
  core->SetPauseGame(true);
  core->Step(1.0 / 60);  // zero delay is due at once, even while paused
  EXPECT_EQ(matches.size(), 1u);

  Start(RowPhase({1, 1, 1}), 1, false);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(core->TouchTile(Row(i)));
  core->StockRemove(0.5, 2);
  core->SetPauseGame(true);
  Run(2.0);
  EXPECT_TRUE(matches.empty());
  EXPECT_FALSE(core->TouchTile(Row(0)));  // paused: refused
  core->SetPauseGame(false);
  Run(0.6);
  EXPECT_EQ(matches.size(), 1u);
}

TEST_F(TrayTest, FailOnlyOnceNoTileIsInFlight) {
  Start(RowPhase({1, 2, 3, 4, 5, 6, 7, 1, 1}), 1, false);
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(core->TouchTile(Row(i)));
  EXPECT_FALSE(core->TouchTile(Row(7)));  // a full tray refuses every touch
  for (int id = 0; id < 6; ++id) core->StockRemove(0.1, id);
  core->StockRemove(0.5, 6);
  Run(0.3);
  EXPECT_EQ(overs, 0);
  EXPECT_FALSE(core->IsGameEnd());
  Run(0.3);
  EXPECT_EQ(overs, 1);
  EXPECT_TRUE(core->IsGameEnd());
  const double ended = core->GetGameTimeExact();
  Run(1.0);
  EXPECT_EQ(core->GetGameTimeExact(), ended);  // the clock stopped with the end
  EXPECT_FALSE(core->IsGameTimeLooping());
}

TEST_F(TrayTest, PhaseChangeThenClearWithStars) {
  Start(RowPhase({1, 1, 1}) + "@" + RowPhase({2, 2, 2}));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(core->TouchTile(Row(i)));
  Run(1.0);
  EXPECT_EQ(phaseClears, std::vector<int>{1});
  EXPECT_EQ(core->GetNowPhase(), 1);
  EXPECT_TRUE(clears.empty());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(core->TouchTile(Row(i)));
  Run(1.0);
  // No gold group: the maximum is the two sets, both taken; 100 % gives three stars.
  EXPECT_EQ(clears, std::vector<int>{3});
  EXPECT_TRUE(core->IsGameEnd());
  EXPECT_TRUE(core->IsClear());
}

TEST_F(TrayTest, AnEmptyPhaseBetweenIsSkippedWhenWrittenAndTheLevelClears) {
  Start(RowPhase({1, 1, 1}) + "@");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(core->TouchTile(Row(i)));
  Run(1.0);
  EXPECT_TRUE(phaseClears.empty());
  EXPECT_EQ(clears.size(), 1u);
}

TEST_F(TrayTest, StockOverMovesTheLastThreeAndRowTilesComeBack) {
  Start(RowPhase({1, 2, 3, 4, 1, 1}));
  ASSERT_TRUE(core->TouchTile(Row(0)));
  ASSERT_TRUE(core->TouchTile(Row(1)));
  std::vector<std::pair<int, int>> rowEvents;  // index, id
  core->onStockOverTileEvent.Subscribe(
      [&](const int& index, const StockedTileData& e) { rowEvents.emplace_back(index, e.id); });
  core->AddStockOverTile();
  EXPECT_EQ(rowEvents, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}}));
  EXPECT_EQ(core->GetStockedTileCount(), 0);
  Run(1.0);  // their checks find nothing: only the in-flight count drops
  EXPECT_EQ(core->GetStockingTileCount(), 0);

  // Taking the second row tile back and undoing it returns it to its row index.
  const StockedTileData second = core->GetTableOverTileDatas()[1];
  ASSERT_TRUE(core->ClickStockOverTile(second));
  EXPECT_EQ(core->GetLastTouchPos().stockOverIndex, 1);
  EXPECT_EQ(core->GetStockedTiles()[0].originPos, second.originPos);
  EXPECT_NE(core->GetStockedTiles()[0].id, second.id);  // a new tray entry
  EXPECT_FALSE(core->ClickStockOverTile(second));       // no longer in the row
  EXPECT_EQ(core->GetStockedTileCount(), 1);
  Run(1.0);
  ASSERT_TRUE(core->UndoLastTouch());
  ASSERT_EQ(core->GetTableOverTileDatas().size(), 2u);
  EXPECT_EQ(core->GetTableOverTileDatas()[1].originPos, second.originPos);
  EXPECT_EQ(core->GetStockedTileCount(), 0);
}

TEST_F(TrayTest, UndoReturnsToThePileIndexItCameFrom) {
  Start("1|-1|1,2|1,1|1:0:0:1:0:1,1:0:0:1:1:1,1:0:0:2:2:1,1:4:0:1,1:6:0:2,1:8:0:2");
  ASSERT_TRUE(core->TouchTile(TilePos(1, 0, 0, 2)));
  ASSERT_TRUE(core->TouchTile(TilePos(1, 0, 0, 1)));
  Run(1.0);
  std::vector<TilePos> put;
  core->moveStockToMapEvent.Subscribe(
      [&](const StockedTileData&, const TilePos& p, const TileData&) { put.push_back(p); });
  ASSERT_TRUE(core->UndoLastTouch());
  EXPECT_EQ(put, std::vector<TilePos>{TilePos(1, 0, 0, 1)});
  EXPECT_EQ(core->GetTileData(TilePos(1, 0, 0, 1)).group, 1);
  EXPECT_EQ(core->GetRemoveAblePosList().back(), TilePos(1, 0, 0, 1));
}

TEST_F(TrayTest, ClockRunsOnlyAfterTheFirstTake) {
  Start(RowPhase({1, 1, 1, 2, 2, 2}));
  Run(1.0);
  EXPECT_EQ(core->GetGameTimeExact(), 0.0);
  core->SetPauseGame(true);  // before the first take a pause does not take effect
  EXPECT_FALSE(core->IsPause());
  ASSERT_TRUE(core->TouchTile(Row(0)));
  Run(0.5);
  const double running = core->GetGameTimeExact();
  EXPECT_NEAR(running, 0.5, 1e-9);
  core->SetPauseGame(true);
  Run(0.5);
  EXPECT_EQ(core->GetGameTimeExact(), running);
}

TEST_F(TrayTest, RestartDropsTheOldPlaysPendingChecks) {
  Start(RowPhase({1, 1, 1, 2, 2, 2}), 1, false);
  ASSERT_TRUE(core->TouchTile(Row(0)));
  ASSERT_TRUE(core->TouchTile(Row(1)));
  ASSERT_TRUE(core->TouchTile(Row(2)));
  core->StockRemove(0.0, 2);  // would match the new play's ids 0..2 if it survived the restart
  core->InitGame(testing::Level(RowPhase({1, 1, 1, 2, 2, 2})));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(core->TouchTile(Row(i)));
  Run(1.0);
  EXPECT_TRUE(matches.empty());
  EXPECT_EQ(core->GetStockingTileCount(), 3);
}

TEST_F(TrayTest, ReviveRestartsTheClockStep) {
  Start(RowPhase({1, 2, 3, 4, 5, 6, 7, 1, 1}));
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(core->TouchTile(Row(i)));
  Run(1.0);
  ASSERT_EQ(overs, 1);
  const double before = core->GetGameTimeExact();
  core->ResumeAfterRevive();
  core->AddStockOverTile();
  EXPECT_EQ(core->GetStockedTileCount(), 4);
  Run(1.0);  // waiting for the first take again: the clock stands
  EXPECT_EQ(core->GetGameTimeExact(), before);
  ASSERT_TRUE(core->TouchTile(Row(7)));
  Run(0.5);
  EXPECT_NEAR(core->GetGameTimeExact() - before, 0.5, 1e-9);
}

}  // namespace
}  // namespace croptangle::puzzle
