// GameCore: the rules engine of one play of a level: the live board with its covering rule, the tray with
// its delayed match checks, phases, the stock-over row, undo, the game clock, scores and every event.
//
// It has no engine and no clock of its own: its owner steps it (StepTicks, or Step with seconds) with the
// time that passed. Time is counted in whole ticks (play_clock.h). GameCore owns its pending waits (match
// checks on the game clock, hint takes on real time), runs each at its exact tick whatever the step sizes,
// and drops them when a new play starts.
//
// Sections: construction and events; play start and frame step; board queries; board changes (covering
// rule, takeable set, groups, shuffle); tray and matching; stock-over row; undo; scores.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "puzzle/achive_coin_type.h"
#include "puzzle/board_cells.h"
#include "puzzle/event.h"
#include "puzzle/game_rule_gold_exp.h"
#include "puzzle/map_data.h"
#include "puzzle/play_clock.h"
#include "puzzle/play_tuning.h"
#include "puzzle/random_source.h"
#include "puzzle/stocked_tile_data.h"
#include "puzzle/tile_map.h"
#include "puzzle/touch_pos.h"

namespace croptangle::puzzle {

struct Vector2 {
  float x = -1;
  float y = -1;
  bool operator==(const Vector2&) const = default;
};

using GameBoardInitializeEvent = Event<TileMap, bool>;
using GameOnPhaseEvent = Event<int>;
using GameTileDisappearEvent = Event<TilePos>;
using GameTileRemoveAbleEvent = Event<TilePos>;
using GameRemoveAbleTileEvent = Event<std::vector<TilePos>>;
using GameStockTileEvent = Event<int, StockedTileData>;
using GamematchStockTileEvent = Event<std::vector<StockedTileData>>;
using GameMoveStockToMapEvent = Event<StockedTileData, TilePos, TileData>;
using GameStockOverTileEvent = Event<int, StockedTileData>;
using GameStockOverRemoveEvent = Event<StockedTileData>;
using GameAchiveCurrencyEvent = Event<AchiveCoinType, int, int>;
using GameGoldTileEvent = Event<TilePos, int>;
using GamePhaseClearEvent = Event<int>;
using GameClearEvent = Event<int>;
using GameOverEvent = Event<>;

class GameCore {
 public:
  // The random source is the play's only one; it must outlive the core. The tuning is a snapshot: a later
  // change of the option table reaches the core only through SetTuning.
  explicit GameCore(RandomSource& random, const PlayTuning& tuning = PlayTuning::FromOptions());
  GameCore(const GameCore&) = delete;
  GameCore& operator=(const GameCore&) = delete;

  // ---- events: controllers and rule objects subscribe; payloads in template-argument order ----
  GameBoardInitializeEvent boardInitializeEvent;  // board; animate the tiles in
  GameOnPhaseEvent onPhaseEvent;
  GameTileDisappearEvent tileDisappearEvent;
  GameTileRemoveAbleEvent tileRemoveAbleEvent;  // read the new state with IsRemoveAbleTile
  GameRemoveAbleTileEvent removeAbleTileEvent;  // the takeable list right after a board take
  GameStockTileEvent stockTileEvent;            // slot; entry
  GamematchStockTileEvent matchStockTileEvent;
  GameMoveStockToMapEvent moveStockToMapEvent;  // entry; where it was put; its tile
  GameStockOverTileEvent onStockOverTileEvent;  // row index; entry
  GameStockOverRemoveEvent removeStockOverTileEvent;
  GameAchiveCurrencyEvent achiveCoinEvent;  // type; amount; amount shown
  GameAchiveCurrencyEvent achiveExpEvent;
  GameGoldTileEvent goldTileEvent;  // position; gold count
  GamePhaseClearEvent gamePhaseClearEvent;
  GameClearEvent gameClearEvent;  // stars
  GameOverEvent gameOverEvent;

  // ---- play start, frame step, pause ----

  // Starts a play of `level` at its nowPhase (GameCore keeps its own copy of the level). Any match check
  // or hint take still pending from an earlier play is dropped.
  void InitGame(const MapData& level);
  // Lets `ticks` of real time pass: the game clock advances with it while the play runs, and every wait
  // runs at the tick it falls due (match checks in the order their delays expire, then hint takes 0.1 s of
  // real time apart), so the outcome does not depend on how the time is cut into steps. A wait started
  // while a step runs is first due one tick later.
  void StepTicks(Ticks ticks);
  // The same with seconds (a frame's duration); fractions of a tick carry over to the next step.
  void Step(double dt);
  void SetTuning(const PlayTuning& tuning) { tuning_ = tuning; }
  const PlayTuning& Tuning() const { return tuning_; }
  // Pausing only takes effect once the play has started.
  void SetPauseGame(bool pause);
  // After a revive: back to waiting for the first take, with the clock step running again.
  void ResumeAfterRevive();

