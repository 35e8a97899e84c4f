// The in-memory preference store.
#include "engine/base/memory_preference_store.h"

namespace croptangle::engine {

// Answers reads from live_, which has every change at once, while pending_ collects the same
// changes until Flush applies them to stored_. Setters and DeleteKey must therefore update live_
// and pending_ together. A key holding the other value type reads as missing.
std::optional<std::string> MemoryPreferenceStore::GetString(std::string_view key) const {
  auto it = live_.find(key);
  if (it == live_.end() || !std::holds_alternative<std::string>(it->second)) return std::nullopt;
  return std::get<std::string>(it->second);
}

std::optional<std::int64_t> MemoryPreferenceStore::GetInt(std::string_view key) const {
  auto it = live_.find(key);
  if (it == live_.end() || !std::holds_alternative<std::int64_t>(it->second)) return std::nullopt;
  return std::get<std::int64_t>(it->second);
}

void MemoryPreferenceStore::SetString(std::string_view key, std::string_view value) {
  live_.insert_or_assign(std::string(key), Value(std::string(value)));
  pending_.insert_or_assign(std::string(key), Value(std::string(value)));
}

void MemoryPreferenceStore::SetInt(std::string_view key, std::int64_t value) {
  live_.insert_or_assign(std::string(key), Value(value));
  pending_.insert_or_assign(std::string(key), Value(value));
}

bool MemoryPreferenceStore::HasKey(std::string_view key) const {
  return live_.find(key) != live_.end();
}

void MemoryPreferenceStore::DeleteKey(std::string_view key) {
  auto it = live_.find(key);
  // Deleting an absent key records nothing, so it leaves no pending change behind.
  if (it == live_.end()) return;
  live_.erase(it);
  // The empty optional marks a deletion; without it Flush would leave the old value in stored_.
  pending_.insert_or_assign(std::string(key), std::nullopt);
}

bool MemoryPreferenceStore::Flush() {
  if (failures_ > 0) {
    // Leaves pending_ untouched: after FailNextFlushes(2), two calls return false and the third
    // writes everything.
    --failures_;
    return false;
  }
  for (auto& [key, value] : pending_) {
    if (value) {
      stored_.insert_or_assign(key, *value);
    } else {
      stored_.erase(key);
    }
  }
  pending_.clear();
  ++flushes_;
  return true;
}

}  // namespace croptangle::engine
