// The map tool's undo and redo: a stack of edit steps, each the changes its operations made (tile
// inserts, removals, replacements and re-keyings in order, and the level's fields before and after).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "puzzle/map_data.h"

namespace croptangle::map_tool {

// The tiles of each group in the current phase, in the order each group was first counted.
using GroupTileCounts = std::vector<std::pair<int, int>>;

// Everything about the level and the editor's selection an edit may change, bar the tiles themselves.
struct MapToolFields {
  // The fields of one phase besides its tiles.
  struct Phase {
    int maxFloor = 1;
    int goldIndex = -1;
    std::vector<int> tileArtList;
    std::vector<int> groupMaxSetCount;
    bool operator==(const Phase&) const = default;
  };
  int nowPhase = 0;
  int size = 13;
  puzzle::MapData::Difficulty difficulty = puzzle::MapData::Difficulty::EASY;
  int rewardCoin = 1000;
  std::vector<int> expList;
  std::vector<Phase> phases;
  // The editor's own state:
  int floor = 1;
  int selectedGroup = 0;
  int randomDirection = 0;
  GroupTileCounts counts;

  bool operator==(const MapToolFields&) const = default;
};

// One change to the tiles of a phase, replayable both ways.
struct TileEdit {
  enum class Kind { Insert, Erase, Replace, Rekey };
  Kind kind = Kind::Insert;
  int phase = 0;            // the phase whose board changed
  puzzle::TilePos pos;      // Insert, Erase, Replace
  puzzle::TileData before;  // Erase, Replace
  puzzle::TileData after;   // Insert, Replace
  std::size_t rank = 0;     // Erase: where the tile stood in the board's order
  // Rekey: every tile of the phase in the board's order, with its old and new position and data.
  struct Moved {
    puzzle::TilePos fromPos;
    puzzle::TileData fromData;
    puzzle::TilePos toPos;
    puzzle::TileData toData;
  };
  std::vector<Moved> moved;
};

struct EditStep {
  std::string name;  // the operation (or the first one of a group), e.g. "EditTile"
  MapToolFields before;
  MapToolFields after;
  std::vector<TileEdit> tiles;
};

class MapToolHistory {
 public:
  // A new step ends the redo side.
  void Push(EditStep step);
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  // The step to undo (moved to the redo side), or nullptr.
  const EditStep* TakeUndo();
  const EditStep* TakeRedo();
  void Clear();
  std::size_t UndoCount() const { return undo_.size(); }
  std::size_t RedoCount() const { return redo_.size(); }
  // The names of the next step to undo or redo (empty when none), for the editor's menu.
  std::string NextUndoName() const { return undo_.empty() ? std::string() : undo_.back().name; }
  std::string NextRedoName() const { return redo_.empty() ? std::string() : redo_.back().name; }

 private:
  std::vector<EditStep> undo_;
  std::vector<EditStep> redo_;
};

// Applies a step's tile edits to the phases forwards (redo) or backwards (undo), restoring each board's
// order of tiles exactly. The phases the edits name must exist.
void ApplyTileEdits(puzzle::MapListData& phases, const std::vector<TileEdit>& edits, bool forwards);

}  // namespace croptangle::map_tool
