// The index of playable levels by level number, built from the level table.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "design_data/spec_data.h"

namespace croptangle::design_data {

// Why a level row cannot be played: its level text does not read, or its first phase holds no tile (the
// player would be left on an empty board). None when the level can be played; empty slots are not levels.
std::optional<std::string> LevelRowProblem(const MapPacketData& row);

// A static holder, as every scene looks levels up by number; Reset() empties it for tests.
class MapDataManager {
 public:
  // Builds the index afresh: every level row whose gid is at most "MAX_LEVEL" (the option map, default
  // 200) goes in under its gid, skipping empty slots; of two rows with the same gid the first is kept (and
  // the second logged). A row that cannot be played (LevelRowProblem) is left out with a log line naming
  // it, so the lobby never offers it. UpdateMapData(specMap) does the same after the server inserted
  // levels.
  static void InitMapDataList(const std::vector<MapPacketData>& specMap);
  static void InitMapDataList(const std::vector<MapPacketData>& specMap, int maxLevel);
  static void UpdateMapData(const std::vector<MapPacketData>& specMap);

  // A copy of the level row, or none. A copy, so that a later rebuild cannot invalidate what a caller holds.
  static std::optional<MapPacketData> GetMapData(int gid);
  // The level numbers of the index, ascending.
  static std::vector<int> GetAllLevelGIDList();
  // The highest level number of the index; 0 when it is empty.
  static int GetLastGID() { return lastGID; }
  static const std::map<int, MapPacketData>& GetMapList() { return mapList; }
  static void Reset();

 private:
  static inline std::map<int, MapPacketData> mapList;
  static inline int lastGID = 0;
};

}  // namespace croptangle::design_data