  float GetGameTime() const { return static_cast<float>(GetGameTimeExact()); }
  double GetGameTimeExact() const { return TicksToSeconds(gameTicks); }
  Ticks GetGameTicks() const { return gameTicks; }
  bool IsGameStart() const { return isGameStart; }
  bool IsGameEnd() const { return isGameEnd; }
  bool IsPause() const { return isPauseGame; }
  bool IsGameTimeLooping() const { return isGameTimeLooping; }

  // ---- board queries ----
  bool IsRemoveAbleTile(const TilePos& pos) const {
    const int t = cells_.Find(pos);
    return t != BoardCells::kNone && cells_.Listed(t);
  }
  bool IsMapExistTile(const TilePos& pos) const { return map.contains(pos); }
  TileData GetTileData(const TilePos& pos) const;
  // The picture of a 1-based group; -1 for a group outside the phase's list.
  int GetTileArtNum(int group) const;
  // The takeable list as a vector, made again when asked for after a change: call again after the board
  // changed rather than keeping the reference (hot loops use ForEachRemoveAble).
  const std::vector<TilePos>& GetRemoveAblePosList() const { return cells_.ListPositions(); }
  std::size_t GetRemoveAbleCount() const { return cells_.ListSize(); }
  // Calls f(pos) for each takeable position in list order until f returns false.
  template <class F>
  void ForEachRemoveAble(F&& f) const {
    cells_.ForEachListed([&](int t) { return f(cells_.Pos(t)); });
  }
  // Calls f(pos, tileData) for each takeable tile in list order until f returns false.
  template <class F>
  void ForEachRemoveAbleTile(F&& f) const {
    cells_.ForEachListed([&](int t) { return f(cells_.Pos(t), map.SlotData(static_cast<std::size_t>(t))); });
  }
  // The board's cell index (piles, cover counts, the takeable list) for tools that look ahead.
  const BoardCells& GetCells() const { return cells_; }
  // Board takes so far (each raises removeAbleTileEvent once); counts on across plays.
  std::uint64_t GetBoardTakeCount() const { return boardTakes_; }
  std::vector<TilePos> GetSameGroupPosList(int group) const;
  int GetRandomTileGoup();
  Vector2 GetMapSize() const { return Vector2{maxPos.x - minPos.x + 1, maxPos.y - minPos.y + 1}; }
  Vector2 GetMinPos() const { return minPos; }
  int GetZoomSize() const { return mapData.size; }
  int GetMinFloor() const { return minFloor; }
  int GetMaxFloor() const { return maxFloor; }
  int GetHighStack() const { return highStack; }
  MapData::Difficulty mapDifficulty() const { return mapData.difficulty; }
  int GetMapGID() const { return gid; }
  const TileMap& GetMap() const { return map; }
  const MapData& GetMapData() const { return mapData; }
  const std::vector<int>& GetTileArts() const { return tileArts; }
  const std::vector<TilePos>& GetChoosedGroupPosList() const { return choosedGroupPosList; }
  // The current phase's gold group (0 or less: none).
  int GetGoldIndex() const;

  // The covering rule: nothing lies on the tile in its pile, and no higher floor holds a tile whose x and
  // y both differ from it by at most one half-tile step.
  bool CheckRemoveAbleTile(const TilePos& pos) const;

  // ---- board changes ----
  void InitBoard();
  void RemoveTile(const TilePos& pos);
  void ActiveDownStackTile(const TilePos& pos);
  void SetRemoveAbleTile(const TilePos& pos);
  void CheckTopStack(const TilePos& pos);
  bool CreateTile(const TilePos& pos, const TileData& tileData);
  void SuffleTiles();
  void SwapData(const TilePos& pos1, const TilePos& pos2);
  void AddRemoveAble(const TilePos& pos);
  void DeleteRemoveAble(const TilePos& pos);

  // ---- tray and matching ----
  bool TouchTile(const TilePos& pos);
  // Not paused, tray not full, and a tile at pos (the covering rule is not asked).
  bool IsRemoveAble(const TilePos& pos) const;
  // Schedules the match check of tray entry `stockId` after `delay` seconds (rounded up to a tick) or
  // `delay` ticks of game clock.
  void StockRemove(double delay, int stockId) { StockRemoveTicks(SecondsToTicks(delay), stockId); }
  void StockRemoveTicks(Ticks delay, int stockId);
  bool IsBoardFilledFull() const;
  bool IsClear() const { return map.empty() && stockedTiles.empty() && tableOverTileDatas.empty(); }
  void GameClear();
  void SetPhase(int nextPhase);
  int GetNowPhase() const { return mapData.nowPhase; }
  int GetStockedTileCount() const { return static_cast<int>(stockedTiles.size()); }
  int GetStockingTileCount() const { return stockingCount; }
  int GetStockedTileGroupCount(int group) const;
  int GetStockedTileIndexByID(int id) const;
  StockedTileData GetStockedTileDataByIndex(int index) const;
  StockedTileData GetStockTileDataByID(int id) const;
  const std::vector<StockedTileData>& GetStockedTiles() const { return stockedTiles; }
  // A forced take by the hint: takes the tile at pos even when covered, or the row tile from pos.
  void MagicMatch(const TilePos& pos);
  // Force-takes positions[0] now and each later one 0.1 s of real time after the one before.
  void StartMagicMatchSequence(std::vector<TilePos> positions);
  bool HasPendingMagicMatch() const { return !magicSequences_.empty(); }

