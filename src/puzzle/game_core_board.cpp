// GameCore, board side: phase set-up, the covering rule, the takeable set, group assignment and shuffle.
#include <algorithm>
#include <cassert>

#include "puzzle/game_core.h"
#include "puzzle/game_settings.h"

namespace croptangle::puzzle {

TileData GameCore::GetTileData(const TilePos& pos) const {
  const TileData* d = map.find(pos);
  return d == nullptr ? TileData::EmptyData() : *d;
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

// ---- bookkeeping beside the map ----

void GameCore::IndexAdd(const TilePos& pos) {
  std::vector<int>& stacks = piles_[CellKey{pos.floor, pos.x, pos.y}];
  stacks.insert(std::upper_bound(stacks.begin(), stacks.end(), pos.stack), pos.stack);
  auto f = std::lower_bound(floors_.begin(), floors_.end(), pos.floor);
  if (f == floors_.end() || *f != pos.floor) floors_.insert(f, pos.floor);
}

void GameCore::IndexRemove(const TilePos& pos) {
  auto it = piles_.find(CellKey{pos.floor, pos.x, pos.y});
  if (it == piles_.end()) return;
  std::vector<int>& stacks = it->second;
  auto s = std::lower_bound(stacks.begin(), stacks.end(), pos.stack);
  if (s != stacks.end() && *s == pos.stack) stacks.erase(s);
  if (stacks.empty()) piles_.erase(it);
  // Floors stay listed once used: a floor without tiles simply covers nothing.
}

const std::vector<int>* GameCore::PileStacks(const TilePos& pos) const {
  auto it = piles_.find(CellKey{pos.floor, pos.x, pos.y});
  return it == piles_.end() ? nullptr : &it->second;
}

void GameCore::PutAt(const TilePos& pos, const TileData& data) {
  if (map.insert(pos, data)) IndexAdd(pos);
}

// ---- the covering rule ----

bool GameCore::CheckRemoveAbleTile(const TilePos& pos) const {
  if (pos.stack < 2147483647 && map.contains(TilePos(pos.floor, pos.x, pos.y, pos.stack + 1))) return false;
  // Only floors that hold tiles can cover; walking them rather than every number up to maxFloor gives
  // the same answer and stays bounded for boards with far-apart floor numbers.
  for (auto f = std::upper_bound(floors_.begin(), floors_.end(), pos.floor); f != floors_.end(); ++f) {
    for (const TilePos& n : MapData::GetRelatedTile(pos, *f)) {
      if (map.contains(n)) return false;
    }
  }
  return true;
}

// ---- phase set-up ----

void GameCore::InitBoard() {
  const MapTileData* board = mapData.NowMap();
  assert(board != nullptr && "InitBoard needs an existing phase");
  map.clear();
  piles_.clear();
  floors_.clear();
  tileArts.clear();
  if (board != nullptr) {
    for (const auto& [pos, data] : board->map) PutAt(pos, data);
    tileArts = board->tileArtList;
  }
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
  for (const auto& [pos, data] : map) {
    const auto x = static_cast<float>(pos.x);
    const auto y = static_cast<float>(pos.y);
    if (maxPos.x == -1 || x > maxPos.x) maxPos.x = x;
    if (maxPos.y == -1 || y > maxPos.y) maxPos.y = y;
    if (maxFloor == -1 || pos.floor > maxFloor) maxFloor = pos.floor;
    if (pos.stack > highStack) highStack = pos.stack;
    if (minPos.x == -1 || x < minPos.x) minPos.x = x;
    if (minPos.y == -1 || y < minPos.y) minPos.y = y;
    if (minFloor == -1 || pos.floor < minFloor) minFloor = pos.floor;
  }
}

void GameCore::InitRemoveAbleTilePos() {
  removeAblePosList.clear();
  removeAbleSet_.clear();
  for (const auto& [pos, data] : map) {
    if (CheckRemoveAbleTile(pos)) {
      removeAblePosList.push_back(pos);
      removeAbleSet_.insert(pos);
    }
  }
}

void GameCore::InitRandomGroup(const std::vector<int>& groupCounts) {
  const int groupCount = static_cast<int>(groupCounts.size());
  std::vector<int> remaining(groupCounts.size());
  for (std::size_t g = 0; g < groupCounts.size(); ++g) remaining[g] = 3 * groupCounts[g];

  // Pre-set tiles first, then the first takeable positions, each key descending, ties in map order.
  const std::size_t firstCount =
      std::min<std::size_t>(3 * GameSettings::firstMatchingSetCount, removeAblePosList.size());
  std::unordered_set<TilePos, TilePosHash> firstTakeable(
      removeAblePosList.begin(), removeAblePosList.begin() + static_cast<long>(firstCount));
  std::vector<TilePos> order = map.Positions();
  auto rank = [&](const TilePos& p) {
    return (map.find(p)->group != 0 ? 2 : 0) + (firstTakeable.count(p) != 0 ? 1 : 0);
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](const TilePos& a, const TilePos& b) { return rank(a) > rank(b); });

  int c = 1;
  for (const TilePos& pos : order) {
    TileData* data = map.find(pos);
    if (data->group != 0) {
      choosedGroupPosList.push_back(pos);
      if (data->group >= 1 && data->group <= groupCount)
        remaining[static_cast<std::size_t>(data->group - 1)] -= 1;
      continue;
    }
    while (c <= groupCount && remaining[static_cast<std::size_t>(c - 1)] <= 0) ++c;
    // A board with more open tiles than its set counts provide leaves the surplus at group 0; playable
    // boards never get here (their tile count is three times the sum of the set counts).
    if (c > groupCount) continue;
    data->group = c;
    remaining[static_cast<std::size_t>(c - 1)] -= 1;
  }
  boardInitializeEvent.Raise(map, mapData.nowPhase == 0);
}

void GameCore::ShuffleTileData(const std::vector<TilePos>* notShuffleList) {
  std::unordered_set<TilePos, TilePosHash> excluded;
  if (notShuffleList != nullptr) excluded.insert(notShuffleList->begin(), notShuffleList->end());

  std::vector<TilePos> l;
  for (const auto& [pos, data] : map) {
    if (excluded.count(pos) == 0) l.push_back(pos);
  }
  const int n = static_cast<int>(l.size());
  for (int i = 0; i < n; ++i)
    SwapData(l[static_cast<std::size_t>(i)], l[static_cast<std::size_t>(random_.Below(n))]);

  // Groups with more than two shufflable tiles, in order of first appearance, then put in random order.
  std::vector<int> groupOrder;
  std::unordered_map<int, std::vector<TilePos>> byGroup;
  for (const TilePos& pos : l) {
    const int g = map.find(pos)->group;
    auto [it, added] = byGroup.try_emplace(g);
    if (added) groupOrder.push_back(g);
    it->second.push_back(pos);
  }
  std::vector<int> candidates;
  for (int g : groupOrder) {
    if (byGroup[g].size() > 2) candidates.push_back(g);
  }
  random_.Shuffle(candidates);

  std::vector<TilePos> p;
  int chosenGroup = 0;
  for (std::size_t k = 0;
       k < candidates.size() && k < static_cast<std::size_t>(GameSettings::firstMatchingSetCount); ++k) {
    std::vector<TilePos> positions = byGroup[candidates[k]];
    random_.Shuffle(positions);
    p.insert(p.end(), positions.begin(), positions.begin() + 3);
    chosenGroup = candidates[k];
  }

  random_.Shuffle(removeAblePosList);
  std::vector<TilePos> r;
  for (const TilePos& pos : removeAblePosList) {
    if (excluded.count(pos) == 0) r.push_back(pos);
  }
  const std::size_t k = std::min(p.size(), r.size());
  for (std::size_t i = 0; i < k; ++i) SwapData(p[i], r[i]);

  // The pairwise swaps above fail their purpose when a chosen tile already stands on one of the target
  // positions (a later swap then carries it away again). Fill any target still lacking the group from
  // the group's tiles outside the targets, so that a set is always takeable at once.
  if (k == 0 || GameSettings::firstMatchingSetCount != 1) return;
  std::unordered_set<TilePos, TilePosHash> targets(r.begin(), r.begin() + static_cast<long>(k));
  std::vector<TilePos> spare;
  for (const TilePos& pos : p) {
    if (targets.count(pos) == 0 && map.find(pos)->group == chosenGroup) spare.push_back(pos);
  }
  for (const TilePos& pos : l) {
    if (targets.count(pos) == 0 && map.find(pos)->group == chosenGroup &&
        std::find(spare.begin(), spare.end(), pos) == spare.end()) {
      spare.push_back(pos);
    }
  }
  std::size_t nextSpare = 0;
  for (std::size_t i = 0; i < k; ++i) {
    if (map.find(r[i])->group == chosenGroup) continue;
    if (nextSpare >= spare.size()) break;
    SwapData(spare[nextSpare++], r[i]);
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

void GameCore::AddRemoveAble(const TilePos& pos) {
  if (!removeAbleSet_.insert(pos).second) return;
  removeAblePosList.push_back(pos);
  tileRemoveAbleEvent.Raise(pos);
}

void GameCore::DeleteRemoveAble(const TilePos& pos) {
  if (removeAbleSet_.erase(pos) == 0) return;
  removeAblePosList.erase(std::find(removeAblePosList.begin(), removeAblePosList.end(), pos));
  tileRemoveAbleEvent.Raise(pos);
}

void GameCore::RemoveTile(const TilePos& pos) {
  if (map.erase(pos)) IndexRemove(pos);
  if (removeAbleSet_.erase(pos) != 0) {
    removeAblePosList.erase(std::find(removeAblePosList.begin(), removeAblePosList.end(), pos));
  }
  tileDisappearEvent.Raise(pos);
}

void GameCore::ActiveDownStackTile(const TilePos& pos) {
  if (pos.stack < 1) return;
  const std::vector<int>* stacks = PileStacks(pos);
  if (stacks == nullptr) return;
  // The highest remaining tile below pos.stack in the pile.
  auto below = std::lower_bound(stacks->begin(), stacks->end(), pos.stack);
  if (below == stacks->begin()) return;
  const TilePos down(pos.floor, pos.x, pos.y, *(below - 1));
  if (removeAbleSet_.insert(down).second) removeAblePosList.push_back(down);
  tileRemoveAbleEvent.Raise(down);
}

void GameCore::SetRemoveAbleTile(const TilePos& pos) {
  // Floors from pos.floor down to 1 that hold tiles (the others have nothing to re-examine).
  auto top = std::upper_bound(floors_.begin(), floors_.end(), pos.floor);
  for (auto f = top; f != floors_.begin();) {
    --f;
    if (*f < 1) break;
    for (const TilePos& n : MapData::GetRelatedTile(pos, *f)) {
      if (!map.contains(n)) continue;
      if (CheckRemoveAbleTile(n)) {
        AddRemoveAble(n);
      } else {
        DeleteRemoveAble(n);
      }
    }
  }
}

void GameCore::CheckTopStack(const TilePos& pos) {
  const std::vector<int>* found = PileStacks(pos);
  if (found == nullptr) return;
  const std::vector<int> stacks = *found;  // the events below may reach code that changes the board
  for (auto s = stacks.rbegin(); s != stacks.rend(); ++s) {
    const TilePos at(pos.floor, pos.x, pos.y, *s);
    // The pile's top is takeable only when no higher floor covers it: a forced take may open a pile
    // that still lies under another tile.
    if (s == stacks.rbegin() && CheckRemoveAbleTile(at)) {
      AddRemoveAble(at);
    } else {
      DeleteRemoveAble(at);
    }
  }
}

bool GameCore::CreateTile(const TilePos& pos, const TileData& tileData) {
  if (map.contains(pos)) return false;
  PutAt(pos, tileData);
  CheckTopStack(pos);
  SetRemoveAbleTile(pos);
  return true;
}

}  // namespace croptangle::puzzle
