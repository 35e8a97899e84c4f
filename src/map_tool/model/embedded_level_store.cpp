// The embedded level store: editMap and getMap answered from a SQLite file of level versions.
#include "map_tool/model/embedded_level_store.h"

#include <chrono>
#include <optional>
#include <system_error>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "map_tool/model/map_packet_json.h"
#include "puzzle/map_data.h"
#include "puzzle/map_data_util.h"

namespace croptangle::map_tool {
namespace {

// Answers each posted form at once over one SQLite connection, then parks the body with its
// completion until Poll hands it over. A save adds a row and a load takes the highest version of
// the gid, so earlier saves stay readable through Versions. Open creates the tables and runs the
// seeding before it gives out a store, and the later queries rely on those tables. The store owns
// the connection; each Query is a local that ends sooner, because an unfinalised statement would
// keep the connection from closing.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS level_versions (
  version INTEGER PRIMARY KEY AUTOINCREMENT,
  gid INTEGER NOT NULL,
  saved_at INTEGER NOT NULL,
  packet TEXT NOT NULL,
  stats TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS level_versions_by_gid ON level_versions (gid, version);
CREATE TABLE IF NOT EXISTS store_info (name TEXT PRIMARY KEY, value TEXT NOT NULL);
)";

// An editMap form must carry each of these as an integer, or Answer refuses the save.
// MakeSaveMapForm writes the same names, so the two lists change together.
constexpr const char* kStatNames[] = {
    "use_layer", "use_group", "f1", "f2", "f3",  "f4",    "f5",
    "f6",        "f7",        "f8", "f9", "f10", "total", "start_open_tile"};

// A prepared statement that finalises itself; binds and steps return the SQLite codes.
class Query {
 public:
  // A failed prepare leaves stmt_ null; Step then returns SQLITE_ERROR, so callers need to check
  // only the step's code.
  Query(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Query() { sqlite3_finalize(stmt_); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  Query& Bind(int i, long long v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Query& Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so `v` may be a temporary that
    // is gone before Step.
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  long long Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  std::string Text(int col) const {
    // The text is fetched before the byte count, so that the count belongs to the UTF-8 form. A
    // NULL column gives an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
                : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

std::string AnswerText(bool success, const std::string& error,
                       std::optional<nlohmann::ordered_json> data = std::nullopt) {
  nlohmann::ordered_json body{{"success", success}, {"error", error}, {"result", success}};
  if (data) body["data"] = std::move(*data);
  return body.dump();
}

const std::string* Field(const StoreForm& form, const std::string& name) {
  for (const auto& [key, value] : form) {
    if (key == name) return &value;
  }
  return nullptr;
}

long long NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

EmbeddedLevelStore::EmbeddedLevelStore(sqlite3* db, std::filesystem::path file)
    : db_(db), file_(std::move(file)) {}

EmbeddedLevelStore::~EmbeddedLevelStore() {
  sqlite3_close(db_);
}

std::unique_ptr<EmbeddedLevelStore> EmbeddedLevelStore::Open(const std::filesystem::path& file,
                                                             const SeedLevels& seed, std::string* error) {
  std::error_code ec;
  // The error code is not examined: a folder that could not be made shows up as the open below
  // failing.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    if (error) *error = "level store " + file.string() + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    // SQLite usually gives a handle even when opening fails, so it is closed here, after its
    // message has been read.
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, 2000);
  // From here the store owns `db`, and the early returns below close it through the destructor.
  std::unique_ptr<EmbeddedLevelStore> store(new EmbeddedLevelStore(db, file));
  char* message = nullptr;
  if (sqlite3_exec(db, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
    if (error) *error = "level store " + file.string() + ": " + (message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    return nullptr;
  }
  if (!store->Seed(seed, error)) return nullptr;
  return store;
}

bool EmbeddedLevelStore::Seed(const SeedLevels& seed, std::string* error) {
  Query seeded(db_, "SELECT value FROM store_info WHERE name = 'seeded'");
  if (seeded.Step() == SQLITE_ROW) return true;
  const std::vector<puzzle::MapPacketData> levels = seed ? seed() : std::vector<puzzle::MapPacketData>();
  // No built-in levels to hand (an unreadable table): try again on the next opening.
  if (levels.empty()) return true;
  // The levels and the 'seeded' mark share one transaction: when an insert fails, the rollback
  // removes both, and the next opening finds no mark and seeds again. IMMEDIATE asks for the write
  // lock now rather than at the first insert.
  sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  bool ok = true;
  for (const puzzle::MapPacketData& level : levels) {
    Query insert(db_, "INSERT INTO level_versions (gid, saved_at, packet, stats) VALUES (?1, 0, ?2, '{}')");
    // Once one insert has failed, `ok &&` keeps the remaining levels from being stepped.
    ok = ok && insert.Bind(1, level.gid).Bind(2, MapPacketToJson(level)).Step() == SQLITE_DONE;
  }
  Query mark(db_, "INSERT OR REPLACE INTO store_info (name, value) VALUES ('seeded', 'built-in levels')");
  ok = ok && mark.Step() == SQLITE_DONE;
  sqlite3_exec(db_, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
  if (!ok && error) *error = "level store " + file_.string() + ": seeding failed: " + sqlite3_errmsg(db_);
  return ok;
}

void EmbeddedLevelStore::Post(StoreForm form, Completion done) {
  // The form is answered before it is queued, so a load posted right after a save already sees the
  // saved version, even though neither completion has run.
  ready_.emplace_back(std::move(done), Answer(form));
}

void EmbeddedLevelStore::Poll() {
  // Completions may post again: run only the ones that were ready when the poll began.
  for (std::size_t n = ready_.size(); n > 0 && !ready_.empty(); --n) {
    // The entry leaves the queue before its completion runs, so a completion that calls Poll
    // itself cannot run it twice. If such a nested Poll drains the rest, the empty check ends this
    // loop early.
    auto [done, body] = std::move(ready_.front());
    ready_.pop_front();
    if (done) done(std::move(body));
  }
}

std::string EmbeddedLevelStore::Answer(const StoreForm& form) {
  const std::string* method = Field(form, "mathod");
  std::string badField;
  // A missing or malformed field reads as 0 and the first such name is kept in badField, so a
  // branch can read its fields in a row but must check badField before using them.
  auto number = [&](const char* name) {
    const std::string* text = Field(form, name);
    auto value = text ? puzzle::MapDataUtil::ParseInt(*text) : std::nullopt;
    if (!value && badField.empty()) badField = name;
    return value.value_or(0);
  };
  auto text = [&](const char* name) {
    const std::string* value = Field(form, name);
    return value ? *value : std::string();
  };
  if (method != nullptr && *method == "getMap") {
    const int gid = number("gid");
    if (!badField.empty()) return AnswerText(false, badField + ": expected an integer");
    Query newest(db_, "SELECT packet FROM level_versions WHERE gid = ?1 ORDER BY version DESC LIMIT 1");
    if (newest.Bind(1, gid).Step() != SQLITE_ROW) {
      if (gid <= 0) return AnswerText(false, "no level " + std::to_string(gid));
      // A number never saved is a new empty level of that number, so that designers can start one.
      puzzle::MapData fresh;
      fresh.gid = gid;
      return AnswerText(true, "", nlohmann::ordered_json::parse(MapPacketToJson(fresh.ToPacketData())));
    }
    auto packet = MapPacketFromJson(newest.Text(0));
    if (!packet) return AnswerText(false, "the stored level cannot be read");
    return AnswerText(true, "", nlohmann::ordered_json::parse(MapPacketToJson(*packet)));
  }
  if (method == nullptr || *method != "editMap")
    return AnswerText(false, "mathod: expected editMap or getMap");
  puzzle::MapPacketData level;
  level.id = number("id");
  level.gid = number("gid");
  level.difficulty = number("difficulty");
  level.size = number("size");
  level.rewardCoin = number("rewardCoin");
  level.exp = text("exp");
  level.maps = text("maps");
  // The statistics take gid and difficulty from the packet's integers, since the form holds each
  // name once. Nothing is written until the checks below have passed.
  nlohmann::ordered_json stats{{"gid", level.gid}, {"difficulty", level.difficulty}};
  for (const char* name : kStatNames) stats[name] = number(name);
  if (!badField.empty()) return AnswerText(false, badField + ": expected an integer");
  if (level.gid <= 0) return AnswerText(false, "gid: expected a level number above 0");
  Query insert(db_, "INSERT INTO level_versions (gid, saved_at, packet, stats) VALUES (?1, ?2, ?3, ?4)");
  if (insert.Bind(1, level.gid)
          .Bind(2, NowSeconds())
          .Bind(3, MapPacketToJson(level))
          .Bind(4, stats.dump())
          .Step() != SQLITE_DONE) {
    return AnswerText(false, std::string("the level store failed: ") + sqlite3_errmsg(db_));
  }
  return AnswerText(true, "");
}

std::vector<EmbeddedLevelStore::Version> EmbeddedLevelStore::Versions(int gid) const {
  std::vector<Version> out;
  // Ordering by version gives the order of saving even when two saves share the same second in
  // saved_at.
  Query select(db_, "SELECT saved_at, packet, stats FROM level_versions WHERE gid = ?1 ORDER BY version");
  select.Bind(1, gid);
  while (select.Step() == SQLITE_ROW) out.push_back({select.Int(0), select.Text(1), select.Text(2)});
  return out;
}

}  // namespace croptangle::map_tool
