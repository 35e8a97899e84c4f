// PictureCache: lookup, miss notes, insertion and the least-recently-used sweep.
#include "engine/picture_cache.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace croptangle::engine {
namespace {

// Counts four bytes a pixel, so 256x128 is 131072. A null texture counts as 0.
std::size_t BytesOf(const TexturePtr& t) {
  return t ? static_cast<std::size_t>(t->Width()) * static_cast<std::size_t>(t->Height()) * 4 : 0;
}

// A look's scale-free key carries this marker word so it never equals a full key.
constexpr std::uint32_t kLookMarker = 0xFFFFFFFFu;

}  // namespace

// Hash and count reject most unequal keys cheaply. The words still decide, since different keys
// can share a hash, and only the first `count` of them are compared.
bool PictureCache::Key::operator==(const Key& o) const {
  return hash == o.hash && count == o.count &&
         std::memcmp(words.data(), o.words.data(), static_cast<std::size_t>(count) * sizeof words[0]) == 0;
}

namespace {

// The hash of a key's words, two at a time (a multiply and a fold a pair, so the chain is half as long as
// a word at a time).
std::uint64_t HashWords(const std::uint32_t* words, int count) {
  // The count goes into the seed because {5} and {5, 0} would otherwise feed the same value into
  // the first step.
  std::uint64_t h = 0x9E37'79B9'7F4A'7C15ull ^ static_cast<std::uint64_t>(count);
  int i = 0;
  for (; i + 1 < count; i += 2) {
    const std::uint64_t pair = static_cast<std::uint64_t>(words[i]) | static_cast<std::uint64_t>(words[i + 1]) << 32;
    h = (h ^ pair) * 0xFF51'AFD7'ED55'8CCDull;
    h ^= h >> 32;
  }
  if (i < count) h = (h ^ words[i]) * 0xFF51'AFD7'ED55'8CCDull;
  // Brings high bits down into the low ones, which are the bits IndexOf and Place use to pick a
  // slot.
  h ^= h >> 29;
  return h;
}

}  // namespace

PictureCache::Key PictureCache::Make(const PaintKey& key, std::int32_t scaleStep, int phaseX, int phaseY) {
  return Finished(key, {static_cast<std::uint32_t>(scaleStep), static_cast<std::uint32_t>(phaseX),
                        static_cast<std::uint32_t>(phaseY)});
}

PictureCache::Key PictureCache::LookOnly(const PaintKey& look) {
  return Finished(look, {kLookMarker});
}

// `words` must have room for the look's words plus the tail, which is three words at most here.
// The hash comes last because it covers exactly the words counted.
PictureCache::Key PictureCache::Finished(const PaintKey& look, std::initializer_list<std::uint32_t> tail) {
  Key k;
  const std::span<const std::uint32_t> words = look.Words();
  std::copy(words.begin(), words.end(), k.words.begin());
  std::copy(tail.begin(), tail.end(), k.words.begin() + static_cast<std::ptrdiff_t>(words.size()));
  k.count = static_cast<int>(words.size() + tail.size());
  k.hash = HashWords(k.words.data(), k.count);
  return k;
}

// Linear probing from the hash's home slot, where an empty slot proves the key absent. The mask
// needs a power-of-two table, and the loop ends only because Insert keeps at least half the slots
// empty.
int PictureCache::IndexOf(const Key& key) const {
  if (slots_.empty()) return -1;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = static_cast<std::size_t>(key.hash) & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.index < 0) return -1;
    if (slot.hash == key.hash && entries_[static_cast<std::size_t>(slot.index)].key == key) return slot.index;
  }
}

void PictureCache::Reslot(std::size_t slots) {
  slots_.assign(slots, Slot{});
  for (std::size_t e = 0; e < entries_.size(); ++e) Place(e);
}

// Does not look for an equal key, so callers place an entry only once, and a free slot must exist.
void PictureCache::Place(std::size_t entry) {
  const std::uint64_t hash = entries_[entry].key.hash;
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>(hash) & mask;
  while (slots_[i].index >= 0) i = (i + 1) & mask;
  slots_[i] = {hash, static_cast<std::int32_t>(entry)};
}

