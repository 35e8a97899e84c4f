// MapData: a level as played or edited: its record fields, its phases, the current phase and the editing
// operations the level editor calls on the current phase.
#pragma once

#include <vector>

#include "puzzle/result.h"
#include "puzzle/map_packet_data.h"
#include "puzzle/map_tile_data.h"

namespace croptangle::puzzle {

class MapData {
 public:
  // Stored numbers: keep them.
  enum class Difficulty : int { EASY = 1, NORMAL = 2, HARD = 3 };

  static constexpr float STACK_TILE_DIS = 15.5f;

  int gid = 0;
  Difficulty difficulty = Difficulty::EASY;
  int size = 13;
  int rewardCoin = 1000;
  std::vector<int> expList = {0, 0, 0};
  int nowPhase = 0;
  MapListData mapList;

  // A new level for the editor: one empty phase.
  MapData();

  // A level from its table record: no phases when `maps` is empty; a refused level text fails.
  // A null record gives the defaults with no phases.
  static LevelTextResult<MapData> FromPacket(const MapPacketData* packet);
  // A level that is only a level text (gid 0, default record fields).
  static LevelTextResult<MapData> FromLevelText(std::string_view text);

  // The table record of this level: id and gid = gid, exp and maps written back as texts.
  MapPacketData ToPacketData() const;

  // ---- phases ----
  MapTileData* NowMap() { return mapList.GetMap(nowPhase); }
  const MapTileData* NowMap() const { return mapList.GetMap(nowPhase); }
  void SetNextPhase();
  void SetBeforePhase();
  void SetPhaseCount(int phase) { nowPhase = phase; }
  bool IsRemainPhase(int nextPhase) const;

  // ---- the current board's fields (a phase must exist) ----
  TileMap& map() { return Now().map; }
  int maxFloor() const { return Now().maxFloor; }
  int goldIndex() const { return Now().goldIndex; }
  void setGoldIndex(int goldIndex) { Now().goldIndex = goldIndex; }
  const std::vector<int>& tileArts() const { return Now().tileArtList; }
  std::vector<int>& groupMaxSetCount() { return Now().groupMaxSetCount; }

  // ---- queries and editing of the current board ----
  bool IsTileExist(const TilePos& pos) const;
  // The stack index a new tile on top of the pile at pos would take (0 for an empty cell).
  int LastStackIndex(const TilePos& pos) const;
  bool IsValidPos(const TilePos& pos) const;
  bool AddTileArts(int artNum);
  bool RemoveTileArts(int artNum);
  // Trims or pads the set counts to one per listed art.
  void SetGroupCount();
  void ChangeMaxFloor(int newMaxFloor);
  // Resizes the editing grid, shifting the current board's tiles to stay centred.
  void ChangeSize(int newSize);

  // The covering neighbourhood of pos on `floor` (stack 0), in the fixed order the rules walk it.
  static std::vector<TilePos> GetRelatedTile(const TilePos& pos, int floor);

 private:
  MapTileData& Now();
  const MapTileData& Now() const;
};

}  // namespace croptangle::puzzle
