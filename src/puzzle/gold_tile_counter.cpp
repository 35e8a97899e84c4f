// GoldTileCounter: full counts at board set-up, decay on board takes, the award when a gold tile leaves.
#include "puzzle/gold_tile_counter.h"

#include <algorithm>

#include "puzzle/game_core.h"
#include "puzzle/game_settings.h"

namespace croptangle::puzzle {

// Tracks what each gold tile on the board is still worth by listening to three core events. Board
// set-up rebuilds the index and the full counts, a change of the takeable list freezes or restarts
// a tile's decay, and a tile's departure passes its remaining count to TouchGoldTile. The slot of
// a position in counted_ is also its index in counts_. The core must outlive this object, whose
// destructor unsubscribes from it.
GoldTileCounter::GoldTileCounter(GameCore& core) : core_(core) {
  boardToken_ = core_.boardInitializeEvent.Subscribe([this](const TileMap& map, bool) {
    counted_.clear();
    counted_.KeepSlots(true);
    counts_.clear();
    marks_.fill(0);
    const int gold = core_.GetGoldIndex();
    // Returns only after the clearing, so counts of the previous board do not survive on one
    // without gold.
    if (gold <= 0) return;
    const std::uint64_t now = core_.GetBoardTakeCount();
    for (const auto& [pos, data] : map) {
      if (data.group != gold) continue;
      counted_.insert(pos, data);
      const std::size_t m = MarkOf(pos);
      marks_[m / 64] |= std::uint64_t{1} << (m % 64);
      counts_.push_back(Count{GameSettings::goldTileCount, core_.IsRemoveAbleTile(pos), now});
    }
  });
  disappearToken_ = core_.tileDisappearEvent.Subscribe([this](const TilePos& pos) {
    const Count* c = Find(pos);
    if (c == nullptr) return;
    const int count = Current(*c);
    // Erased before the award, so the tile no longer counts while TouchGoldTile runs.
    counted_.erase(pos);
    core_.TouchGoldTile(pos, count);
  });
  // Every other change of the takeable list raises this event for the position concerned.
  removeAbleToken_ = core_.tileRemoveAbleEvent.Subscribe([this](const TilePos& pos) { Follow(pos); });
}

GoldTileCounter::~GoldTileCounter() {
  core_.boardInitializeEvent.Unsubscribe(boardToken_);
  core_.tileDisappearEvent.Unsubscribe(disappearToken_);
  core_.tileRemoveAbleEvent.Unsubscribe(removeAbleToken_);
}

int GoldTileCounter::Current(const Count& c) const {
  // A listed tile with value 5 since take 10 is worth 2 at take 13 and 0 from take 15 on.
  const long long lost = c.listed ? static_cast<long long>(core_.GetBoardTakeCount() - c.since) : 0;
  return static_cast<int>(std::max(0LL, c.value - lost));
}

std::size_t GoldTileCounter::MarkOf(const TilePos& pos) {
  std::uint64_t h = static_cast<std::uint32_t>(pos.x) * 0x9E3779B1ULL + static_cast<std::uint32_t>(pos.y) * 0x85EBCA77ULL +
                    static_cast<std::uint32_t>(pos.floor) * 0xC2B2AE3DULL + static_cast<std::uint32_t>(pos.stack) * 0x27D4EB2FULL;
  h ^= h >> 29;
  return static_cast<std::size_t>(h & 4095u);
}

GoldTileCounter::Count* GoldTileCounter::Find(const TilePos& pos) {
  // A clear bit proves the tile is not counted; a set one may be a collision, so the slot decides.
  if (!MayCount(pos)) return nullptr;
  const int slot = counted_.SlotOf(pos);
  return slot < 0 ? nullptr : &counts_[static_cast<std::size_t>(slot)];
}

void GoldTileCounter::Follow(const TilePos& pos) {
  Count* found = Find(pos);
  if (found == nullptr) return;
  Count& c = *found;
  const bool listed = core_.IsRemoveAbleTile(pos);
  if (listed == c.listed) return;
  // Settled first, because Current still needs the old listed and since.
  c.value = Current(c);
  c.listed = listed;
  c.since = core_.GetBoardTakeCount();
}

int GoldTileCounter::GetGoldCount(const TilePos& pos) const {
  if (!MayCount(pos)) return -1;
  const int slot = counted_.SlotOf(pos);
  return slot < 0 ? -1 : Current(counts_[static_cast<std::size_t>(slot)]);
}

}  // namespace croptangle::puzzle
