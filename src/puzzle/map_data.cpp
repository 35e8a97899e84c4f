// MapData: construction from and to table records, phase navigation and the board editing operations.
#include "puzzle/map_data.h"

#include <algorithm>
#include <cassert>

#include "puzzle/map_data_util.h"

namespace croptangle::puzzle {

// Builds a level from a table record or a bare level text, writes it back as a record, and edits
// the board of the current phase. Board queries and edits go through Now(), so nowPhase must name
// an existing phase before they are called; SetNextPhase sees to that by growing the list. A
// refused text ends the construction with the parser's error instead of a partly filled level.
MapData::MapData() {
  mapList.maps.resize(1);
}

LevelTextResult<MapData> MapData::FromPacket(const MapPacketData* packet) {
  MapData data;
  // Drops the empty phase the constructor adds, so a null record or one without maps has none.
  data.mapList.maps.clear();
  if (packet == nullptr) return LevelTextResult<MapData>::Ok(std::move(data));
  data.gid = packet->gid;
  data.difficulty = static_cast<Difficulty>(packet->difficulty);
  data.size = packet->size;
  data.rewardCoin = packet->rewardCoin;
  // Splitting gives at least one piece even for an empty text, so parsing one here would replace
  // the three default zeros with a single slot.
  if (!packet->exp.empty()) data.expList = MapDataUtil::Parse_IntArray(packet->exp);
  // An empty text would parse as two empty phases, hence the test.
  if (!packet->maps.empty()) {
    auto list = MapDataUtil::ParseMapListData(packet->maps);
    if (!list) return LevelTextResult<MapData>::Fail(list.error());
    data.mapList = std::move(list).value();
  }
  return LevelTextResult<MapData>::Ok(std::move(data));
}

LevelTextResult<MapData> MapData::FromLevelText(std::string_view text) {
  auto list = MapDataUtil::ParseMapListData(text);
  if (!list) return LevelTextResult<MapData>::Fail(list.error());
  MapData data;
  data.mapList = std::move(list).value();
  return LevelTextResult<MapData>::Ok(std::move(data));
}

MapPacketData MapData::ToPacketData() const {
  MapPacketData packet;
  packet.id = gid;
  packet.gid = gid;
  packet.difficulty = static_cast<int>(difficulty);
  packet.size = size;
  packet.rewardCoin = rewardCoin;
  packet.exp = MapDataUtil::ToArrayString(expList);
  packet.maps = mapList.MakeStringData();
  return packet;
}

void MapData::SetNextPhase() {
  ++nowPhase;
  mapList.SetPhase(nowPhase);
}

void MapData::SetBeforePhase() {
  assert(nowPhase > 0);
  --nowPhase;
}

bool MapData::IsRemainPhase(int nextPhase) const {
  const MapTileData* board = mapList.GetMap(nextPhase);
  // An empty board counts as no phase, so one that SetNextPhase added is not reported as
  // remaining.
  return board != nullptr && !board->map.empty();
}

MapTileData& MapData::Now() {
  MapTileData* board = NowMap();
  assert(board != nullptr && "the level has no current phase");
  return *board;
}

const MapTileData& MapData::Now() const {
  const MapTileData* board = NowMap();
  assert(board != nullptr && "the level has no current phase");
  return *board;
}

bool MapData::IsTileExist(const TilePos& pos) const {
  return Now().map.contains(pos);
}

int MapData::LastStackIndex(const TilePos& pos) const {
  const TileMap& map = Now().map;
  if (!map.contains(pos)) return 0;
  // The pile is walked up from pos.stack to the first gap: with stacks 0, 1 and 2 filled, asking
  // at 0 gives 3.
  int s = pos.stack;
  while (map.contains(TilePos(pos.floor, pos.x, pos.y, s))) ++s;
  return s;
}

bool MapData::IsValidPos(const TilePos& pos) const {
  if (pos.x < 0 || pos.y < 0) return false;
  return pos.floor >= 1 && pos.floor <= Now().maxFloor;
}

bool MapData::AddTileArts(int artNum) {
  std::vector<int>& arts = Now().tileArtList;
  if (std::find(arts.begin(), arts.end(), artNum) != arts.end()) return false;
  arts.push_back(artNum);
  SetGroupCount();
  return true;
}

bool MapData::RemoveTileArts(int artNum) {
  std::vector<int>& arts = Now().tileArtList;
  auto it = std::find(arts.begin(), arts.end(), artNum);
  if (it == arts.end()) return false;
  arts.erase(it);
  SetGroupCount();
  return true;
}

void MapData::SetGroupCount() {
  MapTileData& board = Now();
  // Slots that stay keep their values: counts 2, 4 with three arts become 2, 4, 0.
  board.groupMaxSetCount.resize(board.tileArtList.size(), 0);
}

void MapData::ChangeMaxFloor(int newMaxFloor) {
  MapTileData& board = Now();
  // Lowering the limit from 4 to 2 erases the tiles of floors 3 and 4; raising it touches none.
  if (newMaxFloor < board.maxFloor) {
    for (const TilePos& pos : board.map.Positions()) {
      if (pos.floor > newMaxFloor) board.map.erase(pos);
    }
  }
  board.maxFloor = newMaxFloor;
}

void MapData::ChangeSize(int newSize) {
  if (newSize == size) return;
  const int d = newSize - size;
  int a = d / 2;
  // Halving loses a single step, so it is given to the change that starts from an even size: 13 to
  // 14 shifts by 0 and 14 to 15 by 1, together the same 1 as going from 13 to 15 at once.
  if (size % 2 == 0 && (d == 1 || d == -1)) a = d;
  size = newSize;

  MapTileData& board = Now();
  std::vector<TilePos> positions = board.map.Positions();
  // Moving the far tiles first keeps a shifted tile from landing on one that has not moved yet.
  std::stable_sort(positions.begin(), positions.end(), [a](const TilePos& l, const TilePos& r) {
    return a >= 1 ? l.CompareOrder(r) > 0 : l.CompareOrder(r) < 0;
  });
  for (const TilePos& pos : positions) {
    TileData data = *board.map.find(pos);
    board.map.erase(pos);
    // Added in 64 bits, since an int sum could overflow before the range test sees it.
    const long long nx = static_cast<long long>(pos.x) + a;
    const long long ny = static_cast<long long>(pos.y) + a;
    if (nx < 0 || ny < 0 || nx > 2147483647LL || ny > 2147483647LL) continue;  // off the grid: dropped
    TilePos moved(pos.floor, static_cast<int>(nx), static_cast<int>(ny), pos.stack);
    if (IsValidPos(moved) && !board.map.contains(moved)) board.map.insert(moved, data);
  }
}

std::vector<TilePos> MapData::GetRelatedTile(const TilePos& pos, int floor) {
  // Wrapping steps: at the very ends of the int range a neighbour wraps instead of overflowing.
  auto step = [](int v, int d) {
    return static_cast<int>(static_cast<unsigned>(v) + static_cast<unsigned>(d));
  };
  const int x = pos.x;
  const int y = pos.y;
  // Four diagonals, four sides, then the cell itself last; for x 3, y 5 the first entry is x 2, y
  // 4.
  return {TilePos(floor, step(x, -1), step(y, -1)),
          TilePos(floor, step(x, 1), step(y, 1)),
          TilePos(floor, step(x, 1), step(y, -1)),
          TilePos(floor, step(x, -1), step(y, 1)),
          TilePos(floor, x, step(y, 1)),
          TilePos(floor, x, step(y, -1)),
          TilePos(floor, step(x, -1), y),
          TilePos(floor, step(x, 1), y),
          TilePos(floor, x, y)};
}

}  // namespace croptangle::puzzle
