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

// One event for the collector's store. `eventId` is the sender's id of the event (empty: none); an event
// whose id is already stored is not stored again, so a batch sent twice after a crash is stored once.
struct CollectedEvent {
  std::string eventId;
  std::string deviceId;
  std::string eventName;
  std::int64_t time = 0;  // when it happened, seconds since 1970 (the receiving time when the sender gave none)
  std::string body;       // the event as received, without the collector token
};

struct StoredEvent {
  std::int64_t id = 0;
  std::int64_t receivedAt = 0;
  CollectedEvent event;
};

struct StoredLevel {
  std::string packet;  // the level packet as JSON
};

// A device's player: its number and the hash of the secret issued at its first login (empty for a record
// made before secrets were issued: it gets one at its next login).
struct DeviceRecord {
  int uid = 0;
  std::string secretHash;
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

  // The device's player; a record with uid 0 when the device has none. None when the store failed.
  std::optional<DeviceRecord> FindDevice(const std::string& deviceId);
  // The player `uid` when it was issued to `deviceId`; uid 0 otherwise. None when the store failed.
  std::optional<DeviceRecord> FindPlayer(int uid, const std::string& deviceId);
  // A new player for the device with the hash of its secret. Its uid, 0 when the device already had one
  // (another login came first), none when the store failed.
  std::optional<int> AddDevice(const std::string& deviceId, const std::string& secretHash);
  // Gives a player without a secret the hash of one. False when it already had one or the store failed.
  bool SetSecretIfNone(int uid, const std::string& secretHash);

  // A stored report ("game/start", "game/end", "subgame/..."); the body is kept as received.
  bool AddReport(const std::string& path, int uid, int level, const std::string& body);
  // A snapshot of a failed board; returns its id.
  std::optional<int> AddSnapShot(int uid, int level, int date, const std::string& body);
  std::vector<StoredSnapShot> SnapShotPage(int level, int date, int offset, int limit);
  std::optional<StoredSnapShot> SnapShotById(int id);

  bool SaveLevel(int gid, const std::string& packet, const std::string& stats);
  std::optional<StoredLevel> LoadLevel(int gid);

  // Stores the events in one transaction, skipping those whose id is already stored. Returns how many were
  // new, or none when the store failed (then none was stored).
  std::optional<int> AddEvents(const std::vector<CollectedEvent>& events);
  // Stored events, oldest first: with that name (empty: any) and a time in [from, to], at most `limit`.
  std::vector<StoredEvent> Events(const std::string& name, std::int64_t from, std::int64_t to, int limit);

 private:
  // Brings the schema to this build's version; an error text, empty on success.
  std::string Migrate();

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

}  // namespace croptangle::server
