// Plane geometry of the node layer: rectangles and 2D affine transforms in design units.
#pragma once

#include <cmath>

#include "engine/base/vec2.h"

namespace croptangle::engine {

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;

  constexpr bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
  constexpr Vec2 Center() const { return {x + w / 2, y + h / 2}; }
  constexpr float Right() const { return x + w; }
  constexpr float Bottom() const { return y + h; }
  constexpr bool operator==(const Rect&) const = default;
};

// The overlap of two rectangles (empty, with zero size, when they do not meet).
Rect Intersect(const Rect& a, const Rect& b);

// Maps (x, y) to (a x + c y + tx, b x + d y + ty).
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Affine Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static Affine Scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
  static Affine Rotate(float degrees);

  // (*this) after `o`: applies `o` first.
  Affine operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The inverse map; a degenerate transform (a zero scale) gives nothing useful and reports false.
  bool Invert(Affine* out) const;
  // The uniform scale this transform applies (the root of its area factor).
  float UniformScale() const { return std::sqrt(std::fabs(a * d - b * c)); }
  bool IsAxisAligned() const { return b == 0 && c == 0; }
};

// The axis-aligned bounds of a transformed rectangle.
Rect TransformBounds(const Affine& m, const Rect& r);

}  // namespace croptangle::engine
