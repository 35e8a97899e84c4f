// SerializableDictionary: an int-valued map that keeps its entries in insertion order and is stored as the
// two parallel lists "keys" and "values".
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace croptangle::player {

// Maps of the record are small (at most one entry per level or per table row), so a scan is cheaper than a
// hash map and keeps the enumeration order that the stored lists follow.
template <class Key>
class SerializableDictionary {
 public:
  using KeyType = Key;
  using Entry = std::pair<Key, int>;

  // Fills a dictionary from stored lists; fails with the reason when the lists differ in length or a key
  // repeats.
  static std::optional<SerializableDictionary> FromLists(const std::vector<Key>& keys,
                                                         const std::vector<int>& values, std::string* error) {
    if (keys.size() != values.size()) {
      if (error) *error = "Make sure that both key and value types are serializable.";
      return std::nullopt;
    }
    SerializableDictionary d;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (d.Contains(keys[i])) {
        if (error) *error = "An item with the same key has already been added. Key: " + KeyText(keys[i]);
        return std::nullopt;
      }
      d.entries_.emplace_back(keys[i], values[i]);
    }
    return d;
  }

  bool Contains(Key key) const { return Find(key) != entries_.end(); }
  // The value, or `fallback` when the key is absent.
  int Get(Key key, int fallback = 0) const {
    auto it = Find(key);
    return it == entries_.end() ? fallback : it->second;
  }
  std::optional<int> TryGet(Key key) const {
    auto it = Find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
  }
  // The value of `key`, created as 0 at the end when absent.
  int& operator[](Key key) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
    if (it != entries_.end()) return it->second;
    entries_.emplace_back(key, 0);
    return entries_.back().second;
  }
  void Set(Key key, int value) { (*this)[key] = value; }
  bool Remove(Key key) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
  }
  void Clear() { entries_.clear(); }
  std::size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  const std::vector<Entry>& Entries() const { return entries_; }

  friend bool operator==(const SerializableDictionary&, const SerializableDictionary&) = default;

 private:
  typename std::vector<Entry>::const_iterator Find(Key key) const {
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
  }
  static std::string KeyText(Key key) { return std::to_string(static_cast<long long>(key)); }

  std::vector<Entry> entries_;
};

}  // namespace croptangle::player
