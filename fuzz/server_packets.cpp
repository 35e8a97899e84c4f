// libFuzzer target for the answers the game reads from the game server: the first byte picks the packet,
// the rest is the body. Any body is read without crashing, and a packet that reads is written to a text that
// reads again and writes the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/packet_codec.h"
#include "server/packets.h"

namespace {

using namespace croptangle::server;

template <class T>
void RoundTrip(std::string_view body) {
  auto first = PacketFromJson<T>(body);
  if (!first) return;
  const std::string written = PacketToJson(first.value());
  auto second = PacketFromJson<T>(written);
  if (!second) std::abort();  // the writer produced a text its own reader refuses
  if (PacketToJson(second.value()) != written) std::abort();  // writing is stable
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
