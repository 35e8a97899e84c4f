// The SQLite back end of the server store: one file, one connection shared by the workers, reports of
// concurrent requests committed together.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "server_store.h"

struct sqlite3;

namespace croptangle::server {

class SqliteServerStore final : public ServerStore {
 public:
  SqliteServerStore() = default;
  ~SqliteServerStore() override;
  SqliteServerStore(const SqliteServerStore&) = delete;
  SqliteServerStore& operator=(const SqliteServerStore&) = delete;

  // Opens (or creates) the file and brings its schema to this build's version. An error text, empty on
  // success. ":memory:" opens a database in memory.
  std::string Open(const std::string& path);

  int SchemaVersion() override;
  std::optional<DeviceRecord> FindDevice(const std::string& deviceId) override;
  std::optional<DeviceRecord> FindPlayer(int uid, const std::string& deviceId) override;
  std::optional<int> AddDevice(const std::string& deviceId, const std::string& secretHash) override;
  bool SetSecretIfNone(int uid, const std::string& secretHash) override;
  // Reports that arrive while another commit is under way wait for it and then go in one transaction
  // together (one fsync for all); each call returns once its row is committed.
  bool AddReport(const std::string& path, int uid, int level, const std::string& body) override;
  std::optional<int> AddSnapShot(int uid, int level, int date, const std::string& body) override;
  std::vector<StoredSnapShot> SnapShotPage(int level, int date, int offset, int limit) override;
  std::optional<StoredSnapShot> SnapShotById(int id) override;
  bool SaveLevel(int gid, const std::string& packet, const std::string& stats) override;
  std::optional<StoredLevel> LoadLevel(int gid) override;
  std::optional<int> AddEvents(const std::vector<CollectedEvent>& events) override;
  std::vector<StoredEvent> Events(const std::string& name, std::int64_t from, std::int64_t to,
                                  int limit) override;

 private:
  struct PendingReport;
  // Brings the schema to this build's version; an error text, empty on success.
  std::string Migrate();
  // Writes the reports in one transaction (the caller holds mutex_); false when it was rolled back.
  bool CommitReports(const std::vector<PendingReport*>& batch);

  std::mutex mutex_;  // the connection
  sqlite3* db_ = nullptr;

  std::mutex queueMutex_;  // the reports waiting for the next commit
  std::condition_variable committed_;
  std::vector<PendingReport*> queue_;
  bool committing_ = false;
};

}  // namespace croptangle::server
