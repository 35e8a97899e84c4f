// The SQLite back end of the server store: versioned schema, statements prepared once per connection.
#include "sqlite_server_store.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include <sqlite3.h>

namespace croptangle::server {

namespace {

// Versioned migrations: entry i brings the schema from version i to i + 1 (PRAGMA user_version). A file
// made before versions were kept holds version 0 and the tables of the first step, which it creates only
// where missing.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE IF NOT EXISTS players (
  uid INTEGER PRIMARY KEY AUTOINCREMENT,
  device_id TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS reports (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  path TEXT NOT NULL,
  uid INTEGER NOT NULL,
  level INTEGER NOT NULL,
  received_at INTEGER NOT NULL,
  body TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS snapshots (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  uid INTEGER NOT NULL,
  level INTEGER NOT NULL,
  date INTEGER NOT NULL,
  received_at INTEGER NOT NULL,
  body TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS snapshots_by_level_date ON snapshots (level, date, id);
CREATE TABLE IF NOT EXISTS levels (
  gid INTEGER PRIMARY KEY,
  packet TEXT NOT NULL,
  stats TEXT NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS events (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  device_id TEXT NOT NULL,
  event_name TEXT NOT NULL,
  received_at INTEGER NOT NULL,
  body TEXT NOT NULL
);
)sql",
    // The hash of each device's secret; NULL for players made before, until their next login.
    "ALTER TABLE players ADD COLUMN secret_hash TEXT;",
    // Every saved version of a level with its time; levels holds the newest one, which getMap answers.
    "CREATE TABLE IF NOT EXISTS level_versions (version INTEGER PRIMARY KEY AUTOINCREMENT, "
    "gid INTEGER NOT NULL, packet TEXT NOT NULL, stats TEXT NOT NULL, saved_at INTEGER NOT NULL);",
    // The saved-games accounts, their sessions (by the hash of the token) and slots.
    R"sql(
CREATE TABLE IF NOT EXISTS cloud_accounts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS cloud_sessions (
  token_hash TEXT PRIMARY KEY,
  account INTEGER NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS cloud_sessions_by_expiry ON cloud_sessions (expires_at);
CREATE TABLE IF NOT EXISTS cloud_slots (
  account INTEGER NOT NULL,
  name TEXT NOT NULL,
  description TEXT NOT NULL,
  played_seconds REAL NOT NULL,
  version INTEGER NOT NULL,
  data TEXT NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (account, name)
);
)sql",
};

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Files made before the collector kept event ids get the two columns and their indexes (a unique index lets
// any number of rows without an id stand beside each other).
bool AddEventIdColumns(sqlite3* db, char** message) {
  bool hasId = false;
  sqlite3_stmt* info = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA table_info(events)", -1, &info, nullptr) != SQLITE_OK) return false;
  while (sqlite3_step(info) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
    if (name && std::string_view(name) == "event_id") hasId = true;
  }
  sqlite3_finalize(info);
  if (!hasId && sqlite3_exec(db,
                             "ALTER TABLE events ADD COLUMN event_id TEXT;"
                             "ALTER TABLE events ADD COLUMN event_time INTEGER NOT NULL DEFAULT 0;"
                             "UPDATE events SET event_time = received_at;",
                             nullptr, nullptr, message) != SQLITE_OK) {
    return false;
  }
  return sqlite3_exec(db,
                      "CREATE UNIQUE INDEX IF NOT EXISTS events_by_event_id ON events (event_id);"
                      "CREATE INDEX IF NOT EXISTS events_by_name_time ON events (event_name, event_time, id);",
                      nullptr, nullptr, message) == SQLITE_OK;
}

}  // namespace

// One connection to the file and its prepared statements, each prepared on first use and kept until the
// connection closes.
struct SqliteServerStore::Connection {
  sqlite3* db = nullptr;
  std::unordered_map<std::string_view, sqlite3_stmt*> statements;

  ~Connection() {
    for (auto& entry : statements) sqlite3_finalize(entry.second);
    if (db) sqlite3_close(db);
  }
  // The statement of `sql` (a constant of this file, which keys the cache); null when it does not prepare.
  sqlite3_stmt* Prepared(const char* sql) {
    auto found = statements.find(sql);
    if (found != statements.end()) return found->second;
    sqlite3_stmt* stmt = nullptr;
    if (db == nullptr || sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return nullptr;
    }
    statements.emplace(sql, stmt);
    return stmt;
  }
};

namespace {

// A kept statement of a connection for one use: reset, with its bindings cleared, when it goes (which also
// ends the read it held).
class Statement {
 public:
  Statement(SqliteServerStore::Connection& connection, const char* sql) : stmt_(connection.Prepared(sql)) {}
  ~Statement() {
    if (stmt_) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return stmt_ != nullptr; }
  Statement& Bind(int index, std::int64_t value) {
    if (stmt_) ok_ = ok_ && sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK;
    return *this;
  }
  Statement& BindReal(int index, double value) {
    if (stmt_) ok_ = ok_ && sqlite3_bind_double(stmt_, index, value) == SQLITE_OK;
    return *this;
  }
  Statement& Bind(int index, const std::string& value) {
    if (stmt_) {
      ok_ = ok_ && sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                                     SQLITE_TRANSIENT) == SQLITE_OK;
    }
    return *this;
  }
  Statement& BindNull(int index) {
    if (stmt_) ok_ = ok_ && sqlite3_bind_null(stmt_, index) == SQLITE_OK;
    return *this;
  }
  // Ready for the next row of a batch: the last step's state and the bindings go.
  void Reset() {
    if (stmt_) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
    ok_ = true;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return stmt_ && ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  double Real(int column) const { return sqlite3_column_double(stmt_, column); }
  std::string Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = true;
};

bool Exec(sqlite3* db, const char* sql, char** message = nullptr) {
  return sqlite3_exec(db, sql, nullptr, nullptr, message) == SQLITE_OK;
}

// Opens the file with the connection's settings; an error text, empty on success.
std::string OpenConnection(const std::string& path, sqlite3*& db) {
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    std::string error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    db = nullptr;
    return "cannot open " + path + ": " + error;
  }
  sqlite3_busy_timeout(db, 2000);
  return {};
}

}  // namespace

// A connection for reading, for the length of one call: a reading connection of the pool, or the writing
// one (under its lock) when the store has none.
class SqliteServerStore::ReadLease {
 public:
  explicit ReadLease(SqliteServerStore& store) : store_(store) {
    if (store.readers_.empty()) {
      writerLock_ = std::unique_lock(store.mutex_);
      connection_ = store.writer_.get();
    } else {
      connection_ = store.idleReaders_.Take();
    }
  }
  ~ReadLease() {
    if (!writerLock_.owns_lock()) store_.idleReaders_.Put(connection_);
  }
  ReadLease(const ReadLease&) = delete;
  ReadLease& operator=(const ReadLease&) = delete;
  Connection& operator*() const { return *connection_; }

