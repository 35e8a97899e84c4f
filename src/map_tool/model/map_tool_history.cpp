// The map tool's undo stack and the replay of recorded tile edits in both directions.
#include "map_tool/model/map_tool_history.h"

#include <cassert>

namespace croptangle::map_tool {
namespace {

// Puts a tile back at `rank` in the board's order (the order the level text is written in).
void InsertAtRank(puzzle::TileMap& map, std::size_t rank, const puzzle::TilePos& pos,
                  const puzzle::TileData& data) {
  // A rank at or past the end needs no rebuilding, as a plain insert puts the tile last.
  if (rank >= map.size()) {
    map.insert(pos, data);
    return;
  }
  std::vector<puzzle::TileMap::value_type> entries;
  entries.reserve(map.size() + 1);
  for (const auto& entry : map) entries.push_back(entry);
  // With the board A C D and B erased from rank 1, B goes in before C and the rebuilt order is A B
  // C D.
  entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(rank), {pos, data});
  map.clear();
  for (const auto& [p, d] : entries) map.insert(p, d);
}

void ApplyOne(puzzle::TileMap& map, const TileEdit& edit, bool forwards) {
  using Kind = TileEdit::Kind;
  switch (edit.kind) {
    case Kind::Insert:
      if (forwards) {
        map.insert(edit.pos, edit.after);
      } else {
        map.erase(edit.pos);
      }
      break;
    case Kind::Erase:
      if (forwards) {
        map.erase(edit.pos);
      } else {
        InsertAtRank(map, edit.rank, edit.pos, edit.before);
      }
      break;
    case Kind::Replace:
      if (puzzle::TileData* data = map.find(edit.pos)) *data = forwards ? edit.after : edit.before;
      break;
    case Kind::Rekey: {
      // The record lists every tile of the phase, so the board can be emptied and refilled in the
      // recorded order either way.
      map.clear();
      for (const TileEdit::Moved& m : edit.moved) {
        if (forwards) {
          map.insert(m.toPos, m.toData);
        } else {
          map.insert(m.fromPos, m.fromData);
        }
      }
      break;
    }
  }
}

}  // namespace

void MapToolHistory::Push(EditStep step) {
  undo_.push_back(std::move(step));
  // The undone steps were recorded against a state that the new step has just replaced.
  redo_.clear();
}

const EditStep* MapToolHistory::TakeUndo() {
  if (undo_.empty()) return nullptr;
  redo_.push_back(std::move(undo_.back()));
  undo_.pop_back();
  // Points into redo_, so it holds until that list next changes; a Push clears the list.
  return &redo_.back();
}

const EditStep* MapToolHistory::TakeRedo() {
  if (redo_.empty()) return nullptr;
  undo_.push_back(std::move(redo_.back()));
  redo_.pop_back();
  return &undo_.back();
}

void MapToolHistory::Clear() {
  undo_.clear();
  redo_.clear();
}

void ApplyTileEdits(puzzle::MapListData& phases, const std::vector<TileEdit>& edits, bool forwards) {
  auto apply = [&](const TileEdit& edit) {
    puzzle::MapTileData* board = phases.GetMap(edit.phase);
    assert(board != nullptr && "a recorded edit names a phase that is gone");
    if (board != nullptr) ApplyOne(board->map, edit, forwards);
  };
  if (forwards) {
    for (const TileEdit& edit : edits) apply(edit);
  } else {
    // Ranks were taken one edit after another, so the last edit is undone first. From A B C,
    // erasing A and then B records rank 0 twice; putting back B and then A restores A B C, while
    // the other order would give B A C.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) apply(*it);
  }
}

}  // namespace croptangle::map_tool
