// Room for the meta game's views on the map: the spot finder on its own, and the star box and fields of a
// lobby that share their ball, which must cover no ball, no stars and each other.
#include <gtest/gtest.h>

#include "design_data/spec_data.h"
#include "lobby/lobby_fixture.h"
#include "lobby/meta/lobby_meta_hooks.h"
#include "lobby/meta/map_spots.h"
#include "lobby/spec_rows.h"

namespace croptangle::lobby {
namespace {

using engine::Rect;
using engine::Vec2;
using testing::Box;
using testing::Farm;

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

// A node's rectangle on the screen.
Rect WorldRect(const engine::Node& n) {
  const Vec2 a = n.LocalToWorld({0, 0}), b = n.LocalToWorld(n.Size());
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// A ball and everything drawn with it that has a size (its stars, its badge, its lock).
void CollectRects(const engine::Node& n, std::vector<Rect>& out) {
  if (!n.ActiveSelf()) return;
  if (n.Size().x > 0 && n.Size().y > 0) out.push_back(WorldRect(n));
  for (const auto& c : n.Children()) CollectRects(*c, out);
}

TEST(MapSpotsTest, FindsTheNearestClearSpotPreferringDownTheMap) {
  const Vec2 size{200, 100};
  struct Case {
    const char* what;
    std::vector<Vec2> balls;
    Vec2 preferred;
  };
  for (const Case& c : {Case{"free ground stays where asked", {}, {500, 500}},
                        Case{"a ball on the spot", {{500, 500}}, {500, 500}},
                        Case{"balls in a column", {{500, 300}, {500, 500}, {500, 700}}, {500, 500}},
                        Case{"against the left edge", {}, {40, 500}}}) {
    SCOPED_TRACE(c.what);
    MapSpots spots(1080);
    for (Vec2 b : c.balls) spots.AddBall(b);
    auto at = spots.FindSpot(c.preferred, size);
    ASSERT_TRUE(at.has_value());
    const Rect r = CentredRect(*at, size);
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.Right(), 1080);
    for (Vec2 b : c.balls) EXPECT_FALSE(Overlap(r, MapSpots::BallRoom(b)));
    if (c.balls.empty() && c.preferred.x > size.x) {
      EXPECT_EQ(*at, c.preferred);
    }
  }
  // Blocked straight on, the spot moves down the map rather than up by as much.
  MapSpots spots(1080);
  spots.AddTaken({0, 450, 1080, 100});
  auto at = spots.FindSpot({540, 500}, size);
  ASSERT_TRUE(at.has_value());
  EXPECT_GT(at->y, 500);
}

TEST(MapSpotsTest, KeepsOffTheRoadWhenItCanAndReportsNoRoom) {
  const Vec2 size{200, 100};
  MapSpots spots(1080);
  spots.AddRoad({540, 0}, {540, 2000});
  auto at = spots.FindSpot({540, 1000}, size);
  ASSERT_TRUE(at.has_value());
  EXPECT_TRUE(spots.IsClear(CentredRect(*at, size), 0, true));
  // A map narrower than the view has no room at all.
  EXPECT_FALSE(MapSpots(150).FindSpot({75, 500}, size).has_value());
  // Taken views count: a second view never lands on the first.
  spots.Take(*at, size);
  auto second = spots.FindSpot({540, 1000}, size);
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(Overlap(CentredRect(*at, size), CentredRect(*second, size)));
}

TEST(MapSpotsTest, FindsTheOnlyRoomLeftAtTheFarEndOfItsReach) {
  // The ground around the preferred spot is taken but for one hole at a far corner of the candidates'
  // reach (420 across, 520 up and down): whatever lies far from the preferred spot still counts.
  const Vec2 preferred{540, 1500}, size{40, 40};
  constexpr float kGap = 12, kCell = 20;
  for (Vec2 corner : {Vec2{400, 500}, Vec2{-400, 500}, Vec2{400, -500}, Vec2{-400, -500}}) {
    const Vec2 hole = preferred + corner;
    SCOPED_TRACE(::testing::Message() << "hole at " << hole.x << "," << hole.y);
    const Rect room = CentredRect(hole, size + Vec2{2 * kGap, 2 * kGap});
    MapSpots spots(1080);
    for (float y = 700; y < 2300; y += kCell)
      for (float x = 0; x < 1080; x += kCell)
        if (!Overlap({x, y, kCell, kCell}, room)) spots.AddTaken({x, y, kCell, kCell});
    const auto at = spots.FindSpot(preferred, size, kGap);
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(*at, hole);
    EXPECT_TRUE(spots.IsClear(CentredRect(*at, size), kGap));
  }
}

// A star box whose last ball also unlocks a field, as the built-in table has them.
class MetaLayoutTest : public testing::LobbyMetaTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    spec.specFarms.push_back(Farm(1, 1, 1, 12, "1,2,3,4", "5,7,10,12", 40));
    spec.SpecStarBoxes.push_back(Box(1, 1, 1, 12, "0,24", "4,4"));
    MakeMetaHooks();
  }
};

TEST_F(MetaLayoutTest, StarBoxAndFieldsCoverNoBallAndNoEachOther) {
  Cleared(6);
  WorldMap& m = OpenMap();
  WorldMapArea* area = m.CurrentWorldMapArea();
  ASSERT_NE(area, nullptr);
  std::vector<std::pair<std::string, Rect>> views;
  for (const auto& child : area->Track().Children()) {
    const bool field = child->Name().rfind("FarmField", 0) == 0, box = child->Name().rfind("StarBox", 0) == 0;
    if (child->ActiveSelf() && (field || box)) views.emplace_back(child->Name(), WorldRect(*child));
  }
  ASSERT_EQ(views.size(), 5u) << "four fields and the star box";
  std::vector<Rect> balls;
  for (int level = 1; level <= 60; ++level)
    if (const LevelBall* ball = area->GetLevelBall(level)) CollectRects(*ball, balls);
  ASSERT_GT(balls.size(), 60u);
  const float left = area->LocalToWorld({0, 0}).x, right = area->LocalToWorld(area->Size()).x;
  for (std::size_t i = 0; i < views.size(); ++i) {
    const auto& [name, r] = views[i];
    EXPECT_GE(r.x, left) << name;
    EXPECT_LE(r.Right(), right) << name;
    for (const Rect& b : balls)
      EXPECT_FALSE(Overlap(r, b)) << name << " covers a ball at " << b.x << "," << b.y;
    for (std::size_t j = i + 1; j < views.size(); ++j)
      EXPECT_FALSE(Overlap(r, views[j].second)) << name << " on " << views[j].first;
  }
}

}  // namespace
}  // namespace croptangle::lobby
