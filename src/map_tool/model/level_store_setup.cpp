// The editor's choice of level store, and the built-in levels an embedded store starts with.
#include "map_tool/model/level_store_setup.h"

#include "design_data/map_data_manager.h"
#include "map_tool/model/http_level_store.h"

namespace croptangle::map_tool {

// Chooses the level store by one configuration value: a non-empty address gives the HTTP store, an
// empty one the embedded store. `error` is handed to the embedded branch alone, so choosing the
// HTTP store leaves it as the caller set it.
std::unique_ptr<LevelStoreTransport> OpenLevelStore(const engine::Config& config,
                                                    const engine::DataFolder& folder,
                                                    engine::HttpClient& http,
                                                    const EmbeddedLevelStore::SeedLevels& seed,
                                                    std::string* error) {
  const std::string url = config.GetString(kLevelStoreUrlKey);
  if (!url.empty()) return std::make_unique<HttpLevelStore>(http, url);
  return EmbeddedLevelStore::Open(folder.File(EmbeddedLevelStore::kFileName), seed, error);
}

std::vector<puzzle::MapPacketData> IndexedLevels() {
  std::vector<puzzle::MapPacketData> levels;
  // The key is dropped and the levels keep the order in which the index yields them.
  for (const auto& [gid, level] : design_data::MapDataManager::GetMapList()) levels.push_back(level);
  return levels;
}

}  // namespace croptangle::map_tool
