// The Renderer over an SDL_Renderer: used by the window backend and, on a software renderer drawing into a
// surface, by the headless backend, so both draw the same pixels.
#pragma once

#include <vector>

#include "engine/renderer.h"

struct SDL_Renderer;
struct SDL_Vertex;

namespace croptangle::engine {

class SdlRenderer : public Renderer {
 public:
  // Does not own `renderer`. The screen shows design units scaled by `pixelsPerUnit` from `origin` (pixels).
  explicit SdlRenderer(SDL_Renderer* renderer);
  void SetView(float pixelsPerUnit, Vec2 origin);

  void SetTransform(const Affine& m) override { transform_ = m; }
  const Affine& GetTransform() const override { return transform_; }
  void SetTint(const Color& tint) override { tint_ = tint; }
  const Color& GetTint() const override { return tint_; }
  void Clear(const Color& c) override;
  void FillRoundedRect(const Rect& r, float radius, const Color& c) override;
  void FillRoundedRectGradient(const Rect& r, float radius, const Color& top, const Color& bottom) override;
  void StrokeRoundedRect(const Rect& r, float radius, float width, const Color& c) override;
  void FillCircle(Vec2 center, float radius, const Color& c) override;
  void StrokeCircle(Vec2 center, float radius, float width, const Color& c) override;
  void FillRadialGradient(Vec2 center, float radius, const Color& inner, const Color& outer) override;
  void DrawLine(Vec2 a, Vec2 b, float width, const Color& c) override;
  void FillConvexPolygon(std::span<const Vec2> points, const Color& c) override;
  void DrawTexture(const Texture& texture, const Rect& src, const Rect& dst,
                   const QuadOptions& options) override;
  void PushClip(const Rect& r) override;
  void PopClip() override;
  TexturePtr CreateTarget(int width, int height) override;
  void PushTarget(const TexturePtr& target, float pixelsPerUnit) override;
  void PopTarget() override;
  TexturePtr CreateTexture(SDL_Surface* surface) override;
  float PixelsPerUnit() const override { return view_.a; }

  SDL_Renderer* Raw() const { return renderer_; }
  // Draw calls issued since the last ResetStats (a cheap check that idle frames stay cheap).
  int DrawCalls() const { return drawCalls_; }
  void ResetStats() { drawCalls_ = 0; }

 private:
  struct PixelClip {
    bool on = false;
    int x = 0, y = 0, w = 0, h = 0;
  };
  struct TargetState {
    TexturePtr target;
    Affine view;
    std::vector<PixelClip> clips;
  };

  Affine Full() const { return view_ * transform_; }
  // Points of a rounded rectangle outline in local units, clockwise from the top-left corner's arc.
  void RoundedRectPath(const Rect& r, float radius, std::vector<Vec2>& out) const;
  void CirclePath(Vec2 center, float radius, std::vector<Vec2>& out) const;
  // Fills a convex path whose points are in local units; `colors` (optional) gives each point its colour.
  void FillPath(const std::vector<Vec2>& local, const Color& c, const std::vector<Color>* colors = nullptr);
  // An outline along a closed path, `width` in local units, centred on the path.
  void StrokePath(const std::vector<Vec2>& local, float width, const Color& c);
  void Submit(const SDL_Vertex* v, int count, const int* indices, int indexCount);
  void ApplyClip();

  SDL_Renderer* renderer_;
  Affine view_;
  Affine transform_;
  Color tint_ = Color::White();
  std::vector<PixelClip> clips_;
  std::vector<TargetState> targets_;
  int drawCalls_ = 0;
  // Scratch buffers reused between calls so that drawing does not allocate once warmed up.
  std::vector<Vec2> path_, pixels_, normals_;
  std::vector<Color> colors_;
  std::vector<SDL_Vertex> verts_;
  std::vector<int> indices_;
};

}  // namespace croptangle::engine
