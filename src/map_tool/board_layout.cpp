// The editor board's geometry: pointer to position, tile view places, labels, floor looks, drawing order.
#include "map_tool/board_layout.h"

#include <algorithm>
#include <cmath>

#include "puzzle/tray_flight.h"

namespace croptangle::map_tool {

// Converts between board positions and drawing places, measuring from the board's bottom-left
// corner with y growing upwards. A pointer becomes a half-step cell on the edited floor, and a
// stored tile becomes the corner of its view by way of the play layout, with the pile shift scaled
// to the tile size. Labels, floor looks and drawing order are each worked out from the same
// positions and tile data. No state is kept between calls, and the map overload copies its entries
// before sorting them.
std::optional<puzzle::TilePos> PointerToPos(BoardPoint pointer, float width, float height, int size,
                                            int floor) {
  if (size <= 0 || width <= 0 || height <= 0) return std::nullopt;
  const float tile = width / static_cast<float>(size);
  const float half = tile / 2;
  if (pointer.x < 0 || pointer.y < 0) return std::nullopt;
  // A tile spans two half steps, so its lower-left cell cannot be the last one. With 4 tiles on a
  // board 400 wide, half is 50: x = 349 gives column 6, x = 350 gives nothing.
  if (pointer.x >= width - half || pointer.y >= height - half) return std::nullopt;
  return puzzle::TilePos(floor, static_cast<int>(std::floor(pointer.x / half)),
                         static_cast<int>(std::floor(pointer.y / half)), 0);
}

BoardPoint TileViewOrigin(const puzzle::TilePos& pos, const puzzle::TileData& data, float tileSize) {
  // The play screen's placement, from the board's corner instead of its centre, with the pile shift scaled
  // to the tile.
  const puzzle::LayoutPoint p = puzzle::PlayLayout::TilePosToLocalPos(pos, data.direction, {0, 0}, {0, 0},
                                                                      tileSize, kStackShiftPerTile * tileSize);
  return {p.x, p.y};
}

std::string TileLabel(const puzzle::TilePos& pos, const puzzle::TileData& data) {
  std::string label = data.group == 0 ? "?" : std::to_string(data.group);
  if (data.direction > 0) return "R" + std::to_string(pos.stack) + label;
  return label;
}

FloorLook LookOnFloor(int tileFloor, int currentFloor) {
  if (tileFloor > currentFloor) return FloorLook::Hidden;
  return tileFloor == currentFloor ? FloorLook::Focus : FloorLook::Below;
}

std::vector<std::pair<puzzle::TilePos, puzzle::TileData>> InDrawingOrder(
    std::vector<std::pair<puzzle::TilePos, puzzle::TileData>> tiles) {
  // The sort is stable, so tiles that compare equal keep the order they came in.
  std::stable_sort(tiles.begin(), tiles.end(),
                   [](const auto& a, const auto& b) { return a.first.CompareShowOrder(b.first) < 0; });
  return tiles;
}

std::vector<std::pair<puzzle::TilePos, puzzle::TileData>> InDrawingOrder(const puzzle::TileMap& map) {
  std::vector<std::pair<puzzle::TilePos, puzzle::TileData>> tiles;
  tiles.reserve(map.size());
  for (const auto& [pos, data] : map) tiles.emplace_back(pos, data);
  return InDrawingOrder(std::move(tiles));
}

}  // namespace croptangle::map_tool
