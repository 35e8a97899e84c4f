// The game server's storage interface: players, play and mini-game reports, snapshots, levels, collector
// events and the saved-games accounts and slots, with an SQLite and a PostgreSQL back end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// A saved-games account: its id (0: none) and the salted hash of its password.
struct CloudAccount {
  std::int64_t id = 0;
  std::string passwordHash;
};

// One saved-games slot of an account.
struct CloudSlot {
  std::string description;
  double playedSeconds = 0;
  std::int64_t version = 0;  // 0: never written
  std::string data;          // the bytes as hex
};

// The server's storage, behind which SQLite (one file, the default) or PostgreSQL (any number of server
// processes over one database) keeps the data. Every call is safe from any worker thread; values reach the
// database only as statement parameters.
class ServerStore {
 public:
  virtual ~ServerStore() = default;

  // The schema version this build brings a database to, and the version the opened database now has.
  virtual int SchemaVersion() = 0;

  // The device's player; a record with uid 0 when the device has none. None when the store failed.
  virtual std::optional<DeviceRecord> FindDevice(const std::string& deviceId) = 0;
  // The player `uid` when it was issued to `deviceId`; uid 0 otherwise. None when the store failed.
  virtual std::optional<DeviceRecord> FindPlayer(int uid, const std::string& deviceId) = 0;
  // A new player for the device with the hash of its secret. Its uid, 0 when the device already had one
  // (another login came first), none when the store failed.
  virtual std::optional<int> AddDevice(const std::string& deviceId, const std::string& secretHash) = 0;
  // Gives a player without a secret the hash of one. False when it already had one or the store failed.
  virtual bool SetSecretIfNone(int uid, const std::string& secretHash) = 0;

  // A stored report ("game/start", "game/end", "subgame/..."). True only once the row is durable.
  virtual bool AddReport(const std::string& path, int uid, int level, const std::string& body) = 0;
  // A snapshot of a failed board; returns its id.
  virtual std::optional<int> AddSnapShot(int uid, int level, int date, const std::string& body) = 0;
  virtual std::vector<StoredSnapShot> SnapShotPage(int level, int date, int offset, int limit) = 0;
  virtual std::optional<StoredSnapShot> SnapShotById(int id) = 0;

  // Saves a level (the newest version, which LoadLevel answers, and a row in its version history).
  virtual bool SaveLevel(int gid, const std::string& packet, const std::string& stats) = 0;
  virtual std::optional<StoredLevel> LoadLevel(int gid) = 0;

  // Stores the events in one transaction, skipping those whose id is already stored. Returns how many were
  // new, or none when the store failed (then none was stored).
  virtual std::optional<int> AddEvents(const std::vector<CollectedEvent>& events) = 0;
  // Stored events, oldest first: with that name (empty: any) and a time in [from, to], at most `limit`.
  virtual std::vector<StoredEvent> Events(const std::string& name, std::int64_t from, std::int64_t to,
                                          int limit) = 0;

  // The saved-games account of that name; id 0 when there is none. None when the store failed.
  virtual std::optional<CloudAccount> FindCloudAccount(const std::string& name) = 0;
  // A new account; its id, 0 when the name was taken meanwhile, none when the store failed.
  virtual std::optional<std::int64_t> AddCloudAccount(const std::string& name, const std::string& passwordHash) = 0;
  // A session of the account, kept by the hash of its token until `expiresAt` (a token already stored is
  // kept as it is). Expired sessions go on the way.
  virtual bool AddCloudSession(const std::string& tokenHash, std::int64_t account, std::int64_t expiresAt) = 0;
  // The account of a session still live at `now`; 0 when the token is unknown or expired; none when the
  // store failed.
  virtual std::optional<std::int64_t> CloudSessionAccount(const std::string& tokenHash, std::int64_t now) = 0;
  // The slot; version 0 when never written; none when the store failed.
  virtual std::optional<CloudSlot> FindCloudSlot(std::int64_t account, const std::string& name) = 0;
  // Stores `slot` (with its own version) when the stored slot's version is still `expectedVersion` (0: never
  // written), in one statement, so that writers on any number of servers cannot both win. True when
  // written, false when another write came first, none when the store failed.
  virtual std::optional<bool> PutCloudSlot(std::int64_t account, const std::string& name,
                                           std::int64_t expectedVersion, const CloudSlot& slot) = 0;
};

// "postgresql://..." or "postgres://..." (a libpq connection URI) opens PostgreSQL with a pool of
// `connections`; anything else is an SQLite file. The schema is brought to this build's version on the
// way. None, with `error` set, when the database cannot be opened or migrated.
std::unique_ptr<ServerStore> OpenServerStore(const std::string& where, int connections, std::string& error);
bool IsPostgresAddress(const std::string& where);

}  // namespace croptangle::server
