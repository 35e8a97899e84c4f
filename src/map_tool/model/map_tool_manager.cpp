// MapToolManager: the editing operations, the event dispatch with its validation, undo and redo.
#include "map_tool/model/map_tool_manager.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <cstdlib>

#include "map_tool/model/map_packet_json.h"
#include "puzzle/game_settings.h"

namespace croptangle::map_tool {

using puzzle::MapData;
using puzzle::MapTileData;
using puzzle::TileData;
using puzzle::TilePos;

// Edits the session's level, records each change for undo and tells listeners about it. An edit
// usually checks its arguments, opens a step, changes the level, closes the step and raises its
// events; PlayEvent re-checks the validation rules before calling listeners. Fields are recorded
// by comparing snapshots taken when a step opens and closes, while tile changes are listed one by
// one, so tiles must be changed through InsertTile, EraseTile, ReplaceTile or Rekey. counts_
// mirrors the current phase's tiles and is restored with the fields. Store answers arrive later,
// through callbacks that first check whether the manager still lives.
std::string_view EventTypeName(MapToolEventType type) {
  static constexpr std::array<std::string_view, kMapToolEventTypeCount> kNames = {
      "Map_Open",       "BoardSize_Change", "Current_Floor_Change",   "Max_Floor_Change",
      "Art_Set_Change", "Art_Change",       "Group_Change",           "Group_Info_Change",
      "Tile_Change",    "Star_Info_Change", "Difficulty_Info_Change", "Error_List_Changed"};
  const int i = static_cast<int>(type);
  return i >= 0 && i < kMapToolEventTypeCount ? kNames[static_cast<std::size_t>(i)] : std::string_view("?");
}

namespace {

// "N1": one decimal, thousands grouped, for a tile count divided by 3.
std::string SetsOfThree(long long tiles) {
  // Works in whole tenths. 4 tiles give 40 / 3 = 13 with remainder 1, shown as 1.3; 5 tiles give
  // 16 with remainder 2, raised to 17 and shown as 1.7.
  long long tenths = tiles * 10 / 3;
  if (tiles * 10 % 3 == 2) ++tenths;  // 0.67 rounds up, 0.33 down
  std::string whole = std::to_string(tenths / 10);
  // Starts three digits from the right and moves left, so a whole part of 1234 gets its comma at
  // index 1 and becomes 1,234.
  for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3)
    whole.insert(static_cast<std::size_t>(at), ",");
  return whole + "." + std::to_string(tenths % 10);
}

bool Shifted(int value, int delta, int& out) {
  // Added in the wider type so that a sum past the range of int is noticed instead of overflowing;
  // `out` is left alone in that case.
  const long long moved = static_cast<long long>(value) + delta;
  if (moved < INT_MIN || moved > INT_MAX) return false;
  out = static_cast<int>(moved);
  return true;
}

// The far edge a mirror or turn reflects about: the board's last half step, or the farthest tile past it.
int ReflectEdge(const MapTileData& phase, int size, bool alongX) {
  // A size of 13 gives 24, so a tile at 0 goes to 24 and back again. A tile standing at 30 raises
  // the edge to 30, which keeps edge minus position from falling below zero.
  long long edge = 2LL * size - 2;
  for (const auto& [pos, data] : phase.map) edge = std::max<long long>(edge, alongX ? pos.x : pos.y);
  return static_cast<int>(std::clamp<long long>(edge, 0, INT_MAX));
}

}  // namespace

MapToolManager::MapToolManager(MapToolSession& session, MapToolHost& host, LevelStoreTransport* store,
                               MapClipboard* clipboard)
    : session_(session), host_(host), store_(store), clipboard_(clipboard) {
  totalErrorList_ = MakeMapToolErrors(*this);
  // The level being edited always has its current phase.
  session_.level.nowPhase = std::max(session_.level.nowPhase, 0);
  // Must come before the first NowPhase call, which dereferences the phase it finds.
  session_.level.mapList.SetPhase(session_.level.nowPhase);
  floor_ = NowPhase().maxFloor;
}

MapToolManager::~MapToolManager() {
  // An answer still on its way is dropped; the overlay it raised goes with the scene.
  lifetime_.End();
}

// ---------------------------------------------------------------------------------------------------
// Opening

void MapToolManager::Start() {
  // Without a numbered level in the session, level 1 is requested. Otherwise the session's level
  // is reopened with its undo history kept, which MapOpen would have cleared.
  if (session_.level.gid <= 0) {
    LoadMap(1);
  } else {
    Reopen();
  }
}

void MapToolManager::MapOpen(MapData level) {
  // The recorded steps name tiles and phases of the level being replaced and could not be replayed
  // on the new one.
  session_.history.Clear();
  session_.level = std::move(level);
  Reopen();
}

void MapToolManager::Reopen() {
  MapData& level = session_.level;
  if (level.nowPhase < 0) level.nowPhase = 0;
  level.mapList.SetPhase(level.nowPhase);
  // Editing starts on the phase's top floor.
  floor_ = NowPhase().maxFloor;
  Recount();
  // Emptied before Map_Open is raised. Rules that are not checked on that event would otherwise go
  // on showing failures of the level or phase just left.
  ClearCurrentErrorList();
  PlayEvent(EventType::Map_Open);
}

