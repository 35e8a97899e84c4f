// The drawing interface every view draws through, in design units under the current transform: rounded
// rectangles (filled, gradient, outlined), circles, radial glows, lines, convex polygons, textured quads,
// clipping and render targets. Shapes have anti-aliased edges.
#pragma once

#include <span>

#include "engine/color.h"
#include "engine/geometry.h"
#include "engine/texture.h"

namespace croptangle::engine {

// How a textured quad is drawn inside its destination rectangle.
struct QuadOptions {
  Color tint = Color::White();  // multiplies the picture (alpha included)
  float rotation = 0;           // degrees, clockwise on screen, about the rectangle's centre
  Vec2 scale{1, 1};             // about the rectangle's centre
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  // The node-to-design transform of what is drawn next; the renderer adds the design-to-pixel view itself.
  virtual void SetTransform(const Affine& m) = 0;
  virtual const Affine& GetTransform() const = 0;
  // Multiplies every colour drawn next (a node's inherited colour and alpha).
  virtual void SetTint(const Color& tint) = 0;
  virtual const Color& GetTint() const = 0;

  // Fills the whole current target, ignoring transform, tint and clip.
  virtual void Clear(const Color& c) = 0;

  // radius 0 gives sharp corners; a radius above half the short side is cut to it.
  virtual void FillRoundedRect(const Rect& r, float radius, const Color& c) = 0;
  // A vertical gradient from `top` to `bottom`.
  virtual void FillRoundedRectGradient(const Rect& r, float radius, const Color& top,
                                       const Color& bottom) = 0;
  // An outline of `width` design units lying inside `r`.
  virtual void StrokeRoundedRect(const Rect& r, float radius, float width, const Color& c) = 0;
  virtual void FillCircle(Vec2 center, float radius, const Color& c) = 0;
  virtual void StrokeCircle(Vec2 center, float radius, float width, const Color& c) = 0;
  // A disc whose colour runs from `inner` at the centre to `outer` at the rim (a glow with outer alpha 0).
  virtual void FillRadialGradient(Vec2 center, float radius, const Color& inner, const Color& outer) = 0;
  virtual void DrawLine(Vec2 a, Vec2 b, float width, const Color& c) = 0;
  // A convex polygon (points in order, either winding).
  virtual void FillConvexPolygon(std::span<const Vec2> points, const Color& c) = 0;

  // `src` in texture pixels (an empty rectangle means the whole texture), `dst` in design units.
  virtual void DrawTexture(const Texture& texture, const Rect& src, const Rect& dst,
                           const QuadOptions& options = {}) = 0;

  // Draws only inside `r` (under the current transform's bounds) until the matching PopClip; nested clips
  // intersect.
  virtual void PushClip(const Rect& r) = 0;
  virtual void PopClip() = 0;

  // A texture that can be drawn into, `width` x `height` pixels, cleared to transparent.
  virtual TexturePtr CreateTarget(int width, int height) = 0;
  // Draws into `target` (with `pixelsPerUnit` design scale, design origin at its top-left) until PopTarget.
  virtual void PushTarget(const TexturePtr& target, float pixelsPerUnit) = 0;
  virtual void PopTarget() = 0;
  // A texture made from a surface's pixels (the surface stays the caller's); null on failure.
  virtual TexturePtr CreateTexture(SDL_Surface* surface) = 0;

  // Pixels per design unit of the current target.
  virtual float PixelsPerUnit() const = 0;
};

}  // namespace croptangle::engine
