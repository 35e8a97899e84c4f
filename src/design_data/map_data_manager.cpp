// Building and reading the level index.
#include "design_data/map_data_manager.h"

#include "design_data/options/option_data_manager.h"
#include "engine/base/logging.h"
#include "puzzle/map_data.h"

namespace croptangle::design_data {

std::optional<std::string> LevelRowProblem(const MapPacketData& row) {
  auto level = puzzle::MapData::FromPacket(&row);
  if (!level) return "its level text does not read: " + level.error();
  // The play starts on the first phase; an empty phase after a filled one is how the editor writes a level
  // that uses fewer phases than it offers.
  const auto& phases = level.value().mapList.maps;
  if (phases.empty() || phases.front().map.empty()) return std::string("its first phase holds no tile");
  return std::nullopt;
}

void MapDataManager::InitMapDataList(const std::vector<MapPacketData>& specMap) {
  InitMapDataList(specMap, OptionDataManager::GetMAXLEVEL());
}

void MapDataManager::InitMapDataList(const std::vector<MapPacketData>& specMap, int maxLevel) {
  mapList.clear();
  for (const auto& row : specMap) {
    if (IsEmptyMapSlot(row) || row.gid > maxLevel) continue;
    if (mapList.count(row.gid) == 0) {
      if (auto problem = LevelRowProblem(row)) {
        engine::LogError("level table: level {} is left out, {}", row.gid, *problem);
        continue;
      }
    }
    if (!mapList.try_emplace(row.gid, row).second) {
      engine::LogWarn("level table: level {} appears twice; the first row is used", row.gid);
    }
  }
  lastGID = mapList.empty() ? 0 : mapList.rbegin()->first;
}

void MapDataManager::UpdateMapData(const std::vector<MapPacketData>& specMap) {
  Reset();
  InitMapDataList(specMap);  // builds a fresh index
}

std::optional<MapPacketData> MapDataManager::GetMapData(int gid) {
  auto it = mapList.find(gid);
  if (it == mapList.end()) return std::nullopt;
  return it->second;
}

std::vector<int> MapDataManager::GetAllLevelGIDList() {
  std::vector<int> gids;
  gids.reserve(mapList.size());
  for (const auto& [gid, row] : mapList) gids.push_back(gid);
  return gids;
}

void MapDataManager::Reset() {
  mapList.clear();
  lastGID = 0;
}

}  // namespace croptangle::design_data
