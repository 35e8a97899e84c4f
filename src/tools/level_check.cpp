// The level check of a table file, phase by phase.
#include "tools/level_check.h"

#include <string_view>

#include "puzzle/map_data.h"
#include "puzzle/map_data_util.h"
#include "puzzle/map_validation.h"
#include "puzzle/playable_board.h"

namespace croptangle::tools {
namespace {

std::vector<std::string_view> SplitPhases(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find('@', start);
    out.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// PlayableBoardError names the phase it found; here each phase is checked alone, so that prefix goes.
std::string WithoutPhasePrefix(const std::string& message) {
  const std::string prefix = "phase 1: ";
  return message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message;
}

}  // namespace

std::string LevelViolation::Line() const {
  return "level " + std::to_string(level) + " phase " + std::to_string(phase) + ": " + rule + ": " + message;
}

std::string LevelCheckReport::Summary() const {
  std::string out = "checked " + std::to_string(levels) + " levels, " + std::to_string(phases) + " phases: ";
  if (violations.empty()) return out + "no errors";
  return out + std::to_string(violations.size()) + (violations.size() == 1 ? " error" : " errors");
}

LevelCheckReport CheckLevels(const std::vector<puzzle::MapPacketData>& rows) {
  LevelCheckReport report;
  for (const puzzle::MapPacketData& row : rows) {
    ++report.levels;
    auto add = [&report, &row](int phase, std::string rule, std::string message) {
      report.violations.push_back({row.gid, phase, std::move(rule), std::move(message)});
    };
    // Each phase is read on its own, so that an unreadable one is reported with its number and the
    // readable ones are still checked.
    bool anyTiles = false;
    bool unreadable = false;
    const std::vector<std::string_view> pieces = SplitPhases(row.maps);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const int phase = static_cast<int>(i) + 1;
      auto board = puzzle::MapDataUtil::ParseMapTileData(pieces[i], phase);
      if (!board) {
        add(phase, kUnreadableLevelRule, board.error());
        unreadable = true;
        continue;
      }
      if (board.value().map.empty()) continue;
      anyTiles = true;
      ++report.phases;
      for (const puzzle::MapRuleFailure& f : puzzle::ValidateMapRules(board.value())) {
        add(phase, std::string(f.name), f.message);
      }
      puzzle::MapData single;
      single.mapList.maps = {board.value()};
      if (auto error = puzzle::PlayableBoardError(single))
        add(phase, kPlayableBoardRule, WithoutPhasePrefix(*error));
    }
    if (!anyTiles && !unreadable) add(0, kPlayableBoardRule, "the level has no tiles");
  }
  return report;
}

}  // namespace croptangle::tools
