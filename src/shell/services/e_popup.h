// The popup kinds: every dialog is opened by its kind through the popup manager. The numbers are stored in
// scene set-ups and must not change.
#pragma once

#include <optional>
#include <string_view>

namespace croptangle::shell {

enum class E_Popup {
  Null = 0,
  PopupAsk = 1,
  PopupLevelList = 2,
  PopupNotice = 3,
  PopupLobbyOption = 4,
  PopupGamePause = 5,
  PopupGameClear = 6,
  PopupRewardGet = 7,
  PopupGameOver = 8,
  PopupTutorial = 9,
  PopupShop = 10,
  PopupCrosspromotion = 11,
  PopupResponsiveTutorial = 12,
  PopupGameData = 13,
  PopupInGameClear = 14,
  PopupNeedLevelAlert = 15,
  PopupInGameFail = 16,
  PopupInGameGiveUp = 17,
  PopupInHarvest = 18,
  PopupLevelBetStart = 19,
  PopupNewCrop = 20,
  PopupStarBoxOpen = 21,
  PopupStarBoxUpgrade = 22,
  PopupPickGame = 23,
  PopupStarBoxCropComplete = 24,
  PopupFullBlockMsg = 25,
  PopupLevelnormalStart = 26,
  PopupResponsiveTutorial_item = 27,
  PopupTutorialMatch = 28,
  PopupTutorialGameOver = 29,
  PopupTutorialBonusSystem = 30,
  PopupStartPackage = 31,
  PopupCoinPackage = 32,
  PopupRankingList = 33,
  // The daily missions (shown only while the mission module is on).
  PopupMission = 34,
  PopupSelectTileArt = 35,
  PopupSelectBackground = 36,
  PopupUnlockTileArt = 37,
  PopupUnlockBackground = 38,
  // The cloud save's sign-in: a player name and a password for the saved-games service.
  PopupCloudSignIn = 39,
};

inline constexpr int kPopupKindCount = 40;

// "PopupAsk" for E_Popup::PopupAsk; empty for a number outside the enumeration.
std::string_view PopupName(E_Popup kind);
std::optional<E_Popup> PopupFromName(std::string_view name);

}  // namespace croptangle::shell
