// The lobby's drawn pictures.
#include "lobby/lobby_art.h"

#include <array>
#include <cmath>
#include <numbers>

#include "engine/renderer.h"

namespace croptangle::lobby {

using engine::Color;
using engine::Rect;
using engine::Vec2;

// The name must match an entry exactly, case included: "Corn" gives the ear of corn, while "corn",
// an empty name or an unlisted crop gets the seedling at the end, so the result is never empty.
std::string CropEmoji(std::string_view cropName) {
  struct Entry {
    std::string_view name, emoji;
  };
  static constexpr std::array<Entry, 6> kCrops = {{{"Carrot", "\U0001F955"},
                                                   {"Pumpkin", "\U0001F383"},
                                                   {"Corn", "\U0001F33D"},
                                                   {"Apple", "\U0001F34E"},
                                                   {"Tomato", "\U0001F345"},
                                                   {"Cabbage", "\U0001F96C"}}};
  for (const auto& e : kCrops) {
    if (e.name == cropName) return std::string(e.emoji);
  }
  return "\U0001F331";
}

// `radius` reaches the outer points and 0.48 of it the notches between them. Ten points are set 36
// degrees apart, starting straight up since y grows downward: even indices are outer points, odd
// ones notches.
void DrawStar(engine::Renderer& r, Vec2 c, float radius, const Color& fill) {
  const float inner = radius * 0.48f;
  std::array<Vec2, 10> pts;
  for (int i = 0; i < 10; ++i) {
    const float a = -std::numbers::pi_v<float> / 2 + static_cast<float>(i) * std::numbers::pi_v<float> / 5;
    const float rr = (i % 2 == 0) ? radius : inner;
    pts[static_cast<std::size_t>(i)] = {c.x + rr * std::cos(a), c.y + rr * std::sin(a)};
  }
  // The concave star as a pentagon core and five point triangles.
  std::array<Vec2, 5> core;
  // A star is not convex, so it can't go to FillConvexPolygon whole. The five notches (1, 3, 5, 7,
  // 9) form the convex core.
  for (int i = 0; i < 5; ++i) core[static_cast<std::size_t>(i)] = pts[static_cast<std::size_t>(2 * i + 1)];
  r.FillConvexPolygon(core, fill);
  for (int i = 0; i < 5; ++i) {
    // Each outer point joins its two neighbouring notches; the modulo wraps the first one, so i =
    // 0 takes points 9, 0 and 1.
    std::array<Vec2, 3> tri = {pts[static_cast<std::size_t>((2 * i + 9) % 10)],
                               pts[static_cast<std::size_t>(2 * i)],
                               pts[static_cast<std::size_t>(2 * i + 1)]};
    r.FillConvexPolygon(tri, fill);
  }
}

void StarIcon::Draw(engine::Renderer& r) {
  const Vec2 c{Size().x / 2, Size().y / 2};
  // The shorter side sets the radius, so the star keeps its shape in a node that isn't square.
  const float radius = std::min(Size().x, Size().y) / 2;
  if (!filled_) {
    DrawStar(r, c, radius, Color::Rgb(90, 70, 50, 150));
    return;
  }
  // Painted back to front: the dark star sits slightly lower and shows as a rim, and the small
  // light one is shifted up and left as a shine.
  DrawStar(r, {c.x, c.y + radius * 0.08f}, radius, Color::Rgb(176, 96, 20));
  DrawStar(r, c, radius * 0.92f, Color::Rgb(255, 200, 40));
  DrawStar(r, {c.x - radius * 0.06f, c.y - radius * 0.08f}, radius * 0.55f, Color::Rgb(255, 236, 130));
}

void CoinIcon::Draw(engine::Renderer& r) {
  const Vec2 c{Size().x / 2, Size().y / 2};
  const float radius = std::min(Size().x, Size().y) / 2;
  // The darker disc goes first and lower, so only a crescent stays visible under the coin: at 40
  // by 40 the radius is 20 and the crescent is 2 deep.
  r.FillCircle({c.x, c.y + radius * 0.1f}, radius, Color::Rgb(184, 110, 20));
  r.FillCircle(c, radius, Color::Rgb(250, 190, 40));
  r.FillCircle(c, radius * 0.72f, Color::Rgb(255, 214, 80));
  r.StrokeCircle(c, radius * 0.72f, radius * 0.08f, Color::Rgb(214, 140, 20));
  r.FillRoundedRect({c.x - radius * 0.12f, c.y - radius * 0.42f, radius * 0.24f, radius * 0.84f},
                    radius * 0.1f, Color::Rgb(214, 140, 20));
}

void LockIcon::Draw(engine::Renderer& r) {
  const float w = Size().x, h = Size().y;
  // The shackle must come before the body, which starts at 0.42 of the height and covers the
  // shackle's lower end at 0.66.
  r.StrokeRoundedRect({w * 0.26f, h * 0.04f, w * 0.48f, h * 0.62f}, w * 0.24f, w * 0.11f,
                      Color::Rgb(120, 128, 140));
  r.FillRoundedRect({w * 0.12f, h * 0.42f, w * 0.76f, h * 0.56f}, w * 0.12f, Color::Rgb(255, 190, 50));
  r.FillRoundedRect({w * 0.12f, h * 0.42f, w * 0.76f, h * 0.16f}, w * 0.08f, Color::Rgb(255, 222, 120));
  r.FillCircle({w * 0.5f, h * 0.66f}, w * 0.09f, Color::Rgb(120, 80, 20));
  r.FillRoundedRect({w * 0.46f, h * 0.68f, w * 0.08f, h * 0.18f}, w * 0.03f, Color::Rgb(120, 80, 20));
}

void PinIcon::Draw(engine::Renderer& r) {
  const float w = Size().x, h = Size().y;
  // The head scales with the width but the tip with the height, so the point shows below the head
  // only when the height exceeds 0.875 of the width.
  const float radius = w * 0.42f;
  const Vec2 head{w / 2, radius + h * 0.02f};
  r.FillRadialGradient({w / 2, h * 0.98f}, w * 0.3f, Color{0, 0, 0, 0.3f}, Color{0, 0, 0, 0});
  // The upper corners lie about 0.93 of the radius from the head's centre, so the head drawn
  // afterwards hides them and the outline has no step.
  std::array<Vec2, 3> tip = {Vec2{w / 2 - radius * 0.78f, head.y + radius * 0.5f},
                             Vec2{w / 2 + radius * 0.78f, head.y + radius * 0.5f}, Vec2{w / 2, h * 0.98f}};
  r.FillConvexPolygon(tip, Color::Rgb(198, 40, 40));
  r.FillCircle(head, radius, Color::Rgb(229, 57, 53));
  r.FillCircle({head.x - radius * 0.2f, head.y - radius * 0.25f}, radius * 0.35f, Color::Rgb(255, 120, 110));
  r.FillCircle(head, radius * 0.42f, Color::White());
}

void FlagIcon::Draw(engine::Renderer& r) {
  const float w = Size().x, h = Size().y;
  r.FillRoundedRect({w * 0.06f, 0, w * 0.07f, h}, w * 0.03f, Color::Rgb(121, 85, 72));
  r.FillCircle({w * 0.095f, h * 0.02f}, w * 0.06f, Color::Rgb(255, 213, 79));
  std::array<Vec2, 3> cloth = {Vec2{w * 0.13f, h * 0.06f}, Vec2{w * 0.98f, h * 0.24f},
                               Vec2{w * 0.13f, h * 0.44f}};
  r.FillConvexPolygon(cloth, cloth_);
  // Translucent black darkens whatever colour `cloth_` holds. The right corner stops at 0.7 of the
  // width because the cloth's lower edge is at about 0.725 there, so the shade stays inside the
  // cloth.
  std::array<Vec2, 3> shade = {Vec2{w * 0.13f, h * 0.3f}, Vec2{w * 0.7f, h * 0.3f},
                               Vec2{w * 0.13f, h * 0.44f}};
  r.FillConvexPolygon(shade, Color{0, 0, 0, 0.12f});
}

}  // namespace croptangle::lobby
