// The preference store on disk: one SQLite database file, values cached in memory, one transaction per Flush.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "engine/base/preference_store.h"
#include "engine/base/status.h"

struct sqlite3;

namespace croptangle::engine {

// The store's usual file name inside the data folder.
inline constexpr const char* kPreferenceFileName = "preferences.db";

// Main thread only; one store per file per process.
class SqlitePreferenceStore : public PreferenceStore {
 public:
  // Why an open failed. Busy: another connection holds the database locked (a busy file is not a broken
  // one). NotADatabase: SQLite reports the file as not a database or as damaged.
  enum class OpenFailure { None, Busy, NotADatabase, Other };
  static constexpr int kDefaultBusyTimeoutMs = 2000;
  // How long OpenOrRecover waits, in all, for another connection's lock before it gives up.
  static constexpr int kDefaultOpenWaitMs = 5000;

  // Opens (creating the file and its folder if needed) and reads every value into memory, waiting up to
  // `busyTimeoutMs` for another connection's lock. Returns null and sets `status` and `failure` when the
  // file cannot be opened or is not a readable preference database.
  static std::unique_ptr<SqlitePreferenceStore> Open(const std::filesystem::path& file,
                                                     Status* status = nullptr, OpenFailure* failure = nullptr,
                                                     int busyTimeoutMs = kDefaultBusyTimeoutMs);
  // As Open, retried while the database is busy for up to `waitMs`; a file that SQLite reports as not a
  // database is renamed aside (".corrupt-<seconds>" added to its name, so nothing is lost) and a new, empty
  // store takes its place, and `recovered` tells whether that happened. A file still locked at the end, or
  // one that fails for another reason, is left exactly as it is and null is returned.
  static std::unique_ptr<SqlitePreferenceStore> OpenOrRecover(const std::filesystem::path& file,
                                                              Status* status = nullptr,
                                                              bool* recovered = nullptr,
                                                              OpenFailure* failure = nullptr,
                                                              int waitMs = kDefaultOpenWaitMs);
  // Changes not flushed are dropped (with a warning): only Flush writes.
  ~SqlitePreferenceStore() override;

  std::optional<std::string> GetString(std::string_view key) const override;
  std::optional<std::int64_t> GetInt(std::string_view key) const override;
  void SetString(std::string_view key, std::string_view value) override;
  void SetInt(std::string_view key, std::int64_t value) override;
  bool HasKey(std::string_view key) const override;
  void DeleteKey(std::string_view key) override;
  bool Flush() override;
  using PreferenceStore::GetInt;
  using PreferenceStore::GetString;

  bool HasPendingChanges() const { return !pending_.empty(); }
  // Why the last Flush failed; empty after a successful one.
  const std::string& LastError() const { return lastError_; }
  const std::filesystem::path& File() const { return file_; }
  // How long a Flush waits for another connection's lock before it fails (2 s unless changed).
  void SetBusyTimeout(int milliseconds);

 private:
  using Value = std::variant<std::string, std::int64_t>;
  SqlitePreferenceStore(sqlite3* db, std::filesystem::path file);
  Status Load();

  sqlite3* db_;
  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> values_;
  std::map<std::string, std::optional<Value>, std::less<>> pending_;  // nullopt: delete
  std::string lastError_;
};

}  // namespace croptangle::engine
