// libFuzzer target for the player record reader: any stored text is read without crashing, and a record
// that reads is written to a text that reads again and writes the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "player/user_data_json.h"
#include "round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace croptangle::player;
  croptangle::fuzz::CheckRoundTrip(
      std::string_view(reinterpret_cast<const char*>(data), size), [](std::string_view t) { return ParseUserData(t); },
      [](const UserData& d) { return UserDataToJson(d); });
  return 0;
}
