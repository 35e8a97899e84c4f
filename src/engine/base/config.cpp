// The configuration.
#include "engine/base/config.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/base/file_util.h"
#include "engine/base/logging.h"

namespace croptangle::engine {
namespace {

// Merges a JSON file and environment variables into one flat map of texts, which the getters
// convert only when asked. Load fills a staged object, the file first and the environment second
// so that the environment wins, then registers secret-looking values with the log and replaces the
// caller's object only if nothing failed. Storing and lookup both go through NormalizeKey, so
// `net.url`, `net-url` and CROPTANGLE_NET_URL name the same entry. A malformed number or boolean
// gives a warning and the fallback, not an error.
constexpr std::string_view kEnvPrefix = "CROPTANGLE_";

// Expects a normalized key and matches anywhere in it, so `collector_token` counts as well as
// `token`.
bool IsSecretKey(const std::string& normalized) {
  for (const char* word : {"token", "secret", "password", "apikey", "api_key"}) {
    if (normalized.find(word) != std::string::npos) return true;
  }
  return false;
}

// Nested names are joined on the way down: {"a":{"b":1}} stores "1" under `a_b`.
void Flatten(const nlohmann::json& node, const std::string& prefix, std::map<std::string, std::string>& out) {
  if (node.is_object()) {
    for (const auto& [k, v] : node.items()) Flatten(v, prefix.empty() ? k : prefix + "." + k, out);
    return;
  }
  std::string text;
  if (node.is_string()) {
    // Taken as is, because dump() would put quotes around it.
    text = node.get<std::string>();
  } else if (node.is_null()) {
    // A null leaves the key unset, so getters return their fallback.
    return;
  } else {
    text = node.dump();  // numbers, booleans, arrays keep their JSON text
  }
  out[Config::NormalizeKey(prefix)] = std::move(text);
}

}  // namespace

std::string Config::NormalizeKey(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '.' || c == '-' || c == '_') {
      out.push_back('_');
    } else {
      // The cast is needed because tolower is undefined for negative char values.
      out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
  }
  return out;
}

std::optional<std::filesystem::path> Config::DefaultPath(const Environment& env) {
  // A relative XDG_CONFIG_HOME is ignored and HOME is tried instead.
  if (auto xdg = env.NonEmpty("XDG_CONFIG_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
    return std::filesystem::path(*xdg) / "croptangle" / "config.json";
  }
  if (auto home = env.NonEmpty("HOME"))
    return std::filesystem::path(*home) / ".config" / "croptangle" / "config.json";
  return std::nullopt;
}

Status Config::Load(const std::optional<std::filesystem::path>& explicitPath, const Environment& env,
                    Config& out) {
  Config staged;
  std::optional<std::filesystem::path> file = explicitPath ? explicitPath : DefaultPath(env);
  std::error_code ec;
  // A missing default file is fine, but an explicit path is always read, so its absence is an
  // error.
  if (file && (explicitPath || std::filesystem::exists(*file, ec))) {
    std::string text;
    if (Status s = ReadWholeFile(*file, text); !s.ok()) return Status::Error("configuration: " + s.error());
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) return Status::Error("configuration " + file->string() + " is not valid JSON");
    if (!doc.is_object()) return Status::Error("configuration " + file->string() + " is not a JSON object");
    Flatten(doc, "", staged.values_);
    staged.file_ = *file;
  }
  if (env.list) {
    for (const auto& [name, value] : env.list()) {
      // The size test keeps a variable named just like the prefix from creating an empty key.
      if (name.size() > kEnvPrefix.size() && name.compare(0, kEnvPrefix.size(), kEnvPrefix) == 0) {
        staged.values_[NormalizeKey(std::string_view(name).substr(kEnvPrefix.size()))] = value;
      }
    }
  }
  // Done after the merge, so it covers the values that took effect from either source.
  for (const auto& [key, value] : staged.values_) {
    if (IsSecretKey(key)) AddLogSecret(value);
  }
  out = std::move(staged);
  return Status::Ok();
}

std::optional<std::string> Config::Raw(std::string_view key) const {
  auto it = values_.find(NormalizeKey(key));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool Config::Has(std::string_view key) const {
  return Raw(key).has_value();
}

std::string Config::GetString(std::string_view key, std::string_view fallback) const {
  auto v = Raw(key);
  return v ? *v : std::string(fallback);
}

std::int64_t Config::GetInt(std::string_view key, std::int64_t fallback) const {
  auto v = Raw(key);
  if (!v) return fallback;
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
  // from_chars stops at the first character that does not fit, so the end check is what rejects
  // "12px" or "1.5"; an out-of-range number sets ec.
  if (ec != std::errc() || end != v->data() + v->size()) {
    LogWarn("configuration '{}' is not an integer; using {}", key, fallback);
    return fallback;
  }
  return n;
}

double Config::GetDouble(std::string_view key, double fallback) const {
  auto v = Raw(key);
  if (!v) return fallback;
  try {
    size_t used = 0;
    double d = std::stod(*v, &used);
    // stod accepts trailing text as well as "inf" and "nan", which these two tests reject. Text it
    // cannot convert throws and ends at the same warning.
    if (used == v->size() && std::isfinite(d)) return d;
  } catch (const std::exception&) {
  }
  LogWarn("configuration '{}' is not a number; using {}", key, fallback);
  return fallback;
}

bool Config::GetBool(std::string_view key, bool fallback) const {
  auto v = Raw(key);
  if (!v) return fallback;
  // Reused here for its lowercasing, so "TRUE" and "Yes" are accepted.
  std::string s = NormalizeKey(*v);
  if (s == "true" || s == "1" || s == "yes" || s == "on") return true;
  if (s == "false" || s == "0" || s == "no" || s == "off") return false;
  LogWarn("configuration '{}' is not a boolean; using {}", key, fallback);
  return fallback;
}

void Config::Set(std::string_view key, std::string value) {
  values_[NormalizeKey(key)] = std::move(value);
}

}  // namespace croptangle::engine
