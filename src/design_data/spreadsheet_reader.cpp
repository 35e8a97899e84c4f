// The published-spreadsheet reader over the engine's HTTP client.
#include "design_data/spreadsheet_reader.h"

#include <utility>

namespace croptangle::design_data {

// Fetches one sheet as CSV: the constructor tidies the base address, SheetUrl joins it with the
// encoded ids, and ReadSheet sends the request and hands the caller's completion either a table or
// an error that names the sheet.
std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes of 0x80 and above still index kHex with 0 to 15; a negative char would
  // shift to a negative index.
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      // A space (0x20) becomes "%20" and '&' (0x26) becomes "%26".
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

HttpSpreadsheetReader::HttpSpreadsheetReader(engine::HttpClient& http, SpreadsheetConfig config)
    : http_(http), config_(std::move(config)) {
  while (!config_.baseAddress.empty() && config_.baseAddress.back() == '/') config_.baseAddress.pop_back();
}

std::string HttpSpreadsheetReader::SheetUrl(std::string_view sheetGid) const {
  return config_.baseAddress + "/" + PercentEncode(config_.documentId) +
         "/pub?gid=" + PercentEncode(sheetGid) + "&single=true&output=csv";
}

void HttpSpreadsheetReader::ReadSheet(std::string_view sheetGid, Completion done) {
  engine::HttpRequest request;
  request.method = engine::HttpRequest::Method::GET;
  request.url = SheetUrl(sheetGid);
  request.timeoutSeconds = config_.timeoutSeconds;
  // Copied because the caller's view may be gone when the answer arrives. The lambda does not
  // capture this, so the answer can be handled without the reader.
  std::string gid(sheetGid);
  http_.Send(std::move(request), [gid, done = std::move(done)](const engine::HttpResponse& response) {
    // Each failure branch returns, so done runs once per answer.
    if (!response.ok) {
      done(Result<CsvTable>::Fail("sheet " + gid + ": " +
                                  (response.error.empty() ? std::string("no answer") : response.error)));
      return;
    }
    if (response.status != 200) {
      done(Result<CsvTable>::Fail("sheet " + gid + ": HTTP status " + std::to_string(response.status)));
      return;
    }
    auto table = ParseCsv(response.body);
    if (!table) {
      done(Result<CsvTable>::Fail("sheet " + gid + ": " + table.error()));
      return;
    }
    done(std::move(table));
  });
}

}  // namespace croptangle::design_data
