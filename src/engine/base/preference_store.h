// The key-value preference store: string and integer values, written to disk only by an explicit Flush.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace croptangle::engine {

// Values set since the last Flush are visible to Get* at once but reach storage only when Flush runs;
// a Flush is all or nothing, so a crash leaves the store as it was after the last completed Flush.
class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  virtual std::optional<std::string> GetString(std::string_view key) const = 0;
  virtual std::optional<std::int64_t> GetInt(std::string_view key) const = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual void SetInt(std::string_view key, std::int64_t value) = 0;
  virtual bool HasKey(std::string_view key) const = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  // Writes every pending change in one transaction. Returns false (and keeps the changes pending) when the
  // storage could not be written.
  virtual bool Flush() = 0;

  std::string GetString(std::string_view key, std::string_view fallback) const {
    auto v = GetString(key);
    return v ? *v : std::string(fallback);
  }
  std::int64_t GetInt(std::string_view key, std::int64_t fallback) const {
    auto v = GetInt(key);
    return v ? *v : fallback;
  }
};

}  // namespace croptangle::engine
