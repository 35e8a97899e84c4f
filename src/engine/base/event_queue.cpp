// The durable event queue.
//
// Journal: WAL with synchronous=FULL, like the preference store: an append is one commit, one log append and
// one fsync. The table keeps the events in order of their sequence number (the rowid); the meta table keeps
// the id prefix and the count of events dropped at the cap.
#include "engine/base/event_queue.h"

#include <algorithm>
#include <system_error>

#include <sqlite3.h>

#include "engine/base/device_identity.h"

namespace croptangle::engine {
namespace {

// Stores events as rows of one SQLite file and mirrors the size, drop count and id prefix in
// memory. Open prepares the tables and loads those members; appends, acknowledgements and clearing
// then each run in a BEGIN IMMEDIATE transaction. The members change only after COMMIT, so a
// change that was rolled back leaves them as they were. Peek removes nothing: an event stays in
// the file until Acknowledge, Clear or the capacity limit deletes it.
std::string QueueDbError(sqlite3* db, std::string_view what) {
  return std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

bool QueueExec(sqlite3* db, const char* sql, std::string* error) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
  if (error) *error = std::string(sql) + ": " + (msg ? msg : sqlite3_errmsg(db));
  sqlite3_free(msg);
  return false;
}

// A prepared statement finalized on every path.
class QueueStatement {
 public:
  QueueStatement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
  ~QueueStatement() { sqlite3_finalize(stmt_); }
  // A copy would finalize the same statement twice.
  QueueStatement(const QueueStatement&) = delete;
  QueueStatement& operator=(const QueueStatement&) = delete;
  bool ok() const { return ok_; }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = false;
};

// Counts each statement SQLite starts on the queue's connection.
int CountStatement(unsigned, void* counter, void*, void*) {
  ++*static_cast<std::int64_t*>(counter);
  return 0;
}

// The single whole number a query answers, or `fallback` when it answers no row.
std::int64_t QueryNumber(sqlite3* db, const char* sql, std::int64_t fallback, bool* ok) {
  QueueStatement read(db, sql);
  if (!read.ok()) {
    *ok = false;
    return fallback;
  }
  const int step = sqlite3_step(read.get());
  if (step == SQLITE_ROW) return sqlite3_column_int64(read.get(), 0);
  // `ok` is only ever set to false, so one flag can cover several queries. Finding no row is an
  // ordinary answer and leaves it alone.
  if (step != SQLITE_DONE) *ok = false;
  return fallback;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
  // The text is fetched before its byte count, so that the count measures the UTF-8 form; the
  // explicit length keeps embedded NUL bytes.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

}  // namespace

// A capacity of 0 becomes 1, so there is always a place for the event being appended.
DurableEventQueue::DurableEventQueue(sqlite3* db, std::size_t capacity)
    : db_(db), capacity_(capacity == 0 ? 1 : capacity) {}

DurableEventQueue::~DurableEventQueue() { sqlite3_close(db_); }

std::unique_ptr<DurableEventQueue> DurableEventQueue::Open(const std::filesystem::path& file, Status* status,
                                                           std::size_t capacity) {
  auto fail = [&](std::string message) -> std::unique_ptr<DurableEventQueue> {
    if (status) *status = Status::Error("event queue " + file.string() + ": " + message);
    return nullptr;
  };
  std::error_code ec;
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return fail("cannot create its folder: " + ec.message());
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails; the message has to be read from
    // it before it is closed.
    std::string message = QueueDbError(db, "cannot open");
    sqlite3_close(db);
    return fail(message);
  }
  // From here the queue owns the handle, so each failing return below closes it through the
  // destructor. The statements live in inner scopes and are finalized first, which sqlite3_close
  // needs.
  std::unique_ptr<DurableEventQueue> queue(new DurableEventQueue(db, capacity));
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, CountStatement, &queue->statements_);
  sqlite3_busy_timeout(db, 2000);
  std::string error;
  // AUTOINCREMENT keeps SQLite from reusing a sequence number after its row was deleted, which the
  // event ids depend on.
  if (!QueueExec(db, "PRAGMA journal_mode=WAL", &error) || !QueueExec(db, "PRAGMA synchronous=FULL", &error) ||
      !QueueExec(db,
                 "CREATE TABLE IF NOT EXISTS events (seq INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT NOT NULL);"
                 "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);",
                 &error)) {
    return fail(error);
  }
  {
    QueueStatement read(db, "SELECT value FROM meta WHERE key = 'prefix'");
    if (!read.ok()) return fail(QueueDbError(db, "cannot read the id prefix"));
    if (sqlite3_step(read.get()) == SQLITE_ROW) queue->prefix_ = ColumnText(read.get(), 0);
  }
  // A stored prefix is reused, so events queued in an earlier run keep their ids.
  if (queue->prefix_.empty()) {
    queue->prefix_ = NewUuid();
    QueueStatement write(db, "INSERT OR REPLACE INTO meta (key, value) VALUES ('prefix', ?1)");
    if (!write.ok()) return fail(QueueDbError(db, "cannot store the id prefix"));
    sqlite3_bind_text(write.get(), 1, queue->prefix_.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(write.get()) != SQLITE_DONE) return fail(QueueDbError(db, "cannot store the id prefix"));
  }
  // From here on the queue keeps its size and drop count itself.
  bool counted = true;
  const auto size = QueryNumber(db, "SELECT COUNT(*) FROM events", 0, &counted);
  queue->dropped_ = QueryNumber(db, "SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'dropped'", 0, &counted);
  if (!counted) return fail(QueueDbError(db, "cannot count the queued events"));
  queue->size_ = static_cast<std::size_t>(std::max<std::int64_t>(0, size));
  if (status) *status = Status::Ok();
  return queue;
}

