// TileMap: a board's tiles keyed by position, iterated in the order the tiles were added.
//
// Removing a tile leaves a hole that iteration skips; adding it again puts it at the end. Holes are
// squeezed out once they outnumber the tiles, so lookups stay O(1) and iteration stays linear.
#pragma once

#include <cstddef>
#include <unordered_map>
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

  std::size_t size() const { return index_.size(); }
  bool empty() const { return index_.empty(); }
  bool contains(const TilePos& pos) const { return index_.count(pos) != 0; }

  const TileData* find(const TilePos& pos) const {
    auto it = index_.find(pos);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  TileData* find(const TilePos& pos) {
    auto it = index_.find(pos);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }

  // Adds the tile at the end of the order; false (and no change) when the position is taken.
  bool insert(const TilePos& pos, const TileData& data) {
    if (contains(pos)) return false;
    index_.emplace(pos, entries_.size());
    entries_.emplace_back(pos, data);
    alive_.push_back(true);
    return true;
  }

  bool erase(const TilePos& pos) {
    auto it = index_.find(pos);
    if (it == index_.end()) return false;
    alive_[it->second] = false;
    index_.erase(it);
    if (entries_.size() > 32 && entries_.size() > 2 * index_.size()) Compact();
    return true;
  }

  void clear() {
    entries_.clear();
    alive_.clear();
    index_.clear();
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

 private:
  void Compact() {
    std::vector<value_type> kept;
    kept.reserve(index_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (alive_[i]) kept.push_back(entries_[i]);
    }
    entries_ = std::move(kept);
    alive_.assign(entries_.size(), true);
    for (std::size_t i = 0; i < entries_.size(); ++i) index_[entries_[i].first] = i;
  }

  std::vector<value_type> entries_;
  std::vector<bool> alive_;
  std::unordered_map<TilePos, std::size_t, TilePosHash> index_;
};

}  // namespace croptangle::puzzle
