// Which level store the editor uses: the address from configuration, else the embedded store.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/config.h"
#include "engine/base/data_folder.h"
#include "engine/base/http_client.h"
#include "map_tool/model/embedded_level_store.h"

namespace croptangle::map_tool {

// The configuration key of the level store's address (CROPTANGLE_LEVELSTORE_URL in the environment).
inline constexpr const char* kLevelStoreUrlKey = "levelStore.url";

// An HTTP store at the configured address (`http` must outlive it), or, when none is configured, the
// embedded store in the data folder, seeded from `seed` on its first use. Nothing, with `error` set, when the
// embedded store cannot be opened.
std::unique_ptr<LevelStoreTransport> OpenLevelStore(const engine::Config& config,
                                                    const engine::DataFolder& folder,
                                                    engine::HttpClient& http,
                                                    const EmbeddedLevelStore::SeedLevels& seed,
                                                    std::string* error);

// The levels of the level index (MapDataManager), for seeding the embedded store.
std::vector<puzzle::MapPacketData> IndexedLevels();

}  // namespace croptangle::map_tool