// ---------------------------------------------------------------------------------------------------
// State helpers

const MapTileData& MapToolManager::NowPhase() const {
  const MapTileData* phase = session_.level.NowMap();
  assert(phase != nullptr && "the edited level always has its current phase");
  return *phase;
}

MapTileData& MapToolManager::Phase() {
  // Takes off the const that as_const put on, so both accessors share one lookup and its
  // assertion.
  return const_cast<MapTileData&>(std::as_const(*this).NowPhase());
}

int MapToolManager::GroupCount() const {
  return static_cast<int>(NowPhase().groupMaxSetCount.size());
}

MapToolFields MapToolManager::Fields() const {
  const MapData& level = session_.level;
  MapToolFields f;
  f.nowPhase = level.nowPhase;
  f.size = level.size;
  f.difficulty = level.difficulty;
  f.rewardCoin = level.rewardCoin;
  f.expList = level.expList;
  // Every phase is taken, not just the current one, because a step can change the number of
  // phases.
  for (const MapTileData& phase : level.mapList.maps) {
    // Filled by position, so the order here must follow the member order of MapToolFields::Phase.
    f.phases.push_back({phase.maxFloor, phase.goldIndex, phase.tileArtList, phase.groupMaxSetCount});
  }
  f.floor = floor_;
  f.selectedGroup = selectedGroup_;
  f.randomDirection = randomDirection_;
  f.counts = counts_;
  return f;
}

void MapToolManager::SetFields(const MapToolFields& f) {
  MapData& level = session_.level;
  // Cuts off phases that the snapshot does not have and adds blank ones that it does. Tiles are
  // not part of the snapshot and are replayed by ApplyTileEdits.
  level.mapList.maps.resize(f.phases.size());
  for (std::size_t i = 0; i < f.phases.size(); ++i) {
    MapTileData& phase = level.mapList.maps[i];
    phase.maxFloor = f.phases[i].maxFloor;
    phase.goldIndex = f.phases[i].goldIndex;
    phase.tileArtList = f.phases[i].tileArtList;
    phase.groupMaxSetCount = f.phases[i].groupMaxSetCount;
  }
  level.nowPhase = f.nowPhase;
  level.size = f.size;
  level.difficulty = f.difficulty;
  level.rewardCoin = f.rewardCoin;
  level.expList = f.expList;
  floor_ = f.floor;
  selectedGroup_ = f.selectedGroup;
  randomDirection_ = f.randomDirection;
  counts_ = f.counts;
}

void MapToolManager::Count(int group, int delta) {
  for (auto& [g, count] : counts_) {
    if (g == group) {
      count += delta;
      return;
    }
  }
  // New groups go to the end, which keeps the table in first-counted order. An entry is not
  // removed when its count falls to 0.
  counts_.emplace_back(group, delta);
}

void MapToolManager::Recount() {
  counts_.clear();
  // Rebuilding drops entries that stood at 0 and orders the groups by their first tile on the
  // board.
  for (const auto& [pos, data] : NowPhase().map) Count(data.group, 1);
}

int MapToolManager::FirstFreeStack(const TilePos& pos) const {
  const puzzle::TileMap& map = NowPhase().map;
  // An empty position gives 0 whatever pos.stack is. With tiles at stacks 0, 1 and 2 and pos at
  // stack 0 the result is 3, so callers take one less for the top tile.
  if (!map.contains(pos)) return 0;
  int s = pos.stack;
  while (s < INT_MAX && map.contains(TilePos(pos.floor, pos.x, pos.y, s))) ++s;
  return s;
}

