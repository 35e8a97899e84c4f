// Loading, merging and saving the spec tables.
#include "design_data/spec_data_manager.h"

#include <unordered_map>
#include <utility>

#include "design_data/spec_data_json.h"
#include "design_data/spec_tables.h"
#include "engine/base/logging.h"

namespace croptangle::design_data {

namespace {

// Builds the live tables from two texts, the built-in file and the copy in the preference store,
// and writes them back. The constructor runs LoadSpecData, which assembles a staged set and
// installs it as its last step. MergeSpecData chooses between the two table by table, by version
// number. SaveSpecData writes under the key that the next load reads, so edits made through
// specData() last beyond the process only once it has run.
struct VersionSlot {
  std::size_t row;
  int version;
};

std::unordered_map<std::string, VersionSlot> FirstRowByName(const std::vector<SpecDataVersion>& versions) {
  std::unordered_map<std::string, VersionSlot> map;
  for (std::size_t i = 0; i < versions.size(); ++i) {
    // try_emplace ignores a repeated name, so the first row wins; its index lets the merge write
    // the new version back.
    map.try_emplace(versions[i].table_name, VersionSlot{i, versions[i].table_version});
  }
  return map;
}

}  // namespace

bool IsSpecTableName(std::string_view name) {
  for (auto n : kSpecTableNames) {
    if (n == name) return true;
  }
  return false;
}

// The text is kept as a member so that LoadSpecData can be run again later.
SpecDataManager::SpecDataManager(engine::PreferenceStore& store, std::string builtInText)
    : store_(store), builtInText_(std::move(builtInText)) {
  LoadSpecData();
}

void SpecDataManager::LoadSpecData() {
  loadProblems_.clear();
  SpecData staged;
  if (builtInText_.empty()) {
    loadProblems_.push_back("the built-in table file is missing or empty");
    engine::LogWarn("spec data: the built-in table file is missing or empty; starting with empty tables");
  } else if (auto builtIn = ParseSpecDataJson(builtInText_)) {
    staged = std::move(builtIn).value();
  } else {
    loadProblems_.push_back("built-in table file: " + builtIn.error());
    engine::LogError("spec data: the built-in table file does not read ({}); starting with empty tables",
                     builtIn.error());
  }

  if (auto savedText = store_.GetString(kSavedKey); savedText && !savedText->empty()) {
    if (auto saved = ParseSpecDataJson(*savedText)) {
      MergeSpecData(staged, saved.value());
    } else {
      loadProblems_.push_back("saved copy: " + saved.error());
      engine::LogError(
          "spec data: the saved copy under \"{}\" does not read ({}); kept under \"{}\", using the "
          "built-in tables",
          kSavedKey, saved.error(), kUnreadableSavedKey);
      // Copied to its own key because the next SaveSpecData overwrites kSavedKey.
      store_.SetString(kUnreadableSavedKey, *savedText);
      if (!store_.Flush()) engine::LogError("spec data: could not write \"{}\"", kUnreadableSavedKey);
    }
  }
  specData_ = std::move(staged);
}

void SpecDataManager::MergeSpecData(SpecData& baseData, const SpecData& source) {
  auto baseMap = FirstRowByName(baseData.specDataVersion);
  auto sourceMap = FirstRowByName(source.specDataVersion);
  for (const auto& entry : baseMap) {
    // Named, not a structured binding: the lambdas below capture it (clang before 16 cannot capture those).
    const auto& name = entry.first;
    const auto& slot = entry.second;
    auto it = sourceMap.find(name);
    // Only a strictly newer source wins: base 3 against source 5 is replaced, 5 against 5 stays.
    // Unknown names are skipped before the version row changes, so a version is not raised without
    // its rows.
    if (it == sourceMap.end() || slot.version >= it->second.version || !IsSpecTableName(name)) continue;
    baseData.specDataVersion[slot.row].table_version = it->second.version;
    ForEachSpecTable(baseData, [&](std::string_view, std::string_view table, auto& list) {
      if (table != name) return;
      ForEachSpecTable(source, [&](std::string_view, std::string_view sourceTable, const auto& sourceList) {
        // The assignment compiles only for equal list types. The name is still compared, since
        // tileart and background are both SpecSkin lists.
        if constexpr (std::is_same_v<std::decay_t<decltype(list)>, std::decay_t<decltype(sourceList)>>) {
          if (sourceTable == name) list = sourceList;
        }
      });
    });
  }
}

bool SpecDataManager::SaveSpecData() {
  store_.SetString(kSavedKey, SpecDataToJsonText(specData_));
  if (!store_.Flush()) {
    engine::LogError("spec data: the preference store could not be written; the tables stay pending");
    return false;
  }
  return true;
}

}  // namespace croptangle::design_data
