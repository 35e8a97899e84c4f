// The world map's rules as plain functions: areas of 60 levels, whether an area counts as cleared, a level
// ball's state and crop icon, the star animation timing, and the scroller position of a target.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lobby/lobby_seams.h"
#include "player/player_data_manager.h"

namespace croptangle::lobby {

inline constexpr int kWorldAreaLevelCount = player::PlayerDataManager::kWorldAreaLevelCount;
inline constexpr double kLevelBallCursorMoveDuration = 0.5;
inline constexpr double kLevelCursorMoveTweenDuration = 0.5;
inline constexpr double kHarvestCropTweenDuration = 1.5;
inline constexpr double kScrollToSeconds = 0.8;
inline constexpr double kAreaChangeOverlaySeconds = 0.8;
inline constexpr double kAutoPopupAfterMoveSeconds = 0.7;

// The number of the last area: every level up to `maxLevel` lies in an area, so a partly filled last area
// counts (200 levels make 4 areas, the fourth holding 181-200). At least 1.
int LastWorldAreaId(int maxLevel);
// The area holding `level` (level >= 1).
int AreaOfLevel(int level);
int AreaFirstLevel(int area);
int AreaLastLevel(int area);

// Whether area `area` counts as cleared for a player whose highest cleared level is `highestCleared`, the
// game's last level being `maxLevel` (so the partly filled last area ends there). A player who has cleared
// nothing has cleared no area. At the area's last level the area is cleared once the star box holding that
// level (if any) has handed out all its rewards.
bool IsAreaCleared(int highestCleared, int area, int maxLevel,
                   const std::function<std::optional<StarBoxRange>(int level)>& starBoxByLevel,
                   const std::function<bool(int starBoxId)>& didGetAllReward);

enum class LevelBallState : int { Lock = 0, Active = 1, LevelClearedWith3Star = 2 };

LevelBallState EvaluateLevelBallState(int bestStars, bool canPlay);
// "LevelBall_CropIcon_" + crop name + "_Step1/2/3" for Lock / Active / three stars.
std::string CropIconKey(std::string_view cropName, LevelBallState state);
// The ball's star animation plays its sound this long after the trigger ("star_1" .. "star_3").
double StarSoundDelaySeconds(int stars);
// Both viewport coordinates within 0-1.
bool IsInViewport(float viewportX, float viewportY);

// The scroller's normalized vertical position (0 top, 1 bottom) that centres a target lying `targetY` design
// units below the content's top: clamp01((targetY - viewportHeight / 2) / (contentHeight - viewportHeight)).
// A content no taller than the viewport gives 0.
float ScrollerValueForTarget(float targetY, float contentHeight, float viewportHeight);

}  // namespace croptangle::lobby
