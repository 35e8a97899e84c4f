// BoardCells: the rules engine's working index of a live board: tiles by cell (floor, x, y) with their
// piles, a count per cell of the tiles covering it from higher floors, and the takeable list in its order.
//
// The cells form a grid over the board's floors and (compressed) columns and rows, flat in memory for
// boards of sensible extent and hashed beyond that; a position outside the grid rebuilds it. A take
// changes the cover counts of the cells below it by one each, so the covering rule is a constant-time
// test. The takeable list keeps its order: removal leaves a hole that is squeezed out later, and the
// list as a vector of positions is made again only when someone asks for it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "puzzle/random_source.h"
#include "puzzle/tile_map.h"
#include "puzzle/tile_pos.h"

namespace croptangle::puzzle {

class BoardCells {
 public:
  static constexpr int kNone = -1;

  // Indexes the tiles of `map`, which has no holes: tile n is slot n of the map. Later tiles are added
  // with the map's next slot, so tile numbers stay the map's slots as long as the map keeps its slots.
  // The takeable list starts empty.
  void Build(const TileMap& map);

  // The tile number of the tile at pos, or kNone.
  int Find(const TilePos& pos) const;
  const TilePos& Pos(int tile) const { return tiles_[static_cast<std::size_t>(tile)].pos; }
  // Adds a tile at a free position (the grid grows when pos lies outside it) and returns its number.
  int Add(const TilePos& pos);
  // Takes the tile out of its pile, out of the takeable list and out of the cover counts.
  void Remove(int tile);

  // The covering rule for a tile on the board.
  bool Takeable(int tile) const;
  // A tile lies directly on this one in its pile (at its stack + 1).
  bool StackedOn(int t) const {
    const Tile& tile = tiles_[static_cast<std::size_t>(t)];
    return tile.up != kNone && std::int64_t{tiles_[static_cast<std::size_t>(tile.up)].pos.stack} ==
                                   std::int64_t{tile.pos.stack} + 1;
  }
  // The stack-0 tiles on higher floors that overlap the tile's cell.
  int CoverCount(int tile) const { return CellAt(tiles_[static_cast<std::size_t>(tile)].cell)->cover; }
  // The tile at stack 0 of (floor, x, y) for a floor of the grid, or kNone.
  int BaseAt(int floorIndex, int x, int y) const;
  // Calls f(tile, takeable) for the stack-0 tiles of the covering neighbourhood of pos on each floor from
  // pos.floor (or the floor below it, with belowOnly) down to 1, floor by floor, in the neighbourhood's
  // fixed order (MapData::GetRelatedTile); takeable is the covering rule for the tile.
  template <class F>
  void ForEachBaseDownFrom(const TilePos& pos, F&& f, bool belowOnly = false) const;
  // The highest tile of pos's pile below pos.stack, or kNone.
  int HighestBelow(const TilePos& pos) const;
  // The stacks of pos's pile, highest first.
  void PileStacks(const TilePos& pos, std::vector<int>& out) const;
  // The lowest stack index of pos's cell that holds no tile.
  int LowestFreeStack(const TilePos& pos) const;

  // Floors of the grid, ascending, and the index of a floor (kNone when the grid has no such floor).
  const std::vector<int>& Floors() const { return floors_; }
  int FloorIndex(int floor) const;

  // ---- the takeable list ----
  bool Listed(int tile) const { return tiles_[static_cast<std::size_t>(tile)].listSlot >= 0; }
  void Append(int tile);
  void Unlist(int tile);
  void ClearList();
  std::size_t ListSize() const { return listLive_; }
  // Calls f(tileNumber) for each listed tile in list order; f returns false to stop.
  template <class F>
  void ForEachListed(F&& f) const {
    // Takes leave their holes mostly at the front: the scan starts past the leading ones.
    while (listFirst_ < list_.size() && list_[listFirst_] < 0) ++listFirst_;
    for (std::size_t i = listFirst_; i < list_.size(); ++i) {
      const int t = list_[i];
      if (t >= 0 && !f(t)) return;
    }
  }
  // Puts the list into a random order (the same draws as shuffling the list of positions).
  void ShuffleList(RandomSource& random);
  // The list as positions; made again only after a change.
  const std::vector<TilePos>& ListPositions() const;

