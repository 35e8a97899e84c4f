// Dotted version texts as comparable numbers (a.b.c -> a * 100000 + b * 100 + c), and the content-version
// gate of skins and missions.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "design_data/result.h"

namespace croptangle::design_data {

// A static holder, as the version numbers are looked up from every layer; Reset() empties the cache for
// tests. Every use of the cache holds its mutex, so the content tools may parse from worker threads too.
class VersionNumberParser {
 public:
  // Splits at '.', reads the first three parts as non-negative integers (blanks around a part allowed) and
  // ignores the rest. Fewer than three parts, a part that is not a number, a part out of its range (the
  // second at most 999, the third at most 99, so that no two versions share a number) or a result beyond
  // int32 is an error naming the text.
  static Result<std::int32_t> StringToVersionNumber(std::string_view text);
  // 0 for an empty (absent) text and for a text that does not parse; a parsed text is remembered, a failed
  // one is not.
  static std::int32_t ParseVersionNumber(std::string_view text);
  static void Reset();
  static std::size_t CachedCount();

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  static std::unordered_map<std::string, std::int32_t, Hash, std::equal_to<>>& Cache();
  static std::mutex& CacheMutex();
};

// A skin or mission row is in effect when the application's version is at least the row's updatedVersion;
// an absent or unreadable updatedVersion counts as 0 and is always in effect.
bool IsContentVersionInEffect(std::string_view updatedVersion, std::string_view appVersion);

}  // namespace croptangle::design_data
