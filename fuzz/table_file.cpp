// libFuzzer target for the table file reader (the built-in file, --table, the saved copy): any input is read
// without crashing, and a set that reads is written to a text that reads again and writes the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "design_data/spec_data_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using croptangle::design_data::ParseSpecDataJson;
  using croptangle::design_data::SpecDataToJsonText;
  auto first = ParseSpecDataJson(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!first) return 0;
  const std::string written = SpecDataToJsonText(first.value());
  auto second = ParseSpecDataJson(written);
  if (!second) std::abort();  // the writer produced a text its own reader refuses
  if (SpecDataToJsonText(second.value()) != written) std::abort();  // writing is stable
  return 0;
}
