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
  int Find(const TilePos& pos) const {
    const std::int64_t index = CellOf(pos);
    if (index < 0) return kNone;
    const Cell* cell = CellAt(index);
    if (cell == nullptr) return kNone;
    for (int t = cell->top; t != kNone; t = tiles_[static_cast<std::size_t>(t)].down) {
      const int s = tiles_[static_cast<std::size_t>(t)].pos.stack;
      if (s == pos.stack) return t;
      if (s < pos.stack) break;
    }
    return kNone;
  }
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
  int CoverCount(int tile) const { return CoverOf(tiles_[static_cast<std::size_t>(tile)].cell); }
  // The tile at stack 0 of (floor, x, y) for a floor of the grid, or kNone.
  int BaseAt(int floorIndex, int x, int y) const;
  // Calls f(tile, takeable) for the stack-0 tiles of the covering neighbourhood of pos on each floor from
  // pos.floor (or the floor below it, with belowOnly) down to 1, floor by floor, in the neighbourhood's
  // fixed order (MapData::GetRelatedTile); takeable is the covering rule for the tile.
  template <class F>
  void ForEachBaseDownFrom(const TilePos& pos, F&& f, bool belowOnly = false) const;
  // The same walk from pos.floor down, calling f(tile, takeable) only for the tiles whose place in the
  // takeable list differs from the covering rule (listed but covered, or takeable but not listed). Each
  // cell is looked at when the walk reaches it, so a change f makes is seen by the cells after it.
  template <class F>
  void ForEachMislistedDownFrom(const TilePos& pos, F&& f) const;
  // The highest tile of pos's pile below pos.stack, or kNone.
  int HighestBelow(const TilePos& pos) const;
  // The stacks of pos's pile, highest first.
  void PileStacks(const TilePos& pos, std::vector<int>& out) const;
  // The lowest stack index of pos's cell that holds no tile.
  int LowestFreeStack(const TilePos& pos) const;

  // Floors of the grid, ascending, and the index of a floor (kNone when the grid has no such floor).
  const std::vector<int>& Floors() const { return floors_; }
  int FloorIndex(int floor) const {
    if (!floorLookup_.empty()) {
      const std::int64_t d = std::int64_t{floor} - floorFirst_;
      return d >= 0 && d < static_cast<std::int64_t>(floorLookup_.size()) ? floorLookup_[static_cast<std::size_t>(d)]
                                                                           : kNone;
    }
    return FloorIndexSearched(floor);
  }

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
    // Hashed grids: stack-0 tiles on higher floors within one half-tile step in x and y (a flat grid
    // keeps the count in its cell words).
    int cover = 0;
  };
  // Per cell of a flat grid, one word beside the cell: the cover count above three flags, so that a take
  // changes a cell below it by one addition and the takeable walk reads one word per cell.
  static constexpr std::uint32_t kHasBase = 1;  // a tile stands at stack 0
  static constexpr std::uint32_t kPiled = 2;    // the pile holds more than its base
  static constexpr std::uint32_t kListed = 4;   // the base is in the takeable list
  static constexpr std::uint32_t kFlagBits = 7;
  static constexpr std::uint32_t kCoverUnit = 8;
  // One axis of the grid: the values a neighbourhood can reach, either a plain range or a sorted list.
  struct Axis {
    std::int64_t first = 0;
    std::size_t count = 0;
    bool dense = true;
    std::vector<int> values;
    void Init(std::vector<int>& coords);
    // Index of value v, or -1.
    long IndexOf(int v) const {
      if (dense) {
        const std::int64_t d = std::int64_t{v} - first;
        return d >= 0 && d < static_cast<std::int64_t>(count) ? static_cast<long>(d) : -1;
      }
      return IndexSearched(v);
    }
    long IndexSearched(int v) const;
  };

  void Rebuild(const TilePos* extra);
  void CountCoversFlat();
  void SqueezeList();
  std::int64_t CellIndex(long fi, long xi, long yi) const {
    return (static_cast<std::int64_t>(fi) * static_cast<std::int64_t>(xs_.count) + xi) *
               static_cast<std::int64_t>(ys_.count) +
           yi;
  }
  int FloorIndexSearched(int floor) const;
  // The cell of pos, or -1 when pos lies outside the grid.
  std::int64_t CellOf(const TilePos& pos) const {
    const int fi = FloorIndex(pos.floor);
    if (fi == kNone) return -1;
    const long xi = xs_.IndexOf(pos.x);
    const long yi = ys_.IndexOf(pos.y);
    if (xi < 0 || yi < 0) return -1;
    return CellIndex(fi, xi, yi);
  }
  const Cell* CellAt(std::int64_t index) const {
    return sparse_ ? HashedCellAt(index) : &dense_[static_cast<std::size_t>(index)];
  }
  Cell* CellAt(std::int64_t index) { return const_cast<Cell*>(static_cast<const BoardCells*>(this)->CellAt(index)); }
  const Cell* HashedCellAt(std::int64_t index) const;
  Cell& CellFor(std::int64_t index);
  int CoverOf(std::int64_t index) const {
    return sparse_ ? CellAt(index)->cover : static_cast<int>(words_[static_cast<std::size_t>(index)] / kCoverUnit);
  }
  // Keeps a flat grid's cell word with its pile and its base's place in the list.
  void NoteListed(const Tile& tile, int t) {
    if (sparse_ || tile.pos.stack != 0 || dense_[static_cast<std::size_t>(tile.cell)].base != t) return;
    std::uint32_t& w = words_[static_cast<std::size_t>(tile.cell)];
    w = tile.listSlot >= 0 ? w | kListed : w & ~kListed;
  }
  void NotePile(std::int64_t index);
  // The corner cell (x - 1, y - 1) of pos's neighbourhood on floor index 0 when the whole neighbourhood
  // lies in one flat grid, else -1; floor fi's corner lies fi * FloorStride() further.
  std::int64_t FlatCorner(const TilePos& pos) const {
    if (sparse_ || !xs_.dense || !ys_.dense) return -1;
    const std::int64_t x = std::int64_t{pos.x} - xs_.first;
    const std::int64_t y = std::int64_t{pos.y} - ys_.first;
    if (x < 1 || y < 1 || x + 1 >= static_cast<std::int64_t>(xs_.count) ||
        y + 1 >= static_cast<std::int64_t>(ys_.count))
      return -1;
    return (x - 1) * static_cast<std::int64_t>(ys_.count) + (y - 1);
  }
  std::int64_t FloorStride() const {
    return static_cast<std::int64_t>(xs_.count) * static_cast<std::int64_t>(ys_.count);
  }
  // The index just past the floors from pos.floor (or the floor below it, with belowOnly) downwards.
  long TopFloorEnd(const TilePos& pos, bool belowOnly) const {
    return static_cast<long>(
        belowOnly ? std::lower_bound(floors_.begin(), floors_.end(), pos.floor) - floors_.begin()
                  : std::upper_bound(floors_.begin(), floors_.end(), pos.floor) - floors_.begin());
  }
  // The covering rule for the base of a flat grid's cell from its word (a pile that is only its base has
  // nothing on it).
  bool BaseTakeable(std::uint32_t w, int base) const {
    return w < kCoverUnit && ((w & kPiled) == 0 || !StackedOn(base));
  }
  // Whether the takeable walk must look closer at a flat grid's cell: a base that is listed though
  // covered, not listed though uncovered and alone, or uncovered in a pile.
  static bool WorthAsking(std::uint32_t w) {
    if ((w & kHasBase) == 0) return false;  // most cells: nothing stands there
    // Bit n set: the word whose flags are n, uncovered (bits 0-7) or covered (bits 8-15), is worth asking.
    constexpr std::uint32_t kAsk = (1u << (kHasBase)) | (1u << (kHasBase | kPiled)) |
                                   (1u << (kHasBase | kPiled | kListed)) | (1u << (8 + (kHasBase | kListed))) |
                                   (1u << (8 + (kHasBase | kPiled | kListed)));
    return ((kAsk >> ((w & kFlagBits) | (w >= kCoverUnit ? 8u : 0u))) & 1u) != 0;
  }
  // Puts the tile into its cell's pile (the cell's word, with Link only).
  void Link(int tile);
  void LinkInto(int tile, Cell& cell);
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
  std::vector<std::uint32_t> words_;  // beside dense_
  std::unordered_map<std::int64_t, Cell> hashed_;
  std::uint64_t gridBuilds_ = 0;  // counts Rebuild calls

  std::vector<int> list_;  // tile numbers in list order; -1 marks a hole
  std::size_t listLive_ = 0;
  mutable std::size_t listFirst_ = 0;  // no tile is listed before this index
  mutable std::vector<TilePos> listPositions_;
  mutable bool listDirty_ = true;
};

