// GameCore, board side: phase set-up, the covering rule, the takeable set, group assignment and shuffle.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "puzzle/game_core.h"
#include "puzzle/game_settings.h"

namespace croptangle::puzzle {

TileData GameCore::GetTileData(const TilePos& pos) const {
  const int t = cells_.Find(pos);
  return t == BoardCells::kNone ? TileData::EmptyData() : map.SlotData(static_cast<std::size_t>(t));
}

int GameCore::GetTileArtNum(int group) const {
  if (group < 1 || group > static_cast<int>(tileArts.size())) return -1;
  return tileArts[static_cast<std::size_t>(group - 1)];
}

int GameCore::GetGoldIndex() const {
  const MapTileData* board = mapData.NowMap();
  return board == nullptr ? -1 : board->goldIndex;
}

std::vector<TilePos> GameCore::GetSameGroupPosList(int group) const {
  std::vector<TilePos> out;
  for (const auto& [pos, data] : map) {
    if (data.group == group) out.push_back(pos);
  }
  for (const StockedTileData& entry : tableOverTileDatas) {
    if (out.size() > 2) break;
    if (entry.group() == group) out.push_back(entry.originPos);
  }
  return out;
}

int GameCore::GetRandomTileGoup() {
  if (map.empty()) return -1;
  const int pick = random_.Below(static_cast<int>(map.size()));
  int i = 0;
  for (const auto& [pos, data] : map) {
    if (i++ == pick) return data.group;
  }
  return -1;
}

// ---- the covering rule ----

bool GameCore::CheckRemoveAbleTile(const TilePos& pos) const {
  const int t = cells_.Find(pos);
  if (t != BoardCells::kNone) return cells_.Takeable(t);
  // A position without a tile: the same rule, asked of the grid directly.
  if (pos.stack < 2147483647 && map.contains(TilePos(pos.floor, pos.x, pos.y, pos.stack + 1))) return false;
  const std::vector<int>& floors = cells_.Floors();
  for (auto f = std::upper_bound(floors.begin(), floors.end(), pos.floor); f != floors.end(); ++f) {
    for (const TilePos& n : MapData::GetRelatedTile(pos, *f)) {
      if (cells_.BaseAt(static_cast<int>(f - floors.begin()), n.x, n.y) != BoardCells::kNone) return false;
    }
  }
  return true;
}

// ---- phase set-up ----

void GameCore::InitBoard() {
  const MapTileData* board = mapData.NowMap();
  assert(board != nullptr && "InitBoard needs an existing phase");
  map.clear();
  tileArts.clear();
  if (board != nullptr) {
    map = board->map;
    map.Squeeze();
    tileArts = board->tileArtList;
  }
  // Slot n of the map is tile n of the cells for the whole phase.
  map.KeepSlots(true);
  cells_.Build(map);
  random_.Shuffle(tileArts);

  stockedTiles.clear();
  choosedGroupPosList.clear();

  InitBoardSize();
  InitRemoveAbleTilePos();
  InitRandomGroup(board != nullptr ? board->groupMaxSetCount : std::vector<int>{});
  ShuffleTileData(&choosedGroupPosList);

  boardInitializeEvent.Raise(map, mapData.nowPhase == 0);
  onPhaseEvent.Raise(mapData.nowPhase);
}

void GameCore::InitBoardSize() {
  highStack = 0;
  if (map.SlotCount() == 0) return;
  // Extents in ints, turned into the float fields once. The fields' -1 means "none yet", so a coordinate
  // or floor of -1 restarts a running extent: such boards take the tile-by-tile update below.
  const TilePos& first = map.SlotPos(0);
  int loX = first.x, hiX = first.x, loY = first.y, hiY = first.y, loF = first.floor, hiF = first.floor;
  bool minusOne = false;
  for (std::size_t slot = 0; slot < map.SlotCount(); ++slot) {
    const TilePos& pos = map.SlotPos(slot);
    loX = std::min(loX, pos.x);
    hiX = std::max(hiX, pos.x);
    loY = std::min(loY, pos.y);
    hiY = std::max(hiY, pos.y);
    loF = std::min(loF, pos.floor);
    hiF = std::max(hiF, pos.floor);
    highStack = std::max(highStack, pos.stack);
    minusOne = minusOne || pos.x == -1 || pos.y == -1 || pos.floor == -1;
  }
  if (!minusOne) {
    auto widen = [](float& lo, float& hi, int minimum, int maximum) {
      const auto a = static_cast<float>(minimum);
      const auto b = static_cast<float>(maximum);
      if (hi == -1 || b > hi) hi = b;
      if (lo == -1 || a < lo) lo = a;
    };
    widen(minPos.x, maxPos.x, loX, hiX);
    widen(minPos.y, maxPos.y, loY, hiY);
    if (maxFloor == -1 || hiF > maxFloor) maxFloor = hiF;
    if (minFloor == -1 || loF < minFloor) minFloor = loF;
    return;
  }
  for (std::size_t slot = 0; slot < map.SlotCount(); ++slot) {
    const TilePos& pos = map.SlotPos(slot);
    const auto x = static_cast<float>(pos.x);
    const auto y = static_cast<float>(pos.y);
    if (maxPos.x == -1 || x > maxPos.x) maxPos.x = x;
    if (maxPos.y == -1 || y > maxPos.y) maxPos.y = y;
    if (maxFloor == -1 || pos.floor > maxFloor) maxFloor = pos.floor;
    if (minPos.x == -1 || x < minPos.x) minPos.x = x;
    if (minPos.y == -1 || y < minPos.y) minPos.y = y;
    if (minFloor == -1 || pos.floor < minFloor) minFloor = pos.floor;
  }
}

void GameCore::InitRemoveAbleTilePos() {
  cells_.ClearList();
  const int n = static_cast<int>(map.size());
  for (int t = 0; t < n; ++t) {
    if (cells_.Takeable(t)) cells_.Append(t);
  }
}

void GameCore::InitRandomGroup(const std::vector<int>& groupCounts) {
  const int groupCount = static_cast<int>(groupCounts.size());
  std::vector<int> remaining(groupCounts.size());
  for (std::size_t g = 0; g < groupCounts.size(); ++g) remaining[g] = 3 * groupCounts[g];

  // Pre-set tiles first, then the first takeable positions, each key descending, ties in map order: a
  // stable counting sort on the two keys. Tile n of the cells is slot n of the map here.
  const std::size_t n = map.size();
  std::vector<std::uint8_t> rank(n, 0);
  std::size_t firstLeft = 3 * static_cast<std::size_t>(GameSettings::firstMatchingSetCount);
  cells_.ForEachListed([&](int t) {
    if (firstLeft == 0) return false;
    rank[static_cast<std::size_t>(t)] = 1;
    --firstLeft;
    return true;
  });
  std::array<std::size_t, 4> start{};
  for (std::size_t t = 0; t < n; ++t) {
    rank[t] = static_cast<std::uint8_t>(rank[t] + (map.SlotData(t).group != 0 ? 2 : 0));
    ++start[3 - rank[t]];
  }
  std::size_t at = 0;
  for (std::size_t& s : start) {
    const std::size_t count = s;
    s = at;
    at += count;
  }
  std::vector<std::uint32_t> order(n);
  for (std::size_t t = 0; t < n; ++t) order[start[3 - rank[t]]++] = static_cast<std::uint32_t>(t);

  int c = 1;
  for (const std::uint32_t slot : order) {
    TileData& data = map.SlotData(slot);
    if (data.group != 0) {
      choosedGroupPosList.push_back(map.SlotPos(slot));
      if (data.group >= 1 && data.group <= groupCount)
        remaining[static_cast<std::size_t>(data.group - 1)] -= 1;
      continue;
    }
    while (c <= groupCount && remaining[static_cast<std::size_t>(c - 1)] <= 0) ++c;
    // A board with more open tiles than its set counts provide leaves the surplus at group 0; playable
    // boards never get here (their tile count is three times the sum of the set counts).
    if (c > groupCount) continue;
    data.group = c;
    remaining[static_cast<std::size_t>(c - 1)] -= 1;
  }
  boardInitializeEvent.Raise(map, mapData.nowPhase == 0);
}

namespace {

// Numbers the groups of a board 0, 1, ... in order of first appearance.
class GroupNumbering {
 public:
  int Of(int group) {
    if (group >= 0 && group < kDirect) {
      auto& id = direct_[static_cast<std::size_t>(group)];
      if (id < 0) id = next_++;
      return id;
    }
    auto [it, added] = other_.try_emplace(group, next_);
    if (added) ++next_;
    return it->second;
  }
  int Count() const { return next_; }

