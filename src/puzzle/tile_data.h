// TileData: what a board tile shows (its group) and how its pile is drawn (its direction).
#pragma once

#include <cstddef>
#include <functional>

namespace croptangle::puzzle {

struct TileData {
  // 0: chosen at level start; g > 0: 1-based group number. Negative groups never stand on a board.
  int group = -1;
  // 0 plain tile; 1 up, 2 right, 3 down, 4 left: the direction a pile is drawn offset in.
  int direction = 0;

  constexpr TileData() = default;
  constexpr TileData(int group_, int direction_) : group(group_), direction(direction_) {}

  static constexpr TileData EmptyData() { return TileData(-1, 0); }

  // Tiles are alike when they show the same group; the direction does not take part.
  constexpr bool operator==(const TileData& other) const { return group == other.group; }
  constexpr bool Equals(const TileData& other) const { return *this == other; }
};

}  // namespace croptangle::puzzle

template <>
struct std::hash<croptangle::puzzle::TileData> {
  std::size_t operator()(const croptangle::puzzle::TileData& d) const noexcept {
    return std::hash<long long>()((static_cast<long long>(d.group) << 32) ^
                                  static_cast<unsigned>(d.direction));
  }
};
