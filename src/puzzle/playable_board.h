// PlayableBoardError: whether a level can be handed to GameCore safely, for callers that take levels from
// outside (files, command lines) and must refuse a broken one instead of playing it.
#pragma once

#include <optional>
#include <string>

#include "puzzle/map_data.h"

namespace croptangle::puzzle {

// The invariant every phase board must hold for play: tile count = 3 x the sum of the set counts, set
// counts not negative, pre-set groups within 1..number of set counts and no group used more often than
// its sets allow, tiles on floors 1..maxFloor at x, y and stack between 0 and 2^20. Returns the first
// breach, naming the phase (from 1), or nothing when the level is playable. Phases without tiles are
// never played and are not checked.
std::optional<std::string> PlayableBoardError(const MapData& level);

}  // namespace croptangle::puzzle
