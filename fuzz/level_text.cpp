// libFuzzer target for the level text reader: any input is read without crashing, and a level that reads
// writes back a text that reads again to the same phases.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "puzzle/map_data_util.h"

using croptangle::puzzle::MapDataUtil;
using croptangle::puzzle::MapListData;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto first = MapDataUtil::ParseMapListData(text);
  if (!first) return 0;
  const std::string written = first.value().MakeStringData();
  auto second = MapDataUtil::ParseMapListData(written);
  if (!second) std::abort();  // the writer produced a text its own reader refuses
  // Empty phases are not written, so compare the phases that hold tiles, in order.
  std::vector<const croptangle::puzzle::MapTileData*> a, b;
  for (const auto& m : first.value().maps) {
    if (!m.map.empty()) a.push_back(&m);
  }
  for (const auto& m : second.value().maps) {
    if (!m.map.empty()) b.push_back(&m);
  }
  if (a.size() != b.size()) std::abort();
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!a[i]->SameBoard(*b[i])) std::abort();
  }
  if (second.value().MakeStringData() != written) std::abort();  // writing is stable
  return 0;
}