// The neighbourhood's order as (dx, dy) steps from its corner.
inline constexpr int kBoardCellsOrder[9][2] = {{0, 0}, {2, 2}, {2, 0}, {0, 2}, {1, 2}, {1, 0}, {0, 1}, {2, 1}, {1, 1}};

template <class F>
void BoardCells::ForEachBaseDownFrom(const TilePos& pos, F&& f, bool belowOnly) const {
  const long top = TopFloorEnd(pos, belowOnly);
  const std::int64_t corner = FlatCorner(pos);
  if (corner >= 0) {
    const auto ny = static_cast<std::ptrdiff_t>(ys_.count);
    for (long fi = top - 1; fi >= 0; --fi) {
      if (floors_[static_cast<std::size_t>(fi)] < 1) break;
      const auto floorCorner = static_cast<std::size_t>(corner + fi * FloorStride());
      for (const auto& d : kBoardCellsOrder) {
        const std::size_t at = floorCorner + static_cast<std::size_t>(d[0] * ny + d[1]);
        const int base = dense_[at].base;
        if (base != kNone) f(base, BaseTakeable(words_[at], base));
      }
    }
    return;
  }
  long xi[3], yi[3];
  Neighbours(pos, xi, yi);
  for (long fi = top - 1; fi >= 0; --fi) {
    if (floors_[static_cast<std::size_t>(fi)] < 1) break;
    for (const auto& d : kBoardCellsOrder) {
      const long x = xi[d[0]];
      const long y = yi[d[1]];
      if (x < 0 || y < 0) continue;
      const Cell* cell = CellAt(CellIndex(fi, x, y));
      if (cell != nullptr && cell->base != kNone) f(cell->base, Takeable(cell->base));
    }
  }
}

