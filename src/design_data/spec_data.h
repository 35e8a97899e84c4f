// The whole set of design tables, each a list of records, with its version list.
#pragma once

#include <vector>

#include "design_data/options/spec_option.h"
#include "design_data/spec_bad_word.h"
#include "design_data/spec_data_version.h"
#include "design_data/spec_farm.h"
#include "design_data/spec_localize.h"
#include "design_data/spec_mission.h"
#include "design_data/spec_pick_game.h"
#include "design_data/spec_shop_product.h"
#include "design_data/spec_skin.h"
#include "design_data/spec_star_box.h"
#include "design_data/spec_star_pass.h"
#include "design_data/spec_target_bonus.h"
#include "puzzle/map_packet_data.h"

namespace croptangle::design_data {

using puzzle::MapPacketData;

// Members in their stored order; the member names are the JSON member names. A new set has every list
// empty. Several lookups rely on the record with id n standing at position n - 1 of its table.
struct SpecData {
  std::vector<SpecDataVersion> specDataVersion;
  std::vector<MapPacketData> specMap;            // "map"; a row with gid <= 0 is an empty slot
  std::vector<SpecOption> specOption;            // "option"
  std::vector<SpecSkin> specTileArt;             // "tileart"
  std::vector<SpecSkin> specBackground;          // "background"
  std::vector<SpecShopProduct> specShopProduct;  // "shop"
  std::vector<SpecLocalize> specLocalize;        // "localize"
  std::vector<SpecMission> specMission;          // "mission"
  std::vector<SpecFarm> specFarms;               // "farm"
  std::vector<SpecStarBox> SpecStarBoxes;        // "starbox"
  std::vector<SpecPickGame> SpecPickGames;       // "pickgame"
  std::vector<SpecTargetBonus> specTargetBonus;  // "targetbonus"
  std::vector<SpecStarPass> specStarPass;        // "starpass"
  std::vector<SpecBadWord> specBadWord;          // no table name: comes from the built-in file only
};

// A level slot that the server's level insertion grew but did not fill.
inline bool IsEmptyMapSlot(const MapPacketData& row) {
  return row.gid <= 0;
}

}  // namespace croptangle::design_data
