// GoldTileCounter: full counts at board set-up, decay on board takes, the award when a gold tile leaves.
#include "puzzle/gold_tile_counter.h"

#include <algorithm>

#include "puzzle/game_core.h"
#include "puzzle/game_settings.h"

namespace croptangle::puzzle {

GoldTileCounter::GoldTileCounter(GameCore& core) : core_(core) {
  boardToken_ = core_.boardInitializeEvent.Subscribe([this](const TileMap& map, bool) {
    counts_.clear();
    const int gold = core_.GetGoldIndex();
    if (gold <= 0) return;
    for (const auto& [pos, data] : map) {
      if (data.group == gold) counts_[pos] = GameSettings::goldTileCount;
    }
  });
  disappearToken_ = core_.tileDisappearEvent.Subscribe([this](const TilePos& pos) {
    auto it = counts_.find(pos);
    if (it == counts_.end()) return;
    const int count = it->second;
    counts_.erase(it);
    core_.TouchGoldTile(pos, count);
  });
  removeAbleToken_ = core_.removeAbleTileEvent.Subscribe([this](const std::vector<TilePos>& takeable) {
    for (const TilePos& pos : takeable) {
      auto it = counts_.find(pos);
      if (it != counts_.end()) it->second = std::max(0, it->second - 1);
    }
  });
}

GoldTileCounter::~GoldTileCounter() {
  core_.boardInitializeEvent.Unsubscribe(boardToken_);
  core_.tileDisappearEvent.Unsubscribe(disappearToken_);
  core_.removeAbleTileEvent.Unsubscribe(removeAbleToken_);
}

int GoldTileCounter::GetGoldCount(const TilePos& pos) const {
  auto it = counts_.find(pos);
  return it == counts_.end() ? -1 : it->second;
}

}  // namespace croptangle::puzzle
