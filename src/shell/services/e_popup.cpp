// Names of the popup kinds, for logs and scene set-ups.
#include "shell/services/e_popup.h"

#include <array>

namespace croptangle::shell {
namespace {

// Translates popup kinds to names and back through one table in which an entry's position is the
// kind's number. The order must therefore follow the values of E_Popup: a new kind takes the same
// place here, and kPopupKindCount grows with it. A missing entry would still compile and leave an
// empty name at the end.
constexpr std::array<std::string_view, kPopupKindCount> kNames = {
    "Null",
    "PopupAsk",
    "PopupLevelList",
    "PopupNotice",
    "PopupLobbyOption",
    "PopupGamePause",
    "PopupGameClear",
    "PopupRewardGet",
    "PopupGameOver",
    "PopupTutorial",
    "PopupShop",
    "PopupCrosspromotion",
    "PopupResponsiveTutorial",
    "PopupGameData",
    "PopupInGameClear",
    "PopupNeedLevelAlert",
    "PopupInGameFail",
    "PopupInGameGiveUp",
    "PopupInHarvest",
    "PopupLevelBetStart",
    "PopupNewCrop",
    "PopupStarBoxOpen",
    "PopupStarBoxUpgrade",
    "PopupPickGame",
    "PopupStarBoxCropComplete",
    "PopupFullBlockMsg",
    "PopupLevelnormalStart",
    "PopupResponsiveTutorial_item",
    "PopupTutorialMatch",
    "PopupTutorialGameOver",
    "PopupTutorialBonusSystem",
    "PopupStartPackage",
    "PopupCoinPackage",
    "PopupRankingList",
    "PopupMission",
    "PopupSelectTileArt",
    "PopupSelectBackground",
    "PopupUnlockTileArt",
    "PopupUnlockBackground",
    "PopupCloudSignIn",
};

}  // namespace

std::string_view PopupName(E_Popup kind) {
  auto i = static_cast<int>(kind);
  // The count itself is already outside: 39 gives "PopupCloudSignIn", 40 an empty view.
  if (i < 0 || i >= kPopupKindCount) return {};
  return kNames[static_cast<std::size_t>(i)];
}

// Exact, case-sensitive match: "PopupShop" gives kind 10, and "Null" is found too, as
// E_Popup::Null rather than nullopt.
std::optional<E_Popup> PopupFromName(std::string_view name) {
  for (int i = 0; i < kPopupKindCount; ++i) {
    if (kNames[static_cast<std::size_t>(i)] == name) return static_cast<E_Popup>(i);
  }
  return std::nullopt;
}

}  // namespace croptangle::shell
