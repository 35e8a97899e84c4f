// libFuzzer target for the answers the game reads from the game server: the first byte picks the packet,
// the rest is the body. Any body is read without crashing, and a packet that reads is written to a text that
// reads again and writes the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "server/packet_codec.h"
#include "server/packets.h"
#include "round_trip.h"

namespace {

using namespace croptangle::server;

template <class T>
void RoundTrip(std::string_view body) {
  croptangle::fuzz::CheckRoundTrip(
      body, [](std::string_view t) { return PacketFromJson<T>(t); }, [](const T& p) { return PacketToJson(p); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 8) {
    case 0: RoundTrip<ResPacketBase>(body); break;
    case 1: RoundTrip<NetResIntroCheck>(body); break;
    case 2: RoundTrip<NetResLogin>(body); break;
    case 3: RoundTrip<SpecDataFromServer>(body); break;
    case 4: RoundTrip<NetResGameStart>(body); break;
    case 5: RoundTrip<NetResSnapShot>(body); break;
    case 6: RoundTrip<ResPacketCrossPromotion>(body); break;
    default: RoundTrip<NetResLoadSnapShot>(body); break;
  }
  return 0;
}
