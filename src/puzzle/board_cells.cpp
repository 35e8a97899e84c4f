// BoardCells: grid set-up, piles, incremental cover counts and the ordered takeable list.
#include "puzzle/board_cells.h"

#include <algorithm>
#include <climits>

namespace croptangle::puzzle {

namespace {

// Grids beyond this many cells are hashed (boards with far-apart coordinates).
constexpr std::int64_t kDenseCellLimit = std::int64_t{1} << 20;

// The neighbour step of the covering rule: wraps at the ends of the int range instead of overflowing.
int WrapStep(int v, int d) {
  return static_cast<int>(static_cast<unsigned>(v) + static_cast<unsigned>(d));
}

}  // namespace

void BoardCells::Axis::Init(std::vector<int>& coords) {
  values.clear();
  if (coords.empty()) {
    dense = true;
    first = 0;
    count = 1;
    return;
  }
  const auto [lo, hi] = std::minmax_element(coords.begin(), coords.end());
  const std::int64_t from = std::int64_t{*lo} - 1;
  const std::int64_t to = std::int64_t{*hi} + 1;
  const auto limit = static_cast<std::int64_t>(4 * coords.size() + 64);
  dense = from >= INT_MIN && to <= INT_MAX && to - from + 1 <= limit;
  if (dense) {
    first = from;
    count = static_cast<std::size_t>(to - from + 1);
    return;
  }
  values.reserve(3 * coords.size());
  for (const int v : coords) {
    values.push_back(WrapStep(v, -1));
    values.push_back(v);
    values.push_back(WrapStep(v, 1));
  }
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  count = values.size();
}

long BoardCells::Axis::IndexSearched(int v) const {
  auto it = std::lower_bound(values.begin(), values.end(), v);
  return it != values.end() && *it == v ? static_cast<long>(it - values.begin()) : -1;
}

// ---- set-up ----

void BoardCells::Build(const TileMap& map) {
  tiles_.clear();
  tiles_.reserve(map.size());
  for (const auto& [pos, data] : map) tiles_.push_back(Tile{pos});
  list_.clear();
  listLive_ = 0;
  listFirst_ = 0;
  listDirty_ = true;
  Rebuild(nullptr);
}

void BoardCells::Rebuild(const TilePos* extra) {
  ++gridBuilds_;
  std::vector<int> fs, xs, ys;
  const std::size_t n = tiles_.size() + 1;
  xs.reserve(n);
  ys.reserve(n);
  int lastFloor = 0;
  auto note = [&](const TilePos& p) {
    // Boards have few floors, mostly in runs: a sorted insert of the new ones.
    if (fs.empty() || p.floor != lastFloor) {
      lastFloor = p.floor;
      auto f = std::lower_bound(fs.begin(), fs.end(), p.floor);
      if (f == fs.end() || *f != p.floor) fs.insert(f, p.floor);
    }
    xs.push_back(p.x);
    ys.push_back(p.y);
  };
  for (const Tile& t : tiles_) {
    if (t.alive) note(t.pos);
  }
  if (extra != nullptr) note(*extra);

  floors_ = std::move(fs);
  floorLookup_.clear();
  if (!floors_.empty() && std::int64_t{floors_.back()} - floors_.front() < 256) {
    floorFirst_ = floors_.front();
    floorLookup_.assign(static_cast<std::size_t>(floors_.back() - floors_.front() + 1), kNone);
    for (std::size_t i = 0; i < floors_.size(); ++i)
      floorLookup_[static_cast<std::size_t>(floors_[i] - floorFirst_)] = static_cast<int>(i);
  }
  xs_.Init(xs);
  ys_.Init(ys);

  const std::int64_t cells = static_cast<std::int64_t>(std::max<std::size_t>(1, floors_.size())) *
                             static_cast<std::int64_t>(xs_.count) * static_cast<std::int64_t>(ys_.count);
  sparse_ = cells > kDenseCellLimit;
  dense_.clear();
  hashed_.clear();
  words_.clear();
  if (!sparse_) {
    dense_.assign(static_cast<std::size_t>(cells), Cell{});
    words_.assign(static_cast<std::size_t>(cells), 0);
  }

  if (sparse_) {
    for (std::size_t t = 0; t < tiles_.size(); ++t) {
      Tile& tile = tiles_[t];
      tile.up = tile.down = kNone;
      if (tile.alive) Link(static_cast<int>(t));
    }
  } else {
    // A flat grid: most tiles are the first of their cell, and the words are set once all piles stand.
    for (std::size_t t = 0; t < tiles_.size(); ++t) {
      Tile& tile = tiles_[t];
      tile.up = tile.down = kNone;
      if (!tile.alive) continue;
      tile.cell = CellOf(tile.pos);
      Cell& cell = dense_[static_cast<std::size_t>(tile.cell)];
      if (cell.top == kNone) {
        cell.top = static_cast<int>(t);
        if (tile.pos.stack == 0) cell.base = static_cast<int>(t);
      } else {
        LinkInto(static_cast<int>(t), cell);
      }
    }
    for (const Tile& tile : tiles_) {
      if (!tile.alive || tile.pos.stack != 0) continue;
      const Cell& cell = dense_[static_cast<std::size_t>(tile.cell)];
      words_[static_cast<std::size_t>(tile.cell)] =
          kHasBase | (cell.top != cell.base ? kPiled : 0) | (tile.listSlot >= 0 ? kListed : 0);
    }
  }
  if (!sparse_ && xs_.dense && ys_.dense) {
    CountCoversFlat();
    return;
  }
  for (const Tile& tile : tiles_) {
    if (tile.alive && tile.pos.stack == 0) Spread(tile.pos, FloorIndex(tile.pos.floor), 1);
  }
}

// The cover counts of a flat grid with dense axes at once, floor by floor from the top: each floor's
// cells get the count of the floors above, then the floor's own bases, summed over every 3 x 3 block,
// join that count. The same counts as spreading every base, in three sequential passes per floor.
// Every tile stands inside the axes' one-step margin, so no block reaches past the grid.
void BoardCells::CountCoversFlat() {
  const std::size_t nx = xs_.count;
  const std::size_t ny = ys_.count;
  const std::size_t stride = nx * ny;
  // One cell of padding before and after keeps the block sums free of edge tests.
  std::vector<std::uint32_t> above(stride, 0), bases(stride + 2, 0), column(stride + 2 * ny, 0);
  for (std::size_t fi = floors_.size(); fi-- > 0;) {
    std::uint32_t* words = words_.data() + fi * stride;
    for (std::size_t i = 0; i < stride; ++i) words[i] += above[i] * kCoverUnit;
    if (fi == 0) break;
    // The words already say where a base stands.
    for (std::size_t i = 0; i < stride; ++i) bases[i + 1] = words[i] & kHasBase;
    // column[x][y] (one row of padding on either side): bases at (x, y - 1), (x, y) and (x, y + 1). A
    // sum across the end of a row only meets the grid's empty margin.
    std::uint32_t* col = column.data() + ny;
    const std::uint32_t* b = bases.data() + 1;
    for (std::size_t i = 0; i < stride; ++i) col[i] = b[i - 1] + b[i] + b[i + 1];
    for (std::size_t i = 0; i < stride; ++i) above[i] += col[i - ny] + col[i] + col[i + ny];
  }
}

int BoardCells::FloorIndexSearched(int floor) const {
  auto it = std::lower_bound(floors_.begin(), floors_.end(), floor);
  return it != floors_.end() && *it == floor ? static_cast<int>(it - floors_.begin()) : kNone;
}

const BoardCells::Cell* BoardCells::HashedCellAt(std::int64_t index) const {
  auto it = hashed_.find(index);
  return it == hashed_.end() ? nullptr : &it->second;
}

BoardCells::Cell& BoardCells::CellFor(std::int64_t index) {
  if (!sparse_) return dense_[static_cast<std::size_t>(index)];
  return hashed_[index];
}

// Puts the tile into its cell's pile, which is ordered by stack.
void BoardCells::Link(int t) {
  Tile& tile = tiles_[static_cast<std::size_t>(t)];
  tile.cell = CellOf(tile.pos);
  LinkInto(t, CellFor(tile.cell));
  NotePile(tile.cell);
}

void BoardCells::LinkInto(int t, Cell& cell) {
  Tile& tile = tiles_[static_cast<std::size_t>(t)];
  int above = kNone;
  int below = cell.top;
  while (below != kNone && tiles_[static_cast<std::size_t>(below)].pos.stack > tile.pos.stack) {
    above = below;
    below = tiles_[static_cast<std::size_t>(below)].down;
  }
  tile.up = above;
  tile.down = below;
  if (above == kNone) {
    cell.top = t;
  } else {
    tiles_[static_cast<std::size_t>(above)].down = t;
  }
  if (below != kNone) tiles_[static_cast<std::size_t>(below)].up = t;
  if (tile.pos.stack == 0) cell.base = t;
}

void BoardCells::NotePile(std::int64_t index) {
  if (sparse_) return;
  const Cell& cell = dense_[static_cast<std::size_t>(index)];
  std::uint32_t w = words_[static_cast<std::size_t>(index)] & ~kFlagBits;
  if (cell.base != kNone) {
    w |= kHasBase;
    if (cell.top != cell.base) w |= kPiled;
    if (tiles_[static_cast<std::size_t>(cell.base)].listSlot >= 0) w |= kListed;
  }
  words_[static_cast<std::size_t>(index)] = w;
}

void BoardCells::Neighbours(const TilePos& pos, long (&xi)[3], long (&yi)[3]) const {
  if (xs_.dense && ys_.dense) {
    // Dense axes reach one step past every tile: no wrap, no lookup.
    const long x = xs_.IndexOf(pos.x);
    const long y = ys_.IndexOf(pos.y);
    if (x >= 1 && y >= 1 && x + 1 < static_cast<long>(xs_.count) && y + 1 < static_cast<long>(ys_.count)) {
      for (long d = 0; d < 3; ++d) {
        xi[d] = x - 1 + d;
        yi[d] = y - 1 + d;
      }
      return;
    }
  }
  for (int d = -1; d <= 1; ++d) {
    xi[d + 1] = xs_.IndexOf(WrapStep(pos.x, d));
    yi[d + 1] = ys_.IndexOf(WrapStep(pos.y, d));
  }
}

void BoardCells::Spread(const TilePos& pos, long floorIndex, int delta) {
  const std::int64_t corner = FlatCorner(pos);
  if (corner >= 0) {
    // A flat grid with the whole neighbourhood inside: three runs of three cells per floor.
    const auto ny = static_cast<std::ptrdiff_t>(ys_.count);
    const auto stride = static_cast<std::ptrdiff_t>(FloorStride());
    // Counts never go below 0, so the word's cover part takes the step without a borrow into the flags.
    const std::uint32_t step = static_cast<std::uint32_t>(delta) * kCoverUnit;
    std::uint32_t* floorCorner = words_.data() + corner;
    for (long f = 0; f < floorIndex; ++f, floorCorner += stride) {
      std::uint32_t* row = floorCorner;
      for (int dx = 0; dx < 3; ++dx, row += ny) {
        row[0] += step;
        row[1] += step;
        row[2] += step;
      }
    }
    return;
  }
  long xi[3], yi[3];
  Neighbours(pos, xi, yi);
  for (long f = 0; f < floorIndex; ++f) {
    for (const long x : xi) {
      if (x < 0) continue;
      for (const long y : yi) {
        if (y < 0) continue;
        const std::int64_t index = CellIndex(f, x, y);
        if (!sparse_) {
          words_[static_cast<std::size_t>(index)] += static_cast<std::uint32_t>(delta) * kCoverUnit;
        } else if (Cell* cell = CellAt(index)) {
          cell->cover += delta;
        }
      }
    }
  }
}

int BoardCells::CountCover(const TilePos& pos, long floorIndex) const {
  int count = 0;
  for (long f = floorIndex + 1; f < static_cast<long>(floors_.size()); ++f) {
    for (int dx = -1; dx <= 1; ++dx) {
      for (int dy = -1; dy <= 1; ++dy) {
        if (BaseAt(static_cast<int>(f), WrapStep(pos.x, dx), WrapStep(pos.y, dy)) != kNone) ++count;
      }
    }
  }
  return count;
}

// ---- queries ----

bool BoardCells::Takeable(int t) const {
  return !StackedOn(t) && CoverOf(tiles_[static_cast<std::size_t>(t)].cell) == 0;
}

int BoardCells::BaseAt(int floorIndex, int x, int y) const {
  const long xi = xs_.IndexOf(x);
  const long yi = ys_.IndexOf(y);
  if (xi < 0 || yi < 0) return kNone;
  const Cell* cell = CellAt(CellIndex(floorIndex, xi, yi));
  return cell == nullptr ? kNone : cell->base;
}

int BoardCells::HighestBelow(const TilePos& pos) const {
  const std::int64_t index = CellOf(pos);
  const Cell* cell = index < 0 ? nullptr : CellAt(index);
  if (cell == nullptr) return kNone;
  for (int t = cell->top; t != kNone; t = tiles_[static_cast<std::size_t>(t)].down) {
    if (tiles_[static_cast<std::size_t>(t)].pos.stack < pos.stack) return t;
  }
  return kNone;
}

void BoardCells::PileStacks(const TilePos& pos, std::vector<int>& out) const {
  out.clear();
  const std::int64_t index = CellOf(pos);
  const Cell* cell = index < 0 ? nullptr : CellAt(index);
  if (cell == nullptr) return;
  for (int t = cell->top; t != kNone; t = tiles_[static_cast<std::size_t>(t)].down)
    out.push_back(tiles_[static_cast<std::size_t>(t)].pos.stack);
}

int BoardCells::LowestFreeStack(const TilePos& pos) const {
  std::vector<int> stacks;
  PileStacks(pos, stacks);
  int s = 0;
  for (auto it = stacks.rbegin(); it != stacks.rend(); ++it) {
    if (*it != s) break;
    ++s;
  }
  return s;
}

// ---- changes ----

int BoardCells::Add(const TilePos& pos) {
  if (CellOf(pos) < 0) Rebuild(&pos);
  // A hashed cell only exists once a tile has stood in it: a new one counts what covers it now.
  const bool fresh = sparse_ && CellAt(CellOf(pos)) == nullptr;
  const int t = static_cast<int>(tiles_.size());
  tiles_.push_back(Tile{pos});
  Link(t);
  if (fresh) CellAt(tiles_.back().cell)->cover = CountCover(pos, FloorIndex(pos.floor));
  if (pos.stack == 0) Spread(pos, FloorIndex(pos.floor), 1);
  return t;
}

void BoardCells::Remove(int t) {
  Unlist(t);
  Tile& tile = tiles_[static_cast<std::size_t>(t)];
  Cell& cell = *CellAt(tile.cell);
  if (tile.up == kNone) {
    cell.top = tile.down;
  } else {
    tiles_[static_cast<std::size_t>(tile.up)].down = tile.down;
  }
  if (tile.down != kNone) tiles_[static_cast<std::size_t>(tile.down)].up = tile.up;
  tile.up = tile.down = kNone;
  tile.alive = false;
  if (tile.pos.stack == 0) cell.base = kNone;
  NotePile(tile.cell);
  if (tile.pos.stack == 0) Spread(tile.pos, FloorIndex(tile.pos.floor), -1);
}

// ---- the takeable list ----

void BoardCells::Append(int t) {
  Tile& tile = tiles_[static_cast<std::size_t>(t)];
  if (tile.listSlot >= 0) return;
  tile.listSlot = static_cast<int>(list_.size());
  NoteListed(tile, t);
  list_.push_back(t);
  ++listLive_;
  listDirty_ = true;
}

void BoardCells::Unlist(int t) {
  Tile& tile = tiles_[static_cast<std::size_t>(t)];
  if (tile.listSlot < 0) return;
  list_[static_cast<std::size_t>(tile.listSlot)] = -1;
  tile.listSlot = -1;
  NoteListed(tile, t);
  --listLive_;
  listDirty_ = true;
  if (list_.size() > 64 && list_.size() > 2 * listLive_) SqueezeList();
}

void BoardCells::ClearList() {
  for (const int t : list_) {
    if (t < 0) continue;
    Tile& tile = tiles_[static_cast<std::size_t>(t)];
    tile.listSlot = -1;
    NoteListed(tile, t);
  }
  list_.clear();
  listLive_ = 0;
  listFirst_ = 0;
  listDirty_ = true;
}

void BoardCells::SqueezeList() {
  std::size_t out = 0;
  for (const int t : list_) {
    if (t < 0) continue;
    tiles_[static_cast<std::size_t>(t)].listSlot = static_cast<int>(out);
    list_[out++] = t;
  }
  list_.resize(out);
  listFirst_ = 0;
}

void BoardCells::ShuffleList(RandomSource& random) {
  SqueezeList();
  random.Shuffle(list_);
  for (std::size_t i = 0; i < list_.size(); ++i)
    tiles_[static_cast<std::size_t>(list_[i])].listSlot = static_cast<int>(i);
  listDirty_ = true;
}

const std::vector<TilePos>& BoardCells::ListPositions() const {
  if (listDirty_) {
    listPositions_.clear();
    listPositions_.reserve(listLive_);
    for (const int t : list_) {
      if (t >= 0) listPositions_.push_back(tiles_[static_cast<std::size_t>(t)].pos);
    }
    listDirty_ = false;
  }
  return listPositions_;
}

}  // namespace croptangle::puzzle
