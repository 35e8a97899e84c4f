// Owner of the live spec tables: loads the built-in table file, merges the saved copy by table versions,
// saves the set, and runs the spreadsheet refresh used by the content tools.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "design_data/spec_data.h"
#include "design_data/spreadsheet_reader.h"
#include "engine/base/lifetime.h"
#include "engine/base/preference_store.h"

namespace croptangle::design_data {

// One per process, owned by the application object; tests build their own.
class SpecDataManager {
 public:
  static constexpr std::string_view kSavedKey = "SpecData";
  // Where a saved copy that does not read is kept, so that it is never lost silently.
  static constexpr std::string_view kUnreadableSavedKey = "SpecData.bad";

  // Loads at once (LoadSpecData). `builtInText` is the content of the built-in table file; empty when the
  // file is missing.
  SpecDataManager(engine::PreferenceStore& store, std::string builtInText);
  SpecDataManager(const SpecDataManager&) = delete;
  SpecDataManager& operator=(const SpecDataManager&) = delete;

  // Stage, check, then install: the built-in set is read (an unreadable or empty file gives empty tables),
  // then the saved copy under "SpecData", if any, is read in full; a copy that reads is merged into the
  // built-in set (MergeSpecData), one that does not is kept under "SpecData.bad", logged, and the built-in
  // tables are used. Only then does the result become specData().
  void LoadSpecData();
  // For each table name in both version lists (first row of a name counts), where the base version is
  // lower: the base's version row takes the source's version and the base's table is replaced by the
  // source's. Names in only one of the lists, and names that are not one of the twelve tables, change
  // nothing.
  static void MergeSpecData(SpecData& baseData, const SpecData& source);
  // Writes the JSON form of specData() under "SpecData" and flushes the store; false when the store could
  // not be written (the value stays pending in the store).
  bool SaveSpecData();

  SpecData& specData() { return specData_; }
  const SpecData& specData() const { return specData_; }

  // What the last LoadSpecData found wrong (unreadable built-in file, unreadable saved copy); empty when
  // both read.
  const std::vector<std::string>& loadProblems() const { return loadProblems_; }

  // --- Spreadsheet refresh (content tooling; the game's start-up never calls it) ---
  // The reader and the id of the version sheet are configuration. Without a reader GetAllSpec fails.
  void SetSpreadsheetSource(PublishedSpreadsheetReader* reader, std::string versionSheetGid);
  // Starts a refresh into `spec`, which must outlive it: the version sheet is read, the tables it lists as
  // newer than spec's version list are downloaded into spec's members. A new call abandons the previous
  // refresh (its late answers are ignored). Returns false when no reader is configured.
  bool GetAllSpec(SpecData& spec);
  bool IsSpecLoadComplete() const { return specUpdateComplete; }
  // Downloads still outstanding; -1 before the version sheet of a refresh arrived. A sheet that failed
  // stays counted, so a refresh with a failed sheet never reports complete (see GetSpecLoadErrors).
  int GetRemainSpecRemainCount() const { return remainSpecCount; }
  // The rows of `versions` whose table the refresh target lacks or holds at a lower version.
  std::vector<SpecDataVersion> GetNeedDownloadDataList(const std::vector<SpecDataVersion>& versions) const;
  static std::vector<SpecDataVersion> GetNeedDownloadDataList(const std::vector<SpecDataVersion>& current,
                                                              const std::vector<SpecDataVersion>& received);
  // Every failure of the current refresh (sheet unreachable, bad CSV, bad cell), in order.
  const std::vector<std::string>& GetSpecLoadErrors() const { return refreshErrors_; }

 private:
  void OnVersionSheet(Result<CsvTable> sheet);
  void RecordRefreshError(std::string error);

  engine::PreferenceStore& store_;
  std::string builtInText_;
  SpecData specData_;
  std::vector<std::string> loadProblems_;

  PublishedSpreadsheetReader* reader_ = nullptr;
  std::string versionSheetGid_;
  SpecData* updatedSpec = nullptr;
  int remainSpecCount = -1;
  bool specUpdateComplete = false;
  std::vector<std::string> refreshErrors_;
  // Renewed by every GetAllSpec: answers of an abandoned refresh, or arriving after this manager is gone,
  // find their lifetime ended and are dropped.
  engine::Lifetime refreshLifetime_;
};

}  // namespace croptangle::design_data