 private:
  struct Tile {
    TilePos pos;
    std::int64_t cell = 0;
    int up = kNone;    // next higher tile of the pile
    int down = kNone;  // next lower tile of the pile
    int listSlot = -1;
    bool alive = true;
  };
  struct Cell {
    int top = kNone;   // highest tile of the pile
    int base = kNone;  // the tile at stack 0
    int cover = 0;     // stack-0 tiles on higher floors within one half-tile step in x and y
  };
  // One axis of the grid: the values a neighbourhood can reach, either a plain range or a sorted list.
  struct Axis {
    std::int64_t first = 0;
    std::size_t count = 0;
    bool dense = true;
    std::vector<int> values;
    void Init(std::vector<int>& coords);
    // Index of value v, or -1.
    long IndexOf(int v) const;
  };

  void Rebuild(const TilePos* extra);
  void SqueezeList();
  std::int64_t CellIndex(long fi, long xi, long yi) const {
    return (static_cast<std::int64_t>(fi) * static_cast<std::int64_t>(xs_.count) + xi) *
               static_cast<std::int64_t>(ys_.count) +
           yi;
  }
  // The cell of pos, or -1 when pos lies outside the grid.
  std::int64_t CellOf(const TilePos& pos) const;
  const Cell* CellAt(std::int64_t index) const;
  Cell* CellAt(std::int64_t index);
  Cell& CellFor(std::int64_t index);
  void Link(int tile);
  // Adds delta to the cover counts of the cells on lower floors that a stack-0 tile at pos overlaps.
  void Spread(const TilePos& pos, long floorIndex, int delta);
  int CountCover(const TilePos& pos, long floorIndex) const;

  // Indexes on the axes of pos.x - 1, pos.x, pos.x + 1 (and the same for y); -1 outside the grid.
  void Neighbours(const TilePos& pos, long (&xi)[3], long (&yi)[3]) const;

  std::vector<Tile> tiles_;
  std::vector<int> floors_;
  int floorFirst_ = 0;               // floor number of floorLookup_[0]
  std::vector<int> floorLookup_;     // floor index by floor number - floorFirst_, or kNone
  Axis xs_, ys_;
  bool sparse_ = false;
  std::vector<Cell> dense_;
  std::unordered_map<std::int64_t, Cell> hashed_;

  std::vector<int> list_;  // tile numbers in list order; -1 marks a hole
  std::size_t listLive_ = 0;
  mutable std::size_t listFirst_ = 0;  // no tile is listed before this index
  mutable std::vector<TilePos> listPositions_;
  mutable bool listDirty_ = true;
};

template <class F>
void BoardCells::ForEachBaseDownFrom(const TilePos& pos, F&& f, bool belowOnly) const {
  // The neighbourhood's order as (dx, dy) steps.
  static constexpr int kOrder[9][2] = {{0, 0}, {2, 2}, {2, 0}, {0, 2}, {1, 2}, {1, 0}, {0, 1}, {2, 1}, {1, 1}};
  long xi[3], yi[3];
  Neighbours(pos, xi, yi);
  const auto top = static_cast<long>(
      belowOnly ? std::lower_bound(floors_.begin(), floors_.end(), pos.floor) - floors_.begin()
                : std::upper_bound(floors_.begin(), floors_.end(), pos.floor) - floors_.begin());
  const bool flat = !sparse_ && xi[0] >= 0 && xi[2] == xi[0] + 2 && yi[0] >= 0 && yi[2] == yi[0] + 2;
  for (long fi = top - 1; fi >= 0; --fi) {
    if (floors_[static_cast<std::size_t>(fi)] < 1) break;
    if (flat) {
      const Cell* corner = &dense_[static_cast<std::size_t>(CellIndex(fi, xi[0], yi[0]))];
      const auto ny = static_cast<std::ptrdiff_t>(ys_.count);
      for (const auto& d : kOrder) {
        const Cell& cell = corner[d[0] * ny + d[1]];
        if (cell.base != kNone) f(cell.base, cell.cover == 0 && !StackedOn(cell.base));
      }
      continue;
    }
    for (const auto& d : kOrder) {
      const long x = xi[d[0]];
      const long y = yi[d[1]];
      if (x < 0 || y < 0) continue;
      const Cell* cell = CellAt(CellIndex(fi, x, y));
      if (cell != nullptr && cell->base != kNone) f(cell->base, Takeable(cell->base));
    }
  }
}

}  // namespace croptangle::puzzle
