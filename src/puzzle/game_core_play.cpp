// GameCore, play side: play start, frame step and clock, takes, tray insertion, the delayed match check,
// phases, the stock-over row, undo, forced takes and scores.
#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <vector>

#include "puzzle/game_core.h"
#include "puzzle/game_settings.h"
#include "puzzle/star_grade.h"

namespace croptangle::puzzle {

// Runs a play from InitGame to win or loss. TouchTile, MagicMatch and ClickStockOverTile all feed
// AddStockTile, which scores the take and puts the tile in the tray. The match check comes later:
// StockRemoveTicks queues it by entry id, StepTicks moves the clocks, and RunDue hands due ids to
// CheckStockedTileAndRemove, which clears a triple or ends the play. Events are raised in the
// middle of these changes and listeners may re-enter, so the code copies entries, looks them up
// again by id, and compares playGeneration_ to notice a restart.
GameCore::GameCore(RandomSource& random, const PlayTuning& tuning) : random_(random), tuning_(tuning) {
  rule_.Init(*this);
}

// ---- play start, frame step, pause ----

void GameCore::InitGame(const MapData& level) {
  mapData = level;
  gid = mapData.gid;
  difficulty = mapData.difficulty;

  achiveCoin = 0;
  achiveStar = 0;
  stockingCount = 0;
  nextStockID = 0;
  // The extents are reset only here. InitBoardSize widens them, so over several phases they cover
  // every board dealt so far.
  maxFloor = -1;
  minFloor = -1;
  maxPos = Vector2{-1, -1};
  minPos = Vector2{-1, -1};
  gameTicks = 0;
  isPauseGame = false;
  isGameStart = false;
  isGameEnd = false;
  tableOverTileDatas.clear();
  lastTouchPos.Empty();
  // Waits of an earlier play would act on this one's tray (ids start at 0 again): drop them.
  pendingChecks_.clear();
  magicSequences_.clear();
  // Tells a RunDue still on the call stack that its play is over, so it stops before touching the
  // new one.
  ++playGeneration_;

  SetMaxGold();
  rule_.Init(*this);

  InitBoard();
  isGameTimeLooping = true;
}

void GameCore::Step(double dt) {
  StepTicks(stepCarry_.Take(dt));
}

// Advances in slices that end where the next wait falls due. With 10 ticks and a check due in 4,
// it moves 4, runs the check, then moves 6. RunDue comes first in each round, so waits due at the
// very end of the step still run, and a step of 0 ticks runs whatever is due already.
void GameCore::StepTicks(Ticks ticks) {
  inStep_ = true;
  Ticks left = std::max<Ticks>(0, ticks);
  while (true) {
    if (!RunDue()) break;
    if (left == 0) break;
    // Up to the next wait that falls due, or to the end of the step.
    Ticks step = left;
    const bool runs = ClockRuns();
    if (runs) {
      // A slice is at least one tick; a slice of zero would keep the loop from ending.
      for (const PendingCheck& c : pendingChecks_)
        step = std::min(step, std::max<Ticks>(1, c.due - gameTicks));
    }
    for (const MagicSequence& m : magicSequences_)
      step = std::min(step, std::max<Ticks>(1, m.nextAt - realTicks_));
    // Forced-take sequences are timed on realTicks_, which advances even while the game clock
    // stands still.
    realTicks_ += step;
    if (runs) gameTicks += step;
    left -= step;
    if (isGameEnd) isGameTimeLooping = false;
  }
  inStep_ = false;
}

// Runs the waits that are due now. Returns false when a listener started a new play, and StepTicks
// then drops the rest of its step.
bool GameCore::RunDue() {
  const std::uint64_t play = playGeneration_;
  if (pendingChecks_.empty() && magicSequences_.empty()) return true;
  if (pendingChecks_.size() == 1 && magicSequences_.empty()) {
    // The common frame: one take's match check, due or not.
    const PendingCheck c = pendingChecks_.front();
    if (c.due > gameTicks) return true;
    // Emptied before the check runs, because listeners may queue new checks while it does.
    pendingChecks_.clear();
    CheckStockedTileAndRemove(c.id);
    return playGeneration_ == play;
  }
  const bool anyDue = std::any_of(pendingChecks_.begin(), pendingChecks_.end(),
                                  [this](const PendingCheck& c) { return c.due <= gameTicks; });
  if (anyDue) {
    // The due waits go to a buffer kept from call to call; the others stay in place, in order.
    std::vector<PendingCheck> due;
    due.swap(dueScratch_);
    due.clear();
    std::size_t kept = 0;
    for (const PendingCheck& c : pendingChecks_) {
      if (c.due <= gameTicks) {
        due.push_back(c);
      } else {
        pendingChecks_[kept++] = c;
      }
    }
    // The list holds only future waits before any check runs, so checks queued by listeners are
    // simply appended.
    pendingChecks_.resize(kept);
    if (due.size() > 1) {
      // Earlier due time first, then queue order: due 10 queued second runs before due 12 queued
      // first.
      std::sort(due.begin(), due.end(), [](const PendingCheck& a, const PendingCheck& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
      });
    }
    for (const PendingCheck& c : due) {
      CheckStockedTileAndRemove(c.id);
      if (playGeneration_ != play)
        return false;  // a listener restarted the play: the rest were the old one's
    }
    due.clear();
    if (dueScratch_.capacity() < due.capacity()) dueScratch_.swap(due);
  }
  // Sequences started by these takes are appended and fall due later.
  const std::size_t count = magicSequences_.size();
  bool finished = false;
  for (std::size_t i = 0; i < count && i < magicSequences_.size(); ++i) {
    MagicSequence& s = magicSequences_[i];
    if (s.nextAt > realTicks_) continue;
    // Cursor and next time are both updated before the take, since the take may reallocate the
    // vector.
    s.nextAt = realTicks_ + kMagicMatchGap;
    const TilePos pos = s.positions[s.next++];
    finished = finished || s.next >= s.positions.size();
    MagicMatch(pos);  // may append to magicSequences_: `s` is not used after this
    if (playGeneration_ != play) return false;
  }
  if (finished) {
    // Finished sequences are erased only after the loop, so the indexes hold while it runs.
    magicSequences_.erase(std::remove_if(magicSequences_.begin(), magicSequences_.end(),
                                         [](const MagicSequence& s) { return s.next >= s.positions.size(); }),
                          magicSequences_.end());
  }
  return true;
}

void GameCore::SetPauseGame(bool pause) {
  // A pause is refused until the first take has started the game; lifting a pause always works.
  if (pause && !isGameStart) return;
  isPauseGame = pause;
}

void GameCore::ResumeAfterRevive() {
  // Pausing is refused again until the next take sets this flag. The tray is left as it is.
  isGameStart = false;
  isGameEnd = false;
  isGameTimeLooping = true;
}

// ---- tray and matching ----

bool GameCore::IsRemoveAble(const TilePos& pos) const {
  // Asks only whether the tile exists, not whether it is covered. Forced takes rely on that;
  // TouchTile tests the takeable list instead.
  return !isPauseGame && !IsBoardFilledFull() && map.contains(pos);
}

bool GameCore::IsBoardFilledFull() const {
  return static_cast<int>(stockedTiles.size()) >= GameSettings::gameOverStockCount;
}

bool GameCore::TouchTile(const TilePos& touched) {
  // A copy: callers pass entries of the takeable list, which the take changes.
  const TilePos pos = touched;
  // Takeable (listed), not paused, tray not full; a listed position always holds a tile.
  const int t = cells_.Find(pos);
  if (t == BoardCells::kNone || !cells_.Listed(t) || isPauseGame || IsBoardFilledFull()) return false;
  // Index -1 marks a take from the board; UndoLastTouch reads it to choose where the tile goes
  // back.
  lastTouchPos = TouchPos(pos, -1);
  AddStockTile(pos, map.SlotData(static_cast<std::size_t>(t)));
  RemoveTileAt(cells_.Find(pos), pos);  // found again: the tray's listeners may have changed the board
  ++boardTakes_;
  // The list is made into a vector only for a listener that receives it.
  if (removeAbleTileEvent.HasSubscribers()) removeAbleTileEvent.Raise(cells_.ListPositions());
  // First the tile's own pile, then the floors below. Both come after the removal, as the tile
  // would otherwise still count as a cover.
  ActiveDownStackTile(pos);
  SetRemoveAbleTile(pos);
  isGameStart = true;
  return true;
}

void GameCore::AddStockTile(const TilePos& pos, const TileData& tileData) {
  // The rule runs before the insertion, because GetStockCnt adds one for the tile on its way in.
  rule_.ClickTile(pos, tileData.group);
  const StockedTileData entry(nextStockID++, tileData, pos);
  int slot = 0;
  InsertStockedList(entry, slot);
  stockTileEvent.Raise(slot, entry);
  // Counts tiles whose match check has not run yet; each check takes one off.
  stockingCount += 1;
}

// Keeps equal groups side by side by inserting behind the last tile of the group. In a tray of
// groups 1, 1, 2 a new 1 goes to slot 2, while a new 3 goes to the end.
void GameCore::InsertStockedList(const StockedTileData& entry, int& slot) {
  bool seen = false;
  std::size_t at = stockedTiles.size();
  for (std::size_t i = 0; i < stockedTiles.size(); ++i) {
    if (stockedTiles[i].group() == entry.group()) {
      seen = true;
    } else if (seen) {
      at = i;
      break;
    }
  }
  stockedTiles.insert(stockedTiles.begin() + static_cast<long>(at), entry);
  slot = static_cast<int>(at);
}

void GameCore::StockRemoveTicks(Ticks delay, int stockId) {
  Ticks due = gameTicks + std::max<Ticks>(0, delay);
  // Inside a step a new check waits at least one tick, so it cannot fall due again at the same
  // moment.
  if (inStep_) due = std::max(due, gameTicks + 1);
  pendingChecks_.push_back(PendingCheck{stockId, due, nextCheckSeq_++});
}

void GameCore::CheckStockedTileAndRemove(int id) {
  // Lowered even if the entry has left the tray, since the loss test below depends on this count.
  stockingCount -= 1;
  const int i = GetStockedTileIndexByID(id);
  if (i < 0) return;
  const int group = stockedTiles[static_cast<std::size_t>(i)].group();
  std::array<int, 3> slots{};
  std::size_t found = 0;
  // Looks at the entry and the two slots to its left, enough because a group's newest tile stands
  // at its right end. For groups 1, 2, 2, 2 and index 3, the slots found are 3, 2, 1.
  for (int s = i; s >= 0 && s >= i - 2; --s) {
    if (stockedTiles[static_cast<std::size_t>(s)].group() == group) slots[found++] = s;
  }
  if (found == 3) {
    // The vector comes from a buffer kept from match to match (a listener's own match takes another).
    std::vector<StockedTileData> removed;
    removed.swap(matchScratch_);
    removed.clear();
    for (int s : slots) removed.push_back(stockedTiles[static_cast<std::size_t>(s)]);
    for (int s : slots) stockedTiles.erase(stockedTiles.begin() + s);  // descending, so indexes hold
    matchStockTileEvent.Raise(removed);
    if (matchScratch_.capacity() < removed.capacity()) matchScratch_.swap(removed);
    if (IsClear()) GameClear();
  } else if (IsBoardFilledFull() && stockingCount < 1) {
    // Lost only when the tray is full and no other check is outstanding, as a later one could
    // still clear a triple.
    isGameEnd = true;
    gameOverEvent.Raise();
  }
}

void GameCore::GameClear() {
  if (mapData.IsRemainPhase(mapData.nowPhase + 1)) {
    SetPhase(mapData.nowPhase + 1);
  } else {
    isGameEnd = true;
    gameClearEvent.Raise(GetGoldExpStar());
  }
}

void GameCore::SetPhase(int nextPhase) {
  // Set before InitBoard, which reads the board of the current phase. Entry ids keep counting
  // across phases, so a check left from the old phase finds no entry.
  mapData.nowPhase = nextPhase;
  InitBoard();
  gamePhaseClearEvent.Raise(nextPhase);
}

int GameCore::GetStockedTileGroupCount(int group) const {
  return static_cast<int>(std::count_if(stockedTiles.begin(), stockedTiles.end(),
                                        [group](const StockedTileData& e) { return e.group() == group; }));
}

int GameCore::GetStockedTileIndexByID(int id) const {
  for (std::size_t i = 0; i < stockedTiles.size(); ++i) {
    if (stockedTiles[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

StockedTileData GameCore::GetStockedTileDataByIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(stockedTiles.size())) return StockedTileData::NotFound();
  return stockedTiles[static_cast<std::size_t>(index)];
}

StockedTileData GameCore::GetStockTileDataByID(int id) const {
  const int i = GetStockedTileIndexByID(id);
  return i < 0 ? StockedTileData::NotFound() : stockedTiles[static_cast<std::size_t>(i)];
}

// ---- forced takes ----

void GameCore::MagicMatch(const TilePos& pos) {
  if (IsRemoveAble(pos)) {
    lastTouchPos = TouchPos(pos, -1);
    // The lookup cannot fail here, because IsRemoveAble has just confirmed the tile.
    AddStockTile(pos, *map.find(pos));
    RemoveTile(pos);
    // The tile may come from the middle of a pile, so the whole pile is examined again, not just
    // the tile beneath.
    CheckTopStack(pos);
    SetRemoveAbleTile(pos);
    isGameStart = true;
    return;
  }
  if (map.contains(pos)) return;  // paused or tray full
  for (const StockedTileData& entry : tableOverTileDatas) {
    if (entry.originPos == pos) {
      // ClickStockOverTile erases the entry from this vector, which would leave a reference
      // dangling.
      const StockedTileData copy = entry;
      ClickStockOverTile(copy);
      return;
    }
  }
}

void GameCore::StartMagicMatchSequence(std::vector<TilePos> positions) {
  if (positions.empty()) return;
  const TilePos first = positions.front();
  if (positions.size() > 1) {
    // Queued before the first take, so that a restart raised by that take clears it with the old
    // play. Three positions are taken now, after one gap and after two.
    magicSequences_.push_back(MagicSequence{std::move(positions), 1, realTicks_ + kMagicMatchGap});
  }
  MagicMatch(first);
}

// ---- stock-over row ----

void GameCore::AddStockOverTile() {
  // Moves up to three entries from the tray's end, last one first: a, b, c, d leaves a in the tray
  // and adds d, c, b to the row.
  for (int n = 0; n < 3 && !stockedTiles.empty(); ++n) {
    const StockedTileData last = stockedTiles.back();
    CreateStockOverTile(last, -1);
    // The listener may already have acted on the tray; remove this very entry.
    const int at = GetStockedTileIndexByID(last.id);
    if (at >= 0) stockedTiles.erase(stockedTiles.begin() + at);
  }
}

void GameCore::CreateStockOverTile(const StockedTileData& entry, int addIndex) {
  const int size = static_cast<int>(tableOverTileDatas.size());
  if (addIndex < 0 || addIndex >= size) {
    assert(addIndex == -1 || addIndex == size);
    tableOverTileDatas.push_back(entry);
    addIndex = size;
  } else {
    tableOverTileDatas.insert(tableOverTileDatas.begin() + addIndex, entry);
  }
  onStockOverTileEvent.Raise(addIndex, entry);
}

bool GameCore::ClickStockOverTile(const StockedTileData& entry) {
  if (IsBoardFilledFull()) return false;
  auto it = std::find(tableOverTileDatas.begin(), tableOverTileDatas.end(), entry);
  // A tile that is not in the row must not enter the tray: it would exist twice.
  if (it == tableOverTileDatas.end()) return false;
  // The row index is kept so that an undo can put the tile back in its place.
  const int r = static_cast<int>(it - tableOverTileDatas.begin());
  const StockedTileData taken = *it;
  tableOverTileDatas.erase(it);
  lastTouchPos = TouchPos(taken.originPos, r);
  isGameStart = true;
  AddStockTile(taken.originPos, taken.tileData);
  removeStockOverTileEvent.Raise(taken);
  return true;
}

// ---- undo ----

bool GameCore::IsExistLastTouch() const {
  return std::any_of(stockedTiles.begin(), stockedTiles.end(),
                     [this](const StockedTileData& e) { return e.originPos == lastTouchPos.pos; });
}

// Returns the last taken tile to the board or the row. lastTouchPos stays set afterwards; a repeat
// fails because the entry is no longer in the tray.
bool GameCore::UndoLastTouch() {
  if (lastTouchPos.IsEmpty()) return false;
  auto it = std::find_if(stockedTiles.begin(), stockedTiles.end(),
                         [this](const StockedTileData& e) { return e.originPos == lastTouchPos.pos; });
  if (it == stockedTiles.end()) return false;
  const StockedTileData entry = *it;
  if (lastTouchPos.stockOverIndex == -1) return ReturnStockedTileToMap(entry.id, lastTouchPos.pos);
  // The row may have shrunk since the take: index 2 in a row of one becomes 1, which appends.
  const int index = std::min(lastTouchPos.stockOverIndex, static_cast<int>(tableOverTileDatas.size()));
  CreateStockOverTile(entry, index);
  const int at = GetStockedTileIndexByID(entry.id);
  if (at >= 0) stockedTiles.erase(stockedTiles.begin() + at);
  return true;
}

bool GameCore::ReturnStockedTileToMap(int stockID, const TilePos& pos) {
  const int at = GetStockedTileIndexByID(stockID);
  if (at < 0) return false;
  const StockedTileData entry = stockedTiles[static_cast<std::size_t>(at)];
  TilePos target = pos;
  if (pos.stack >= 1) {
    // Tiles below may have gone meanwhile. A tile taken from stack 2 lands on 1 if only stack 0 is
    // still filled.
    target.stack = cells_.LowestFreeStack(pos);  // the lowest free stack index of the cell
  }
  // An occupied target fails here, before the tray has been changed.
  if (!CreateTile(target, entry.tileData)) return false;
  const int now = GetStockedTileIndexByID(stockID);
  if (now >= 0) stockedTiles.erase(stockedTiles.begin() + now);
  moveStockToMapEvent.Raise(entry, target, entry.tileData);
  return true;
}

// ---- scores ----

void GameCore::AddCoin(AchiveCoinType achiveCoinType, int cnt, int showCount) {
  achiveCoin += cnt;
  achiveCoinEvent.Raise(achiveCoinType, cnt, showCount);
}

void GameCore::AddExp(AchiveCoinType achiveCoinType, int cnt, int showCount) {
  achiveStar += cnt;
  achiveExpEvent.Raise(achiveCoinType, cnt, showCount);
}

void GameCore::TouchGoldTile(const TilePos& pos, int goldCnt) {
  goldTileEvent.Raise(pos, goldCnt);
}

int GameCore::GetGoldExpStar() const {
  return tuning_.StarGrade(achiveStar, maxGoldCount);
}

// Adds up the sets of all phases, a set of the board's gold group counting 15. Group numbers start
// at 1, so set counts 2 and 3 with goldIndex 2 give 2 + 45 = 47.
int GameCore::ComputeMaxGold(const MapData& level) {
  int total = 0;
  for (const MapTileData& board : level.mapList.maps) {
    for (std::size_t g = 0; g < board.groupMaxSetCount.size(); ++g) {
      const bool gold = static_cast<int>(g) + 1 == board.goldIndex;
      total += (gold ? 15 : 1) * board.groupMaxSetCount[g];
    }
  }
  return total;
}

// ---- rule objects ----

int GameComboBase::GetStockCnt(int groupId) const {
  return 1 + core->GetStockedTileGroupCount(groupId);
}

GameRuleGoldExp::~GameRuleGoldExp() {
  // The subscribed handler captures this object, so it must not outlive it.
  if (core != nullptr && goldToken_ != 0) core->goldTileEvent.Unsubscribe(goldToken_);
}

void GameRuleGoldExp::Init(GameCore& gameCore) {
  if (core == &gameCore && goldToken_ != 0) return;  // one subscription per core
  // Releases the subscription on the previous core while the core pointer still refers to it.
  if (core != nullptr && goldToken_ != 0) core->goldTileEvent.Unsubscribe(goldToken_);
  GameComboBase::Init(gameCore);
  goldToken_ = gameCore.goldTileEvent.Subscribe(
      [this](const TilePos& pos, int goldCnt) { ClickGoldTile(pos, goldCnt); });
}

void GameRuleGoldExp::ClickTile(const TilePos& pos, int groupId) {
  (void)pos;
  // Pays out at the take that brings the group to three, before the delayed check removes the
  // triple.
  if (GetStockCnt(groupId) != 3) return;
  core->AddCoin(AchiveCoinType::StockMatch, core->Tuning().coinMatch, 1);
  core->AddExp(AchiveCoinType::StockMatch, 1, 1);
}

void GameRuleGoldExp::ClickGoldTile(const TilePos& pos, int goldCnt) {
  (void)pos;
  core->AddExp(AchiveCoinType::GoldBonus, goldCnt, goldCnt);
}

}  // namespace croptangle::puzzle