std::string DurableEventQueue::Append(std::string_view body) { return AppendInTransaction(body, false); }

std::string DurableEventQueue::AppendDropReport(std::string_view body) { return AppendInTransaction(body, true); }

std::string DurableEventQueue::AppendInTransaction(std::string_view body, bool resetDrops) {
  std::string error;
  // IMMEDIATE takes the write lock at once, so a busy file is reported here, before anything has
  // changed.
  if (!QueueExec(db_, "BEGIN IMMEDIATE", &error)) {
    lastError_ = error;
    return {};
  }
  // Callers build the message before this runs, so LastError keeps the original failure and not
  // the outcome of the ROLLBACK.
  auto rollback = [&](std::string message) {
    lastError_ = std::move(message);
    QueueExec(db_, "ROLLBACK", nullptr);
    return std::string();
  };
  // Make room first: the oldest events go, and their number is added to the drop count.
  const std::size_t size = size_;
  sqlite3_int64 excess = 0;
  // The old count goes before room is made, so a drop caused by the report starts the new count:
  // after 7 drops on a queue exactly at capacity, the report leaves a count of 1.
  if (resetDrops && !QueueExec(db_, "DELETE FROM meta WHERE key = 'dropped'", &error)) return rollback(error);
  if (size >= capacity_) {
    // Leaves one free place for the new event. With capacity 3 and 3 queued, one goes; a file with
    // 5 events opened with capacity 2 loses 4 and ends at 5 - 4 + 1 = 2.
    excess = static_cast<sqlite3_int64>(size - capacity_ + 1);
    QueueStatement drop(db_, "DELETE FROM events WHERE seq IN (SELECT seq FROM events ORDER BY seq LIMIT ?1)");
    // The first drop inserts the row and later ones add to it; the CAST is there because the
    // column holds text.
    QueueStatement count(db_,
                         "INSERT INTO meta (key, value) VALUES ('dropped', ?1) ON CONFLICT(key) DO UPDATE SET "
                         "value = CAST(value AS INTEGER) + ?1");
    if (!drop.ok() || !count.ok()) return rollback(QueueDbError(db_, "cannot drop the oldest events"));
    sqlite3_bind_int64(drop.get(), 1, excess);
    sqlite3_bind_int64(count.get(), 1, excess);
    if (sqlite3_step(drop.get()) != SQLITE_DONE || sqlite3_step(count.get()) != SQLITE_DONE)
      return rollback(QueueDbError(db_, "cannot drop the oldest events"));
  }
  QueueStatement insert(db_, "INSERT INTO events (body) VALUES (?1)");
  if (!insert.ok()) return rollback(QueueDbError(db_, "cannot append"));
  sqlite3_bind_text(insert.get(), 1, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(insert.get()) != SQLITE_DONE) return rollback(QueueDbError(db_, "cannot append"));
  const auto seq = sqlite3_last_insert_rowid(db_);
  if (!QueueExec(db_, "COMMIT", &error)) return rollback(error);
  size_ = size - static_cast<std::size_t>(excess) + 1;
  dropped_ = (resetDrops ? 0 : dropped_) + excess;
  ++appends_;
  lastError_.clear();
  return prefix_ + "-" + std::to_string(seq);
}

