// libFuzzer target for the player record reader: any stored text is read without crashing, and a record
// that reads is written to a text that reads again and writes the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "player/user_data_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using croptangle::player::ParseUserData;
  using croptangle::player::UserDataToJson;
  auto first = ParseUserData(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!first) return 0;
  const std::string written = UserDataToJson(first.value());
  auto second = ParseUserData(written);
  if (!second) std::abort();  // the writer produced a text its own reader refuses
  if (UserDataToJson(second.value()) != written) std::abort();  // writing is stable
  return 0;
}
