// The CSV reader used for the published spreadsheet's sheets.
#include "design_data/csv_table.h"

#include <utility>

namespace croptangle::design_data {

// Makes one pass over the text. Each turn of the outer loop starts at a field, collects it, then
// acts on the character that stopped it. Both the quoted and the plain branch must leave i on a
// comma, a line break or the end, because the shared code below relies on that.
Result<CsvTable> ParseCsv(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  int line = 1;
  std::size_t i = 0;
  const std::size_t n = text.size();

  auto endField = [&] {
    // A moved-from string has an unspecified value, so it is cleared before the next field appends
    // to it.
    record.push_back(std::move(field));
    field.clear();
  };
  auto endRecord = [&] {
    endField();
    records.push_back(std::move(record));
    record.clear();
  };

  while (i < n) {
    // At the start of a field.
    if (text[i] == '"') {
      // The line counter grows inside a quoted field, so the opening line is kept for the error
      // message.
      int openedAt = line;
      ++i;
      bool closed = false;
      while (i < n) {
        char c = text[i];
        if (c == '"') {
          // A doubled quote is one literal quote, so the cell "a""b" reads as a"b.
          if (i + 1 < n && text[i + 1] == '"') {
            field.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        if (c == '\n') ++line;
        field.push_back(c);
        ++i;
      }
      if (!closed) {
        return Result<CsvTable>::Fail("CSV line " + std::to_string(openedAt) +
                                      ": quoted field is not closed");
      }
      if (i < n && text[i] != ',' && text[i] != '\n' &&
          !(text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')) {
        return Result<CsvTable>::Fail("CSV line " + std::to_string(line) +
                                      ": unexpected text after a closing quote");
      }
    } else {
      // A carriage return without a line feed after it is ordinary cell text.
      while (i < n && text[i] != ',' && text[i] != '\n' &&
             !(text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')) {
        field.push_back(text[i]);
        ++i;
      }
    }
    // After a field: a separator, a record end or the end of the text.
    if (i >= n) {
      endRecord();
      break;
    }
    if (text[i] == ',') {
      endField();
      ++i;
      if (i >= n) endRecord();  // "a,b," ends with an empty last field
      continue;
    }
    // A blank line becomes a record with one empty cell.
    i += text[i] == '\r' ? 2 : 1;
    ++line;
    endRecord();
  }

  CsvTable table;
  // Empty text succeeds with no header and no rows.
  if (!records.empty()) {
    table.header = std::move(records.front());
    table.rows.assign(std::make_move_iterator(records.begin() + 1), std::make_move_iterator(records.end()));
  }
  return Result<CsvTable>::Ok(std::move(table));
}

}  // namespace croptangle::design_data
