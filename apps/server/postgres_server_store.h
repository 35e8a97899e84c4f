// The PostgreSQL back end of the server store (libpq): a pool of connections, each with every statement
// prepared once, and versioned migrations that any number of server processes may run at once.
#pragma once

#include <string>
#include <vector>

#include "idle_connections.h"
#include "server_store.h"

struct pg_conn;

namespace croptangle::server {

class PostgresServerStore final : public ServerStore {
 public:
  PostgresServerStore() = default;
  ~PostgresServerStore() override;
  PostgresServerStore(const PostgresServerStore&) = delete;
  PostgresServerStore& operator=(const PostgresServerStore&) = delete;

  // Connects `connections` times to the database at `uri` (a libpq connection URI) and brings its schema
  // to this build's version. An error text, empty on success; it never holds the password.
  std::string Open(const std::string& uri, int connections);

  int SchemaVersion() override;
  std::optional<DeviceRecord> FindDevice(const std::string& deviceId) override;
  std::optional<DeviceRecord> FindPlayer(int uid, const std::string& deviceId) override;
  std::optional<int> AddDevice(const std::string& deviceId, const std::string& secretHash) override;
  bool SetSecretIfNone(int uid, const std::string& secretHash) override;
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

  class Lease;

 private:
  pg_conn* Acquire();
  void Release(pg_conn* connection);
  // A fresh connection with every statement prepared; null (and `error` set) when that failed.
  pg_conn* Connect(std::string& error);

  std::string uri_;
  IdleConnections<pg_conn> idle_;
  std::vector<pg_conn*> all_;
};

}  // namespace croptangle::server
