// The lobby's top and bottom UI, with the meta game's gauge and harvest button on it, never overlap, and
// the first ball stays clear of the bottom UI when the map is scrolled to its start.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "design_data/spec_data.h"
#include "lobby/lobby_fixture.h"
#include "lobby/meta/lobby_meta_hooks.h"
#include "lobby/spec_rows.h"

namespace croptangle::lobby {
namespace {

using testing::Farm;
using testing::LobbyMetaTest;
using testing::LobbyTest;

struct ScreenRect {
  std::string name;
  float x0, y0, x1, y1;
};

ScreenRect RectOf(const engine::Node& n) {
  const engine::Vec2 a = n.LocalToWorld({0, 0}), b = n.LocalToWorld(n.Size());
  return {n.Name(), std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The laid-out views of a UI group (its direct children with a size).
std::vector<ScreenRect> Views(const engine::Node& group) {
  std::vector<ScreenRect> out;
  for (const auto& c : group.Children()) {
    if (c->Size().x > 0 && c->Size().y > 0) out.push_back(RectOf(*c));
  }
  return out;
}

class LobbyLayoutTest : public LobbyMetaTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    spec.specFarms.push_back(Farm(1, 1, 1, 4, "1,2,3", "1,3,4", 40));
    spec.specStarPass.push_back(testing::CoinTier(1, 5, 100));
    MakeMetaHooks();
  }
};

TEST_F(LobbyLayoutTest, TopAndBottomViewsDoNotOverlap) {
  Cleared(2);
  WorldMap& m = OpenMap();
  Seconds(2);
  std::vector<ScreenRect> top = Views(m.TopUI());
  for (const auto& r : Views(m.CoinUI())) top.push_back(r);
  std::vector<ScreenRect> bottom = Views(m.BottomUI());
  // The counters, the ribbon and the gauge on top; quick play and the harvest button below.
  ASSERT_GE(top.size(), 4u);
  ASSERT_GE(bottom.size(), 2u);
  for (const auto* group : {&top, &bottom}) {
    for (std::size_t i = 0; i < group->size(); ++i) {
      const ScreenRect& a = (*group)[i];
      EXPECT_GE(a.x0, 0) << a.name;
      EXPECT_LE(a.x1, WorldMap::kDesignWidth) << a.name;
      for (std::size_t j = i + 1; j < group->size(); ++j)
        EXPECT_FALSE(Overlap(a, (*group)[j])) << a.name << " overlaps " << (*group)[j].name;
    }
  }
  // The two groups keep apart too.
  for (const auto& a : top)
    for (const auto& b : bottom) EXPECT_FALSE(Overlap(a, b)) << a.name << " overlaps " << b.name;
}

// The HUD slides away (a harvest tutorial, a first clear) while the bars above and below the map stay: no
// empty band opens where the map's view does not reach.
TEST_F(LobbyLayoutTest, TheBarsStayWhileTheHudSlidesAway) {
  Cleared(2);
  WorldMap& m = OpenMap();
  Seconds(1);
  m.UIMoveOut();
  Seconds(1);
  ASSERT_LT(m.TopUI().Position().y, -WorldMap::kHudBackingHeight) << "the HUD slid up";
  ASSERT_GT(m.BottomUI().Position().y, WorldMap::kBottomBarHeight) << "the buttons slid down";
  for (const auto& [name, top] : {std::pair{WorldMap::kHudBackingName, 0.0f},
                                  std::pair{WorldMap::kBottomBarName, WorldMap::kDesignHeight - WorldMap::kBottomBarHeight}}) {
    const engine::Node* bar = m.Find(std::string(name));
    ASSERT_NE(bar, nullptr) << name;
    EXPECT_TRUE(bar->ActiveInHierarchy()) << name;
    EXPECT_FLOAT_EQ(RectOf(*bar).y0, top) << name;
  }
}

TEST_F(LobbyLayoutTest, FirstBallIsNotCoveredAtTheStartOfTheMap) {
  Cleared(0);
  WorldMap& m = OpenMap();
  Seconds(1);
  LevelBall* first = m.GetLevelBall(1);
  ASSERT_NE(first, nullptr);
  m.Scroller().ScrollRect().SetVerticalNormalized(1);  // the map's start: its bottom end
  Frames(1);
  const ScreenRect ball = RectOf(*first);
  EXPECT_LT(ball.y1, WorldMap::kDesignHeight) << "the first ball is below the screen";
  for (const auto& b : Views(m.BottomUI())) EXPECT_FALSE(Overlap(ball, b)) << "ball 1 under " << b.name;
}

}  // namespace
}  // namespace croptangle::lobby

namespace croptangle::lobby {
namespace {

// At the scroll positions the game uses (the map focused on the next level), the location pin marks only
// its own ball and the ball it marks is clear of the top and bottom UI.
TEST_F(LobbyLayoutTest, ThePinAndTheFocusedBallStayClearOfOtherBallsAndTheUI) {
  for (int cleared : {0, 2, 3, 30, 45, 59}) {
    SCOPED_TRACE(cleared);
    Cleared(cleared);
    WorldMap& m = OpenMap();
    Seconds(1);
    LevelBall* target = m.GetLevelBall(cleared + 1);
    ASSERT_NE(target, nullptr);
    const LevelBallCursor& cursor = m.CurrentWorldMapArea()->Cursor();
    ASSERT_EQ(cursor.CurrentTransform(), target);
    const ScreenRect pin = RectOf(cursor);
    for (int level = std::max(1, cleared - 3); level <= cleared + 5; ++level) {
      LevelBall* ball = m.GetLevelBall(level);
      if (!ball || ball == target) continue;
      EXPECT_FALSE(Overlap(pin, RectOf(*ball))) << "the pin of " << cleared + 1 << " covers ball " << level;
    }
    const ScreenRect focused = RectOf(*target);
    std::vector<ScreenRect> ui = Views(m.TopUI());
    for (const auto* group : {&m.CoinUI(), &m.BottomUI()})
      for (const auto& r : Views(*group)) ui.push_back(r);
    for (const auto& r : ui) {
      EXPECT_FALSE(Overlap(focused, r)) << "ball " << cleared + 1 << " under " << r.name;
      EXPECT_FALSE(Overlap(pin, r)) << "the pin under " << r.name;
    }
    map->Destroy();
    Frames(1);
    map = nullptr;
  }
}

}  // namespace
}  // namespace croptangle::lobby
