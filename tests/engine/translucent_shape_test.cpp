// See-through shapes are one even colour inside: the triangles of a shape's mesh never cover a pixel twice,
// whether the shape is drawn as a mesh or from its cached picture.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/panel.h"
#include "engine/renderer.h"
#include "engine_fixture.h"

namespace croptangle::engine::testing {
namespace {

// One rounded rectangle filling the view, straight or through the panel look.
class RoundedBox : public Node {
 public:
  RoundedBox(float radius, Color fill, bool asPanel) : radius_(radius), fill_(fill), asPanel_(asPanel) {}
  void Draw(Renderer& r) override {
    if (!asPanel_) {
      r.FillRoundedRect(LocalRect(), radius_, fill_);
      return;
    }
    PanelStyle s;
    s.fill = fill_;
    s.radius = radius_;
    s.gloss = 0;
    s.shadow = Color::Clear();
    DrawPanel(r, LocalRect(), s);
  }

 private:
  float radius_;
  Color fill_;
  bool asPanel_;
};

// How far the pixel centre (x, y) lies inside the rounded rectangle (negative outside), in the same units.
float InsideDistance(float x, float y, float left, float top, float w, float h, float radius) {
  const float cx = std::clamp(x, left + radius, left + w - radius);
  const float cy = std::clamp(y, top + radius, top + h - radius);
  const float dx = x - cx, dy = y - cy;
  if (dx != 0 || dy != 0) return radius - std::sqrt(dx * dx + dy * dy);
  return std::min({x - left, left + w - x, y - top, top + h - y});
}

class TranslucentShapeTest : public EngineTest {};

TEST_F(TranslucentShapeTest, ASeeThroughRoundedRectangleIsOneColourInside) {
  struct Case {
    const char* name;
    Vec2 pos, size;
    float radius;
    bool asPanel;
  };
  // Pills and discs (the radius reaching the middle of a side) as well as ordinary corners, at whole and
  // fractional places.
  const Case cases[] = {
      {"pill", {230, 1520}, {620, 100}, 50, true},
      {"pill, shape", {100.3f, 300.7f}, {620, 100}, 50, false},
      {"upright pill", {800, 200}, {120, 500}, 60, false},
      {"disc", {400, 900}, {300, 300}, 150, true},
      {"rounded corners", {120.5f, 1100.25f}, {700, 260}, 36, true},
      {"sharp corners", {600, 600}, {300, 200}, 0, false},
  };
  const Color fill = Color::Rgb(40, 70, 30, 150);
  const float a = fill.a;
  // Over the black background.
  const int expected[3] = {static_cast<int>(std::lround(40 * a)), static_cast<int>(std::lround(70 * a)),
                           static_cast<int>(std::lround(30 * a))};
  for (const Case& c : cases) {
    auto* box = Place<RoundedBox>(engine->Root(), c.pos, c.size, c.radius, fill, c.asPanel);
    for (bool caching : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (caching ? ", cached picture" : ", mesh"));
      engine->GetBackend().GetRenderer().SetCaching(caching);
      engine->RequestRedraw();
      Frames(3);  // a cached shape gets its picture on its second frame
      SurfacePtr frame = engine->ReadFrame();
      ASSERT_TRUE(frame);
      const float k = engine->PixelsPerUnit();
      const float left = c.pos.x * k, top = c.pos.y * k, w = c.size.x * k, h = c.size.y * k, r = c.radius * k;
      int inside = 0, off = 0, worst = 0, worstX = 0, worstY = 0;
      for (int y = static_cast<int>(top); y <= static_cast<int>(top + h) && y < frame->h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(frame->pixels) + y * frame->pitch;
        for (int x = static_cast<int>(left); x <= static_cast<int>(left + w) && x < frame->w; ++x) {
          // Pixels clear of the feathered rim (a pixel wide, and SDL's software renderer puts vertices on
          // whole pixels, so the rim may reach a pixel further in).
          if (InsideDistance(x + 0.5f, y + 0.5f, left, top, w, h, r) < 2.5f) continue;
          ++inside;
          int d = 0;
          for (int ch = 0; ch < 3; ++ch) d = std::max(d, std::abs(row[x * 4 + ch] - expected[ch]));
          if (d > 2) ++off;
          if (d > worst) worst = d, worstX = x, worstY = y;
        }
      }
      EXPECT_GT(inside, 1000);
      EXPECT_EQ(off, 0) << "pixels off the even colour by more than 2 levels; the worst by " << worst
                        << " at (" << worstX << ", " << worstY << ")";
    }
    box->Destroy();
  }
}

}  // namespace
}  // namespace croptangle::engine::testing
