// The embedded level store: a SQLite file in the data folder that answers the store's forms as the
// level store server does, keeping every saved version of a level with its time. Seeded once from the
// built-in levels, so a designer on a fresh machine can load, edit and save at once.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "map_tool/model/level_store.h"

struct sqlite3;

namespace croptangle::map_tool {

class EmbeddedLevelStore : public LevelStoreTransport {
 public:
  using SeedLevels = std::function<std::vector<puzzle::MapPacketData>()>;
  static constexpr const char* kFileName = "level_store.db";

  // Opens (creating when missing) the store file; on its first use the levels `seed` gives are stored as
  // their first versions (until `seed` gives some, each opening asks it again). Nothing (and `error` set)
  // when the file cannot be opened.
  static std::unique_ptr<EmbeddedLevelStore> Open(const std::filesystem::path& file, const SeedLevels& seed,
                                                  std::string* error = nullptr);
  ~EmbeddedLevelStore() override;
  EmbeddedLevelStore(const EmbeddedLevelStore&) = delete;
  EmbeddedLevelStore& operator=(const EmbeddedLevelStore&) = delete;

  // Answers at once; the completion runs at the next Poll, as a network answer would.
  void Post(StoreForm form, Completion done) override;
  void Poll() override;
  int PendingCount() const override { return static_cast<int>(ready_.size()); }
  std::string Describe() const override { return "embedded store " + file_.string(); }

  // The answer body for one form (what Post hands back).
  std::string Answer(const StoreForm& form);
  // Versions kept for a level, oldest first, each with its save time (seconds since 1970; 0 for a seeded
  // built-in level).
  struct Version {
    long long savedAt = 0;
    std::string packet;  // the level packet as JSON
    std::string stats;   // the statistics as JSON
  };
  std::vector<Version> Versions(int gid) const;

 private:
  EmbeddedLevelStore(sqlite3* db, std::filesystem::path file);
  bool Seed(const SeedLevels& seed, std::string* error);

  sqlite3* db_;
  std::filesystem::path file_;
  std::deque<std::pair<Completion, std::string>> ready_;
};

}  // namespace croptangle::map_tool
