// The play screen's formulas: number formats, stake, prices and reward, the next-level rule, tile size and
// placement, flight duration and curve, star thresholds and marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "play/game_define.h"
#include "play/game_hud.h"
#include "puzzle/star_grade.h"

namespace croptangle::play {
namespace {

// Checks the formulas behind the play screen against worked numbers: text formats, money, the
// next-level button, board geometry, flights and stars. No engine or player record is set up;
// fixed input goes in and the result is compared. Two tests instead hold functions against one
// another: the board fit is replayed through the tile placement, and the star gauge is stepped
// beside the award function. A change to one side of such a pair must keep the other in step.
TEST(GameDefineTest, NumberFormats) {
  struct Case {
    double value;
    const char* price;
  };
  // At most two decimals, rounded, with no trailing zeros: 1.256 gives 1.26 and 7.1 stays 7.1.
  for (auto c : {Case{0, "0"}, Case{3024, "3024"}, Case{12.5, "12.5"}, Case{1.256, "1.26"}, Case{7.1, "7.1"},
                 Case{-3, "-3"}}) {
    EXPECT_EQ(GameDefine::GetPriceString(c.value), c.price) << c.value;
  }
  struct Comma {
    long long value;
    const char* text;
  };
  for (auto c : {Comma{0, "0"}, Comma{999, "999"}, Comma{1000, "1,000"}, Comma{1234567, "1,234,567"},
                 Comma{-45000, "-45,000"}}) {
    EXPECT_EQ(GameDefine::GetCommaCount(c.value), c.text) << c.value;
  }
}

TEST(GameDefineTest, StakePriceAndReward) {
  // A betting level of -1 must not turn the stake negative; it multiplies by 1.
  EXPECT_EQ(BattingCoin(1000, -1), 1000) << "no level start counts as betting level 1";
  EXPECT_EQ(BattingCoin(1000, 2), 2000);
  EXPECT_EQ(ItemCost(BattingCoin(1000, 3), 100), 3000);
  // This case and the next pin the rounding together. Rounding to nearest would pass here but turn
  // 499.5 into 500 below; cutting an inexact product could give 569 here.
  EXPECT_EQ(ItemCost(1000, 57), 570) << "an exact product is not cut one below";
  EXPECT_EQ(ItemCost(999, 50), 499) << "cut toward zero";
  // The stake is 1000 x 2 = 2000, and 150 % of it is 3000; the 24 achieved coins are added
  // unscaled.
  EXPECT_EQ(AchiveCoin(24, BattingCoin(1000, 2), 150), 3024);
  EXPECT_EQ(AchiveCoin(0, 100, 100), 100);
}

TEST(GameDefineTest, NextLevelButtonRule) {
  struct Case {
    int maxStage, startPack, gid, clearedCount;
    bool shown;
  };
  // Rows two and three differ only in the cleared count: the button shows on the first clear and
  // not on the second. Rows four and five differ only in the highest stage: level 12 with a start
  // pack of 12 shows it at 20 but not at 12. Levels 60 and 120 hide it even on a first clear,
  // where 59 shows it.
  for (auto c : {Case{60, 12, 60, 1, false}, Case{59, 12, 59, 1, true}, Case{59, 12, 59, 2, false},
                 Case{12, 12, 12, 1, false}, Case{20, 12, 12, 1, true}, Case{120, 12, 120, 1, false}}) {
    EXPECT_EQ(ShowNextLevelButton(c.maxStage, c.startPack, c.gid, c.clearedCount), c.shown)
        << "level " << c.gid << " max " << c.maxStage << " cleared " << c.clearedCount;
  }
}

TEST(GameDefineTest, TileSizeTakesTheLimitingSideAndIsClamped) {
  // Board sizes count half tiles. A side of 4 is raised to 8, which is 4 tiles, and 660 / 4 = 165
  // is cut to the upper limit of 125.
  EXPECT_FLOAT_EQ(TileSizeFor(4, 4, 660, 660), 125) << "small boards count as 8 and are clamped";
  EXPECT_FLOAT_EQ(TileSizeFor(24, 12, 660, 660), 55) << "width limits: 660 / 12";
  EXPECT_FLOAT_EQ(TileSizeFor(12, 30, 660, 660), 44) << "height limits: 660 / 15";
  // 200 half tiles are 100 tiles, and 660 / 100 = 6.6 is raised to the lower limit of 35.
  EXPECT_FLOAT_EQ(TileSizeFor(200, 10, 660, 660), 35);
}

TEST(GameDefineTest, TilePlacementCentresTheBoardAndShiftsPiles) {
  const engine::Vec2 minPos{0, 0}, size{10, 6};
  const float ts = 100;
  engine::Vec2 p = TilePosToLocalPos(puzzle::TilePos(1, 4, 2, 0), 0, minPos, size, ts);
  // One position unit is half a tile, here 50, and half the board size is subtracted, so x is 200
  // - 250 = -50.
  EXPECT_FLOAT_EQ(p.x, 4 * 50 - 5 * 50);
  EXPECT_FLOAT_EQ(p.y, 2 * 50 - 3 * 50);
  struct Case {
    int direction;
    float dx, dy;
  };
  // Both tiles share x and y, so the difference is the pile shift alone: 31 for stack index 2 at
  // tile size 100. Direction 0 shifts as direction 1 does.
  for (auto c : {Case{2, 31, 0}, Case{3, 0, -31}, Case{4, -31, 0}, Case{1, 0, 31}, Case{0, 0, 31}}) {
    engine::Vec2 q = TilePosToLocalPos(puzzle::TilePos(1, 4, 2, 2), c.direction, minPos, size, ts);
    EXPECT_FLOAT_EQ(q.x - p.x, c.dx) << "direction " << c.direction;
    EXPECT_FLOAT_EQ(q.y - p.y, c.dy) << "direction " << c.direction;
  }
  EXPECT_EQ(FlyInOffset(4), (engine::Vec2{10, 0}));
  EXPECT_EQ(FlyInOffset(1), (engine::Vec2{0, 10}));
  EXPECT_EQ(FlyInOffset(2), (engine::Vec2{-10, 0}));
  // A direction outside the ones used for piles still gets an offset.
  EXPECT_EQ(FlyInOffset(7), (engine::Vec2{0, -10}));
}

// Every tile, a pile's far end included, lies inside the board area, and the tiles' bounds are centred.
TEST(GameDefineTest, FitBoardKeepsEveryTileAndPileInsideTheArea) {
  using Tiles = std::vector<std::pair<puzzle::TilePos, int>>;
  const engine::Vec2 area{660, 660};
  struct Case {
    const char* what;
    Tiles tiles;
  };
  Tiles grid, leftPile, tall;
  // Tiles are two units apart, so this is 8 by 6 tiles, with position bounds of 15 by 11.
  for (int x = 0; x <= 14; x += 2)
    for (int y = 0; y <= 10; y += 2) grid.push_back({puzzle::TilePos(1, x, y, 0), 0});
  leftPile = grid;
  // Twelve tiles stacked to the left (direction 4) at the board's left edge, as on level 7.
  for (int st = 0; st < 12; ++st) leftPile.push_back({puzzle::TilePos(1, 0, 4, st), 4});
  for (int y = 0; y <= 8; y += 2) tall.push_back({puzzle::TilePos(1, 4, y, 0), 1});
  for (int st = 0; st < 20; ++st) tall.push_back({puzzle::TilePos(1, 4, 8, st), 1});
  for (const Case& c : {Case{"a plain grid", grid}, Case{"a pile to the left", leftPile},
                        Case{"a pile downwards", tall}}) {
    engine::Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f}, min{1e9f, 1e9f}, max{-1e9f, -1e9f};
    for (const auto& [pos, dir] : c.tiles) {
      // The bounds take in x and y but not the stack index, so a pile's overhang is missing from
      // them. FitBoard has to find it from the tiles' stack index and direction.
      min = {std::min(min.x, static_cast<float>(pos.x)), std::min(min.y, static_cast<float>(pos.y))};
      max = {std::max(max.x, static_cast<float>(pos.x)), std::max(max.y, static_cast<float>(pos.y))};
    }
    const engine::Vec2 size = max - min + engine::Vec2{1, 1};
    const BoardFit fit = FitBoard(c.tiles, min, size, area);
    const float s = fit.tileSize;
    // The fit may only shrink the tile. For the plain grid TileSizeFor gives 660 / 7.5 = 88, but
    // eight whole tiles in a row need about 82.5 to stay inside 660.
    EXPECT_LE(s, TileSizeFor(size.x, size.y, area.x, area.y)) << c.what;
    for (const auto& [pos, dir] : c.tiles) {
      // The view's centre (y downward), as the game screen places it.
      const engine::Vec2 p = TilePosToLocalPos(pos, dir, min, size, s);
      // The quarter tile centres the row: for the plain grid, x 0 and x 14 land 3.5 tiles left and
      // right of the middle before the fit's offset.
      const engine::Vec2 centre = engine::Vec2{p.x + s / 4, -p.y + s / 4} + fit.offset;
      lo = {std::min(lo.x, centre.x - s / 2), std::min(lo.y, centre.y - s / 2)};
      hi = {std::max(hi.x, centre.x + s / 2), std::max(hi.y, centre.y + s / 2)};
    }
    EXPECT_GE(lo.x, -area.x / 2 - 0.5f) << c.what;
    EXPECT_LE(hi.x, area.x / 2 + 0.5f) << c.what;
    EXPECT_GE(lo.y, -area.y / 2 - 0.5f) << c.what;
    EXPECT_LE(hi.y, area.y / 2 + 0.5f) << c.what;
    EXPECT_NEAR(lo.x + hi.x, 0, 1) << c.what << ": centred across";
  }
}

TEST(GameDefineTest, FlightDurationAndCurve) {
  EXPECT_DOUBLE_EQ(FlightDuration(0.8, 100), 0.8);
  // The factor stays between 1 and 1.2; 935 falls between the limits at 1.1.
  EXPECT_DOUBLE_EQ(FlightDuration(0.8, 935), 0.8 * 1.1);
  EXPECT_DOUBLE_EQ(FlightDuration(0.8, 5000), 0.8 * 1.2);
  const engine::Vec2 start{0, 0}, goal{100, -800};
  const engine::Vec2 control = FlightControlPoint(start, goal);
  EXPECT_FLOAT_EQ(control.x, 100);
  EXPECT_FLOAT_EQ(control.y, 2 * 1800) << "raised by max(1, 800 / 400) x 1800";
  EXPECT_EQ(FlightPoint(start, control, goal, 0), start);
  EXPECT_EQ(FlightPoint(start, control, goal, 1), goal);
  const engine::Vec2 mid = FlightPoint(start, control, goal, 0.5f);
  // These are not the weights of a quadratic Bezier curve, which would be a quarter, a half and a
  // quarter. Here the goal has the half and the control point a quarter: 900 - 400 = 500, where
  // the Bezier form would give 1600.
  EXPECT_FLOAT_EQ(mid.y, 0.25f * 0 + 0.25f * 3600 + 0.5f * -800);
}

TEST(GameDefineTest, StarThresholdsAndMarks) {
  const puzzle::PlayTuning rates;  // 0, 40, 80
  // A threshold is the smallest count whose percentage, rounded up, reaches the rate. Of 3, one is
  // 34 % and misses 40, two are 67 %, and only three reach 80.
  EXPECT_EQ(StarThresholds(rates, 3), (std::array<int, 3>{0, 2, 3}));
  EXPECT_EQ(StarThresholds(rates, 19), (std::array<int, 3>{0, 8, 16}));
  EXPECT_EQ(StarThresholds(rates, 23), (std::array<int, 3>{0, 9, 19}))
      << "9 of 23 is 39.1 %, rounded up to 40";
  auto marks = StarMarkPositions({0, 8, 16}, 400, 40);
  EXPECT_FLOAT_EQ(marks[0], 0);
  EXPECT_FLOAT_EQ(marks[1], 200);
  EXPECT_FLOAT_EQ(marks[2], 400);
  auto crowded = StarMarkPositions({0, 19, 20}, 400, 40);
  EXPECT_FLOAT_EQ(crowded[1], 380) << "380 is exactly half a mark from 400 and stays";
  // 98 of 100 puts the mark at 392, only 8 from the last one, so it moves to 400 - 20 = 380.
  auto pushed = StarMarkPositions({0, 98, 100}, 400, 40);
  EXPECT_FLOAT_EQ(pushed[1], 380) << "a mark overlapping the next by more than half its width is pushed left";
}

// The gauge lights exactly the grade the play would be awarded, for every maximum and experience up to 200.
TEST(GameDefineTest, StarGaugeAgreesWithTheAward) {
  puzzle::PlayTuning skewed;
  // A first rate above 0 adds a threshold that the default rates, starting at 0, do not have.
  skewed.starRates = {10, 55, 90};
  for (const puzzle::PlayTuning& tuning : {puzzle::PlayTuning{}, skewed}) {
    int disagreements = 0;
    for (int maximum = 1; maximum <= 200; ++maximum) {
      GameStarGageList gauge;
      gauge.SetSize({380, 48});
      gauge.SetStar(maximum, tuning);
      // For small maximums this runs far past 100 %, where the gauge must still agree.
      for (int achieved = 0; achieved <= 200; ++achieved) {
        // The gauge is fed one star at a time, as in play, while the award is computed afresh from
        // the total. At 0 the untouched gauge is compared.
        if (achieved > 0) gauge.OnStar({}, 1, 0);
        const int award = puzzle::StarGrade(achieved, maximum, tuning.starRates);
        if (gauge.LitStars() != award) {
          // Only the first five disagreements are printed; the full count is checked after the
          // loops.
          if (++disagreements <= 5)
            ADD_FAILURE() << "maximum " << maximum << ", achieved " << achieved << ": gauge "
                          << gauge.LitStars() << ", award " << award;
        }
      }
    }
    EXPECT_EQ(disagreements, 0);
  }
}

}  // namespace
}  // namespace croptangle::play
