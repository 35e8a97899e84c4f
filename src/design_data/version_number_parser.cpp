// Version text parsing with a process-wide cache.
#include "design_data/version_number_parser.h"

#include <string>

#include "design_data/list_column.h"

namespace croptangle::design_data {

Result<std::int32_t> VersionNumberParser::StringToVersionNumber(std::string_view text) {
  std::int64_t parts[3] = {0, 0, 0};
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    if (start > text.size()) {
      return Result<std::int32_t>::Fail("version \"" + std::string(text) + "\" has fewer than three parts");
    }
    auto dot = text.find('.', start);
    auto piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    auto value = ParseTableInt(piece);
    bool digitsOnly = piece.find_first_of("+-") == std::string_view::npos;
    if (!value || !digitsOnly) {
      return Result<std::int32_t>::Fail("version \"" + std::string(text) + "\": part " +
                                        std::to_string(i + 1) + " is not a number");
    }
    parts[i] = *value;
    start = dot == std::string_view::npos ? text.size() + 1 : dot + 1;
  }
  std::int64_t number = parts[0] * 100000 + parts[1] * 100 + parts[2];
  if (number > INT32_MAX) {
    return Result<std::int32_t>::Fail("version \"" + std::string(text) + "\" is too large");
  }
  return Result<std::int32_t>::Ok(static_cast<std::int32_t>(number));
}

std::int32_t VersionNumberParser::ParseVersionNumber(std::string_view text) {
  if (text.empty()) return 0;
  auto& cache = Cache();
  if (auto it = cache.find(text); it != cache.end()) return it->second;
  auto parsed = StringToVersionNumber(text);
  if (!parsed) return 0;
  cache.emplace(std::string(text), parsed.value());
  return parsed.value();
}

void VersionNumberParser::Reset() {
  Cache().clear();
}

std::size_t VersionNumberParser::CachedCount() {
  return Cache().size();
}

std::unordered_map<std::string, std::int32_t, VersionNumberParser::Hash, std::equal_to<>>&
VersionNumberParser::Cache() {
  static std::unordered_map<std::string, std::int32_t, Hash, std::equal_to<>> cache;
  return cache;
}

bool IsContentVersionInEffect(std::string_view updatedVersion, std::string_view appVersion) {
  return VersionNumberParser::ParseVersionNumber(appVersion) >=
         VersionNumberParser::ParseVersionNumber(updatedVersion);
}

}  // namespace croptangle::design_data
