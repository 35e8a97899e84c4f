// The SQLite preference store.
//
// Journal: WAL with synchronous=FULL. A Flush is one transaction, and in WAL mode its commit is a single
// append to the log followed by one fsync, so a crash at any point leaves either the whole flush or none of
// it, and frequent small saves stay cheap (a rollback journal needs several fsyncs per commit).
#include "engine/base/sqlite_preference_store.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include <sqlite3.h>

#include "engine/base/logging.h"

namespace croptangle::engine {
namespace {

// Keeps typed preferences in memory and mirrors them to one SQLite table. Open connects, creates
// the table and has Load fill values_, which then answers the reads, so a later change by another
// connection is not seen. SetString, SetInt and DeleteKey change values_ at once and note the same
// change in pending_, which Flush writes out in one transaction. OpenOrRecover wraps Open with
// retries and sets a damaged file aside. The two numbers here are stored in the kind column, so
// changing them would misread existing files.
constexpr int kKindString = 0;
constexpr int kKindInt = 1;

std::string DbError(sqlite3* db, std::string_view what) {
  return std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

bool Exec(sqlite3* db, const char* sql, std::string* error) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
  // SQLite may fail without giving a message, so the connection's own error text is the fallback;
  // sqlite3_free accepts the null pointer left in that case.
  if (error) *error = std::string(sql) + ": " + (msg ? msg : sqlite3_errmsg(db));
  sqlite3_free(msg);
  return false;
}

// Finalizes a prepared statement on every path.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() { sqlite3_finalize(stmt); }
};

}  // namespace

// Takes over the connection, which the destructor closes. Nothing is read here, so Open must call
// Load before it hands the store out.
SqlitePreferenceStore::SqlitePreferenceStore(sqlite3* db, std::filesystem::path file)
    : db_(db), file_(std::move(file)) {}

