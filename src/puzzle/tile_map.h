// TileMap: a board's tiles keyed by position, iterated in the order the tiles were added.
//
// Removing a tile leaves a hole that iteration skips; adding it again puts it at the end. Holes are
// squeezed out once they outnumber the tiles, so lookups stay O(1) and iteration stays linear.
//
// The tiles sit in one array of slots; the position index is an open-addressing table of slot numbers
// (linear probing, no tombstones), so a copy is three flat array copies and a lookup touches no heap
// node. Slots are exposed for the rules engine's set-up passes, which walk the board in order and
// would otherwise look every tile up by position again; a slot stays valid until the next erase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "puzzle/tile_data.h"
#include "puzzle/tile_pos.h"

namespace croptangle::puzzle {

class TileMap {
 public:
  using value_type = std::pair<TilePos, TileData>;

  class const_iterator {
   public:
    const_iterator(const TileMap* map, std::size_t i) : map_(map), i_(i) { Skip(); }
    const value_type& operator*() const { return map_->entries_[i_]; }
    const value_type* operator->() const { return &map_->entries_[i_]; }
    const_iterator& operator++() {
      ++i_;
      Skip();
      return *this;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }

   private:
    void Skip() {
      while (i_ < map_->entries_.size() && !map_->alive_[i_]) ++i_;
    }
    const TileMap* map_;
    std::size_t i_;
  };

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, entries_.size()); }

  std::size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }
  bool contains(const TilePos& pos) const { return SlotOf(pos) >= 0; }

  const TileData* find(const TilePos& pos) const {
    const int s = SlotOf(pos);
    return s < 0 ? nullptr : &entries_[static_cast<std::size_t>(s)].second;
  }
  TileData* find(const TilePos& pos) {
    const int s = SlotOf(pos);
    return s < 0 ? nullptr : &entries_[static_cast<std::size_t>(s)].second;
  }

  // Adds the tile at the end of the order; false (and no change) when the position is taken.
  bool insert(const TilePos& pos, const TileData& data) {
    if (contains(pos)) return false;
    if (2 * (live_ + 1) > table_.size()) Rehash(2 * (live_ + 1));
    const auto slot = static_cast<std::int32_t>(entries_.size());
    entries_.emplace_back(pos, data);
    alive_.push_back(1);
    ++live_;
    std::size_t i = Home(pos);
    while (table_[i] >= 0) i = (i + 1) & (table_.size() - 1);
    table_[i] = slot;
    return true;
  }

  bool erase(const TilePos& pos) {
    const std::size_t at = TableIndexOf(pos);
    if (at == kNone) return false;
    alive_[static_cast<std::size_t>(table_[at])] = 0;
    --live_;
    EraseTableEntry(at);
    if (!keepSlots_ && entries_.size() > 32 && entries_.size() > 2 * live_) Compact();
    return true;
  }

  void clear() {
    entries_.clear();
    alive_.clear();
    table_.clear();
    live_ = 0;
  }

  std::vector<TilePos> Positions() const {
    std::vector<TilePos> out;
    out.reserve(size());
    for (const auto& [pos, data] : *this) out.push_back(pos);
    return out;
  }

  // Same tiles with the same groups and directions, in any order.
  bool SameTiles(const TileMap& other) const {
    if (size() != other.size()) return false;
    for (const auto& [pos, data] : *this) {
      const TileData* d = other.find(pos);
      if (d == nullptr || d->group != data.group || d->direction != data.direction) return false;
    }
    return true;
  }

  // ---- slots: entries in insertion order, holes included ----
  std::size_t SlotCount() const { return entries_.size(); }
  bool SlotAlive(std::size_t slot) const { return alive_[slot] != 0; }
  const TilePos& SlotPos(std::size_t slot) const { return entries_[slot].first; }
  TileData& SlotData(std::size_t slot) { return entries_[slot].second; }
  const TileData& SlotData(std::size_t slot) const { return entries_[slot].second; }
  // With keepSlots, erase leaves its holes until Squeeze, so that slots stay put (the rules engine
  // numbers its tiles by slot for a whole phase). Copies take the flag along.
  void KeepSlots(bool keep) { keepSlots_ = keep; }
  // Squeezes out the holes, so that slot n is the n-th tile.
  void Squeeze() {
    if (live_ != entries_.size()) Compact();
  }
  // The slot of the tile at pos, or -1.
  int SlotOf(const TilePos& pos) const {
    const std::size_t at = TableIndexOf(pos);
    return at == kNone ? -1 : table_[at];
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  static std::uint64_t Hash(const TilePos& p) {
    std::uint64_t h = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x)) << 32) |
                      static_cast<std::uint32_t>(p.y);
    h ^= (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.floor)) << 40) ^
         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.stack)) << 20) ^
         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.floor)) >> 24);
    h ^= h >> 31;
    h *= 0x9E3779B97F4A7C15ULL;
    h ^= h >> 29;
    return h;
  }
  std::size_t Home(const TilePos& pos) const { return static_cast<std::size_t>(Hash(pos)) & (table_.size() - 1); }

  std::size_t TableIndexOf(const TilePos& pos) const {
    if (table_.empty()) return kNone;
    const std::size_t mask = table_.size() - 1;
    for (std::size_t i = Home(pos);; i = (i + 1) & mask) {
      const std::int32_t s = table_[i];
      if (s < 0) return kNone;
      if (entries_[static_cast<std::size_t>(s)].first == pos) return i;
    }
  }

  // Backward-shift deletion: later entries of the probe run move up so that no run has a gap.
  void EraseTableEntry(std::size_t at) {
    const std::size_t mask = table_.size() - 1;
    std::size_t hole = at;
    for (std::size_t i = (at + 1) & mask;; i = (i + 1) & mask) {
      const std::int32_t s = table_[i];
      if (s < 0) break;
      const std::size_t home = Home(entries_[static_cast<std::size_t>(s)].first);
      // The entry may fill the hole when its home does not lie cyclically within (hole, i].
      if (((i - home) & mask) >= ((i - hole) & mask)) {
        table_[hole] = s;
        hole = i;
      }
    }
    table_[hole] = -1;
  }

  void Rehash(std::size_t atLeast) {
    std::size_t n = 16;
    while (n < atLeast) n *= 2;
    table_.assign(n, -1);
    for (std::size_t s = 0; s < entries_.size(); ++s) {
      if (!alive_[s]) continue;
      std::size_t i = Home(entries_[s].first);
      while (table_[i] >= 0) i = (i + 1) & (n - 1);
      table_[i] = static_cast<std::int32_t>(s);
    }
  }

  void Compact() {
    std::size_t out = 0;
    for (std::size_t s = 0; s < entries_.size(); ++s) {
      if (alive_[s]) entries_[out++] = entries_[s];
    }
    entries_.resize(out);
    alive_.assign(out, 1);
    Rehash(2 * out);
  }

  std::vector<value_type> entries_;
  std::vector<std::uint8_t> alive_;
  std::vector<std::int32_t> table_;  // slot numbers; -1 empty; size a power of two, at most half full
  std::size_t live_ = 0;
  bool keepSlots_ = false;
};

}  // namespace croptangle::puzzle
