// The SQLite back end of the server store: versioned schema, one prepared statement per call.
#include "sqlite_server_store.h"

#include <string_view>

#include <chrono>
#include <thread>
#include <iterator>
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

// A prepared statement that finalises itself.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (db == nullptr || sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  explicit operator bool() const { return stmt_ != nullptr; }
  Statement& Bind(int index, std::int64_t value) {
    if (stmt_) ok_ = ok_ && sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK;
    return *this;
  }
  Statement& Bind(int index, const std::string& value) {
    if (stmt_) {
      ok_ = ok_ && sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()),
                                     SQLITE_TRANSIENT) == SQLITE_OK;
    }
    return *this;
  }
  sqlite3_stmt* Raw() const { return stmt_; }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return stmt_ && ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = true;
};

}  // namespace

SqliteServerStore::~SqliteServerStore() {
  if (db_) sqlite3_close(db_);
}

std::string SqliteServerStore::Open(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (db_) return "store already open";
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    std::string error = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    return "cannot open " + path + ": " + error;
  }
  sqlite3_busy_timeout(db_, 2000);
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
    rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, &message);
    if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (rc != SQLITE_OK) {
    error = message ? message : sqlite3_errmsg(db_);
  } else {
    error = Migrate();
  }
  sqlite3_free(message);
  if (!error.empty()) {
    sqlite3_close(db_);
    db_ = nullptr;
    return "cannot prepare " + path + ": " + error;
  }
  return {};
}

std::string SqliteServerStore::Migrate() {
  constexpr int kVersions = static_cast<int>(std::size(kMigrations));
  char* message = nullptr;
  auto fail = [&] {
    std::string error = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    return error;
  };
  // One transaction for reading the version and taking the steps: two servers starting on one file do not
  // both take a step.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE;", nullptr, nullptr, &message) != SQLITE_OK) return fail();
  int current = 0;
  {
    Statement version(db_, "PRAGMA user_version");
    if (version.Step() != SQLITE_ROW) return fail();
    current = static_cast<int>(version.Int(0));
  }
  if (current > kVersions) {
    sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    return "the database has schema version " + std::to_string(current) + ", newer than this server's " +
           std::to_string(kVersions);
  }
  for (int step = current; step < kVersions; ++step) {
    if (sqlite3_exec(db_, kMigrations[step], nullptr, nullptr, &message) != SQLITE_OK) return fail();
  }
  // The collector's id columns: in the same transaction, so that a second server opening the file at the
  // same moment waits and then finds them made.
  if (!AddEventIdColumns(db_, &message)) return fail();
  std::string setVersion = "PRAGMA user_version = " + std::to_string(kVersions) + ";";  // a constant
  if (sqlite3_exec(db_, setVersion.c_str(), nullptr, nullptr, &message) != SQLITE_OK ||
      sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, &message) != SQLITE_OK) {
    return fail();
  }
  return {};
}

std::optional<DeviceRecord> SqliteServerStore::FindDevice(const std::string& deviceId) {
  std::lock_guard lock(mutex_);
  Statement select(db_, "SELECT uid, secret_hash FROM players WHERE device_id = ?1");
  int step = select.Bind(1, deviceId).Step();
  if (step == SQLITE_DONE) return DeviceRecord{};
  if (step != SQLITE_ROW || select.Int(0) <= 0 || select.Int(0) > INT32_MAX) return std::nullopt;
  return DeviceRecord{static_cast<int>(select.Int(0)), select.Text(1)};
}

std::optional<DeviceRecord> SqliteServerStore::FindPlayer(int uid, const std::string& deviceId) {
  std::lock_guard lock(mutex_);
  Statement select(db_, "SELECT uid, secret_hash FROM players WHERE uid = ?1 AND device_id = ?2");
  int step = select.Bind(1, uid).Bind(2, deviceId).Step();
  if (step == SQLITE_DONE) return DeviceRecord{};
  if (step != SQLITE_ROW) return std::nullopt;
  return DeviceRecord{static_cast<int>(select.Int(0)), select.Text(1)};
}

std::optional<int> SqliteServerStore::AddDevice(const std::string& deviceId, const std::string& secretHash) {
  std::lock_guard lock(mutex_);
  Statement insert(db_,
                   "INSERT OR IGNORE INTO players (device_id, created_at, secret_hash) VALUES (?1, ?2, ?3)");
  if (insert.Bind(1, deviceId).Bind(2, Now()).Bind(3, secretHash).Step() != SQLITE_DONE) return std::nullopt;
  if (sqlite3_changes(db_) == 0) return 0;
  auto uid = sqlite3_last_insert_rowid(db_);
  if (uid <= 0 || uid > INT32_MAX) return std::nullopt;
  return static_cast<int>(uid);
}