SqlitePreferenceStore::~SqlitePreferenceStore() {
  if (!pending_.empty()) {
    LogWarn("preference store {}: {} changes were never flushed and are dropped", file_.string(),
            pending_.size());
  }
  // The close succeeds only if no statement is still open on the connection; Load and Flush keep
  // to this by finalizing theirs before they return.
  sqlite3_close(db_);
}

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::Open(const std::filesystem::path& file,
                                                                   Status* status, OpenFailure* failure,
                                                                   int busyTimeoutMs) {
  auto fail = [&](std::string message, sqlite3* db) -> std::unique_ptr<SqlitePreferenceStore> {
    if (status) *status = Status::Error("preference store " + file.string() + ": " + message);
    if (failure) {
      // The low byte is the primary result code, so extended codes fall into the same class:
      // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY. The connection's latest
      // error is read, so fail must run before db is closed.
      const int code = db ? (sqlite3_errcode(db) & 0xff) : SQLITE_OK;
      *failure = code == SQLITE_BUSY || code == SQLITE_LOCKED      ? OpenFailure::Busy
                 : code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? OpenFailure::NotADatabase
                                                                   : OpenFailure::Other;
    }
    return nullptr;
  };
  if (failure) *failure = OpenFailure::None;
  std::error_code ec;
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return fail("cannot create its folder: " + ec.message(), nullptr);
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = DbError(db, "cannot open");
    auto result = fail(message, db);
    // A failed open usually still hands back a connection, and no store owns it yet.
    sqlite3_close(db);
    return result;
  }
  // From here the store owns db: the error returns below close it through the destructor, after
  // fail has read the error code.
  std::unique_ptr<SqlitePreferenceStore> store(new SqlitePreferenceStore(db, file));
  // Set before the first statement, because changing the journal mode or creating the table can
  // already meet another connection's lock.
  sqlite3_busy_timeout(db, busyTimeoutMs);
  std::string error;
  if (!Exec(db, "PRAGMA journal_mode=WAL", &error) || !Exec(db, "PRAGMA synchronous=FULL", &error) ||
      !Exec(db,
            "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
            "text_value TEXT, int_value INTEGER)",
            &error)) {
    return fail(error, db);
  }
  // An existing prefs table that lacks one of the columns passes the CREATE above and fails here
  // as Other, so OpenOrRecover leaves such a file in place.
  if (Status s = store->Load(); !s.ok()) return fail(s.error(), db);
  // The wait used for opening may have been as short as 0 ms; later flushes start from the default
  // instead.
  sqlite3_busy_timeout(db, kDefaultBusyTimeoutMs);
  if (status) *status = Status::Ok();
  return store;
}

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::OpenOrRecover(const std::filesystem::path& file,
                                                                            Status* status, bool* recovered,
                                                                            OpenFailure* failure, int waitMs) {
  using Clock = std::chrono::steady_clock;
  if (recovered) *recovered = false;
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  Status first;
  OpenFailure why = OpenFailure::None;
  std::unique_ptr<SqlitePreferenceStore> store;
  for (;;) {
    // Each attempt gets only the time that remains: with waitMs 5000 and 1200 ms gone, Open is
    // given 3800. Past the deadline the difference is negative and becomes 0, which means no
    // waiting.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    store = Open(file, &first, &why, static_cast<int>(std::max<long long>(left, 0)));
    // The deadline is tested after an attempt, so even a waitMs of 0 tries once.
    if (store || why != OpenFailure::Busy || Clock::now() >= deadline) break;
    // Some lock states return at once without the busy handler's wait; those are retried here.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (failure) *failure = why;
  // Only a file that exists and was reported as damaged goes on to be moved; success also leaves
  // here, with first holding an ok status.
  if (store || why != OpenFailure::NotADatabase || !std::filesystem::exists(file)) {
    if (status) {
      *status = why == OpenFailure::Busy
                    ? Status::Error(first.error() + " (another program holds it locked; nothing was changed)")
                    : first;
    }
    return store;
  }
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  std::filesystem::path aside = file;
  aside += ".corrupt-" + std::to_string(seconds);
  std::error_code ec;
  // No connection of this call is open on the file now, since a failed Open closes its own. If the
  // rename fails, the file stays where it was and no new store is created over it.
  std::filesystem::rename(file, aside, ec);
  if (ec) {
    if (status) *status = Status::Error(first.error() + "; cannot move it aside: " + ec.message());
    return nullptr;
  }
  // Its log files belong to the old database only.
  for (const char* suffix : {"-wal", "-shm"}) {
    std::filesystem::path side = file;
    side += suffix;
    std::filesystem::path sideAside = aside;
    sideAside += suffix;
    // Errors are ignored because these files are often absent. SQLite finds a log by the
    // database's name, so one left behind would be taken for the new database's log.
    std::filesystem::rename(side, sideAside, ec);
  }
  LogWarn("{}; it was moved to {} and a new store was started", first.error(), aside.string());
  // This attempt overwrites status and failure, so the caller sees the result for the new file. If
  // it fails, recovered stays false although the old file has already been moved.
  store = Open(file, status, failure);
  if (store && recovered) *recovered = true;
  return store;
}

Status SqlitePreferenceStore::Load() {
  Statement st;
  if (sqlite3_prepare_v2(db_, "SELECT key, kind, text_value, int_value FROM prefs", -1, &st.stmt, nullptr) !=
      SQLITE_OK) {
    return Status::Error(DbError(db_, "cannot read"));
  }
  // Rows are gathered apart and moved into values_ only after a complete read, so a failure midway
  // leaves the cache as it was.
  std::map<std::string, Value, std::less<>> loaded;
  int rc;
  while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0));
    if (!key) continue;
    if (sqlite3_column_int(st.stmt, 1) == kKindInt) {
      loaded.insert_or_assign(key, Value(static_cast<std::int64_t>(sqlite3_column_int64(st.stmt, 3))));
    } else {
      // Read as a blob with an explicit size, so zero bytes inside a value survive. An empty blob
      // comes back as a null pointer and becomes an empty string.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_blob(st.stmt, 2));
      const int size = sqlite3_column_bytes(st.stmt, 2);
      loaded.insert_or_assign(key,
                              Value(std::string(text ? text : "", text ? static_cast<size_t>(size) : 0)));
    }
  }
  // The loop also ends on errors such as a lock or a damaged page; only SQLITE_DONE means that the
  // last row was reached.
  if (rc != SQLITE_DONE) return Status::Error(DbError(db_, "cannot read"));
  values_ = std::move(loaded);
  return Status::Ok();
}