  // ---- stock-over row ----
  void AddStockOverTile();
  // Takes a row tile into the tray; false when the tray is full or the entry is not in the row.
  bool ClickStockOverTile(const StockedTileData& entry);
  void CreateStockOverTile(const StockedTileData& entry, int addIndex);
  const std::vector<StockedTileData>& GetTableOverTileDatas() const { return tableOverTileDatas; }

  // ---- undo ----
  bool IsExistLastTouch() const;
  bool UndoLastTouch();
  bool ReturnStockedTileToMap(int stockID, const TilePos& pos);
  const TouchPos& GetLastTouchPos() const { return lastTouchPos; }

  // ---- scores ----
  void AddCoin(AchiveCoinType achiveCoinType, int cnt, int showCount);
  void AddExp(AchiveCoinType achiveCoinType, int cnt, int showCount);
  void TouchGoldTile(const TilePos& pos, int goldCnt);
  int GetGoldExpStar() const;
  int GetCurrentStar() const { return GetGoldExpStar(); }
  int GetAchiveCoin() const { return achiveCoin; }
  int GetAchiveStar() const { return achiveStar; }
  int GetMaxGoldCount() const { return maxGoldCount; }
  // The obtainable gold experience of a level: 15 per set of its phases' gold groups, 1 per other set.
  static int ComputeMaxGold(const MapData& level);

  RandomSource& Random() { return random_; }

 private:
  struct PendingCheck {
    int id;
    Ticks due;  // on the game clock
    std::uint64_t seq;
  };
  struct MagicSequence {
    std::vector<TilePos> positions;
    std::size_t next;
    Ticks nextAt;  // on the real-time clock
  };
  static constexpr Ticks kMagicMatchGap = kTicksPerSecond / 10;

  void SetMaxGold() { maxGoldCount = ComputeMaxGold(mapData); }
  void InitBoardSize();
  void InitRemoveAbleTilePos();
  void InitRandomGroup(const std::vector<int>& groupCounts);
  void ShuffleTileData(const std::vector<TilePos>* notShuffleList);
  bool ClockRuns() const { return isGameTimeLooping && !isGameEnd && isGameStart && !isPauseGame; }
  // Runs the checks and hint takes due now; false when a listener started a new play meanwhile.
  bool RunDue();
  void CheckStockedTileAndRemove(int id);
  void AddStockTile(const TilePos& pos, const TileData& tileData);
  void InsertStockedList(const StockedTileData& entry, int& slot);
  // The takeable list by tile number (see BoardCells), raising tileRemoveAbleEvent on a change.
  void AddRemoveAbleTile(int tile);
  void RemoveTileAt(int tile, const TilePos& pos);
  void DeleteRemoveAbleTile(int tile);

  RandomSource& random_;
  PlayTuning tuning_;
  GameRuleGoldExp rule_;

  // board side
  int gid = 0;
  MapData::Difficulty difficulty = MapData::Difficulty::EASY;
  MapData mapData;
  TileMap map;
  std::vector<int> tileArts;
  BoardCells cells_;  // piles, cover counts and the takeable list (removeAblePosList) beside `map`
  std::vector<TilePos> choosedGroupPosList;
  int maxFloor = -1;
  int minFloor = -1;
  Vector2 maxPos;
  Vector2 minPos;
  int highStack = 0;
  std::uint64_t boardTakes_ = 0;

  // play side
  std::vector<StockedTileData> stockedTiles;
  std::vector<StockedTileData> tableOverTileDatas;
  int stockingCount = 0;
  int nextStockID = 0;
  TouchPos lastTouchPos;
  Ticks gameTicks = 0;   // the game clock
  Ticks realTicks_ = 0;  // all time stepped, paused or not
  TickCarry stepCarry_;  // fraction of a tick left over by Step
  bool inStep_ = false;
  bool isGameStart = false;
  bool isGameEnd = false;
  bool isPauseGame = false;
  bool isGameTimeLooping = false;
  std::vector<PendingCheck> pendingChecks_;
  std::vector<PendingCheck> dueScratch_;  // kept between frames so that a frame allocates nothing
  std::vector<StockedTileData> matchScratch_;  // the matched entries' vector, kept between matches
  std::uint64_t nextCheckSeq_ = 0;
  std::vector<MagicSequence> magicSequences_;
  std::uint64_t playGeneration_ = 0;  // bumped by InitGame so that waits of an older play stop

  // scores
  int achiveCoin = 0;
  int achiveStar = 0;
  int maxGoldCount = 0;
};

}  // namespace croptangle::puzzle