 private:
  SqliteServerStore& store_;
  std::unique_lock<std::mutex> writerLock_;
  Connection* connection_ = nullptr;
};

SqliteServerStore::SqliteServerStore() = default;
SqliteServerStore::~SqliteServerStore() = default;

std::string SqliteServerStore::Open(const std::string& path, int readers) {
  std::lock_guard lock(mutex_);
  if (writer_) return "store already open";
  writer_ = std::make_unique<Connection>();
  if (auto error = OpenConnection(path, writer_->db); !error.empty()) {
    writer_.reset();
    return error;
  }
  sqlite3* db = writer_->db;
  char* message = nullptr;
  // WAL lets a reader (an admin query) run beside the report writes of another process on the same file;
  // synchronous=FULL syncs the log at every commit, so that an acknowledged write survives a crash.
  std::string error;
  // Switching a new file to WAL needs the file to itself; another server opening it at the same moment
  // makes that busy for a moment (the busy handler does not cover it), so it is tried again for a while.
  int rc = SQLITE_BUSY;
  for (int attempt = 0; attempt < 200; ++attempt) {
    sqlite3_free(message);
    message = nullptr;
    rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, &message);
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (rc != SQLITE_OK) {
    error = message ? message : sqlite3_errmsg(db);
  } else {
    error = Migrate();
  }
  sqlite3_free(message);
  // The reading connections, once the schema stands (none for a database in memory).
  for (int i = 0; error.empty() && path != ":memory:" && i < readers; ++i) {
    auto reader = std::make_unique<Connection>();
    error = OpenConnection(path, reader->db);
    if (error.empty() && !Exec(reader->db, "PRAGMA query_only=1;")) error = sqlite3_errmsg(reader->db);
    idleReaders_.Put(reader.get());
    readers_.push_back(std::move(reader));
  }
  if (!error.empty()) {
    readers_.clear();
    idleReaders_.Clear();
    writer_.reset();
    return "cannot prepare " + path + ": " + error;
  }
  return {};
}

std::string SqliteServerStore::Migrate() {
  sqlite3* db = writer_->db;
  constexpr int kVersions = static_cast<int>(std::size(kMigrations));
  char* message = nullptr;
  auto fail = [&] {
    std::string error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    Exec(db, "ROLLBACK;");
    return error;
  };
  // One transaction for reading the version and taking the steps: two servers starting on one file do not
  // both take a step.
  if (!Exec(db, "BEGIN IMMEDIATE;", &message)) return fail();
  int current = 0;
  {
    Statement version(*writer_, "PRAGMA user_version");
    if (version.Step() != SQLITE_ROW) return fail();
    current = static_cast<int>(version.Int(0));
  }
  if (current > kVersions) {
    Exec(db, "ROLLBACK;");
    return "the database has schema version " + std::to_string(current) + ", newer than this server's " +
           std::to_string(kVersions);
  }
  for (int step = current; step < kVersions; ++step) {
    if (!Exec(db, kMigrations[step], &message)) return fail();
  }
  // The collector's id columns: in the same transaction, so that a second server opening the file at the
  // same moment waits and then finds them made.
  if (!AddEventIdColumns(db, &message)) return fail();
  std::string setVersion = "PRAGMA user_version = " + std::to_string(kVersions) + ";";  // a constant
  if (!Exec(db, setVersion.c_str(), &message) || !Exec(db, "COMMIT;", &message)) return fail();
  return {};
}

std::optional<DeviceRecord> SqliteServerStore::FindDevice(const std::string& deviceId) {
  ReadLease connection(*this);
  Statement select(*connection, "SELECT uid, secret_hash FROM players WHERE device_id = ?1");
  int step = select.Bind(1, deviceId).Step();
  if (step == SQLITE_DONE) return DeviceRecord{};
  if (step != SQLITE_ROW || select.Int(0) <= 0 || select.Int(0) > INT32_MAX) return std::nullopt;
  return DeviceRecord{static_cast<int>(select.Int(0)), select.Text(1)};
}

std::optional<DeviceRecord> SqliteServerStore::FindPlayer(int uid, const std::string& deviceId) {
  ReadLease connection(*this);
  Statement select(*connection, "SELECT uid, secret_hash FROM players WHERE uid = ?1 AND device_id = ?2");
  int step = select.Bind(1, uid).Bind(2, deviceId).Step();
  if (step == SQLITE_DONE) return DeviceRecord{};
  if (step != SQLITE_ROW) return std::nullopt;
  return DeviceRecord{static_cast<int>(select.Int(0)), select.Text(1)};
}

std::optional<int> SqliteServerStore::AddDevice(const std::string& deviceId, const std::string& secretHash) {
  std::lock_guard lock(mutex_);
  Statement insert(*writer_,
                   "INSERT OR IGNORE INTO players (device_id, created_at, secret_hash) VALUES (?1, ?2, ?3)");
  if (insert.Bind(1, deviceId).Bind(2, Now()).Bind(3, secretHash).Step() != SQLITE_DONE) return std::nullopt;
  if (sqlite3_changes(writer_->db) == 0) return 0;
  auto uid = sqlite3_last_insert_rowid(writer_->db);
  if (uid <= 0 || uid > INT32_MAX) return std::nullopt;
  return static_cast<int>(uid);
}

bool SqliteServerStore::SetSecretIfNone(int uid, const std::string& secretHash) {
  std::lock_guard lock(mutex_);
  Statement update(*writer_, "UPDATE players SET secret_hash = ?1 WHERE uid = ?2 AND secret_hash IS NULL");
  return update.Bind(1, secretHash).Bind(2, uid).Step() == SQLITE_DONE && sqlite3_changes(writer_->db) == 1;
}

struct SqliteServerStore::PendingReport {
  const std::string* path;
  int uid;
  int level;
  const std::string* body;
  bool done = false;
  bool ok = false;
};

bool SqliteServerStore::AddReport(const std::string& path, int uid, int level, const std::string& body) {
  // Waiting for the clients of the last commit costs at most this, however slow the commits are.
  constexpr auto kMaxGathering = std::chrono::milliseconds(2);
  PendingReport mine{&path, uid, level, &body};
  std::unique_lock queue(queueMutex_);
  queue_.push_back(&mine);
  if (gathering_) arrived_.notify_one();
  while (!mine.done) {
    if (committing_) {
      committed_.wait(queue);
      continue;
    }
    // Lead one commit for everything queued so far (this report included).
    committing_ = true;
    const std::size_t expected = lastRound_;
    if (queue_.size() < expected) {
      gathering_ = true;
      const auto wait = std::min<std::chrono::steady_clock::duration>(lastCommit_ / 2, kMaxGathering);
      arrived_.wait_for(queue, wait, [&] { return queue_.size() >= expected; });
      gathering_ = false;
    }
    std::vector<PendingReport*> batch;
    batch.swap(queue_);
    queue.unlock();
    bool ok = false;
    const auto started = std::chrono::steady_clock::now();
    {
      std::lock_guard lock(mutex_);
      ok = CommitReports(batch);
    }
    const auto spent = std::chrono::steady_clock::now() - started;
    queue.lock();
    lastCommit_ = spent;
    lastRound_ = batch.size() + queue_.size();
    for (auto* report : batch) {
      report->ok = ok;
      report->done = true;
    }
    committing_ = false;
    committed_.notify_all();
  }
  return mine.ok;
}

bool SqliteServerStore::CommitReports(const std::vector<PendingReport*>& batch) {
  sqlite3* db = writer_->db;
  if (!Exec(db, "BEGIN IMMEDIATE")) return false;
  bool ok = true;
  {
    Statement insert(*writer_,
                     "INSERT INTO reports (path, uid, level, received_at, body) VALUES (?1, ?2, ?3, ?4, ?5)");
    const auto now = Now();
    for (auto* r : batch) {
      insert.Reset();
      if (insert.Bind(1, *r->path).Bind(2, r->uid).Bind(3, r->level).Bind(4, now).Bind(5, *r->body).Step() !=
          SQLITE_DONE) {
        ok = false;
        break;
      }
    }
  }
  if (!ok || !Exec(db, "COMMIT")) {
    Exec(db, "ROLLBACK");
    return false;
  }
  return true;
}

int SqliteServerStore::SchemaVersion() {
  ReadLease connection(*this);
  Statement version(*connection, "PRAGMA user_version");
  return version.Step() == SQLITE_ROW ? static_cast<int>(version.Int(0)) : -1;
}

std::optional<int> SqliteServerStore::AddSnapShot(int uid, int level, int date, const std::string& body) {
  std::lock_guard lock(mutex_);
  Statement insert(*writer_,
                   "INSERT INTO snapshots (uid, level, date, received_at, body) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (insert.Bind(1, uid).Bind(2, level).Bind(3, date).Bind(4, Now()).Bind(5, body).Step() != SQLITE_DONE) {
    return std::nullopt;
  }
  auto id = sqlite3_last_insert_rowid(writer_->db);
  if (id <= 0 || id > INT32_MAX) return std::nullopt;
  return static_cast<int>(id);
}

std::vector<StoredSnapShot> SqliteServerStore::SnapShotPage(int level, int date, int offset, int limit) {
  ReadLease connection(*this);
  std::vector<StoredSnapShot> page;
  Statement select(*connection,
                   "SELECT id, body FROM snapshots WHERE level = ?1 AND date = ?2 ORDER BY id LIMIT ?3 OFFSET ?4");
  select.Bind(1, level).Bind(2, date).Bind(3, limit).Bind(4, offset);
  while (select.Step() == SQLITE_ROW) page.push_back({static_cast<int>(select.Int(0)), select.Text(1)});
  return page;
}

std::optional<StoredSnapShot> SqliteServerStore::SnapShotById(int id) {
  ReadLease connection(*this);
  Statement select(*connection, "SELECT id, body FROM snapshots WHERE id = ?1");
  if (select.Bind(1, id).Step() != SQLITE_ROW) return std::nullopt;
  return StoredSnapShot{static_cast<int>(select.Int(0)), select.Text(1)};
}

bool SqliteServerStore::SaveLevel(int gid, const std::string& packet, const std::string& stats) {
  std::lock_guard lock(mutex_);
  const auto now = Now();
  if (!Exec(writer_->db, "BEGIN IMMEDIATE")) return false;
  bool ok = false;
  {
    Statement version(*writer_, "INSERT INTO level_versions (gid, packet, stats, saved_at) VALUES (?1, ?2, ?3, ?4)");
    Statement upsert(*writer_,
                     "INSERT INTO levels (gid, packet, stats, updated_at) VALUES (?1, ?2, ?3, ?4) "
                     "ON CONFLICT (gid) DO UPDATE SET packet = excluded.packet, stats = excluded.stats, "
                     "updated_at = excluded.updated_at");
    ok = version.Bind(1, gid).Bind(2, packet).Bind(3, stats).Bind(4, now).Step() == SQLITE_DONE &&
         upsert.Bind(1, gid).Bind(2, packet).Bind(3, stats).Bind(4, now).Step() == SQLITE_DONE;
  }
  if (ok && Exec(writer_->db, "COMMIT")) return true;
  Exec(writer_->db, "ROLLBACK");
  return false;
}

std::optional<StoredLevel> SqliteServerStore::LoadLevel(int gid) {
  ReadLease connection(*this);
  Statement select(*connection, "SELECT packet FROM levels WHERE gid = ?1");
  if (select.Bind(1, gid).Step() != SQLITE_ROW) return std::nullopt;
  return StoredLevel{select.Text(0)};
}

std::optional<int> SqliteServerStore::AddEvents(const std::vector<CollectedEvent>& events) {
  std::lock_guard lock(mutex_);
  sqlite3* db = writer_->db;
  if (!Exec(db, "BEGIN IMMEDIATE")) return std::nullopt;
  int added = 0;
  bool ok = true;
  {
    Statement insert(*writer_,
                     "INSERT OR IGNORE INTO events (event_id, device_id, event_name, event_time, received_at, body) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    const auto now = Now();
    for (const auto& e : events) {
      insert.Reset();
      if (e.eventId.empty()) {
        insert.BindNull(1);
      } else {
        insert.Bind(1, e.eventId);
      }
      if (insert.Bind(2, e.deviceId).Bind(3, e.eventName).Bind(4, e.time ? e.time : now).Bind(5, now).Bind(6, e.body)
              .Step() != SQLITE_DONE) {
        ok = false;
        break;
      }
      added += sqlite3_changes(db);
    }
  }
  if (!ok || !Exec(db, "COMMIT")) {
    Exec(db, "ROLLBACK");
    return std::nullopt;
  }
  return added;
}

std::vector<StoredEvent> SqliteServerStore::Events(const std::string& name, std::int64_t from, std::int64_t to,
                                                   int limit) {
  ReadLease connection(*this);
  std::vector<StoredEvent> out;
  Statement select(*connection,
                   "SELECT id, COALESCE(event_id, ''), device_id, event_name, event_time, received_at, body "
                   "FROM events WHERE (?1 = '' OR event_name = ?1) AND event_time BETWEEN ?2 AND ?3 "
                   "ORDER BY id LIMIT ?4");
  select.Bind(1, name).Bind(2, from).Bind(3, to).Bind(4, static_cast<std::int64_t>(limit));
  while (select.Step() == SQLITE_ROW) {
    StoredEvent e;
    e.id = select.Int(0);
    e.event.eventId = select.Text(1);
    e.event.deviceId = select.Text(2);
    e.event.eventName = select.Text(3);
    e.event.time = select.Int(4);
    e.receivedAt = select.Int(5);
    e.event.body = select.Text(6);
    out.push_back(std::move(e));
  }
  return out;
}

std::optional<CloudAccount> SqliteServerStore::FindCloudAccount(const std::string& name) {
  ReadLease connection(*this);
  Statement select(*connection, "SELECT id, password_hash FROM cloud_accounts WHERE name = ?1");
  const int step = select.Bind(1, name).Step();
  if (step == SQLITE_ROW) return CloudAccount{select.Int(0), select.Text(1)};
  if (step == SQLITE_DONE) return CloudAccount{};
  return std::nullopt;
}

std::optional<std::int64_t> SqliteServerStore::AddCloudAccount(const std::string& name,
                                                               const std::string& passwordHash) {
  std::lock_guard lock(mutex_);
  Statement insert(*writer_,
                   "INSERT INTO cloud_accounts (name, password_hash, created_at) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT (name) DO NOTHING");
  if (insert.Bind(1, name).Bind(2, passwordHash).Bind(3, Now()).Step() != SQLITE_DONE) return std::nullopt;
  if (sqlite3_changes(writer_->db) == 0) return 0;
  return sqlite3_last_insert_rowid(writer_->db);
}

bool SqliteServerStore::AddCloudSession(const std::string& tokenHash, std::int64_t account, std::int64_t expiresAt) {
  std::lock_guard lock(mutex_);
  if (!Exec(writer_->db, "BEGIN IMMEDIATE")) return false;
  bool ok = false;
  {
    Statement purge(*writer_, "DELETE FROM cloud_sessions WHERE expires_at < ?1");
    Statement insert(*writer_,
                     "INSERT INTO cloud_sessions (token_hash, account, expires_at) VALUES (?1, ?2, ?3) "
                     "ON CONFLICT (token_hash) DO NOTHING");
    ok = purge.Bind(1, Now()).Step() == SQLITE_DONE &&
         insert.Bind(1, tokenHash).Bind(2, account).Bind(3, expiresAt).Step() == SQLITE_DONE;
  }
  if (ok && Exec(writer_->db, "COMMIT")) return true;
  Exec(writer_->db, "ROLLBACK");
  return false;
}

std::optional<std::int64_t> SqliteServerStore::CloudSessionAccount(const std::string& tokenHash, std::int64_t now) {
  ReadLease connection(*this);
  Statement select(*connection, "SELECT account FROM cloud_sessions WHERE token_hash = ?1 AND expires_at >= ?2");
  const int step = select.Bind(1, tokenHash).Bind(2, now).Step();
  if (step == SQLITE_ROW) return select.Int(0);
  if (step == SQLITE_DONE) return 0;
  return std::nullopt;
}

std::optional<CloudSlot> SqliteServerStore::FindCloudSlot(std::int64_t account, const std::string& name) {
  ReadLease connection(*this);
  Statement select(*connection,
                   "SELECT description, played_seconds, version, data FROM cloud_slots WHERE account = ?1 AND name = ?2");
  const int step = select.Bind(1, account).Bind(2, name).Step();
  if (step == SQLITE_DONE) return CloudSlot{};
  if (step != SQLITE_ROW) return std::nullopt;
  return CloudSlot{select.Text(0), select.Real(1), select.Int(2), select.Text(3)};
}

std::optional<bool> SqliteServerStore::PutCloudSlot(std::int64_t account, const std::string& name,
                                                    std::int64_t expectedVersion, const CloudSlot& slot) {
  std::lock_guard lock(mutex_);
  // A first write inserts the row only where none stands; a later one replaces the row only at the version
  // it was decided on.
  Statement put(*writer_,
                expectedVersion == 0
                    ? "INSERT INTO cloud_slots (account, name, description, played_seconds, version, data, updated_at) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (account, name) DO NOTHING"
                    : "UPDATE cloud_slots SET description = ?3, played_seconds = ?4, version = ?5, data = ?6, "
                      "updated_at = ?7 WHERE account = ?1 AND name = ?2 AND version = ?8");
  put.Bind(1, account).Bind(2, name).Bind(3, slot.description).BindReal(4, slot.playedSeconds);
  put.Bind(5, slot.version).Bind(6, slot.data).Bind(7, Now());
  if (expectedVersion != 0) put.Bind(8, expectedVersion);
  if (put.Step() != SQLITE_DONE) return std::nullopt;
  return sqlite3_changes(writer_->db) == 1;
}

}  // namespace croptangle::server
