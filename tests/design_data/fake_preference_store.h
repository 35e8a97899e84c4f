// A preference store in memory for the design-data tests, with a switch that makes Flush fail.
#pragma once

#include <map>
#include <string>

#include "engine/base/preference_store.h"

namespace croptangle::design_data::testing {

// Holds preferences in two maps, so that a test can tell what was set from what was saved. Setting
// and deleting change pending, which lookups see at once, and Flush copies it whole into flushed.
// With failFlush on, Flush returns false and leaves both maps alone, so a later Flush can still
// save the changes; flushCount counts failed attempts too. Integers are stored as text and come
// back through GetString, while GetInt finds nothing whatever was set.
class FakePreferenceStore : public engine::PreferenceStore {
 public:
  std::optional<std::string> GetString(std::string_view key) const override {
    auto it = pending.find(std::string(key));
    if (it == pending.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::int64_t> GetInt(std::string_view) const override { return std::nullopt; }
  void SetString(std::string_view key, std::string_view value) override {
    pending[std::string(key)] = std::string(value);
  }
  void SetInt(std::string_view key, std::int64_t value) override {
    pending[std::string(key)] = std::to_string(value);
  }
  bool HasKey(std::string_view key) const override { return pending.count(std::string(key)) > 0; }
  void DeleteKey(std::string_view key) override { pending.erase(std::string(key)); }
  bool Flush() override {
    ++flushCount;
    if (failFlush) return false;
    flushed = pending;
    return true;
  }

  using engine::PreferenceStore::GetString;

  std::map<std::string, std::string> pending;  // what Get* sees
  std::map<std::string, std::string> flushed;  // what reached "storage"
  int flushCount = 0;
  bool failFlush = false;
};

}  // namespace croptangle::design_data::testing
