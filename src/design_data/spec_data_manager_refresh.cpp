// The spreadsheet refresh of SpecDataManager: version sheet first, then every table that is newer.
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "design_data/spec_csv.h"
#include "design_data/spec_data_manager.h"
#include "design_data/spec_tables.h"
#include "engine/base/logging.h"

namespace croptangle::design_data {

// Brings a SpecData up to date from published sheets through callbacks. GetAllSpec requests the
// version sheet, OnVersionSheet requests a sheet for each known table that is newer, and each good
// answer replaces its list and lowers remainSpecCount until zero marks the refresh complete. A
// failed sheet is recorded without lowering the count. The reader must be set first, and callbacks
// check their refresh's lifetime before touching the manager or the target.
void SpecDataManager::SetSpreadsheetSource(PublishedSpreadsheetReader* reader, std::string versionSheetGid) {
  reader_ = reader;
  versionSheetGid_ = std::move(versionSheetGid);
}

std::vector<SpecDataVersion> SpecDataManager::GetNeedDownloadDataList(
    const std::vector<SpecDataVersion>& current, const std::vector<SpecDataVersion>& received) {
  std::unordered_map<std::string, int> known;
  for (const auto& row : current) known.try_emplace(row.table_name, row.table_version);
  std::vector<SpecDataVersion> need;
  for (const auto& row : received) {
    auto it = known.find(row.table_name);
    // With "mission" known at 4, a received 5 is needed and a 4 is not; an unknown name is needed
    // at any version.
    if (it == known.end() || it->second < row.table_version) need.push_back(row);
  }
  return need;
}

std::vector<SpecDataVersion> SpecDataManager::GetNeedDownloadDataList(
    const std::vector<SpecDataVersion>& versions) const {
  static const std::vector<SpecDataVersion> kNone;
  // Before the first GetAllSpec there is no target, so every row counts as needed.
  return GetNeedDownloadDataList(updatedSpec ? updatedSpec->specDataVersion : kNone, versions);
}

bool SpecDataManager::GetAllSpec(SpecData& spec) {
  if (!reader_) {
    engine::LogError("spec refresh: no spreadsheet reader is configured");
    return false;
  }
  // Must precede Ref below: it ends the lifetime held by callbacks of the previous refresh, and
  // the new callback needs the new one.
  refreshLifetime_.Renew();
  updatedSpec = &spec;
  specUpdateComplete = false;
  remainSpecCount = -1;
  refreshErrors_.clear();
  engine::LifetimeRef alive = refreshLifetime_.Ref();
  reader_->ReadSheet(versionSheetGid_, [this, alive](Result<CsvTable> sheet) {
    if (alive.Alive()) OnVersionSheet(std::move(sheet));
  });
  return true;
}

void SpecDataManager::RecordRefreshError(std::string error) {
  engine::LogError("spec refresh: {}", error);
  refreshErrors_.push_back(std::move(error));
}

void SpecDataManager::OnVersionSheet(Result<CsvTable> sheet) {
  if (!sheet) {
    RecordRefreshError("version sheet: " + sheet.error());
    return;
  }
  auto rows = RecordsFromCsv<SpecDataVersion>(sheet.value(), "version");
  if (!rows) {
    RecordRefreshError(rows.error());
    return;
  }
  remainSpecCount = 0;
  // Compared before the next line overwrites the target's version list; afterwards no row would
  // look newer.
  std::vector<SpecDataVersion> need = GetNeedDownloadDataList(rows.value());
  updatedSpec->specDataVersion = rows.value();

  std::vector<SpecDataVersion> dispatch;
  for (auto& row : need) {
    // A name without a table would be counted but never downloaded, and the count could not reach
    // zero.
    if (IsSpecTableName(row.table_name)) dispatch.push_back(std::move(row));
  }
  // Count every download before starting any, so that a reader answering at once cannot report the
  // refresh complete while later tables are still to be started.
  remainSpecCount = static_cast<int>(dispatch.size());
  if (dispatch.empty()) {
    // With no download to come, no callback would set this.
    specUpdateComplete = true;
    return;
  }
  engine::LifetimeRef alive = refreshLifetime_.Ref();
  for (const auto& row : dispatch) {
    ForEachSpecTable(*updatedSpec, [&](std::string_view, std::string_view table, auto& list) {
      if (table != row.table_name) return;
      using List = std::decay_t<decltype(list)>;
      using Record = typename List::value_type;
      // The callback may run after this loop has ended, so it keeps a pointer into the target set
      // and its own copy of the name.
      List* target = &list;
      std::string tableName(table);
      reader_->ReadSheet(row.table_gid, [this, alive, target, tableName](Result<CsvTable> tableSheet) {
        if (!alive.Alive()) return;
        if (!tableSheet) {
          RecordRefreshError("table " + tableName + ": " + tableSheet.error());
          return;
        }
        auto records = RecordsFromCsv<Record>(tableSheet.value(), tableName);
        if (!records) {
          RecordRefreshError(records.error());
          return;
        }
        if constexpr (std::is_same_v<Record, MapPacketData>) {
          // A level's id is taken from its gid, whatever the sheet's id column held.
          for (auto& level : records.value()) level.id = level.gid;
        }
        *target = std::move(records).value();
        if (--remainSpecCount == 0) specUpdateComplete = true;
      });
    });
  }
}

}  // namespace croptangle::design_data
