// Rectangle and affine transform helpers.
#include "engine/geometry.h"

#include <algorithm>
#include <numbers>

namespace croptangle::engine {

// Clips rectangles, and builds, inverts and applies 2D affine maps; the functions keep no state
// between calls.
Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.Right(), b.Right()), y1 = std::min(a.Bottom(), b.Bottom());
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

Affine Affine::Rotate(float degrees) {
  if (degrees == 0) return {};
  float r = degrees * std::numbers::pi_v<float> / 180.0f;
  float cs = std::cos(r), sn = std::sin(r);
  return {cs, sn, -sn, cs, 0, 0};
}

bool Affine::Invert(Affine* out) const {
  float det = a * d - b * c;
  if (std::fabs(det) < 1e-12f) return false;
  float inv = 1.0f / det;
  out->a = d * inv;
  out->b = -b * inv;
  out->c = -c * inv;
  out->d = a * inv;
  // The inverse offset is the old offset sent through the inverted matrix and negated, so a to d
  // of the result must be set first. `out` must be another object than this one, whose fields are
  // still being read.
  out->tx = -(out->a * tx + out->c * ty);
  out->ty = -(out->b * tx + out->d * ty);
  return true;
}

Rect TransformBounds(const Affine& m, const Rect& r) {
  // All four corners are needed, since a rotation can make any of them the extreme one.
  Vec2 p[4] = {m.Apply({r.x, r.y}), m.Apply({r.Right(), r.y}), m.Apply({r.x, r.Bottom()}),
               m.Apply({r.Right(), r.Bottom()})};
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (auto& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace croptangle::engine
