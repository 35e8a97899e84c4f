// Reading one sheet of the published design spreadsheet as CSV: the seam and its HTTP implementation.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "design_data/csv_table.h"
#include "design_data/result.h"
#include "engine/base/http_client.h"

namespace croptangle::design_data {

class PublishedSpreadsheetReader {
 public:
  using Completion = std::function<void(Result<CsvTable>)>;
  virtual ~PublishedSpreadsheetReader() = default;
  // Fetches the sheet with id `sheetGid` and calls `done` (on the main thread) with its table or the reason
  // it could not be read.
  virtual void ReadSheet(std::string_view sheetGid, Completion done) = 0;
};

// Where the spreadsheet is published; configuration, never built into the code.
struct SpreadsheetConfig {
  std::string baseAddress;  // e.g. the service's "https://host/spreadsheets/d/e"
  std::string documentId;
  double timeoutSeconds = 30.0;
};

// GETs "{baseAddress}/{documentId}/pub?gid={sheetGid}&single=true&output=csv" through the HTTP client. The
// document id and sheet id are percent-encoded, so a sheet id read from the version sheet can never change
// the path or add query keys.
class HttpSpreadsheetReader : public PublishedSpreadsheetReader {
 public:
  HttpSpreadsheetReader(engine::HttpClient& http, SpreadsheetConfig config);
  void ReadSheet(std::string_view sheetGid, Completion done) override;
  std::string SheetUrl(std::string_view sheetGid) const;

 private:
  engine::HttpClient& http_;
  SpreadsheetConfig config_;
};

// RFC 3986 percent-encoding of everything but the unreserved characters.
std::string PercentEncode(std::string_view text);

}  // namespace croptangle::design_data
