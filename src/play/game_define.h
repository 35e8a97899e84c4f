// The formulas of the play screen: prices, stake and reward, the next-level rule, the board's tile size and
// tile placement, the tray's flight duration and curve, the star gauge's thresholds, and number formats.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/vec2.h"
#include "player/player_data_manager.h"
#include "puzzle/play_tuning.h"
#include "puzzle/tile_pos.h"

namespace croptangle::play {

struct GameDefine {
  static constexpr int WorldAreaLevelCount = player::PlayerDataManager::kWorldAreaLevelCount;
  static constexpr float matchMoveDelay = 0.2f;
  static constexpr float addHeight = 1800;
  static constexpr float heightStand = 400;
  static constexpr int kNoPriceOption = 9999999;

  // "{0:0.##}": whole numbers as plain digits, otherwise up to two decimals without trailing zeros.
  static std::string GetPriceString(double cnt);
  // "{0:#,0}": digits grouped by thousands with commas.
  static std::string GetCommaCount(long long cnt);
};

// The stake: the level's reward coins times the betting level, a betting level below 1 counting as 1.
int BattingCoin(int rewardCoin, int bettingLevel);
// The stake times the item's price option (percent), cut toward zero; kNoPriceOption without an option.
int ItemCost(int stake, int pricePercent);
// The reward of a play: the coins gathered plus the stake times the star bonus rate (percent), cut.
int AchiveCoin(int achiveCoin, int stake, int starBonusPercent);
// Whether the clear popup offers the next level (see PopupInGameClear).
bool ShowNextLevelButton(int maxStage, int startPackStage, int gid, int clearedCount);

// Board extent in half-tile steps, floored at 8 in both directions, against the board area.
float TileSizeFor(float mapWidth, float mapHeight, float areaWidth, float areaHeight);
// A tile's place inside its board area with y upward (the screen code flips y): the board centred, piles
// shifted by STACK_TILE_DIS per stack step in their direction.
engine::Vec2 TilePosToLocalPos(const puzzle::TilePos& pos, int direction, engine::Vec2 minPos,
                               engine::Vec2 mapSize, float tileSize);
// The tile size and the shift (y downward, added to every tile's place) that fit a board's tiles, their
// piles included, inside an area of `area` centred on the area: the size of TileSizeFor, made smaller when
// the tiles reach past the area (piles stacked far to a side), and the tiles' bounds centred.
struct BoardFit {
  float tileSize = 0;
  engine::Vec2 offset{0, 0};
};
BoardFit FitBoard(const std::vector<std::pair<puzzle::TilePos, int>>& tiles, engine::Vec2 minPos,
                  engine::Vec2 mapSize, engine::Vec2 area);
// The fly-in start offset of a tile on `floor` (10 units in a direction by floor modulo 4).
engine::Vec2 FlyInOffset(int floor);

// The duration of a tray flight over `distance`: base x clamp(distance / 850, 1, 1.2).
double FlightDuration(double baseDuration, float distance);
// The raised control point of an added tile's curve (y upward).
engine::Vec2 FlightControlPoint(engine::Vec2 start, engine::Vec2 goal);
// lerp(lerp(start, control, t), goal, t).
engine::Vec2 FlightPoint(engine::Vec2 start, engine::Vec2 control, engine::Vec2 goal, float t);

// Star gauge thresholds: the least experience that reaches grades 1, 2 and 3 under the play's star rule.
std::array<int, 3> StarThresholds(const puzzle::PlayTuning& tuning, int maxGold);
// Mark positions along a gauge of `width` with marks `markWidth` wide: width x t[i] / t[2], a mark pushed
// left when it would overlap the next by more than half its width.
std::array<float, 3> StarMarkPositions(const std::array<int, 3>& thresholds, float width, float markWidth);

}  // namespace croptangle::play
