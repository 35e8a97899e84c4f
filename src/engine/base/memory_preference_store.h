// A PreferenceStore held in memory, with the same flush semantics as the SQLite one: for tests and tools.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>

#include "engine/base/preference_store.h"

namespace croptangle::engine {

class MemoryPreferenceStore : public PreferenceStore {
 public:
  using Value = std::variant<std::string, std::int64_t>;

  std::optional<std::string> GetString(std::string_view key) const override;
  std::optional<std::int64_t> GetInt(std::string_view key) const override;
  void SetString(std::string_view key, std::string_view value) override;
  void SetInt(std::string_view key, std::int64_t value) override;
  bool HasKey(std::string_view key) const override;
  void DeleteKey(std::string_view key) override;
  bool Flush() override;
  using PreferenceStore::GetInt;
  using PreferenceStore::GetString;

  // What a fresh process would read: the state after the last successful Flush.
  const std::map<std::string, Value, std::less<>>& Stored() const { return stored_; }
  int FlushCount() const { return flushes_; }
  bool HasPendingChanges() const { return !pending_.empty(); }
  // Makes the next `count` flushes fail, as a full disk would.
  void FailNextFlushes(int count) { failures_ = count; }

 private:
  std::map<std::string, Value, std::less<>> live_;
  std::map<std::string, Value, std::less<>> stored_;
  std::map<std::string, std::optional<Value>, std::less<>> pending_;
  int flushes_ = 0;
  int failures_ = 0;
};

}  // namespace croptangle::engine
