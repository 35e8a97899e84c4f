// The configuration: a JSON file ($XDG_CONFIG_HOME/croptangle/config.json, or an explicit --config path)
// overlaid by CROPTANGLE_* environment variables, read through typed getters with defaults.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/environment.h"
#include "engine/base/status.h"

namespace croptangle::engine {

// Keys are matched without regard to case, '.', '-' and '_' spelling: the file key "server.baseUrl" (or
// {"server": {"baseUrl": ...}}) and the variable CROPTANGLE_SERVER_BASEURL name the same setting, and the
// variable wins. Values whose key mentions a token, secret, password or api key are registered with the
// logger for redaction when loaded.
class Config {
 public:
  // $XDG_CONFIG_HOME/croptangle/config.json, else ~/.config/croptangle/config.json.
  static std::optional<std::filesystem::path> DefaultPath(const Environment& env);

  // A missing default file is no error (the game then runs on defaults); a missing explicit file, an
  // unreadable file or one that is not a JSON object is, and leaves `out` unchanged.
  static Status Load(const std::optional<std::filesystem::path>& explicitPath, const Environment& env,
                     Config& out);

  bool Has(std::string_view key) const;
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;
  // Numbers and numeric strings; anything else gives the fallback (with a warning).
  std::int64_t GetInt(std::string_view key, std::int64_t fallback) const;
  double GetDouble(std::string_view key, double fallback) const;
  // true/false, 1/0, yes/no, on/off.
  bool GetBool(std::string_view key, bool fallback) const;

  // For tests and command-line overrides.
  void Set(std::string_view key, std::string value);
  // Where the file came from (empty when none was read).
  const std::filesystem::path& FilePath() const { return file_; }

  static std::string NormalizeKey(std::string_view key);

 private:
  std::optional<std::string> Raw(std::string_view key) const;
  std::map<std::string, std::string> values_;  // normalized key -> value as text
  std::filesystem::path file_;
};

}  // namespace croptangle::engine
