// PictureCache: the renderer's finished pictures of shapes and shape groups, keyed by what they look like
// (a PaintKey, the pixel scale and the sub-pixel phase they were painted at), dropped least recently used
// first past a memory budget. A key is painted only once it is asked for on two frames in a row, so that
// a shape whose size changes every frame (a scale tween, or a popup closing through the sizes it opened
// with) is not painted again every frame; it may borrow the picture of the same key at another scale instead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "engine/renderer.h"
#include "engine/texture.h"

namespace croptangle::engine {

class PictureCache {
 public:
  // A full key: its words and their hash, computed once when the key is made (Make, LookOnly), so that the
  // lookups of one call (the picture, its miss note, a picture at another scale) do not hash it again, and
  // keys of different hashes compare unequal at their first word.
  struct Key {
    std::array<std::uint32_t, PaintKey::kCapacity + 3> words{};
    int count = 0;
    std::uint64_t hash = 0;
    bool operator==(const Key& o) const;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const { return static_cast<std::size_t>(k.hash); }
  };
  struct Picture {
    TexturePtr texture;
    float scale = 1;    // pixels per local unit it was painted at
    float originX = 0;  // texture pixel of the bounds' top-left corner
    float originY = 0;
    std::int64_t lastFrame = 0;
  };
  struct Stats {
    int pictures = 0;
    std::size_t bytes = 0;
    std::int64_t hits = 0, borrowed = 0, painted = 0, misses = 0;
  };

  static constexpr std::size_t kDefaultBudget = 64u << 20;

  // The full key of `key` at `scaleStep` (scale in 1/4096 pixel steps) and phase (sixteenths of a pixel).
  static Key Make(const PaintKey& key, std::int32_t scaleStep, int phaseX, int phaseY);

  // The picture under `key`, marked used this frame; null when there is none.
  const Picture* Find(const Key& key, std::int64_t frame);
  // The picture most recently painted of the same look at another scale or phase; null when none.
  const Picture* FindAnyScale(const PaintKey& key, std::int64_t frame);
  // Notes the miss; true when `key` was missed on the frame before too (a shape at rest, worth painting).
  bool NoteMiss(const Key& key, std::int64_t frame);
  void Insert(const Key& key, const PaintKey& look, Picture picture);

  // Forgets old misses and drops pictures past the budget, least recently used first.
  void Sweep(std::int64_t frame);
  void Clear();
  void SetBudget(std::size_t bytes) { budget_ = bytes; }
  const Stats& GetStats() const { return stats_; }

 private:
  static Key LookOnly(const PaintKey& look);
  // `look`'s words and then `tail`'s, hashed.
  static Key Finished(const PaintKey& look, std::initializer_list<std::uint32_t> tail);
  // The entry index of `key`, or -1.
  int IndexOf(const Key& key) const;
  // Makes the slots again for the entries as they are (after entries were dropped, or to grow).
  void Reslot(std::size_t slots);
  // Puts entry `entry` into the first free slot from its hash on (the slots have room).
  void Place(std::size_t entry);

  // The pictures are a flat table: entries in a vector (in the order they were painted, which is much the
  // order frames ask for them), found through open-addressed slots holding each entry's hash and index.
  // A lookup costs about two cache lines where a node-based map chased three pointers, which showed as a
  // good part of a frame's time with a few thousand pictures kept.
  struct Entry {
    Key key;
    Picture picture;
  };
  struct Slot {
    std::uint64_t hash = 0;
    std::int32_t index = -1;  // -1: empty
  };
  std::vector<Entry> entries_;
  std::vector<Slot> slots_;  // a power of two, at most half full
  std::unordered_map<Key, Key, KeyHash> latestByLook_;  // look (no scale, no phase) -> full key
  std::unordered_map<Key, std::int64_t, KeyHash> misses_;
  std::size_t budget_ = kDefaultBudget;
  Stats stats_;
};

}  // namespace croptangle::engine
