// Applying a server's design tables to the live spec tables.
#include "design_data/spec_data_updater.h"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <string_view>

#include "design_data/localizing_string_manager.h"
#include "design_data/map_data_manager.h"
#include "design_data/options/option_data_manager.h"
#include "design_data/spec_data_manager.h"
#include "design_data/spec_tables.h"
#include "engine/base/logging.h"

namespace croptangle::design_data {

namespace {

// The version-list names of the two tables a level in play depends on.
constexpr const char* kMapTableName = "map";
// Must be spelled as CarriesTable and the version rows spell it: UpdateVersions finds the rows to
// keep by comparing these strings with table_name.
constexpr const char* kTargetBonusTableName = "targetbonus";

// Known ids are overwritten in place through `update`, new ids appended in the incoming order.
template <class Row, class Update>
void MergeById(std::vector<Row>& table, const std::vector<Row>& rows, Update update) {
  // Holds the index of each id. try_emplace never replaces an entry, so when the table itself has
  // an id twice, the first row is the one that gets updated.
  std::map<int, std::size_t> position;
  for (std::size_t i = 0; i < table.size(); ++i) position.try_emplace(table[i].id, i);
  for (const Row& in : rows) {
    // table.size() is the index push_back is about to give the row. With ids 5, 8 in the table and
    // 8, 9, 9 coming in, 8 updates index 1, the first 9 is appended at index 2 and the second 9
    // updates that same row.
    auto [it, added] = position.try_emplace(in.id, table.size());
    if (added) {
      table.push_back(in);
      // Makes the appended row parse its lists from its own columns on first use, whatever came
      // along with the copy.
      table.back().DropDerived();
    } else {
      update(table[it->second], in);
    }
  }
}

// Whether the answer carries the table of a version-list name; none for a table a server never sends.
std::optional<bool> CarriesTable(const SpecDataUpdate& answer, std::string_view name) {
  // AnswerProblem needs the three results apart: true and false speak of a table that can be sent,
  // none refuses any raised version. A new table in SpecDataUpdate needs its line here, or its
  // version can never rise.
  if (name == "map") return !answer.map.empty();
  if (name == "option") return !answer.option.empty();
  if (name == "localize") return !answer.localize.empty();
  if (name == "farm") return !answer.farm.empty();
  if (name == "starbox") return !answer.starbox.empty();
  if (name == "starpass") return !answer.starpass.empty();
  if (name == "pickgame") return !answer.pickgame.empty();
  if (name == "targetbonus") return !answer.targetBonus.empty();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> SpecDataUpdater::AnswerProblem(const SpecDataUpdate& answer) const {
  for (const MapPacketData& row : answer.map) {
    // Empty slots are exempt from the level check only; UpdateMapData still places them by gid
    // like other rows.
    if (IsEmptyMapSlot(row)) continue;
    if (auto problem = LevelRowProblem(row)) return "level " + std::to_string(row.gid) + ": " + *problem;
  }
  // The version list replaces the stored one: a version raised for a table the answer does not carry would
  // claim a table never received, and a high number would keep the real one from being asked for again.
  const auto& stored = spec_.specData().specDataVersion;
  for (const SpecDataVersion& row : answer.versions) {
    // An unknown name does not refuse the answer, and UpdateVersions stores its row like the
    // others.
    if (!IsSpecTableName(row.table_name)) continue;
    auto held = std::find_if(stored.begin(), stored.end(),
                             [&](const SpecDataVersion& v) { return v.table_name == row.table_name; });
    // Only a rise needs the table. With 4 stored, an incoming 4 or 3 passes and 5 must bring its
    // rows; a name with no stored version counts as raised whatever its number.
    if (held != stored.end() && row.table_version <= held->table_version) continue;
    const std::optional<bool> carried = CarriesTable(answer, row.table_name);
    if (!carried) return "the version of table " + row.table_name + " changes, a table a server never sends";
    if (!*carried) {
      return "the version of table " + row.table_name + " rises to " + std::to_string(row.table_version) +
             " without that table";
    }
  }
  return std::nullopt;
}

void LoggingSpecDataUpdateOutlets::RefreshFarmSpecData(const std::vector<SpecFarm>& rows) {
  engine::LogDebug("spec update: {} farm rows (no farm index to refresh)", rows.size());
}

void LoggingSpecDataUpdateOutlets::RefreshStarBoxData(const std::vector<SpecStarBox>& rows) {
  engine::LogDebug("spec update: {} star box rows (no star box index to refresh)", rows.size());
}

SpecDataUpdater::SpecDataUpdater(SpecDataManager& spec, LocalizingStringManager& texts,
                                 SpecDataUpdateOutlets& outlets)
    : spec_(spec), texts_(texts), outlets_(outlets) {}

engine::Status SpecDataUpdater::UpdateSpecData(const SpecDataUpdate& answer) {
  if (auto problem = AnswerProblem(answer)) {
    engine::LogWarn("spec update refused, nothing applied or saved: {}", *problem);
    return engine::Status::Error(*problem);
  }
  engine::Status applied;
  try {
    // Steps work directly on the live tables, so an exception from a later one leaves the earlier
    // tables changed in memory. It is turned into a Status here so that the caller has one way to
    // learn of failure.
    applied = ApplySteps(answer);
  } catch (const std::exception& e) {
    applied = engine::Status::Error(e.what());
  }
  if (!applied) {
    engine::LogWarn("spec update stopped, nothing saved: {}", applied.error());
    return applied;
  }
  // Reached only when every step succeeded, so a half-applied set is never written.
  if (!spec_.SaveSpecData()) return engine::Status::Error("the updated spec tables could not be saved");
  return engine::Status::Ok();
}

engine::Status SpecDataUpdater::ApplySteps(const SpecDataUpdate& answer) {
  // Asked once, so that the level list, the target-bonus table and the versions kept for them
  // follow the same answer.
  const bool inPlay = outlets_.IsPlaySceneActive();
  std::vector<std::string> keepStoredVersions;
  if (!answer.map.empty()) {
    if (inPlay) {
      // The rows are skipped, so the version must not advance either: the name is passed on to
      // UpdateVersions, which keeps the stored number.
      keepStoredVersions.push_back(kMapTableName);
    } else if (auto s = UpdateMapData(answer.map); !s) {
      // Levels go first, so a refused level list ends the update before any other table has
      // changed.
      return s;
    }
  }
  if (!answer.option.empty()) UpdateOptionData(answer.option);
  if (!answer.farm.empty()) UpdateFarmData(answer.farm);
  if (!answer.starbox.empty()) UpdateStarBoxData(answer.starbox);
  if (!answer.pickgame.empty()) UpdatePickGameData(answer.pickgame);
  if (!answer.targetBonus.empty()) {
    if (inPlay) {
      keepStoredVersions.push_back(kTargetBonusTableName);
    } else {
      UpdateTargetBonus(answer.targetBonus);
    }
  }
  if (!answer.localize.empty()) UpdateLocalize(answer.localize);
  // Has to follow the level and target-bonus steps, which fill keepStoredVersions.
  if (!answer.versions.empty()) UpdateVersions(answer.versions, keepStoredVersions);
  if (!answer.starpass.empty()) UpdateStarPassData(answer.starpass);
  return engine::Status::Ok();
}

engine::Status SpecDataUpdater::UpdateMapData(const std::vector<MapPacketData>& rows) {
  if (rows.empty()) return engine::Status::Ok();
  const std::vector<MapPacketData>& specMap = spec_.specData().specMap;
  const int oldLast = specMap.empty() ? 0 : specMap.back().gid;
  // The last row stands for the highest level on both sides, so the rows are expected in ascending
  // order. A list ending at level 100 and rows ending at 103 give three new slots.
  const int newLast = rows.back().gid;

  // Staged on a copy: a row that does not fit leaves the live list untouched.
  std::vector<MapPacketData> grown = specMap;
  // New slots are default rows until a level fills them. A smaller or equal last number adds
  // nothing, and the list never shrinks.
  if (newLast - oldLast > 0) grown.resize(grown.size() + static_cast<std::size_t>(newLast - oldLast));
  for (const MapPacketData& row : rows) {
    // Widened before subtracting so that the smallest int cannot overflow. Level 1 goes to slot 0;
    // level 0 gives -1 and fails the step.
    const long long slot = static_cast<long long>(row.gid) - 1;
    if (slot < 0 || slot >= static_cast<long long>(grown.size())) {
      return engine::Status::Error("level " + std::to_string(row.gid) + " lies outside the level list of " +
                                   std::to_string(grown.size()) + " slots");
    }
    MapPacketData& held = grown[static_cast<std::size_t>(slot)];
    // A level already in its slot is replaced, so of two incoming rows with the same gid the later
    // one wins.
    if (IsEmptyMapSlot(held) || held.gid == row.gid) {
      held = row;
    } else {
      engine::LogDebug("spec update: level {} dropped, its slot holds level {}", row.gid, held.gid);
    }
  }
  spec_.specData().specMap = std::move(grown);
  engine::LogDebug("Insert complete mapdata");
  // Runs after the move so that it is given the new live list, not the staged copy or the incoming
  // rows.
  MapDataManager::UpdateMapData(spec_.specData().specMap);
  return engine::Status::Ok();
}

void SpecDataUpdater::UpdateOptionData(const std::vector<SpecOption>& rows) {
  // Replaces the whole table: options absent from the rows are gone. InitOption then gets the live
  // table.
  spec_.specData().specOption = rows;
  OptionDataManager::InitOption(spec_.specData().specOption);
}

void SpecDataUpdater::UpdateFarmData(const std::vector<SpecFarm>& rows) {
  MergeById(spec_.specData().specFarms, rows, [](SpecFarm& held, const SpecFarm& in) {
    // The whole row is taken over, so the lists parsed from the old columns must be dropped
    // afterwards.
    held = in;
    held.DropDerived();
  });
  // Gets only the incoming rows, not the merged table.
  outlets_.RefreshFarmSpecData(rows);
}

void SpecDataUpdater::UpdateStarBoxData(const std::vector<SpecStarBox>& rows) {
  // Copies field by field, unlike the farms, so that a known box keeps its live opened value; an
  // appended box brings its own.
  MergeById(spec_.specData().SpecStarBoxes, rows, [](SpecStarBox& held, const SpecStarBox& in) {
    held.farmID = in.farmID;
    held.startLevel = in.startLevel;
    held.endLevel = in.endLevel;
    held.rewadableAmount = in.rewadableAmount;
    held.upgradNeedStarAmount = in.upgradNeedStarAmount;
    held.DropDerived();
  });
  outlets_.RefreshStarBoxData(rows);
}

void SpecDataUpdater::UpdatePickGameData(const std::vector<SpecPickGame>& rows) {
  std::vector<SpecPickGame>& table = spec_.specData().SpecPickGames;
  // Rows are matched by position, not by id, and the table keeps its length: with 3 stored and 5
  // incoming rows the last two are ignored, and an empty table stays empty. The opened value is
  // left as it was.
  const std::size_t n = std::min(table.size(), rows.size());
  for (std::size_t i = 0; i < n; ++i) {
    table[i].id = rows[i].id;
    table[i].rewardType = rows[i].rewardType;
    table[i].rewardCount = rows[i].rewardCount;
    table[i].rewardRate = rows[i].rewardRate;
    table[i].DropDerived();
  }
}

void SpecDataUpdater::UpdateTargetBonus(const std::vector<SpecTargetBonus>& rows) {
  spec_.specData().specTargetBonus = rows;
}

void SpecDataUpdater::UpdateLocalize(const std::vector<SpecLocalize>& rows) {
  spec_.specData().specLocalize = rows;
  texts_.RefreshLocalizingData(spec_.specData().specLocalize);
}

void SpecDataUpdater::UpdateVersions(const std::vector<SpecDataVersion>& rows,
                                     const std::vector<std::string>& keepStored) {
  std::vector<SpecDataVersion>& live = spec_.specData().specDataVersion;
  // Built apart from the live list, which is still searched for stored rows. With map 3 and farm 2
  // stored, map 5 and farm 4 incoming and map kept, the result is map 3, farm 4. A stored table
  // neither listed nor kept drops out.
  std::vector<SpecDataVersion> next;
  next.reserve(rows.size());
  for (const SpecDataVersion& row : rows) {
    if (std::find(keepStored.begin(), keepStored.end(), row.table_name) == keepStored.end()) {
      next.push_back(row);
      continue;
    }
    auto stored = std::find_if(live.begin(), live.end(),
                               [&](const SpecDataVersion& v) { return v.table_name == row.table_name; });
    if (stored != live.end()) next.push_back(*stored);
  }
  // A kept table the answer does not list keeps its stored row as well.
  for (const SpecDataVersion& v : live) {
    const bool kept = std::find(keepStored.begin(), keepStored.end(), v.table_name) != keepStored.end();
    auto listed = std::find_if(next.begin(), next.end(),
                               [&](const SpecDataVersion& n) { return n.table_name == v.table_name; });
    if (kept && listed == next.end()) next.push_back(v);
  }
  live = std::move(next);
}

void SpecDataUpdater::UpdateStarPassData(const std::vector<SpecStarPass>& rows) {
  std::vector<SpecStarPass>& table = spec_.specData().specStarPass;
  // An empty table takes the rows whole; otherwise they are matched by position and the length
  // stays, so surplus incoming rows are ignored.
  if (table.empty()) {
    table = rows;
    return;
  }
  const std::size_t n = std::min(table.size(), rows.size());
  for (std::size_t i = 0; i < n; ++i) table[i].OverWrite(rows[i]);
}

}  // namespace croptangle::design_data
