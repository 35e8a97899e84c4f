// The data folder's preference store, opened for this process alone: the instance lock, then the store.
#pragma once

#include <filesystem>
#include <memory>

#include "engine/base/instance_lock.h"
#include "engine/base/sqlite_preference_store.h"
#include "engine/base/status.h"

namespace croptangle::engine {

struct DataStore {
  InstanceLock lock;  // declared first: released after the store is closed
  std::unique_ptr<SqlitePreferenceStore> store;
};

// Takes the folder's instance lock and opens <folder>/preferences.db (waiting out another connection's lock
// for up to `waitMs`). On failure `inUse` tells whether another process holds the folder or the database
// (callers exit with 2 then, and with 1 otherwise); nothing in the folder has been changed. A folder where no
// lock file can be made is used without the lock, with a warning.
Status OpenDataStore(const std::filesystem::path& folder, DataStore& out, bool& inUse,
                     int waitMs = SqlitePreferenceStore::kDefaultOpenWaitMs);

}  // namespace croptangle::engine
