// PictureCache: lookup, miss notes, insertion and the least-recently-used sweep.
#include "engine/picture_cache.h"

#include <algorithm>
#include <vector>

namespace croptangle::engine {
namespace {

std::size_t BytesOf(const TexturePtr& t) {
  return t ? static_cast<std::size_t>(t->Width()) * static_cast<std::size_t>(t->Height()) * 4 : 0;
}

// A look's scale-free key carries this marker word so it never equals a full key.
constexpr std::uint32_t kLookMarker = 0xFFFFFFFFu;

}  // namespace

bool PictureCache::Key::operator==(const Key& o) const {
  return count == o.count && std::equal(words.begin(), words.begin() + count, o.words.begin());
}

std::size_t PictureCache::KeyHash::operator()(const Key& k) const {
  std::uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < k.count; ++i) {
    h ^= k.words[static_cast<std::size_t>(i)];
    h *= 1099511628211ull;
  }
  return static_cast<std::size_t>(h ^ (h >> 29));
}

PictureCache::Key PictureCache::Make(const PaintKey& key, std::int32_t scaleStep, int phaseX, int phaseY) {
  Key k;
  for (std::uint32_t w : key.Words()) k.words[static_cast<std::size_t>(k.count++)] = w;
  k.words[static_cast<std::size_t>(k.count++)] = static_cast<std::uint32_t>(scaleStep);
  k.words[static_cast<std::size_t>(k.count++)] = static_cast<std::uint32_t>(phaseX);
  k.words[static_cast<std::size_t>(k.count++)] = static_cast<std::uint32_t>(phaseY);
  return k;
}

PictureCache::Key PictureCache::LookOnly(const PaintKey& look) {
  Key k;
  for (std::uint32_t w : look.Words()) k.words[static_cast<std::size_t>(k.count++)] = w;
  k.words[static_cast<std::size_t>(k.count++)] = kLookMarker;
  return k;
}

const PictureCache::Picture* PictureCache::Find(const Key& key, std::int64_t frame) {
  auto it = pictures_.find(key);
  if (it == pictures_.end()) return nullptr;
  it->second.lastFrame = frame;
  ++stats_.hits;
  return &it->second;
}

const PictureCache::Picture* PictureCache::FindAnyScale(const PaintKey& look, std::int64_t frame) {
  auto latest = latestByLook_.find(LookOnly(look));
  if (latest == latestByLook_.end()) return nullptr;
  auto it = pictures_.find(latest->second);
  if (it == pictures_.end()) return nullptr;
  it->second.lastFrame = frame;
  ++stats_.borrowed;
  return &it->second;
}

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
  if (auto old = pictures_.find(key); old != pictures_.end()) Drop(old);
  stats_.bytes += BytesOf(picture.texture);
  ++stats_.painted;
  pictures_[key] = std::move(picture);
  latestByLook_[LookOnly(look)] = key;
  stats_.pictures = static_cast<int>(pictures_.size());
}

void PictureCache::Drop(std::unordered_map<Key, Picture, KeyHash>::iterator it) {
  stats_.bytes -= std::min(stats_.bytes, BytesOf(it->second.texture));
  pictures_.erase(it);
  stats_.pictures = static_cast<int>(pictures_.size());
}

void PictureCache::Sweep(std::int64_t frame) {
  std::erase_if(misses_, [frame](const auto& m) { return m.second < frame - 2; });
  if (stats_.bytes > budget_) {
    // Oldest first, down to three quarters of the budget; pictures used this frame stay.
    // (Iterators, not copies of the keys: erasing one entry leaves the others' iterators valid.)
    using Entry = std::unordered_map<Key, Picture, KeyHash>::iterator;
    std::vector<Entry> order;
    order.reserve(pictures_.size());
    for (auto it = pictures_.begin(); it != pictures_.end(); ++it) order.push_back(it);
    std::sort(order.begin(), order.end(),
              [](const Entry& a, const Entry& b) { return a->second.lastFrame < b->second.lastFrame; });
    for (const Entry& it : order) {
      if (stats_.bytes <= budget_ / 4 * 3 || it->second.lastFrame >= frame) break;
      Drop(it);
    }
  }
  std::erase_if(latestByLook_, [this](const auto& l) { return !pictures_.contains(l.second); });
}

void PictureCache::Clear() {
  pictures_.clear();
  latestByLook_.clear();
  misses_.clear();
  stats_.bytes = 0;
  stats_.pictures = 0;
}

}  // namespace croptangle::engine
