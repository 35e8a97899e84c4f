// Parsing of the tables' list columns (comma-separated numbers in one text cell) and of single numbers.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace croptangle::design_data {

// An integer with an optional sign and blanks around it ("  -12 "); none for anything else or out of range.
std::optional<int> ParseTableInt(std::string_view text);
// A finite decimal number written with '.' ("0.25", "3", " 1.5 "), read the same in every locale.
std::optional<float> ParseTableDecimal(std::string_view text);

// The list-column rule: split at ',', skip empty pieces and pieces that are not numbers.
std::vector<int> ParseIntListColumn(std::string_view text);
std::vector<float> ParseDecimalListColumn(std::string_view text);
// Like ParseDecimalListColumn, but a piece that is not a number stays in the list as 0 (empty pieces are
// still skipped), so that positions keep their meaning. Used by the farm's rates by growth phase.
std::vector<float> ParseDecimalListColumnKeepingZeros(std::string_view text);
// The integer array rule: one entry per piece, empty or unreadable pieces give 0. An empty text gives an
// empty list.
std::vector<int> ParseIntArrayColumn(std::string_view text);

}  // namespace croptangle::design_data
