// Records of a spec table from a spreadsheet sheet: CSV header columns are matched to record fields by name.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "design_data/csv_table.h"
#include "design_data/list_column.h"
#include "design_data/result.h"
#include "design_data/spec_fields.h"

namespace croptangle::design_data {

// A column whose (blank-trimmed) header equals a field name fills that field; other columns are ignored,
// and of two columns with the same header the first is used. A row whose cells are all blank is skipped
// (sheets often end in empty rows). An integer cell may carry blanks and a sign; a blank integer cell keeps
// the field's default; any other unreadable integer is an error naming the sheet, row and column, because
// a tool rebuilding the table file must not turn a typo into a 0. Text cells are taken as they are.
template <class R>
Result<std::vector<R>> RecordsFromCsv(const CsvTable& table, std::string_view sheet) {
  auto trim = [](std::string_view s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return std::string_view();
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
  };
  std::vector<std::string_view> header;
  header.reserve(table.header.size());
  for (const auto& h : table.header) header.push_back(trim(h));
  auto columnOf = [&](std::string_view name) -> std::size_t {
    for (std::size_t c = 0; c < header.size(); ++c) {
      if (header[c] == name) return c;
    }
    return std::string_view::npos;
  };

  // The column of each field, in field order, looked up once for the sheet rather than once per row.
  std::vector<std::size_t> columns;
  {
    R probe{};
    ForEachField(probe, [&](std::string_view name, auto&) { columns.push_back(columnOf(name)); });
  }

  std::vector<R> records;
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const auto& cells = table.rows[r];
    bool blank = true;
    for (const auto& cell : cells) {
      if (!trim(cell).empty()) {
        blank = false;
        break;
      }
    }
    if (blank) continue;

    R record{};
    std::string error;
    std::size_t fieldIndex = 0;
    ForEachField(record, [&](std::string_view name, auto& field) {
      const std::size_t c = columns[fieldIndex++];
      if (!error.empty()) return;
      if (c == std::string_view::npos || c >= cells.size()) return;
      const std::string& cell = cells[c];
      if constexpr (std::is_same_v<std::remove_reference_t<decltype(field)>, int>) {
        if (trim(cell).empty()) return;
        if (auto v = ParseTableInt(cell)) {
          field = *v;
        } else {
          error = "sheet " + std::string(sheet) + " row " + std::to_string(r + 2) + " column " +
                  std::string(name) + ": \"" + cell + "\" is not an integer";
        }
      } else {
        field = cell;
      }
    });
    if (!error.empty()) return Result<std::vector<R>>::Fail(error);
    records.push_back(std::move(record));
  }
  return Result<std::vector<R>>::Ok(std::move(records));
}

}  // namespace croptangle::design_data