// The pointer leads into entries_, so an Insert, Sweep or Clear can invalidate it. Stamping the
// frame is what protects the picture from Sweep, and a failed lookup is not counted here but in
// NoteMiss.
const PictureCache::Picture* PictureCache::Find(const Key& key, std::int64_t frame) {
  const int index = IndexOf(key);
  if (index < 0) return nullptr;
  Picture& picture = entries_[static_cast<std::size_t>(index)].picture;
  picture.lastFrame = frame;
  ++stats_.hits;
  return &picture;
}

// Knows only the picture inserted last for the look. Once that one is swept this returns null,
// even if a picture at another scale remains.
const PictureCache::Picture* PictureCache::FindAnyScale(const PaintKey& look, std::int64_t frame) {
  auto latest = latestByLook_.find(LookOnly(look));
  if (latest == latestByLook_.end()) return nullptr;
  const int index = IndexOf(latest->second);
  if (index < 0) return nullptr;
  Picture& picture = entries_[static_cast<std::size_t>(index)].picture;
  picture.lastFrame = frame;
  ++stats_.borrowed;
  return &picture;
}

// Misses on frames 10 and 11 give false, then true, while misses on 10 and 12 give false both
// times. A repeated miss within one frame also gives false.
bool PictureCache::NoteMiss(const Key& key, std::int64_t frame) {
  ++stats_.misses;
  auto [it, added] = misses_.try_emplace(key, frame);
  if (added) return false;
  // At rest when asked for on the frame before too.
  const bool atRest = it->second == frame - 1;
  it->second = std::max(it->second, frame);
  return atRest;
}

void PictureCache::Insert(const Key& key, const PaintKey& look, Picture picture) {
  misses_.erase(key);
  stats_.bytes += BytesOf(picture.texture);
  ++stats_.painted;
  latestByLook_[LookOnly(look)] = key;
  // A replaced picture keeps its index, so the slots stay valid. Its bytes are taken off before
  // the move overwrites the old texture.
  if (const int index = IndexOf(key); index >= 0) {
    Picture& old = entries_[static_cast<std::size_t>(index)].picture;
    stats_.bytes -= std::min(stats_.bytes, BytesOf(old.texture));
    old = std::move(picture);
    return;
  }
  entries_.push_back({key, std::move(picture)});
  stats_.pictures = static_cast<int>(entries_.size());
  // Grows from 0 to 64 slots on the first entry and to 128 on the 33rd. Reslot places the new
  // entry along with the others, hence the else.
  if (2 * entries_.size() > slots_.size()) {
    Reslot(std::max<std::size_t>(64, 2 * slots_.size()));
  } else {
    Place(entries_.size() - 1);
  }
}

void PictureCache::Sweep(std::int64_t frame) {
  // At frame 10, notes from frame 8 on are kept. NoteMiss needs only the frame before.
  std::erase_if(misses_, [frame](const auto& m) { return m.second < frame - 2; });
  if (stats_.bytes > budget_) {
    // Oldest first, down to three quarters of the budget; pictures used this frame stay. The entries left
    // keep their order.
    std::vector<std::size_t> order(entries_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
      return entries_[a].picture.lastFrame < entries_[b].picture.lastFrame;
    });
    std::vector<bool> drop(entries_.size(), false);
    for (const std::size_t i : order) {
      const Picture& p = entries_[i].picture;
      // The order is by last use, so once one picture was used this frame, so were all that
      // follow. The total can therefore stay over budget. Stopping at three quarters, 75 for a
      // budget of 100, leaves room before the next eviction.
      if (stats_.bytes <= budget_ / 4 * 3 || p.lastFrame >= frame) break;
      stats_.bytes -= std::min(stats_.bytes, BytesOf(p.texture));
      drop[i] = true;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (drop[i]) continue;
      if (kept != i) entries_[kept] = std::move(entries_[i]);
      ++kept;
    }
    entries_.resize(kept);
    stats_.pictures = static_cast<int>(entries_.size());
    // Compacting changed the indices, so the slots are rebuilt before IndexOf is used to drop
    // looks whose latest picture is gone.
    Reslot(slots_.size());
    std::erase_if(latestByLook_, [this](const auto& l) { return IndexOf(l.second) < 0; });
  }
}

// Hit, miss, painted and borrowed counts run on. The next Insert builds the slot table again.
void PictureCache::Clear() {
  entries_.clear();
  slots_.clear();
  latestByLook_.clear();
  misses_.clear();
  stats_.bytes = 0;
  stats_.pictures = 0;
}

}  // namespace croptangle::engine
