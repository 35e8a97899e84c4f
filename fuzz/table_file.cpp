// libFuzzer target for the table file reader (the built-in file, --table, the saved copy): any input is read
// without crashing, and a set that reads is written to a text that reads again and writes the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "design_data/spec_data_json.h"
#include "round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace croptangle::design_data;
  croptangle::fuzz::CheckRoundTrip(
      std::string_view(reinterpret_cast<const char*>(data), size), [](std::string_view t) { return ParseSpecDataJson(t); },
      [](const SpecData& d) { return SpecDataToJsonText(d); });
  return 0;
}
