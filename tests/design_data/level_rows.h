// Level rows for tests that need levels the level index accepts: a small one-phase board of three tiles.
#pragma once

#include <string>

#include "design_data/spec_data.h"

namespace croptangle::design_data::testing {

// A playable level text; `variant` moves the last tile, so that rows can be told apart by their text.
inline std::string PlayableLevelText(int variant = 0) {
  return "1|-1|0|1|1:0:0:1,1:2:0:1,1:" + std::to_string(4 + 2 * variant) + ":0:1";
}

// The level text of the softlocked table: reads as one phase without a tile.
inline constexpr const char* kTilelessLevelText = "garbage|||:::";

}  // namespace croptangle::design_data::testing
