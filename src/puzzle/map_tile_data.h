// MapTileData (one phase board) and MapListData (the phases of a level in play order).
#pragma once

#include <string>
#include <vector>

#include "puzzle/tile_map.h"

namespace croptangle::puzzle {

struct MapTileData {
  int maxFloor = 1;
  int goldIndex = -1;                 // 1-based gold group; 0 or less: no gold group
  std::vector<int> tileArtList;       // entry g - 1 belongs to group g
  std::vector<int> groupMaxSetCount;  // entry g - 1: sets of three of group g
  TileMap map;

  // The phase text: "maxFloor|goldIndex|arts|setCounts|tiles".
  std::string MakeStringData() const;

  // Same fields and the same tiles (in any order).
  bool SameBoard(const MapTileData& other) const {
    return maxFloor == other.maxFloor && goldIndex == other.goldIndex && tileArtList == other.tileArtList &&
           groupMaxSetCount == other.groupMaxSetCount && map.SameTiles(other.map);
  }
};

struct MapListData {
  std::vector<MapTileData> maps;

  // The board at `phase`, or nullptr past the end.
  const MapTileData* GetMap(int phase) const;
  MapTileData* GetMap(int phase);

  // Appends empty boards until index `phase` exists.
  void SetPhase(int phase);

  // The level text: phases with tiles joined by "@" (an empty phase writes nothing).
  std::string MakeStringData() const;
};

}  // namespace croptangle::puzzle
