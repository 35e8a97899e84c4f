// The formulas of the play screen.
#include "play/game_define.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "puzzle/map_data.h"
#include "puzzle/tray_flight.h"

namespace croptangle::play {

std::string GameDefine::GetPriceString(double cnt) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", cnt);
  std::string s = buf;
  if (auto dot = s.find('.'); dot != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  // A tiny negative such as -0.001 prints as "-0.00" and trims to "-0", so the sign is dropped
  // here.
  if (s == "-0") s = "0";
  return s;
}

std::string GameDefine::GetCommaCount(long long cnt) {
  const bool negative = cnt < 0;
  // Negating in unsigned arithmetic keeps the smallest long long valid, since its magnitude does
  // not fit the signed type.
  unsigned long long v =
      negative ? 0ULL - static_cast<unsigned long long>(cnt) : static_cast<unsigned long long>(cnt);
  std::string digits = std::to_string(v);
  std::string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    out.push_back(digits[static_cast<std::size_t>(i)]);
    // A comma follows a digit when a multiple of three digits is still to come: in 1234567 that is
    // after the 1 (6 left) and after the 4 (3 left), giving 1,234,567.
    int rest = n - 1 - i;
    if (rest > 0 && rest % 3 == 0) out.push_back(',');
  }
  return negative ? "-" + out : out;
}

int BattingCoin(int rewardCoin, int bettingLevel) {
  return rewardCoin * std::max(1, bettingLevel);
}

int ItemCost(int stake, int pricePercent) {
  // Divided rather than multiplied by 0.01, so that an exact product is not cut one below (0.57 x 100).
  return static_cast<int>(static_cast<double>(stake) * static_cast<double>(pricePercent) / 100.0);
}

// Only the bonus is cut toward zero: 120 coins gathered with a stake of 250 at 15 percent give 120
// + 37 = 157.
int AchiveCoin(int achiveCoin, int stake, int starBonusPercent) {
  return achiveCoin +
         static_cast<int>(static_cast<double>(stake) * static_cast<double>(starBonusPercent) / 100.0);
}

bool ShowNextLevelButton(int maxStage, int startPackStage, int gid, int clearedCount) {
  return maxStage != startPackStage && gid % GameDefine::WorldAreaLevelCount != 0 && clearedCount == 1;
}

float TileSizeFor(float mapWidth, float mapHeight, float areaWidth, float areaHeight) {
  return puzzle::PlayLayout::TileSizeFor(mapWidth, mapHeight, areaWidth, areaHeight);
}

engine::Vec2 TilePosToLocalPos(const puzzle::TilePos& pos, int direction, engine::Vec2 minPos,
                               engine::Vec2 mapSize, float tileSize) {
  const puzzle::LayoutPoint p = puzzle::PlayLayout::TilePosToLocalPos(pos, direction, {minPos.x, minPos.y},
                                                                      {mapSize.x, mapSize.y}, tileSize);
  return {p.x, p.y};
}

BoardFit FitBoard(const std::vector<std::pair<puzzle::TilePos, int>>& tiles, engine::Vec2 minPos,
                  engine::Vec2 mapSize, engine::Vec2 area) {
  BoardFit fit{TileSizeFor(mapSize.x, mapSize.y, area.x, area.y), {0, 0}};
  if (tiles.empty()) return fit;
  // A tile view is a square of the tile size centred a quarter tile right of and below its place (y
  // downward); its shadow reaches a little further down.
  for (int round = 0; round < 8; ++round) {
    // Everything is measured again at the current size in each round, because the offset found for
    // one tile size does not hold for another.
    const float s = fit.tileSize;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& [pos, direction] : tiles) {
      const engine::Vec2 p = TilePosToLocalPos(pos, direction, minPos, mapSize, s);
      const engine::Vec2 c{p.x + s / 4, -p.y + s / 4};
      x0 = std::min(x0, c.x - s / 2);
      x1 = std::max(x1, c.x + s / 2);
      y0 = std::min(y0, c.y - s / 2);
      y1 = std::max(y1, c.y + s * 0.6f);
    }
    fit.offset = {-(x0 + x1) / 2, -(y0 + y1) / 2};
    const float w = x1 - x0, h = y1 - y0;
    // Half a unit of overflow is tolerated. At the smallest tile size the board is accepted even
    // if it still reaches past the area. Otherwise a board 1100 wide in an area of 1000 takes its
    // size from 100 to about 90.5.
    if ((w <= area.x + 0.5f && h <= area.y + 0.5f) || s <= puzzle::PlayLayout::kMinTileSize) break;
    // The piles' offsets do not scale with the tiles, so shrinking by the overflow ratio may fall short
    // once: a few rounds settle it.
    fit.tileSize = std::max(puzzle::PlayLayout::kMinTileSize, s * std::min(area.x / w, area.y / h) * 0.995f);
  }
  return fit;
}

engine::Vec2 FlyInOffset(int floor) {
  // The second modulo brings negative floors into 0 to 3: floor -1 gives 3, the default case.
  switch (((floor % 4) + 4) % 4) {
    case 0:
      return {10, 0};
    case 1:
      return {0, 10};
    case 2:
      return {-10, 0};
    default:
      return {0, -10};
  }
}

double FlightDuration(double baseDuration, float distance) {
  return puzzle::PlayLayout::FlightDuration(baseDuration, distance);
}

engine::Vec2 FlightControlPoint(engine::Vec2 start, engine::Vec2 goal) {
  // The rise is at least addHeight and grows once the height difference passes heightStand: a
  // difference of 600 gives 1.5 x 1800 = 2700.
  const float rise =
      std::max(1.0f, std::fabs(start.y - goal.y) / GameDefine::heightStand) * GameDefine::addHeight;
  return {goal.x, start.y + rise};
}

// This is not the usual quadratic Bezier: the goal is blended in directly, so at t = 0.5 the
// weights are 0.25 start, 0.25 control and 0.5 goal. The ends are still exact, start at t = 0 and
// goal at t = 1.
engine::Vec2 FlightPoint(engine::Vec2 start, engine::Vec2 control, engine::Vec2 goal, float t) {
  auto lerp = [](engine::Vec2 a, engine::Vec2 b, float u) {
    return engine::Vec2{a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u};
  };
  return lerp(lerp(start, control, t), goal, t);
}

std::array<int, 3> StarThresholds(const puzzle::PlayTuning& tuning, int maxGold) {
  return {tuning.StarThreshold(1, maxGold), tuning.StarThreshold(2, maxGold),
          tuning.StarThreshold(3, maxGold)};
}

std::array<float, 3> StarMarkPositions(const std::array<int, 3>& t, float width, float markWidth) {
  std::array<float, 3> x{};
  const float top = t[2] > 0 ? static_cast<float>(t[2]) : 1.0f;
  for (std::size_t i = 0; i < 3; ++i) x[i] = width * static_cast<float>(t[i]) / top;
  // Goes from right to left so that a push carries on to the mark before it. With width 300, marks
  // 40 wide and thresholds 90, 95, 100 the places 270, 285, 300 become 260, 280, 300.
  for (int i = 1; i >= 0; --i) {
    const auto k = static_cast<std::size_t>(i);
    if (x[k] > x[k + 1] - markWidth / 2) x[k] = x[k + 1] - markWidth / 2;
  }
  return x;
}

}  // namespace croptangle::play
