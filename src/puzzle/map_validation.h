// The map validation rules of the level editor and the level tools: six checks of one phase board's tiles
// against its chosen arts and set counts, as pure functions of the counts they read.
//
// The editor keeps its own running count table and re-evaluates a rule on the editor events of its timing;
// the level tools count the table from the board (CountGroupTiles). Both read the same rules here.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "puzzle/map_tile_data.h"

namespace croptangle::puzzle {

// The values the rules read from one phase.
struct MapValidationInput {
  int tileCount = 0;           // T: tiles on the board
  int artCount = 0;            // A: length of tileArtList
  std::vector<int> setCounts;  // S(g) at index g - 1; N is its length
  // C(g): tiles per group, in the order each group was first counted (group 0 included when present).
  std::vector<std::pair<int, int>> groupTileCounts;
};

// The editor events a rule is re-evaluated on (bit flags; the editor maps its own event type onto them).
enum MapValidationTiming : unsigned {
  kTimingMapOpen = 1u << 0,
  kTimingArtChange = 1u << 1,
  kTimingGroupInfoChange = 1u << 2,
  kTimingTileChange = 1u << 3,
};

// The rules in their fixed order; the numbers are positions in that order.
enum class MapToolErrorKind : int {
  NoArts = 0,
  Not3TimesGroup = 1,
  Not3TimesTile = 2,
  NotEnoughGroup = 3,
  NotMatchGroupCount = 4,
  NotMatchGroupSet = 5,
};
inline constexpr int kMapToolErrorCount = 6;

struct MapToolRule {
  MapToolErrorKind kind;
  std::string_view name;  // e.g. "MapToolError_NoArts"
  unsigned timing;        // MapValidationTiming flags
  bool justWarning;       // all six are errors
};

// The six rules in their fixed order.
const std::array<MapToolRule, kMapToolErrorCount>& MapToolRules();

// C(g) counted from a board: groups in the board's iteration order of their first tile.
std::vector<std::pair<int, int>> CountGroupTiles(const TileMap& map);
// T, A, S and C of one phase board, C counted from its tiles.
MapValidationInput MakeValidationInput(const MapTileData& board);

// The six rules, one function each.
bool MapToolError_NoArts(const MapValidationInput& in);
bool MapToolError_Not3TimesGroup(const MapValidationInput& in);
bool MapToolError_Not3TimesTile(const MapValidationInput& in);
bool MapToolError_NotEnoughGroup(const MapValidationInput& in);
bool MapToolError_NotMatchGroupCount(const MapValidationInput& in);
bool MapToolError_NotMatchGroupSet(const MapValidationInput& in);

// Whether one rule fails, and the line it shows (its message, with the group list where it has one).
bool IsRuleError(MapToolErrorKind kind, const MapValidationInput& in);
std::string RuleErrorMessage(MapToolErrorKind kind, const MapValidationInput& in);

struct MapRuleFailure {
  MapToolErrorKind kind;
  std::string_view name;
  std::string message;
};

// Every failing rule, in the rules' fixed order.
std::vector<MapRuleFailure> ValidateMapRules(const MapValidationInput& in);
inline std::vector<MapRuleFailure> ValidateMapRules(const MapTileData& board) {
  return ValidateMapRules(MakeValidationInput(board));
}

}  // namespace croptangle::puzzle
