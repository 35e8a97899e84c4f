// The world map's rules: areas, area cleared, ball state, crop icon keys, star timing, scroller position.
#include "lobby/world_map_rules.h"

#include <algorithm>
#include <cassert>

namespace croptangle::lobby {

int LastWorldAreaId(int maxLevel) {
  if (maxLevel <= 0) return 1;
  return (maxLevel + kWorldAreaLevelCount - 1) / kWorldAreaLevelCount;
}

int AreaOfLevel(int level) {
  assert(level >= 1);
  return (std::max(level, 1) - 1) / kWorldAreaLevelCount + 1;
}

int AreaFirstLevel(int area) {
  return kWorldAreaLevelCount * (area - 1) + 1;
}

int AreaLastLevel(int area) {
  return kWorldAreaLevelCount * area;
}

bool IsAreaCleared(int highestCleared, int area, int maxLevel,
                   const std::function<std::optional<StarBoxRange>(int level)>& starBoxByLevel,
                   const std::function<bool(int starBoxId)>& didGetAllReward) {
  // Nothing cleared yet: no area is behind the player (0 would otherwise pass as "a multiple of 60").
  if (highestCleared <= 0) return false;
  const int areaEnd = maxLevel > 0 ? std::min(AreaLastLevel(area), maxLevel) : AreaLastLevel(area);
  if (areaEnd < highestCleared) return true;
  if (highestCleared % areaEnd != 0) return false;
  // The area's last level is cleared: its star box (if one ends in this range) must be fully collected.
  std::optional<StarBoxRange> box = starBoxByLevel ? starBoxByLevel(highestCleared) : std::nullopt;
  if (!box) return true;
  return didGetAllReward && didGetAllReward(box->id);
}

LevelBallState EvaluateLevelBallState(int bestStars, bool canPlay) {
  if (bestStars > 2) return LevelBallState::LevelClearedWith3Star;
  return canPlay ? LevelBallState::Active : LevelBallState::Lock;
}

std::string CropIconKey(std::string_view cropName, LevelBallState state) {
  std::string key = "LevelBall_CropIcon_";
  key += cropName;
  switch (state) {
    case LevelBallState::LevelClearedWith3Star:
      key += "_Step3";
      break;
    case LevelBallState::Active:
      key += "_Step2";
      break;
    case LevelBallState::Lock:
      key += "_Step1";
      break;
  }
  return key;
}

double StarSoundDelaySeconds(int stars) {
  const int clamped = std::clamp(stars, 1, 3);
  return (34 + 5 * clamped) / 60.0;
}

bool IsInViewport(float viewportX, float viewportY) {
  return viewportX >= 0 && viewportX <= 1 && viewportY >= 0 && viewportY <= 1;
}

float ScrollerValueForTarget(float targetY, float contentHeight, float viewportHeight) {
  const float range = contentHeight - viewportHeight;
  if (range <= 0) return 0;
  return std::clamp((targetY - viewportHeight / 2) / range, 0.0f, 1.0f);
}

}  // namespace croptangle::lobby
