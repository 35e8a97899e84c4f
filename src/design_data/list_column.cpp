// Parsing of list columns and table numbers, independent of the process locale.
#include "design_data/list_column.h"

#include <charconv>
#include <cmath>
#include <string>

namespace croptangle::design_data {

namespace {

// The result is a view into the caller's text, so it must not outlive it. Text of blanks only
// gives an empty view.
std::string_view TrimBlanks(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n";
  auto b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(kBlanks);
  return s.substr(b, e - b + 1);
}

// Passes empty pieces on as well and leaves their meaning to f: "1,,2" gives "1", "" and "2", and
// a trailing comma gives a last empty piece. Empty text still calls f once.
template <class F>
void ForEachPiece(std::string_view text, F f) {
  std::size_t start = 0;
  while (true) {
    auto comma = text.find(',', start);
    f(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
}

}  // namespace

std::optional<int> ParseTableInt(std::string_view text) {
  text = TrimBlanks(text);
  // from_chars accepts a minus sign but no plus, so the plus is removed here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses a number followed by other text, such as "12a", which from_chars alone
  // would read as 12.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<float> ParseTableDecimal(std::string_view text) {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  float value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  // With the fixed format "1e3" stops after the 1 and fails the end check. from_chars also reads
  // "inf" and "nan", hence the isfinite test.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::vector<int> ParseIntListColumn(std::string_view text) {
  std::vector<int> out;
  ForEachPiece(text, [&](std::string_view piece) {
    // Dropped pieces close the gap, so an index here is not a column position: "5,x,,7" gives 5
    // and 7.
    if (auto v = ParseTableInt(piece)) out.push_back(*v);
  });
  return out;
}

std::vector<float> ParseDecimalListColumn(std::string_view text) {
  std::vector<float> out;
  ForEachPiece(text, [&](std::string_view piece) {
    if (auto v = ParseTableDecimal(piece)) out.push_back(*v);
  });
  return out;
}

std::vector<float> ParseDecimalListColumnKeepingZeros(std::string_view text) {
  std::vector<float> out;
  ForEachPiece(text, [&](std::string_view piece) {
    // Only blank pieces are skipped; "0.5,x,,2" gives 0.5, 0 and 2.
    if (TrimBlanks(piece).empty()) return;
    out.push_back(ParseTableDecimal(piece).value_or(0.0f));
  });
  return out;
}

std::vector<int> ParseIntArrayColumn(std::string_view text) {
  std::vector<int> out;
  // Without this check the single empty piece of an empty text would become one 0. A text of
  // blanks does give one 0, and "3,,x" gives 3, 0, 0.
  if (text.empty()) return out;
  ForEachPiece(text, [&](std::string_view piece) { out.push_back(ParseTableInt(piece).value_or(0)); });
  return out;
}

}  // namespace croptangle::design_data
