// A CSV document read into a header row and data rows (RFC 4180: quoted fields, "" escapes, commas and line
// breaks inside quotes).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "design_data/result.h"

namespace croptangle::design_data {

struct CsvTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
};

// Reads every record of `text`: the first is the header, the rest are rows (a row may have fewer or more
// cells than the header). Records end at LF or CRLF; a leading UTF-8 byte-order mark is dropped; a final
// line break does not start an empty row. Errors name the line: an unclosed quote, or text between a
// closing quote and the next separator.
Result<CsvTable> ParseCsv(std::string_view text);

}  // namespace croptangle::design_data