bool MapToolManager::Overlaps(const TilePos& pos) const {
  // An invalid position counts as overlapping, so callers turn down both cases with one test.
  if (!session_.level.IsValidPos(pos)) return true;
  const puzzle::TileMap& map = NowPhase().map;
  const std::vector<TilePos> around = MapData::GetRelatedTile(pos, floor_);
  // The last entry is pos itself, which may hold a tile.
  for (std::size_t i = 0; i + 1 < around.size(); ++i) {
    if (map.contains(around[i])) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------
// Recording

void MapToolManager::BeginStep(std::string_view name) {
  // The outermost call alone takes the snapshot. Steps opened within it add to the same record and
  // become one undo entry.
  if (stepDepth_++ == 0) {
    step_ = EditStep{};
    step_->before = Fields();
  }
  // An edit group opens with an empty name, so the first operation inside it names the whole step.
  if (step_->name.empty()) step_->name = std::string(name);
}

void MapToolManager::EndStep() {
  assert(stepDepth_ > 0);
  if (--stepDepth_ > 0) return;
  EditStep step = std::move(*step_);
  step_.reset();
  step.after = Fields();
  // A step that changed nothing is dropped, which also spares the redo side that Push would clear.
  // Setting a field to the value it already has ends here.
  if (!step.tiles.empty() || !(step.before == step.after)) session_.history.Push(std::move(step));
}

void MapToolManager::BeginEditGroup() {
  BeginStep("");
}

void MapToolManager::EndEditGroup() {
  // Without an open step this does nothing, so an unmatched call cannot drive the depth below
  // zero.
  if (stepDepth_ > 0) EndStep();
}

void MapToolManager::Record(TileEdit edit) {
  if (!step_) return;
  // Stamped here for every edit, so replay finds the right board even when another phase is
  // current by then.
  edit.phase = session_.level.nowPhase;
  step_->tiles.push_back(std::move(edit));
}

void MapToolManager::InsertTile(const TilePos& pos, const TileData& data) {
  // Expects a free position; callers test that before coming here.
  Phase().map.insert(pos, data);
  Count(data.group, 1);
  TileEdit edit;
  edit.kind = TileEdit::Kind::Insert;
  edit.pos = pos;
  edit.after = data;
  Record(std::move(edit));
}

void MapToolManager::EraseTile(const TilePos& pos) {
  puzzle::TileMap& map = Phase().map;
  const TileData* data = map.find(pos);
  if (data == nullptr) return;
  TileEdit edit;
  edit.kind = TileEdit::Kind::Erase;
  edit.pos = pos;
  edit.before = *data;
  // The rank is the number of tiles standing before this one and has to be counted while the tile
  // is still on the board. The last of three tiles gets rank 2.
  for (const auto& [p, d] : map) {
    if (p == pos) break;
    ++edit.rank;
  }
  // Comes before the erase because `data` points into the map.
  Count(data->group, -1);
  map.erase(pos);
  Record(std::move(edit));
}

void MapToolManager::ReplaceTile(const TilePos& pos, const TileData& data) {
  TileData* old = Phase().map.find(pos);
  if (old == nullptr) return;
  TileEdit edit;
  edit.kind = TileEdit::Kind::Replace;
  edit.pos = pos;
  edit.before = *old;
  edit.after = data;
  Count(data.group, 1);
  // The old group has to be read before the assignment below overwrites it. Assigning in place
  // keeps the tile's rank, so undo needs no reordering.
  Count(old->group, -1);
  *old = data;
  Record(std::move(edit));
}

bool MapToolManager::Rekey(const Mover& move) {
  MapTileData& phase = Phase();
  if (phase.map.empty()) return false;
  TileEdit edit;
  edit.kind = TileEdit::Kind::Rekey;
  // Built beside the old board, so a refused move leaves the phase untouched and a tile may take
  // the place of a neighbour that is itself moving.
  puzzle::TileMap moved;
  for (const auto& [pos, data] : phase.map) {
    auto to = move(pos, data);
    if (!to || moved.contains(to->first)) return false;  // leaves the valid range: nothing changes
    moved.insert(to->first, to->second);
    edit.moved.push_back({pos, data, to->first, to->second});
  }
  // counts_ is not updated here, so a mover may change a tile's position and direction but must
  // keep its group.
  phase.map = std::move(moved);
  Record(std::move(edit));
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Tiles

bool MapToolManager::EditTile(const TilePos& pos) {
  if (Overlaps(pos)) return false;
  const TileData tile(selectedGroup_, randomDirection_);
  BeginStep("EditTile");
  bool changed = false;
  // An occupied position never grows into a pile here; the top tile is replaced instead. Growing a
  // pile is the work of EditRandomTile.
  if (NowPhase().map.contains(pos)) {
    TilePos top = pos;
    // Tiles at stacks 0 to 2 make the first free stack 3 and the top 2.
    top.stack = FirstFreeStack(pos) - 1;
    const TileData* old = NowPhase().map.find(top);
    // A top tile that already has the chosen group is left as it is, even if its direction
    // differs; the step is then empty and no event follows.
    if (old != nullptr && old->group != tile.group) {
      ReplaceTile(top, tile);
      changed = true;
    }
  } else {
    InsertTile(pos, tile);
    changed = true;
  }
  EndStep();
  // Raised after the step is closed, so a listener that edits in turn records its own step rather
  // than adding to this one, unless an edit group is open.
  if (changed) PlayEvent(EventType::Tile_Change);
  return changed;
}

bool MapToolManager::EditRandomTile(const TilePos& pos) {
  if (Overlaps(pos)) return false;
  TilePos at = pos;
  // A free cell starts at stack 0; with stacks 0 and 1 taken the new tile goes to 2.
  at.stack = FirstFreeStack(pos);
  if (NowPhase().map.contains(at)) return false;  // a pile reaching the end of the index range
  BeginStep("EditRandomTile");
  InsertTile(at, TileData(selectedGroup_, randomDirection_));
  EndStep();
  PlayEvent(EventType::Tile_Change);
  return true;
}

bool MapToolManager::RemoveTile(const TilePos& pos) {
  TilePos top = pos;
  // On an empty cell the subtraction gives -1, lifted to 0, and the test below then finds no tile
  // to remove.
  top.stack = std::max(FirstFreeStack(pos) - 1, 0);
  if (!NowPhase().map.contains(top)) return false;
  BeginStep("RemoveTile");
  EraseTile(top);
  EndStep();
  PlayEvent(EventType::Tile_Change);
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Board size and floors

bool MapToolManager::ChangeBoardSize(int newSize) {
  MapData& level = session_.level;
  if (newSize <= 0 || newSize == level.size) return false;
  const long long d = static_cast<long long>(newSize) - level.size;
  // The shift is half the change, cut toward zero: 13 to 16 gives 3 / 2 = 1. A change of one would
  // give 0, as 13 to 12 does, but from an even size the full step is used: 12 to 13 shifts by 1
  // and 12 to 11 by -1.
  long long a = d / 2;
  if (level.size % 2 == 0 && (d == 1 || d == -1)) a = d;
  BeginStep("ChangeBoardSize");
  level.size = newSize;
  // A separate list, because the loop erases from and inserts into the board it came from.
  std::vector<TilePos> positions = NowPhase().map.Positions();
  // The far tiles move first, so that no tile lands on one that has not moved yet.
  std::stable_sort(positions.begin(), positions.end(), [a](const TilePos& l, const TilePos& r) {
    return a >= 1 ? l.CompareOrder(r) > 0 : l.CompareOrder(r) < 0;
  });
  bool dropped = false;
  for (const TilePos& pos : positions) {
    const TileData data = *NowPhase().map.find(pos);
    EraseTile(pos);
    const long long nx = pos.x + a;
    const long long ny = pos.y + a;
    // The clamp keeps the casts in range, with -1 standing for everything before the first column
    // or row.
    TilePos moved(pos.floor, static_cast<int>(std::clamp<long long>(nx, -1, INT_MAX)),
                  static_cast<int>(std::clamp<long long>(ny, -1, INT_MAX)), pos.stack);
    // The upper limit is tested on the unclamped values, since clamping has turned anything too
    // large into INT_MAX.
    if (nx <= INT_MAX && ny <= INT_MAX && level.IsValidPos(moved) && !NowPhase().map.contains(moved)) {
      InsertTile(moved, data);
    } else {
      dropped = true;
    }
  }
  // Tiles were erased and inserted in sorted order, so the table is rebuilt to follow the board as
  // it now stands.
  Recount();
  EndStep();
  PlayEvent(EventType::BoardSize_Change);
  // Tiles pushed off the board were removed: the tile rules must see it.
  if (dropped) PlayEvent(EventType::Tile_Change);
  return true;
}

bool MapToolManager::ChangeCurrentFloor(int newFloor) {
  if (newFloor < 1 || newFloor > NowPhase().maxFloor) return false;
  // The floor being edited is part of the snapshot, so this change can be undone like any other.
  BeginStep("ChangeCurrentFloor");
  floor_ = newFloor;
  EndStep();
  PlayEvent(EventType::Current_Floor_Change);
  return true;
}

bool MapToolManager::ChangeMaxFloor(int newMaxFloor) {
  if (newMaxFloor < 1) return false;
  BeginStep("ChangeMaxFloor");
  bool removed = false;
  if (newMaxFloor < NowPhase().maxFloor) {
    // Lowering the limit from 4 to 2 erases the tiles on floors 3 and 4. Each goes through
    // EraseTile, so undo can put it back at its old rank.
    for (const TilePos& pos : NowPhase().map.Positions()) {
      if (pos.floor > newMaxFloor) {
        EraseTile(pos);
        removed = true;
      }
    }
  }
  Phase().maxFloor = newMaxFloor;
  Recount();
  // Remembered before floor_ is lowered, because the event that reports it has to wait until the
  // step is closed.
  const bool floorAbove = floor_ > newMaxFloor;
  if (floorAbove) floor_ = newMaxFloor;
  EndStep();
  PlayEvent(EventType::Max_Floor_Change);
  if (removed) PlayEvent(EventType::Tile_Change);
  if (floorAbove) PlayEvent(EventType::Current_Floor_Change);
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Arts and groups

bool MapToolManager::AddArt(int artNum) {
  // Valid arts run from 0 to artCountInSet - 1, and a phase holds each of them once.
  if (artNum < 0 || artNum >= puzzle::GameSettings::artCountInSet || IsArtContain(artNum)) return false;
  BeginStep("AddArt");
  session_.level.AddTileArts(artNum);
  EndStep();
  PlayEvent(EventType::Art_Change);
  return true;
}

bool MapToolManager::RemoveArt(int artNum) {
  if (!IsArtContain(artNum)) return false;
  BeginStep("RemoveArt");
  session_.level.RemoveTileArts(artNum);
  EndStep();
  PlayEvent(EventType::Art_Change);
  return true;
}

bool MapToolManager::IsArtContain(int artNum) const {
  const std::vector<int>& arts = NowPhase().tileArtList;
  return std::find(arts.begin(), arts.end(), artNum) != arts.end();
}

bool MapToolManager::SetSelectedGroup(int groupNum) {
  // Group 0 can be selected although it has no entry in the set counts; numbered groups run from 1
  // to GroupCount().
  if (groupNum < 0 || groupNum > GroupCount()) return false;
  BeginStep("SetSelectedGroup");
  selectedGroup_ = groupNum;
  EndStep();
  PlayEvent(EventType::Group_Change);
  return true;
}

bool MapToolManager::SetGroupMaxSetCount(int groupNum, int maxCount) {
  if (groupNum < 1 || groupNum > GroupCount() || maxCount < 0) return false;
  BeginStep("SetGroupMaxSetCount");
  // Groups count from 1 and the list from 0, so with two groups the count of group 2 is at index
  // 1.
  Phase().groupMaxSetCount[static_cast<std::size_t>(groupNum - 1)] = maxCount;
  EndStep();
  PlayEvent(EventType::Group_Info_Change);
  return true;
}

int MapToolManager::GetGroupMaxSetCount(int groupNum) const {
  if (groupNum < 1 || groupNum > GroupCount()) return 0;
  return NowPhase().groupMaxSetCount[static_cast<std::size_t>(groupNum - 1)];
}

bool MapToolManager::SetGoldIndex(bool isOn, int groupNum) {
  if (groupNum < 1 || groupNum > GroupCount()) return false;
  BeginStep("SetGoldIndex");
  // Switching on replaces whichever group was gold before. Switching off a group that is not the
  // gold one leaves the current choice alone; -1 means that none is gold.
  if (isOn) {
    Phase().goldIndex = groupNum;
  } else if (NowPhase().goldIndex == groupNum) {
    Phase().goldIndex = -1;
  }
  EndStep();
  PlayEvent(EventType::Art_Change);
  return true;
}

bool MapToolManager::IsGoldIndex(int groupNum) const {
  // The first test keeps the "none" value of -1 from matching a caller that passes -1.
  return groupNum > 0 && NowPhase().goldIndex == groupNum;
}

int MapToolManager::GetCurrentGroupTileCount(int groupNum) const {
  for (const auto& [g, count] : counts_) {
    if (g == groupNum) return count;
  }
  return 0;
}

int MapToolManager::GetGroupTotalMaxSetCount() const {
  long long sum = 0;
  for (int c : NowPhase().groupMaxSetCount) sum += c;
  // Summed in a wider type and clamped, so very large set counts stop at the limit of int instead
  // of wrapping.
  return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

bool MapToolManager::SetStackDirection(int direction) {
  if (direction < 0 || direction > 4) return false;
  BeginStep("SetStackDirection");
  // Choosing the direction already set switches it off: 3 and then 3 again ends at 0. No event is
  // raised, so a caller has to refresh its own display.
  randomDirection_ = direction == randomDirection_ ? 0 : direction;
  EndStep();
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Moving, mirroring, turning

bool MapToolManager::MoveTiles(TileMoveType tileMoveType) {
  int df = 0, dx = 0, dy = 0;
  switch (tileMoveType) {
    case TileMoveType::Up:
      dy = 1;
      break;
    case TileMoveType::Down:
      dy = -1;
      break;
    case TileMoveType::Left:
      dx = -1;
      break;
    case TileMoveType::Right:
      dx = 1;
      break;
    case TileMoveType::FloorUp:
      df = 1;
      break;
    case TileMoveType::FloorDown:
      df = -1;
      break;
    default:
      return false;
  }
  return RekeyStep(
      "MoveTiles",
      [&](const TilePos& pos, const TileData& data) -> std::optional<std::pair<TilePos, TileData>> {
        TilePos to = pos;
        // A coordinate that would overflow refuses the move in the same way as one that leaves the
        // board below.
        if (!Shifted(pos.floor, df, to.floor) || !Shifted(pos.x, dx, to.x) || !Shifted(pos.y, dy, to.y)) {
          return std::nullopt;
        }
        // One tile that cannot move stops all of them, since Rekey gives up on the first refusal.
        // Floors start at 1, x and y at 0.
        if (to.x < 0 || to.y < 0 || to.floor <= 0) return std::nullopt;
        return std::make_pair(to, data);
      },
      true);
}

bool MapToolManager::RekeyStep(std::string_view name, const Mover& move, bool fitFloors) {
  BeginStep(name);
  const bool moved = Rekey(move);
  // The floor limit becomes the highest floor in use: tiles on floors 1 to 3 moved up give 4. A
  // sideways move fits it too, so a limit of 5 with tiles up to floor 2 becomes 2.
  if (moved && fitFloors) {
    int top = 1;
    for (const auto& [pos, data] : NowPhase().map) top = std::max(top, pos.floor);
    Phase().maxFloor = top;
    // The floor being edited stays one of the board's floors.
    floor_ = std::clamp(floor_, 1, top);
  }
  // After a refused move the step is empty and EndStep drops it.
  EndStep();
  if (moved) PlayEvent(EventType::Map_Open);
  return moved;
}

bool MapToolManager::MirrorVertical() {
  const int edge = ReflectEdge(NowPhase(), session_.level.size, false);
  return RekeyStep(
      "MirrorVertical",
      [edge](const TilePos& pos, const TileData& data) {
        TileData flipped = data;
        // Directions 1 and 3 trade places, as 4 - 1 = 3; the others are unchanged. With an edge of
        // 24 a tile at y 3 goes to 21.
        if (data.direction == 1 || data.direction == 3) flipped.direction = 4 - data.direction;
        return std::optional(std::make_pair(TilePos(pos.floor, pos.x, edge - pos.y, pos.stack), flipped));
      },
      false);
}

bool MapToolManager::MirrorHorizontal() {
  const int edge = ReflectEdge(NowPhase(), session_.level.size, true);
  return RekeyStep(
      "MirrorHorizontal",
      [edge](const TilePos& pos, const TileData& data) {
        TileData flipped = data;
        // Directions 2 and 4 trade places, as 6 - 2 = 4; the others are unchanged.
        if (data.direction == 2 || data.direction == 4) flipped.direction = 6 - data.direction;
        return std::optional(std::make_pair(TilePos(pos.floor, edge - pos.x, pos.y, pos.stack), flipped));
      },
      false);
}

bool MapToolManager::Turn() {
  // A quarter turn clockwise: (x, y) -> (y, edge - x); a pile drawn up is then drawn right, and so on.
  const int edge = ReflectEdge(NowPhase(), session_.level.size, true);
  return RekeyStep(
      "Turn",
      [edge](const TilePos& pos, const TileData& data) {
        TileData turned = data;
        // Steps 1 to 2, 2 to 3 and 3 to 4, and brings 4 back to 1 (4 % 4 + 1). A direction of 0
        // stays 0.
        if (data.direction >= 1 && data.direction <= 4) turned.direction = data.direction % 4 + 1;
        return std::optional(std::make_pair(TilePos(pos.floor, pos.y, edge - pos.x, pos.stack), turned));
      },
      false);
}

// ---------------------------------------------------------------------------------------------------
// Phases and level settings

bool MapToolManager::PhaseChange(bool isNext) {
  MapData& level = session_.level;
  BeginStep("PhaseChange");
  if (isNext) {
    level.SetNextPhase();
  } else if (level.nowPhase > 0) {
    level.SetBeforePhase();
  }
  // Done before the step closes, so the new floor and count table are part of its closing snapshot
  // and redo restores them. Listeners run while the step is open, and an edit they make joins it.
  Reopen();
  EndStep();
  return true;
}

bool MapToolManager::SetDifficulty(int difficulty) {
  if (difficulty < 1 || difficulty > 3) return false;
  BeginStep("SetDifficulty");
  session_.level.difficulty = static_cast<MapData::Difficulty>(difficulty);
  EndStep();
  PlayEvent(EventType::Difficulty_Info_Change);
  return true;
}

bool MapToolManager::SetClearReward(int value) {
  // Any value is taken and no event is raised.
  BeginStep("SetClearReward");
  session_.level.rewardCoin = value;
  EndStep();
  return true;
}

bool MapToolManager::SetExp(const std::vector<int>& exp) {
  BeginStep("SetExp");
  std::vector<int>& list = session_.level.expList;
  list.clear();
  // Signs are dropped, so -5 is stored as 5. INT_MIN has no positive counterpart in int and is
  // stored as INT_MAX.
  for (int v : exp) list.push_back(v == INT_MIN ? INT_MAX : std::abs(v));
  EndStep();
  PlayEvent(EventType::Star_Info_Change);
  return true;
}

const std::vector<int>& MapToolManager::GetExp() const {
  return session_.level.expList;
}

void MapToolManager::SetSelectedArt(const std::string& artSet) {
  // Kept in the session outside the recorded fields, so undo does not bring back an earlier
  // choice.
  session_.selectedArtSet = artSet;
  PlayEvent(EventType::Art_Set_Change);
}

const std::string& MapToolManager::GetSelectedArt() const {
  return session_.selectedArtSet;
}

std::string MapToolManager::GetInfoText() const {
  // Shows the sets the groups ask for beside the sets the tiles make: set counts of 1 and 1 with 5
  // tiles read 2 / 1.7.
  const long long tiles = static_cast<long long>(NowPhase().map.size());
  return "타일 수 : " + std::to_string(tiles) + "   세트 수 : " + std::to_string(GetGroupTotalMaxSetCount()) +
         " / " + SetsOfThree(tiles);
}

// ---------------------------------------------------------------------------------------------------
// Undo and redo

bool MapToolManager::CanUndo() const {
  // Refused while a step or edit group is open, because replaying would change the level
  // underneath the step being recorded.
  return stepDepth_ == 0 && session_.history.CanUndo();
}
bool MapToolManager::CanRedo() const {
  return stepDepth_ == 0 && session_.history.CanRedo();
}

void MapToolManager::ReplayStep(const EditStep& step, bool forwards) {
  MapData& level = session_.level;
  if (forwards) {
    // The phase list must reach its later length first, since an edit may name a phase that the
    // step itself added.
    level.mapList.SetPhase(static_cast<int>(step.after.phases.size()) - 1);
    ApplyTileEdits(level.mapList, step.tiles, true);
    // Brings counts_ back as well, which is why ApplyTileEdits does no counting. It comes before
    // the events, so the rules read a finished state.
    SetFields(step.after);
    RaiseChanges(step.before, step.after, step);
  } else {
    // Tiles go before fields here: SetFields may cut off phases the step had added, and their
    // edits must be undone while those boards exist.
    ApplyTileEdits(level.mapList, step.tiles, false);
    SetFields(step.before);
    RaiseChanges(step.after, step.before, step);
  }
}

bool MapToolManager::Undo() {
  if (!CanUndo()) return false;
  // A copy: a listener called while the change is replayed may record a new step, which ends the redo side.
  const EditStep step = *session_.history.TakeUndo();
  ReplayStep(step, false);
  return true;
}

bool MapToolManager::Redo() {
  if (!CanRedo()) return false;
  // Copied for the same reason as in Undo: the pointer leads into the undo list, which a step
  // recorded by a listener would extend.
  const EditStep step = *session_.history.TakeRedo();
  ReplayStep(step, true);
  return true;
}

void MapToolManager::RaiseChanges(const MapToolFields& from, const MapToolFields& to, const EditStep& step) {
  bool rekeyed = false;
  bool tiles = false;
  for (const TileEdit& edit : step.tiles) {
    (edit.kind == TileEdit::Kind::Rekey ? rekeyed : tiles) = true;
  }
  // Each side is read at its own current phase, so after a phase change the two phases are
  // compared with each other.
  const MapToolFields::Phase& a = from.phases[static_cast<std::size_t>(from.nowPhase)];
  const MapToolFields::Phase& b = to.phases[static_cast<std::size_t>(to.nowPhase)];
  const bool phaseMoved = from.nowPhase != to.nowPhase || from.phases.size() != to.phases.size();
  // Re-keying or changing phase touches the whole board, so listeners get the same event as for
  // opening a level. The narrower events still follow where fields differ.
  if (rekeyed || phaseMoved) PlayEvent(EventType::Map_Open);
  if (from.size != to.size) PlayEvent(EventType::BoardSize_Change);
  if (from.floor != to.floor) PlayEvent(EventType::Current_Floor_Change);
  if (a.maxFloor != b.maxFloor) PlayEvent(EventType::Max_Floor_Change);
  if (a.tileArtList != b.tileArtList || a.goldIndex != b.goldIndex) PlayEvent(EventType::Art_Change);
  if (from.selectedGroup != to.selectedGroup) PlayEvent(EventType::Group_Change);
  if (a.groupMaxSetCount != b.groupMaxSetCount) PlayEvent(EventType::Group_Info_Change);
  if (tiles) PlayEvent(EventType::Tile_Change);
  if (from.expList != to.expList) PlayEvent(EventType::Star_Info_Change);
  if (from.difficulty != to.difficulty) PlayEvent(EventType::Difficulty_Info_Change);
}

// ---------------------------------------------------------------------------------------------------
// Events and validation

MapToolManager::ListenerId MapToolManager::AddEvent(EventType type, Listener action) {
  // One counter serves all event types and is not reset here, so an id removed from one list does
  // not come back for another listener.
  const ListenerId id = nextListenerId_++;
  eventList_[type].emplace_back(id, std::move(action));
  return id;
}

void MapToolManager::RemoveEvent(EventType type, ListenerId id) {
  auto it = eventList_.find(type);
  if (it == eventList_.end()) return;
  auto& list = it->second;
  // The type keeps its entry even when its list becomes empty, so PlayEvent goes on checking the
  // rules for it.
  list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& entry) { return entry.first == id; }),
             list.end());
}

void MapToolManager::PlayEvent(EventType type) {
  auto it = eventList_.find(type);
  // A type that was never registered stops here, before the rules are checked; validation
  // therefore depends on someone having listened.
  if (it == eventList_.end()) return;
  // The rules run first so that listeners find the error list up to date. CheckError raises
  // Error_List_Changed itself, and the exclusion keeps the two from calling each other without
  // end.
  if (type != EventType::Error_List_Changed) CheckError(type);
  // A listener may add or remove listeners: call the ones registered now.
  const auto listeners = eventList_[type];
  for (const auto& [id, action] : listeners) {
    if (action) action();
  }
}

void MapToolManager::CheckError(EventType eventType) {
  for (const auto& rule : totalErrorList_) {
    // A rule not due on this event keeps its place in the list or its absence from it, even if its
    // result would now differ.
    if (!rule->IsCheckTiming(eventType)) continue;
    auto at = std::find(currentErrorList_.begin(), currentErrorList_.end(), rule.get());
    const bool listed = at != currentErrorList_.end();
    if (rule->IsNowError()) {
      // Added at the end, so the list shows failures in the order they appeared; a rule that
      // recovers and fails again moves to the back.
      if (!listed) currentErrorList_.push_back(rule.get());
    } else if (listed) {
      currentErrorList_.erase(at);
    }
  }
  // Raised after each check, whether or not the list changed, as the numbers within a message may
  // have.
  PlayEvent(EventType::Error_List_Changed);
}

void MapToolManager::ClearCurrentErrorList() {
  currentErrorList_.clear();
  PlayEvent(EventType::Error_List_Changed);
}

std::string MapToolManager::GetErrorText() const {
  std::string text;
  for (const MapToolError* rule : currentErrorList_) {
    text += rule->IsJustWarning() ? "<color=#FF9400>- " : "<color=#FF0000>- ";
    text += rule->ErrorMessage();
    text += "</color>\n";
  }
  return text;
}

bool MapToolManager::IsNowError() const {
  // Warnings alone give false and so do not hold back saving or play-testing.
  return std::any_of(currentErrorList_.begin(), currentErrorList_.end(),
                     [](const MapToolError* rule) { return !rule->IsJustWarning(); });
}

// ---------------------------------------------------------------------------------------------------
// Play-test, store and clipboard

bool MapToolManager::PlayGame() {
  // Reads the list as the last events left it; the rules are not run again here.
  if (IsNowError()) return false;
  return host_.StartPlayTest(session_.level.ToPacketData());
}

bool MapToolManager::SaveMap() {
  // Saving and loading share this flag, so one request at a time is in flight.
  if (loading_) return false;
  if (IsNowError()) {
    host_.ShowNotice(notice::kSaveWithErrors);
    return false;
  }
  if (store_ == nullptr) {
    host_.ShowNotice(notice::kSaveFail);
    return false;
  }
  // Set before the request is sent: an answer delivered during the call clears the flag, and
  // setting it afterwards would leave it stuck.
  loading_ = true;
  host_.SetLoading(true);
  engine::LifetimeRef alive = lifetime_.Ref();
  GoogleRequestSaveMap::Request(
      *store_, session_.level, [this, alive](std::optional<GoogleResPacketSaveMap> answer) {
        // Tested before any member is touched, because the manager may be destroyed while the
        // request is on its way.
        if (!alive.Alive()) return;
        loading_ = false;
        host_.SetLoading(false);
        host_.ShowNotice(answer && answer->success ? notice::kSaveSuccess : notice::kSaveFail);
      });
  return true;
}

bool MapToolManager::LoadMap(int gid) {
  if (loading_) return false;
  if (store_ == nullptr) {
    host_.ShowNotice(notice::kLoadFail);
    // Without a store an empty level is opened, so the editor still has something to work on,
    // though the call reports false.
    MapOpen(MapData());
    return false;
  }
  loading_ = true;
  host_.SetLoading(true);
  engine::LifetimeRef alive = lifetime_.Ref();
  GoogleRequestLoadMap::Request(*store_, gid, [this, alive](std::optional<GoogleResPacketLoadMap> answer) {
    if (!alive.Alive()) return;
    // Cleared before MapOpen, so a listener on the opening events can start another request.
    loading_ = false;
    host_.SetLoading(false);
    if (answer && answer->success) {
      // A successful answer without a level, or with one that cannot be read, is turned into a
      // failure that the test below handles.
      auto level = answer->data ? MapData::FromPacket(&*answer->data)
                                : puzzle::LevelTextResult<MapData>::Fail("the answer holds no level");
      if (!level) {
        host_.ShowNotice(notice::kLoadFail);  // the level being edited stays
        return;
      }
      MapOpen(std::move(level).value());
      return;
    }
    host_.ShowNotice(notice::kLoadFail);
    // A missing or unsuccessful answer opens an empty level in place of the current one and clears
    // its history, unlike an answer whose level cannot be read.
    MapOpen(MapData());
  });
  return true;
}

bool MapToolManager::CopyMap() {
  // A missing clipboard skips building the text and gives the same notice as a failed copy.
  const bool copied =
      clipboard_ != nullptr && clipboard_->SetText(MapPacketToJson(session_.level.ToPacketData()));
  host_.ShowNotice(copied ? notice::kCopySuccess : notice::kCopyFail);
  return copied;
}

bool MapToolManager::PasteMap() {
  // Each stage passes emptiness on, so no clipboard, no text, text that is not a level object and
  // a packet that cannot be read all end in the same notice, with the open level untouched.
  std::optional<std::string> text = clipboard_ != nullptr ? clipboard_->GetText() : std::nullopt;
  std::optional<puzzle::MapPacketData> packet = text ? MapPacketFromJson(*text) : std::nullopt;
  auto level = packet ? MapData::FromPacket(&*packet) : puzzle::LevelTextResult<MapData>::Fail("no level");
  if (!level) {
    host_.ShowNotice(notice::kPasteFail);
    return false;
  }
  MapData pasted = std::move(level).value();
  pasted.gid = session_.level.gid;  // the pasted content takes the open level's number
  // Opening clears the history, so a paste cannot be undone.
  MapOpen(std::move(pasted));
  return true;
}

}  // namespace croptangle::map_tool
