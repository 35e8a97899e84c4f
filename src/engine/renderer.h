// The drawing interface every view draws through, in design units under the current transform: rounded
// rectangles (filled, gradient, outlined), circles, radial glows, lines, convex polygons, textured quads,
// clipping and render targets. Shapes have anti-aliased edges. A renderer may keep what a view draws the
// same way every frame as a finished picture (see DrawCached).
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <functional>
#include <span>
#include <type_traits>
#include <utility>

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

// What a cached picture looks like, word by word: a kind tag of the caller's choosing and every value the
// picture depends on. Two keys are the same picture only when every word is equal.
class PaintKey {
 public:
  static constexpr int kCapacity = 28;
  explicit PaintKey(std::uint32_t kind) { Add(kind); }
  PaintKey& Add(std::uint32_t word) {
    assert(count_ < kCapacity && "a paint key holds at most kCapacity words");
    if (count_ < kCapacity) words_[count_++] = word;
    return *this;
  }
  PaintKey& Add(float value) { return Add(std::bit_cast<std::uint32_t>(value)); }
  PaintKey& Add(int value) { return Add(static_cast<std::uint32_t>(value)); }
  PaintKey& Add(bool value) { return Add(value ? 1u : 0u); }
  // Colours count at the 8 bits per channel they are drawn with.
  PaintKey& Add(const Color& c) {
    return Add(static_cast<std::uint32_t>(c.R8()) << 24 | static_cast<std::uint32_t>(c.G8()) << 16 |
               static_cast<std::uint32_t>(c.B8()) << 8 | c.A8());
  }
  std::span<const std::uint32_t> Words() const { return {words_.data(), static_cast<std::size_t>(count_)}; }

 private:
  std::array<std::uint32_t, kCapacity> words_{};
  int count_ = 0;
};

// A non-owning reference to a callable, so that passing a lambda to the renderer allocates nothing.
template <typename Signature>
class FunctionRef;
template <typename R, typename... Args>
class FunctionRef<R(Args...)> {
 public:
  template <typename F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef>)
      FunctionRef(F&& f)  // NOLINT(google-explicit-constructor): used like a function parameter
      : object_(const_cast<void*>(static_cast<const void*>(&f))), call_([](void* o, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<Args>(args)...);
        }) {}
  R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  void* object_;
  R (*call_)(void*, Args...);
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

  // Every texture outlives a render device reset (the device losing every texture, as a window's renderer
  // may): holders keep their TexturePtr and it shows the same pixels again, each kind in its own way.
  //
  // A texture that can be drawn into, `width` x `height` pixels, cleared to transparent. After a reset it is
  // made again cleared, with ContentsLost() set until it is drawn into again: its owner draws it again.
  virtual TexturePtr CreateTarget(int width, int height) = 0;
  // Draws into `target` (with `pixelsPerUnit` design scale, design origin at its top-left) until PopTarget.
  virtual void PushTarget(const TexturePtr& target, float pixelsPerUnit) = 0;
  virtual void PopTarget() = 0;
  // A texture made from a surface's pixels (the surface stays the caller's); null on failure. The renderer
  // keeps a copy of the pixels to make it again after a reset.
  virtual TexturePtr CreateTexture(SDL_Surface* surface) = 0;
  // The same without the copy, for a texture whose owner makes it again anyway once DeviceGeneration has
  // changed (a label's text, a painted background): after a reset it is empty until then.
  virtual TexturePtr CreateVolatileTexture(SDL_Surface* surface) { return CreateTexture(surface); }
  // The same without the copy, for a texture whose pixels the owner keeps (an atlas, a picture file): after
  // a reset the renderer makes it again in place from `remake`'s pixels. `remake` may return null (the owner
  // is gone; the texture stays empty).
  virtual TexturePtr CreateLastingTexture(SDL_Surface* surface, std::function<SurfacePtr()> remake) {
    (void)remake;
    return CreateTexture(surface);
  }
  // Counts the device resets. A volatile texture made before the count changed shows nothing: its owner
  // makes it again.
  virtual std::uint64_t DeviceGeneration() const { return 0; }

  // Pixels per design unit of the current target.
  virtual float PixelsPerUnit() const = 0;

  // Draws what `paint` draws, all of it inside `bounds` (local units), in the current transform and tint.
  // A renderer may keep the result under `key` and the current pixel scale and draw that picture instead
  // the next time; this plain one just paints. `paint` may be handed another renderer than this one: it
  // draws shapes, and textures only of its own making on the renderer it is given (no clips or targets).
  // `key` must hold everything the picture depends on.
  virtual void DrawCached(const PaintKey& key, const Rect& bounds, FunctionRef<void(Renderer&)> paint) {
    (void)key;
    (void)bounds;
    paint(*this);
  }
};

}  // namespace croptangle::engine