std::optional<std::string> SqlitePreferenceStore::GetString(std::string_view key) const {
  auto it = values_.find(key);
  // A key that holds the other type counts as absent for this getter, with no conversion, although
  // HasKey reports it.
  if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) return std::nullopt;
  return std::get<std::string>(it->second);
}

std::optional<std::int64_t> SqlitePreferenceStore::GetInt(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end() || !std::holds_alternative<std::int64_t>(it->second)) return std::nullopt;
  return std::get<std::int64_t>(it->second);
}

// pending_ keeps one entry per key, the latest change: setting a key twice writes once, and
// setting it after a delete replaces the delete.
void SqlitePreferenceStore::SetString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), Value(std::string(value)));
  pending_.insert_or_assign(std::string(key), Value(std::string(value)));
}

void SqlitePreferenceStore::SetInt(std::string_view key, std::int64_t value) {
  values_.insert_or_assign(std::string(key), Value(value));
  pending_.insert_or_assign(std::string(key), Value(value));
}

void SqlitePreferenceStore::SetBusyTimeout(int milliseconds) {
  sqlite3_busy_timeout(db_, milliseconds);
}

bool SqlitePreferenceStore::HasKey(std::string_view key) const {
  return values_.find(key) != values_.end();
}

void SqlitePreferenceStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  // A key missing from values_ needs no new entry: either it was not stored, or its deletion is
  // already pending.
  if (it == values_.end()) return;
  values_.erase(it);
  pending_.insert_or_assign(std::string(key), std::nullopt);
}

bool SqlitePreferenceStore::Flush() {
  if (pending_.empty()) {
    lastError_.clear();
    return true;
  }
  std::string error;
  auto failed = [&] {
    // The message is taken before the rollback, which would replace the connection's error text.
    // SQLite may have rolled back by itself, or BEGIN may have failed; autocommit is then on and
    // there is nothing to undo.
    lastError_ = error.empty() ? DbError(db_, "flush") : error;
    if (!sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK", nullptr);
    LogWarn("preference store {}: flush failed, changes kept pending: {}", file_.string(), lastError_);
    return false;
  };
  // IMMEDIATE takes the write lock at the start, so another writer is met here, within the busy
  // timeout, and not halfway through the changes.
  if (!Exec(db_, "BEGIN IMMEDIATE", &error)) return failed();
  Statement upsert, remove;
  if (sqlite3_prepare_v2(db_,
                         "INSERT INTO prefs (key, kind, text_value, int_value) VALUES (?1, ?2, ?3, ?4) "
                         "ON CONFLICT(key) DO UPDATE SET kind = ?2, text_value = ?3, int_value = ?4",
                         -1, &upsert.stmt, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &remove.stmt, nullptr) != SQLITE_OK) {
    return failed();
  }
  for (const auto& [key, value] : pending_) {
    sqlite3_stmt* st = value ? upsert.stmt : remove.stmt;
    // Both statements are reused for many keys, and a statement that has been stepped must be
    // reset before it can be bound again.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // SQLITE_STATIC makes SQLite use the bytes in place, so pending_ must not change until the
    // statement has been stepped.
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (value) {
      if (const auto* text = std::get_if<std::string>(&*value)) {
        sqlite3_bind_int(st, 2, kKindString);
        sqlite3_bind_blob(st, 3, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
        sqlite3_bind_null(st, 4);
      } else {
        sqlite3_bind_int(st, 2, kKindInt);
        sqlite3_bind_null(st, 3);
        sqlite3_bind_int64(st, 4, std::get<std::int64_t>(*value));
      }
    }
    if (sqlite3_step(st) != SQLITE_DONE) return failed();
  }
  if (!Exec(db_, "COMMIT", &error)) return failed();
  // Pending changes are forgotten only once the commit has succeeded; after any failure the next
  // Flush writes them again.
  pending_.clear();
  lastError_.clear();
  return true;
}

}  // namespace croptangle::engine
