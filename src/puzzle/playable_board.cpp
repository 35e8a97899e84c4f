// PlayableBoardError: the board invariant GameCore relies on, checked at the edges.
#include "puzzle/playable_board.h"

#include <vector>

namespace croptangle::puzzle {

// Walks the phases in order and returns at the first breach, so the message names one fault even
// when there are more. Each phase is checked from the cheap totals to the single tiles: set
// counts, then tile count, then each tile's floor, coordinates and group. The later steps build on
// the earlier ones, since the group tally is sized and limited by the set counts.
std::optional<std::string> PlayableBoardError(const MapData& level) {
  constexpr int kLimit = 1 << 20;
  for (std::size_t i = 0; i < level.mapList.maps.size(); ++i) {
    const MapTileData& board = level.mapList.maps[i];
    if (board.map.empty()) continue;  // a phase without tiles is never played
    const std::string phase = "phase " + std::to_string(i + 1) + ": ";
    long long sets = 0;
    for (std::size_t g = 0; g < board.groupMaxSetCount.size(); ++g) {
      if (board.groupMaxSetCount[g] < 0)
        return phase + "group " + std::to_string(g + 1) + " has a negative set count";
      sets += board.groupMaxSetCount[g];
    }
    // The sum is kept in long long so that large set counts cannot overflow int. Counts of {2, 1}
    // call for 9 tiles.
    if (static_cast<long long>(board.map.size()) != 3 * sets) {
      return phase + std::to_string(board.map.size()) + " tiles, but the set counts call for " +
             std::to_string(3 * sets);
    }
    std::vector<long long> used(board.groupMaxSetCount.size(), 0);
    for (const auto& [pos, data] : board.map) {
      const std::string at = "tile at floor " + std::to_string(pos.floor) + ", x " + std::to_string(pos.x) +
                             ", y " + std::to_string(pos.y) + ", stack " + std::to_string(pos.stack);
      if (pos.floor < 1 || pos.floor > board.maxFloor)
        return phase + at + " lies outside floors 1.." + std::to_string(board.maxFloor);
      if (pos.x < 0 || pos.y < 0 || pos.stack < 0 || pos.x >= kLimit || pos.y >= kLimit ||
          pos.stack >= kLimit) {
        return phase + at + " lies outside the board";
      }
      // Group 0 passes; the upper bound keeps data.group - 1 a valid index into used.
      if (data.group < 0 || data.group > static_cast<int>(used.size())) {
        return phase + at + " has group " + std::to_string(data.group) + ", which the set counts do not list";
      }
      if (data.group > 0) {
        const auto g = static_cast<std::size_t>(data.group - 1);
        // With counts {2, 1}, a seventh tile pre-set to group 1 is refused. As the total already
        // matches, the tiles of group 0 then exactly fill the places left over.
        if (++used[g] > 3LL * board.groupMaxSetCount[g]) {
          return phase + "group " + std::to_string(data.group) +
                 " is pre-set on more tiles than its sets hold";
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace croptangle::puzzle
