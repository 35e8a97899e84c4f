// Where the editor's board puts things: the pointer's half-step position, a tile view's place with its pile
// shift, its label, its look on the current floor, and the drawing order. Shared by the editor's board and
// the snapshot viewer; no drawing here.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "puzzle/tile_data.h"
#include "puzzle/tile_map.h"
#include "puzzle/tile_pos.h"

namespace croptangle::map_tool {

// A tile view's pile shift per stack index, as a share of the tile's size (15.5 units on a 60-unit tile).
inline constexpr float kStackShiftPerTile = 15.5f / 60.0f;

struct BoardPoint {
  float x = 0;
  float y = 0;  // upwards: row 0 is the bottom row
};

// The position under a pointer at (a, b) in the board's own coordinates (origin at the bottom-left,
// upwards), on a board `width` x `height` of `size` tiles across: the half-step cell under it on `floor`,
// stack 0; nothing when the pointer is off the board (or within the last half step of its right or top
// edge, where no tile fits).
std::optional<puzzle::TilePos> PointerToPos(BoardPoint pointer, float width, float height, int size,
                                            int floor);

// The bottom-left corner of a tile view in board coordinates (upwards), for tiles `tileSize` across: half a
// tile per half step, plus the pile shift per stack index in the tile's direction (1, or anything outside
// 1..4: up; 2 right; 3 down; 4 left).
BoardPoint TileViewOrigin(const puzzle::TilePos& pos, const puzzle::TileData& data, float tileSize);

// The group number, "?" for group 0; a pile tile (direction > 0) shows "R", its stack index, then that:
// group 5 at stack index 2 is "R25".
std::string TileLabel(const puzzle::TilePos& pos, const puzzle::TileData& data);

// Views above the floor being edited are hidden; those on it are drawn white, those below gray.
enum class FloorLook { Hidden, Focus, Below };
FloorLook LookOnFloor(int tileFloor, int currentFloor);

// The tiles in drawing order: floor ascending, then y descending, then stack ascending, then x ascending,
// so that higher floors and lower rows are drawn on top.
std::vector<std::pair<puzzle::TilePos, puzzle::TileData>> InDrawingOrder(
    std::vector<std::pair<puzzle::TilePos, puzzle::TileData>> tiles);
std::vector<std::pair<puzzle::TilePos, puzzle::TileData>> InDrawingOrder(const puzzle::TileMap& map);

}  // namespace croptangle::map_tool
