// The level check of a table file: the six map rules, the playable-board invariant and the readability of
// every level text, as lines a designer can act on.
#pragma once

#include <string>
#include <vector>

#include "puzzle/map_packet_data.h"

namespace croptangle::tools {

// The rule name used for a level text that cannot be read, and for a breach of the board invariant.
inline constexpr const char* kUnreadableLevelRule = "LevelText";
inline constexpr const char* kPlayableBoardRule = "PlayableBoard";

struct LevelViolation {
  int level = 0;  // the record's gid
  int phase = 0;  // from 1; 0 when the breach concerns the whole level
  std::string rule;
  std::string message;
  // "level N phase P: <rule>: <message>"
  std::string Line() const;
};

struct LevelCheckReport {
  int levels = 0;
  int phases = 0;  // phases with tiles that were checked
  std::vector<LevelViolation> violations;
  // "checked L levels, P phases: E errors" (or "no errors").
  std::string Summary() const;
};

// Every record of the level table, in table order. Phases without tiles are never played and are not
// checked; a level without any tile is a breach of its own. The count table of the rules is counted
// from each board.
LevelCheckReport CheckLevels(const std::vector<puzzle::MapPacketData>& rows);

}  // namespace croptangle::tools
