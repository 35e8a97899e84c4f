// The local game server's storage: players, play and mini-game reports, snapshots, levels and collector
// events in one SQLite file, reached only through parameterised statements.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace croptangle::server {

struct StoredSnapShot {
  int id = 0;
  std::string body;  // the SnapShot packet as JSON, without its id
};

struct StoredLevel {
  std::string packet;  // the level packet as JSON
};

// One connection shared by the server's worker threads; every call is serialised by a mutex.
class ServerStore {
 public:
  ServerStore() = default;
  ~ServerStore();
  ServerStore(const ServerStore&) = delete;
  ServerStore& operator=(const ServerStore&) = delete;

  // Opens (or creates) the database and its schema. Returns an error text, empty on success.
  std::string Open(const std::string& path);

  // The player number bound to the device, created on the first login. None when the store failed.
  std::optional<int> LoginDevice(const std::string& deviceId);
  // True when `uid` was issued to `deviceId`.
  bool UidBelongsToDevice(int uid, const std::string& deviceId);

  // A stored report ("game/start", "game/end", "subgame/..."); the body is kept as received.
  bool AddReport(const std::string& path, int uid, int level, const std::string& body);
  // A snapshot of a failed board; returns its id.
  std::optional<int> AddSnapShot(int uid, int level, int date, const std::string& body);
  std::vector<StoredSnapShot> SnapShotPage(int level, int date, int offset, int limit);
  std::optional<StoredSnapShot> SnapShotById(int id);

  bool SaveLevel(int gid, const std::string& packet, const std::string& stats);
  std::optional<StoredLevel> LoadLevel(int gid);

  bool AddEvent(const std::string& deviceId, const std::string& eventName, const std::string& body);

 private:
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

}  // namespace croptangle::server
