// TilePos: where a tile lies on a board (floor, pile index, half-tile column and row), with its orders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace croptangle::puzzle {

struct TilePos {
  int floor = -1;
  int stack = -1;
  int x = -1;
  int y = -1;

  constexpr TilePos() = default;
  constexpr TilePos(int floor_, int x_, int y_) : floor(floor_), stack(0), x(x_), y(y_) {}
  constexpr TilePos(int floor_, int x_, int y_, int stack_) : floor(floor_), stack(stack_), x(x_), y(y_) {}

  static constexpr TilePos EmptyPos() { return TilePos(-1, -1, -1, -1); }
  constexpr bool IsEmptyPos() const { return floor == -1 && stack == -1 && x == -1 && y == -1; }

  constexpr bool operator==(const TilePos&) const = default;
  constexpr bool Equals(const TilePos& other) const { return *this == other; }
  constexpr bool IsEqual(const TilePos& other) const { return *this == other; }

  // Editing order: floor up, then row up, then pile top first, then column up. Negative, zero or positive.
  constexpr int CompareOrder(const TilePos& other) const {
    if (floor != other.floor) return Sign(floor, other.floor);
    if (y != other.y) return Sign(y, other.y);
    if (stack != other.stack) return Sign(other.stack, stack);
    return Sign(x, other.x);
  }

  // Drawing order: floor up, then rows from the top of the screen down, piles bottom first, column up.
  constexpr int CompareShowOrder(const TilePos& other) const {
    if (floor != other.floor) return Sign(floor, other.floor);
    if (y != other.y) return Sign(other.y, y);
    if (stack != other.stack) return Sign(stack, other.stack);
    return Sign(x, other.x);
  }

  // Moves `origin` by b's floor, x and y; the pile index stays origin's.
  static constexpr TilePos SumTilePos(const TilePos& origin, const TilePos& b) {
    return TilePos(origin.floor + b.floor, origin.x + b.x, origin.y + b.y, origin.stack);
  }

 private:
  // The sign of a - b without the overflow a plain subtraction has at the ends of the int range.
  static constexpr int Sign(int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

struct TilePosHash {
  std::size_t operator()(const TilePos& p) const noexcept {
    std::uint64_t h = 0x9E3779B97F4A7C15ULL;
    for (int v : {p.floor, p.stack, p.x, p.y}) {
      h ^= static_cast<std::uint32_t>(v) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
    }
    return static_cast<std::size_t>(h);
  }
};

}  // namespace croptangle::puzzle

template <>
struct std::hash<croptangle::puzzle::TilePos> : croptangle::puzzle::TilePosHash {};
