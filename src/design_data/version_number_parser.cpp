// Version text parsing with a process-wide cache.
#include "design_data/version_number_parser.h"

#include <climits>
#include <mutex>
#include <string>

#include "design_data/list_column.h"

namespace croptangle::design_data {

// Turns dotted version texts into single integers that compare in version order, and remembers the
// results. StringToVersionNumber does the strict parsing and reports errors; ParseVersionNumber
// wraps it with a cache shared by the whole process and turns a failure into 0.
// IsContentVersionInEffect compares two such numbers.
Result<std::int32_t> VersionNumberParser::StringToVersionNumber(std::string_view text) {
  std::int64_t parts[3] = {0, 0, 0};
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    // A start of size + 1 means the last piece had no dot after it: "1.2" sets start to 4 in the
    // second round and fails here in the third.
    if (start > text.size()) {
      return Result<std::int32_t>::Fail("version \"" + std::string(text) + "\" has fewer than three parts");
    }
    auto dot = text.find('.', start);
    auto piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    auto value = ParseTableInt(piece);
    // Signs are refused separately, so "+1" fails as well as "-1".
    bool digitsOnly = piece.find_first_of("+-") == std::string_view::npos;
    if (!value || !digitsOnly) {
      return Result<std::int32_t>::Fail("version \"" + std::string(text) + "\": part " +
                                        std::to_string(i + 1) + " is not a number");
    }
    parts[i] = *value;
    // a.b.c is a * 100000 + b * 100 + c: a larger b or c would spill into the part before it ("1.0.100" and
    // "1.1.0" would both be 100100).
    constexpr std::int64_t kLimit[3] = {INT32_MAX, 999, 99};
    if (parts[i] > kLimit[i]) {
      return Result<std::int32_t>::Fail("version \"" + std::string(text) + "\": part " + std::to_string(i + 1) +
                                        " is above " + std::to_string(kLimit[i]));
    }
    start = dot == std::string_view::npos ? text.size() + 1 : dot + 1;
  }
  // "1.2.3" gives 100000 + 200 + 3 = 100203. The sum is 64-bit because the first part alone may
  // reach INT32_MAX; the largest version that fits is 21474.836.47.
  std::int64_t number = parts[0] * 100000 + parts[1] * 100 + parts[2];
  if (number > INT32_MAX) {
    return Result<std::int32_t>::Fail("version \"" + std::string(text) + "\" is too large");
  }
  return Result<std::int32_t>::Ok(static_cast<std::int32_t>(number));
}

std::int32_t VersionNumberParser::ParseVersionNumber(std::string_view text) {
  if (text.empty()) return 0;
  // Held across lookup, parse and insert. StringToVersionNumber takes no lock itself, which
  // matters as this mutex is not recursive.
  std::lock_guard lock(CacheMutex());
  auto& cache = Cache();
  if (auto it = cache.find(text); it != cache.end()) return it->second;
  auto parsed = StringToVersionNumber(text);
  if (!parsed) return 0;
  cache.emplace(std::string(text), parsed.value());
  return parsed.value();
}

void VersionNumberParser::Reset() {
  std::lock_guard lock(CacheMutex());
  Cache().clear();
}

std::size_t VersionNumberParser::CachedCount() {
  std::lock_guard lock(CacheMutex());
  return Cache().size();
}

std::mutex& VersionNumberParser::CacheMutex() {
  static std::mutex mutex;
  return mutex;
}

// The reference may be used only while CacheMutex() is held.
std::unordered_map<std::string, std::int32_t, VersionNumberParser::Hash, std::equal_to<>>&
VersionNumberParser::Cache() {
  static std::unordered_map<std::string, std::int32_t, Hash, std::equal_to<>> cache;
  return cache;
}

// An unreadable appVersion counts as 0, so then only rows whose own version is 0 are in effect.
bool IsContentVersionInEffect(std::string_view updatedVersion, std::string_view appVersion) {
  return VersionNumberParser::ParseVersionNumber(appVersion) >=
         VersionNumberParser::ParseVersionNumber(updatedVersion);
}

}  // namespace croptangle::design_data