template <class F>
void BoardCells::ForEachMislistedDownFrom(const TilePos& pos, F&& f) const {
  const long top = TopFloorEnd(pos, false);
  const std::int64_t corner = FlatCorner(pos);
  if (corner < 0) {
    ForEachBaseDownFrom(pos, [&](int t, bool takeable) {
      if (takeable != Listed(t)) f(t, takeable);
    });
    return;
  }
  const auto ny = static_cast<std::size_t>(ys_.count);
  // The neighbourhood as three rows of three cells from its corner.
  const std::size_t rows[3] = {0, ny, 2 * ny};
  for (long fi = top - 1; fi >= 0; --fi) {
    if (floors_[static_cast<std::size_t>(fi)] < 1) break;
    const auto floorCorner = static_cast<std::size_t>(corner + fi * FloorStride());
    const std::uint32_t* w = words_.data() + floorCorner;
    // Most floors have nothing to change: one look at the nine words first.
    bool any = false;
    for (const std::size_t row : rows) any = any || WorthAsking(w[row]) || WorthAsking(w[row + 1]) || WorthAsking(w[row + 2]);
    if (!any) continue;
    for (const auto& d : kBoardCellsOrder) {
      // Read afresh for every cell: f may change the board.
      const std::size_t at = floorCorner + rows[d[0]] + static_cast<std::size_t>(d[1]);
      const std::uint32_t word = words_[at];
      if (!WorthAsking(word)) continue;
      const int base = dense_[at].base;
      const bool takeable = BaseTakeable(word, base);
      if (takeable == ((word & kListed) != 0)) continue;
      const std::uint64_t grid = gridBuilds_;
      f(base, takeable);
      if (gridBuilds_ != grid) return;  // f added a tile outside the grid: the cells were laid out anew
    }
  }
}

}  // namespace croptangle::puzzle
