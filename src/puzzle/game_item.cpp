// The four in-play items and their factory.
#include "puzzle/game_item.h"

#include "puzzle/game_core.h"
#include "puzzle/game_item_factory.h"
#include "puzzle/game_settings.h"

namespace croptangle::puzzle {

// Decides when an in-play item may be used and applies its effect to the GameCore passed in; the
// factory at the end turns an item type into its object. Every UseItem runs its own check before
// it changes tiles and returns false when refused, so callers need not ask CanUseItem first. The
// hint differs: its CanUseItem accepts everything, and the real decision falls in FindTargetGroup.
bool GameItem_Undo::CanUseItem(const GameCore& core) const {
  return !core.IsPause() && core.GetStockingTileCount() <= 0 && core.IsExistLastTouch() &&
         core.GetStockedTileCount() > 0;
}

bool GameItem_Undo::UseItem(GameCore& core) const {
  return CanUseItem(core) && core.UndoLastTouch();
}

bool GameItem_Hint::CanUseItem(const GameCore& core) const {
  (void)core;
  // FindTargetGroup needs a non-const core because it may draw from the random source, so it
  // cannot run here. UseItem can still return false after this true.
  return true;
}

int GameItem_Hint::FindTargetGroup(GameCore& core) {
  if (core.IsPause()) return -1;
  const int freeSlots = GameSettings::gameOverStockCount - core.GetStockedTileCount();
  for (const StockedTileData& entry : core.GetStockedTiles()) {
    const int have = core.GetStockedTileGroupCount(entry.group());
    // A set is three tiles. With 6 tiles in the tray one slot is free, so only a group with two
    // there qualifies; with 5, a group with one does too.
    if (have <= 2 && freeSlots >= 3 - have) return entry.group();
  }
  const int g = core.GetRandomTileGoup();
  if (g == -1) return -1;
  const int have = core.GetStockedTileGroupCount(g);
  if (have >= 3) return -1;
  if (static_cast<int>(core.GetSameGroupPosList(g).size()) < 3 - have) return -1;
  if (freeSlots < 3 - have) return -1;
  return g;
}

bool GameItem_Hint::UseItem(GameCore& core) const {
  const int target = FindTargetGroup(core);
  if (target == -1) return false;
  const int need = 3 - core.GetStockedTileGroupCount(target);
  std::vector<TilePos> positions = core.GetSameGroupPosList(target);
  // Shuffled before the cut, so that which matching tiles are pulled is random rather than always
  // the first listed.
  core.Random().Shuffle(positions);
  if (static_cast<int>(positions.size()) > need) positions.resize(static_cast<std::size_t>(need));
  core.StartMagicMatchSequence(std::move(positions));
  return true;
}

bool GameItem_Shuffle::CanUseItem(const GameCore& core) const {
  return !core.IsPause();
}

bool GameItem_Shuffle::UseItem(GameCore& core) const {
  if (core.IsPause()) return false;
  core.SuffleTiles();
  return true;
}

bool GameItem_StockOver::CanUseItem(const GameCore& core) const {
  return !core.IsPause() && core.GetStockedTileCount() > 0;
}

bool GameItem_StockOver::UseItem(GameCore& core) const {
  if (!CanUseItem(core)) return false;
  core.AddStockOverTile();
  return true;
}

std::unique_ptr<GameItem> GameItemFactory::CreateGameItem(GameItemType type) {
  switch (type) {
    case GameItemType::UNDO:
      return std::make_unique<GameItem_Undo>();
    case GameItemType::HINT:
      return std::make_unique<GameItem_Hint>();
    case GameItemType::SHUFFLE:
      return std::make_unique<GameItem_Shuffle>();
    case GameItemType::STOCK_OVER:
      return std::make_unique<GameItem_StockOver>();
    default:
      return nullptr;
  }
}

ConsumedBy GameItemFactory::GetConsumedBy(GameItemType type) {
  switch (type) {
    case GameItemType::UNDO:
      return ConsumedBy::Item_Undo;
    case GameItemType::HINT:
      return ConsumedBy::Item_Hint;
    case GameItemType::SHUFFLE:
      return ConsumedBy::Item_Shuffle;
    case GameItemType::STOCK_OVER:
      return ConsumedBy::Stock_Over;
    // Unlike CreateGameItem, other types still get a usable value here.
    default:
      return ConsumedBy::ETC;
  }
}

}  // namespace croptangle::puzzle
