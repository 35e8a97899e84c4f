// The table names of the version list and a visitor over the members of SpecData.
#pragma once

#include <array>
#include <string_view>

#include "design_data/spec_data.h"

namespace croptangle::design_data {

// The twelve names used by the version list, the server's answer and the spreadsheet refresh.
inline constexpr std::array<std::string_view, 12> kSpecTableNames = {
    "map",     "option", "tileart", "background", "shop",        "localize",
    "mission", "farm",   "starbox", "pickgame",   "targetbonus", "starpass"};

bool IsSpecTableName(std::string_view name);

// Calls f(memberName, tableName, list) for every list member of `data` except specDataVersion, in stored
// order; tableName is empty for specBadWord. Works on const and non-const sets.
template <class Data, class F>
void ForEachSpecTable(Data& data, F&& f) {
  f(std::string_view("specMap"), std::string_view("map"), data.specMap);
  f(std::string_view("specOption"), std::string_view("option"), data.specOption);
  f(std::string_view("specTileArt"), std::string_view("tileart"), data.specTileArt);
  f(std::string_view("specBackground"), std::string_view("background"), data.specBackground);
  f(std::string_view("specShopProduct"), std::string_view("shop"), data.specShopProduct);
  f(std::string_view("specLocalize"), std::string_view("localize"), data.specLocalize);
  f(std::string_view("specMission"), std::string_view("mission"), data.specMission);
  f(std::string_view("specFarms"), std::string_view("farm"), data.specFarms);
  f(std::string_view("SpecStarBoxes"), std::string_view("starbox"), data.SpecStarBoxes);
  f(std::string_view("SpecPickGames"), std::string_view("pickgame"), data.SpecPickGames);
  f(std::string_view("specTargetBonus"), std::string_view("targetbonus"), data.specTargetBonus);
  f(std::string_view("specStarPass"), std::string_view("starpass"), data.specStarPass);
  f(std::string_view("specBadWord"), std::string_view(), data.specBadWord);
}

}  // namespace croptangle::design_data