bool SqliteServerStore::SetSecretIfNone(int uid, const std::string& secretHash) {
  std::lock_guard lock(mutex_);
  Statement update(db_, "UPDATE players SET secret_hash = ?1 WHERE uid = ?2 AND secret_hash IS NULL");
  return update.Bind(1, secretHash).Bind(2, uid).Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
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
  PendingReport mine{&path, uid, level, &body};
  std::unique_lock queue(queueMutex_);
  queue_.push_back(&mine);
  while (!mine.done) {
    if (committing_) {
      committed_.wait(queue);
      continue;
    }
    // Lead one commit for everything queued so far (this report included).
    committing_ = true;
    std::vector<PendingReport*> batch;
    batch.swap(queue_);
    queue.unlock();
    bool ok = false;
    {
      std::lock_guard lock(mutex_);
      ok = CommitReports(batch);
    }
    queue.lock();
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
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  bool ok = true;
  {
    Statement insert(db_,
                     "INSERT INTO reports (path, uid, level, received_at, body) VALUES (?1, ?2, ?3, ?4, ?5)");
    const auto now = Now();
    for (auto* r : batch) {
      sqlite3_reset(insert.Raw());
      if (insert.Bind(1, *r->path).Bind(2, r->uid).Bind(3, r->level).Bind(4, now).Bind(5, *r->body).Step() !=
          SQLITE_DONE) {
        ok = false;
        break;
      }
    }
  }
  if (!ok || sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}

int SqliteServerStore::SchemaVersion() {
  std::lock_guard lock(mutex_);
  Statement version(db_, "PRAGMA user_version");
  return version.Step() == SQLITE_ROW ? static_cast<int>(version.Int(0)) : -1;
}

std::optional<int> SqliteServerStore::AddSnapShot(int uid, int level, int date, const std::string& body) {
  std::lock_guard lock(mutex_);
  Statement insert(db_,
                   "INSERT INTO snapshots (uid, level, date, received_at, body) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (insert.Bind(1, uid).Bind(2, level).Bind(3, date).Bind(4, Now()).Bind(5, body).Step() != SQLITE_DONE) {
    return std::nullopt;
  }
  auto id = sqlite3_last_insert_rowid(db_);
  if (id <= 0 || id > INT32_MAX) return std::nullopt;
  return static_cast<int>(id);
}

std::vector<StoredSnapShot> SqliteServerStore::SnapShotPage(int level, int date, int offset, int limit) {
  std::lock_guard lock(mutex_);
  std::vector<StoredSnapShot> page;
  Statement select(
      db_, "SELECT id, body FROM snapshots WHERE level = ?1 AND date = ?2 ORDER BY id LIMIT ?3 OFFSET ?4");
  select.Bind(1, level).Bind(2, date).Bind(3, limit).Bind(4, offset);
  while (select.Step() == SQLITE_ROW) page.push_back({static_cast<int>(select.Int(0)), select.Text(1)});
  return page;
}

std::optional<StoredSnapShot> SqliteServerStore::SnapShotById(int id) {
  std::lock_guard lock(mutex_);
  Statement select(db_, "SELECT id, body FROM snapshots WHERE id = ?1");
  if (select.Bind(1, id).Step() != SQLITE_ROW) return std::nullopt;
  return StoredSnapShot{static_cast<int>(select.Int(0)), select.Text(1)};
}

bool SqliteServerStore::SaveLevel(int gid, const std::string& packet, const std::string& stats) {
  std::lock_guard lock(mutex_);
  const auto now = Now();
  sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  Statement version(db_, "INSERT INTO level_versions (gid, packet, stats, saved_at) VALUES (?1, ?2, ?3, ?4)");
  bool ok = version.Bind(1, gid).Bind(2, packet).Bind(3, stats).Bind(4, now).Step() == SQLITE_DONE;
  Statement upsert(db_,
                   "INSERT INTO levels (gid, packet, stats, updated_at) VALUES (?1, ?2, ?3, ?4) "
                   "ON CONFLICT (gid) DO UPDATE SET packet = excluded.packet, stats = excluded.stats, "
                   "updated_at = excluded.updated_at");
  ok = ok && upsert.Bind(1, gid).Bind(2, packet).Bind(3, stats).Bind(4, now).Step() == SQLITE_DONE;
  sqlite3_exec(db_, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  return ok;
}

std::optional<StoredLevel> SqliteServerStore::LoadLevel(int gid) {
  std::lock_guard lock(mutex_);
  Statement select(db_, "SELECT packet FROM levels WHERE gid = ?1");
  if (select.Bind(1, gid).Step() != SQLITE_ROW) return std::nullopt;
  return StoredLevel{select.Text(0)};
}

std::optional<int> SqliteServerStore::AddEvents(const std::vector<CollectedEvent>& events) {
  std::lock_guard lock(mutex_);
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return std::nullopt;
  int added = 0;
  bool ok = true;
  {
    Statement insert(db_,
                     "INSERT OR IGNORE INTO events (event_id, device_id, event_name, event_time, received_at, body) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    const auto now = Now();
    for (const auto& e : events) {
      if (!insert) {
        ok = false;
        break;
      }
      sqlite3_reset(insert.Raw());
      if (e.eventId.empty()) {
        sqlite3_bind_null(insert.Raw(), 1);
      } else {
        insert.Bind(1, e.eventId);
      }
      if (insert.Bind(2, e.deviceId).Bind(3, e.eventName).Bind(4, e.time ? e.time : now).Bind(5, now).Bind(6, e.body)
              .Step() != SQLITE_DONE) {
        ok = false;
        break;
      }
      added += sqlite3_changes(db_);
    }
  }
  if (!ok || sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return std::nullopt;
  }
  return added;
}

std::vector<StoredEvent> SqliteServerStore::Events(const std::string& name, std::int64_t from, std::int64_t to,
                                             int limit) {
  std::lock_guard lock(mutex_);
  std::vector<StoredEvent> out;
  Statement select(db_,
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

}  // namespace croptangle::server