 private:
  static constexpr int kDirect = 1024;
  std::vector<int> direct_ = std::vector<int>(kDirect, -1);
  std::unordered_map<int, int> other_;
  int next_ = 0;
};

}  // namespace

void GameCore::ShuffleTileData(const std::vector<TilePos>* notShuffleList) {
  // Everything here works on map slots, in map order; `excluded` marks the slots not to shuffle.
  std::vector<std::uint8_t> excluded(map.SlotCount(), 0);
  if (notShuffleList != nullptr) {
    for (const TilePos& pos : *notShuffleList) {
      const int slot = map.SlotOf(pos);
      if (slot >= 0) excluded[static_cast<std::size_t>(slot)] = 1;
    }
  }
  auto isExcluded = [&](const TilePos& pos) {
    const int slot = map.SlotOf(pos);
    return slot >= 0 && excluded[static_cast<std::size_t>(slot)] != 0;
  };
  auto swapSlots = [&](std::size_t a, std::size_t b) { std::swap(map.SlotData(a).group, map.SlotData(b).group); };

  std::vector<std::uint32_t> l;
  l.reserve(map.size());
  for (std::size_t slot = 0; slot < map.SlotCount(); ++slot) {
    if (map.SlotAlive(slot) && excluded[slot] == 0) l.push_back(static_cast<std::uint32_t>(slot));
  }
  const int n = static_cast<int>(l.size());
  for (int i = 0; i < n; ++i)
    swapSlots(l[static_cast<std::size_t>(i)], l[static_cast<std::size_t>(random_.Below(n))]);

  // Groups with more than two shufflable tiles, in order of first appearance, then put in random order.
  // The slots of each group in map order, bucketed by a counting sort.
  GroupNumbering numbering;
  std::vector<int> bucketOf(l.size());
  for (std::size_t i = 0; i < l.size(); ++i) bucketOf[i] = numbering.Of(map.SlotData(l[i]).group);
  std::vector<std::size_t> bucketStart(static_cast<std::size_t>(numbering.Count()) + 1, 0);
  for (const int b : bucketOf) ++bucketStart[static_cast<std::size_t>(b) + 1];
  for (std::size_t b = 1; b < bucketStart.size(); ++b) bucketStart[b] += bucketStart[b - 1];
  std::vector<std::uint32_t> bySlot(l.size());
  {
    std::vector<std::size_t> fill(bucketStart.begin(), bucketStart.end() - 1);
    for (std::size_t i = 0; i < l.size(); ++i) bySlot[fill[static_cast<std::size_t>(bucketOf[i])]++] = l[i];
  }
  auto bucketSize = [&](int b) {
    return bucketStart[static_cast<std::size_t>(b) + 1] - bucketStart[static_cast<std::size_t>(b)];
  };
  std::vector<int> candidates;
  for (int b = 0; b < numbering.Count(); ++b) {
    if (bucketSize(b) > 2) candidates.push_back(b);
  }
  random_.Shuffle(candidates);

  std::vector<std::uint32_t> p;
  int chosenGroup = 0;
  for (std::size_t k = 0;
       k < candidates.size() && k < static_cast<std::size_t>(GameSettings::firstMatchingSetCount); ++k) {
    const auto from = bySlot.begin() + static_cast<long>(bucketStart[static_cast<std::size_t>(candidates[k])]);
    std::vector<std::uint32_t> positions(from, from + static_cast<long>(bucketSize(candidates[k])));
    random_.Shuffle(positions);
    p.insert(p.end(), positions.begin(), positions.begin() + 3);
    chosenGroup = map.SlotData(positions.front()).group;
  }

  cells_.ShuffleList(random_);
  // R: the shuffled list without the excluded positions; only its first |P| entries are ever used.
  std::vector<std::uint32_t> r;
  cells_.ForEachListed([&](int t) {
    if (r.size() >= p.size()) return false;
    const TilePos& pos = cells_.Pos(t);
    if (!isExcluded(pos)) r.push_back(static_cast<std::uint32_t>(map.SlotOf(pos)));
    return true;
  });
  const std::size_t k = std::min(p.size(), r.size());
  for (std::size_t i = 0; i < k; ++i) swapSlots(p[i], r[i]);

  // The pairwise swaps above fail their purpose when a chosen tile already stands on one of the target
  // positions (a later swap then carries it away again). Fill any target still lacking the group from
  // the group's tiles outside the targets, so that a set is always takeable at once.
  if (k == 0 || GameSettings::firstMatchingSetCount != 1) return;
  bool lacking = false;
  for (std::size_t i = 0; i < k; ++i) lacking = lacking || map.SlotData(r[i]).group != chosenGroup;
  if (!lacking) return;
  auto isTarget = [&](std::uint32_t slot) { return std::find(r.begin(), r.begin() + static_cast<long>(k), slot) != r.begin() + static_cast<long>(k); };
  std::vector<std::uint32_t> spare;
  for (const std::uint32_t slot : p) {
    if (!isTarget(slot) && map.SlotData(slot).group == chosenGroup) spare.push_back(slot);
  }
  for (const std::uint32_t slot : l) {
    if (!isTarget(slot) && map.SlotData(slot).group == chosenGroup &&
        std::find(spare.begin(), spare.end(), slot) == spare.end()) {
      spare.push_back(slot);
    }
  }
  std::size_t nextSpare = 0;
  for (std::size_t i = 0; i < k; ++i) {
    if (map.SlotData(r[i]).group == chosenGroup) continue;
    if (nextSpare >= spare.size()) break;
    swapSlots(spare[nextSpare++], r[i]);
  }
}

void GameCore::SwapData(const TilePos& pos1, const TilePos& pos2) {
  TileData* a = map.find(pos1);
  TileData* b = map.find(pos2);
  if (a == nullptr || b == nullptr) return;
  std::swap(a->group, b->group);
}

void GameCore::SuffleTiles() {
  ShuffleTileData(nullptr);
  boardInitializeEvent.Raise(map, true);
}

// ---- keeping the takeable set current ----

void GameCore::AddRemoveAbleTile(int t) {
  if (cells_.Listed(t)) return;
  cells_.Append(t);
  tileRemoveAbleEvent.Raise(cells_.Pos(t));
}

void GameCore::DeleteRemoveAbleTile(int t) {
  if (!cells_.Listed(t)) return;
  cells_.Unlist(t);
  tileRemoveAbleEvent.Raise(cells_.Pos(t));
}

void GameCore::AddRemoveAble(const TilePos& pos) {
  const int t = cells_.Find(pos);
  if (t != BoardCells::kNone) AddRemoveAbleTile(t);
}

void GameCore::DeleteRemoveAble(const TilePos& pos) {
  const int t = cells_.Find(pos);
  if (t != BoardCells::kNone) DeleteRemoveAbleTile(t);
}

void GameCore::RemoveTile(const TilePos& pos) {
  RemoveTileAt(cells_.Find(pos), pos);
}

void GameCore::RemoveTileAt(int t, const TilePos& pos) {
  if (map.erase(pos) && t != BoardCells::kNone) cells_.Remove(t);
  tileDisappearEvent.Raise(pos);
}

void GameCore::ActiveDownStackTile(const TilePos& pos) {
  if (pos.stack < 1) return;
  // The highest remaining tile below pos.stack in the pile.
  const int down = cells_.HighestBelow(pos);
  if (down == BoardCells::kNone) return;
  cells_.Append(down);
  tileRemoveAbleEvent.Raise(cells_.Pos(down));
}

void GameCore::SetRemoveAbleTile(const TilePos& pos) {
  // Floors from pos.floor down to 1 that hold tiles (the others have nothing to re-examine); a tile whose
  // place in the list already follows the rule is left as it is.
  cells_.ForEachMislistedDownFrom(pos, [this](int n, bool takeable) {
    if (takeable) {
      AddRemoveAbleTile(n);
    } else {
      DeleteRemoveAbleTile(n);
    }
  });
}

void GameCore::CheckTopStack(const TilePos& pos) {
  std::vector<int> stacks;  // a copy: the events below may reach code that changes the board
  cells_.PileStacks(pos, stacks);
  for (auto s = stacks.begin(); s != stacks.end(); ++s) {
    const TilePos at(pos.floor, pos.x, pos.y, *s);
    // The pile's top is takeable only when no higher floor covers it: a forced take may open a pile
    // that still lies under another tile.
    if (s == stacks.begin() && CheckRemoveAbleTile(at)) {
      AddRemoveAble(at);
    } else {
      DeleteRemoveAble(at);
    }
  }
}

bool GameCore::CreateTile(const TilePos& pos, const TileData& tileData) {
  if (map.contains(pos)) return false;
  map.insert(pos, tileData);
  cells_.Add(pos);  // the map's new slot and the new tile number are the same
  CheckTopStack(pos);
  SetRemoveAbleTile(pos);
  return true;
}

}  // namespace croptangle::puzzle
