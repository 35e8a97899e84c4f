// MapPacketData: one record of the level table and the editor's exchange record; a level as plain texts.
#pragma once

#include <string>

namespace croptangle::puzzle {

// Member names are the stored and transmitted names.
struct MapPacketData {
  int id = 0;
  int gid = 0;
  int difficulty = 0;
  int size = 0;
  int rewardCoin = 0;
  std::string exp;   // experience thresholds, comma-separated integers
  std::string maps;  // the level text (docs/level-format.md)
};

}  // namespace croptangle::puzzle
