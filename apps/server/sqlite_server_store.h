// The SQLite back end of the server store: one file, one writing connection shared by the workers, a few
// reading connections beside it (WAL lets them read while a commit syncs), each connection keeping its
// prepared statements, and reports of concurrent requests committed together.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "idle_connections.h"
#include "server_store.h"

struct sqlite3;

namespace croptangle::server {

class SqliteServerStore final : public ServerStore {
 public:
  SqliteServerStore();
  ~SqliteServerStore() override;
  SqliteServerStore(const SqliteServerStore&) = delete;
  SqliteServerStore& operator=(const SqliteServerStore&) = delete;

  // Opens (or creates) the file and brings its schema to this build's version. An error text, empty on
  // success. ":memory:" opens a database in memory (read through the writing connection: a second
  // connection would see another database). `readers` is the count of reading connections.
  std::string Open(const std::string& path, int readers = 4);

  int SchemaVersion() override;
  std::optional<DeviceRecord> FindDevice(const std::string& deviceId) override;
  std::optional<DeviceRecord> FindPlayer(int uid, const std::string& deviceId) override;
  std::optional<int> AddDevice(const std::string& deviceId, const std::string& secretHash) override;
  bool SetSecretIfNone(int uid, const std::string& secretHash) override;
  // Reports that arrive while another commit is under way wait for it and then go in one transaction
  // together (one fsync for all); each call returns once its row is committed. When the last commit carried
  // more reports than are waiting now, the next one waits a little (at most half the last commit's time) for
  // the clients just answered to send their next report, so that concurrent clients keep sharing one sync
  // instead of splitting into two groups that take turns.
  bool AddReport(const std::string& path, int uid, int level, const std::string& body) override;
  std::optional<int> AddSnapShot(int uid, int level, int date, const std::string& body) override;
  std::vector<StoredSnapShot> SnapShotPage(int level, int date, int offset, int limit) override;
  std::optional<StoredSnapShot> SnapShotById(int id) override;
  bool SaveLevel(int gid, const std::string& packet, const std::string& stats) override;
  std::optional<StoredLevel> LoadLevel(int gid) override;
  std::optional<int> AddEvents(const std::vector<CollectedEvent>& events) override;
  std::vector<StoredEvent> Events(const std::string& name, std::int64_t from, std::int64_t to,
                                  int limit) override;
  std::optional<CloudAccount> FindCloudAccount(const std::string& name) override;
  std::optional<std::int64_t> AddCloudAccount(const std::string& name, const std::string& passwordHash) override;
  bool AddCloudSession(const std::string& tokenHash, std::int64_t account, std::int64_t expiresAt) override;
  std::optional<std::int64_t> CloudSessionAccount(const std::string& tokenHash, std::int64_t now) override;
  std::optional<CloudSlot> FindCloudSlot(std::int64_t account, const std::string& name) override;
  std::optional<bool> PutCloudSlot(std::int64_t account, const std::string& name, std::int64_t expectedVersion,
                                   const CloudSlot& slot) override;

 private:
  struct PendingReport;
 public:
  struct Connection;
  class ReadLease;

 private:
  // Brings the schema to this build's version; an error text, empty on success.
  std::string Migrate();
  // Writes the reports in one transaction (the caller holds mutex_); false when it was rolled back.
  bool CommitReports(const std::vector<PendingReport*>& batch);

  std::mutex mutex_;  // the writing connection
  std::unique_ptr<Connection> writer_;

  std::vector<std::unique_ptr<Connection>> readers_;
  IdleConnections<Connection> idleReaders_;

  std::mutex queueMutex_;  // the reports waiting for the next commit
  std::condition_variable committed_;
  std::condition_variable arrived_;
  std::vector<PendingReport*> queue_;
  bool committing_ = false;
  bool gathering_ = false;
  std::size_t lastRound_ = 0;  // reports of the last commit and those that queued while it ran
  std::chrono::steady_clock::duration lastCommit_{};
};

}  // namespace croptangle::server