std::vector<DurableEventQueue::Entry> DurableEventQueue::Peek(std::size_t max) const {
  std::vector<Entry> out;
  QueueStatement read(db_, "SELECT seq, body FROM events ORDER BY seq LIMIT ?1");
  if (!read.ok()) {
    lastError_ = QueueDbError(db_, "cannot read");
    return out;
  }
  sqlite3_bind_int64(read.get(), 1, static_cast<sqlite3_int64>(max));
  while (sqlite3_step(read.get()) == SQLITE_ROW) {
    Entry e;
    e.seq = sqlite3_column_int64(read.get(), 0);
    e.id = prefix_ + "-" + std::to_string(e.seq);
    e.body = ColumnText(read.get(), 1);
    out.push_back(std::move(e));
  }
  return out;
}

bool DurableEventQueue::Acknowledge(const std::vector<std::int64_t>& seqs) {
  if (seqs.empty()) return true;
  std::string error;
  if (!QueueExec(db_, "BEGIN IMMEDIATE", &error)) {
    lastError_ = error;
    return false;
  }
  QueueStatement remove(db_, "DELETE FROM events WHERE seq = ?1");
  bool ok = remove.ok();
  std::size_t removed = 0;
  for (std::size_t i = 0; ok && i < seqs.size(); ++i) {
    // A statement that has been stepped must be reset before it can be bound again.
    sqlite3_reset(remove.get());
    sqlite3_bind_int64(remove.get(), 1, seqs[i]);
    ok = sqlite3_step(remove.get()) == SQLITE_DONE;
    // An absent or repeated number deletes no row and adds 0: for 4, 4, 9 with only 4 queued,
    // `removed` ends at 1.
    if (ok) removed += static_cast<std::size_t>(sqlite3_changes(db_));
  }
  if (!ok) {
    lastError_ = QueueDbError(db_, "cannot remove acknowledged events");
    QueueExec(db_, "ROLLBACK", nullptr);
    return false;
  }
  if (!QueueExec(db_, "COMMIT", &error)) {
    lastError_ = error;
    QueueExec(db_, "ROLLBACK", nullptr);
    return false;
  }
  // The size is unsigned; the min keeps it from wrapping below zero.
  size_ -= std::min(size_, removed);
  return true;
}

bool DurableEventQueue::Clear() {
  std::string error;
  if (!QueueExec(db_, "BEGIN IMMEDIATE; DELETE FROM events; DELETE FROM meta WHERE key = 'dropped'; COMMIT",
                 &error)) {
    lastError_ = error;
    // A failure midway through the batch leaves the transaction open, and the next BEGIN would
    // then fail.
    QueueExec(db_, "ROLLBACK", nullptr);
    return false;
  }
  // The prefix and the sequence numbering are kept, so later ids do not repeat cleared ones.
  size_ = 0;
  dropped_ = 0;
  return true;
}

}  // namespace croptangle::engine
