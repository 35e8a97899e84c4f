// Opening the data folder's preference store under the instance lock.
#include "engine/base/data_store.h"

#include <system_error>

#include "engine/base/logging.h"

namespace croptangle::engine {

// Takes the folder's instance lock, then opens the SQLite preference store in it. When another
// process holds the lock, the call ends before the database is touched; when no lock can be made,
// it goes on with a warning.
Status OpenDataStore(const std::filesystem::path& folder, DataStore& out, bool& inUse, int waitMs) {
  inUse = false;
  Status status;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);  // a fresh folder needs to exist before its lock file
  switch (InstanceLock::Acquire(folder, out.lock, &status)) {
    case InstanceLock::Outcome::Held:
      break;
    case InstanceLock::Outcome::InUse:
      inUse = true;
      return status;
    case InstanceLock::Outcome::Unavailable:
      LogWarn("{}; the data folder is used without the instance lock", status.error());
      break;
  }
  bool recovered = false;
  SqlitePreferenceStore::OpenFailure failure{};
  out.store = SqlitePreferenceStore::OpenOrRecover(folder / kPreferenceFileName, &status, &recovered, &failure,
                                                   waitMs);
  if (!out.store) {
    // The database can be busy even after the lock step, for example when that step was passed
    // without a lock, so this case also counts as in use.
    inUse = failure == SqlitePreferenceStore::OpenFailure::Busy;
    return Status::Error("cannot open the preference store: " + status.error());
  }
  if (recovered) LogWarn("the preference store was not a database and was moved aside; a new one was started");
  return Status::Ok();
}

}  // namespace croptangle::engine
