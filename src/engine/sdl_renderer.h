// The Renderer over an SDL_Renderer: used by the window backend and, on a software renderer drawing into a
// surface, by the headless backend, so both draw the same pixels.
//
// Two things keep a frame cheap. Shapes and shape groups (DrawCached) become pictures painted once, kept in a
// PictureCache and drawn as one textured quad; SDL's software renderer fills every blended triangle through a
// temporary surface of its bounds, so a mesh costs far more than a copy. And between BeginFrame and EndFrame
// the drawing is kept as a list of pixel operations: a frame whose list equals the last one's is not drawn
// at all, so an idle screen costs only walking its views.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/picture_cache.h"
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
  // The same as PushTarget, except that what is drawn until PopTarget is kept as the target's own list of
  // operations and drawn into it only when its pixels are first needed: when a frame that shows the target is
  // drawn, or before anything the list shows is drawn into. A picture of the screen that headless runs never
  // read costs its recording, not its raster. Drawn at once instead when a list already shows the target,
  // or under another target.
  void PushKeptTarget(const TexturePtr& target, float pixelsPerUnit);
  TexturePtr CreateTexture(SDL_Surface* surface) override;
  TexturePtr CreateVolatileTexture(SDL_Surface* surface) override;
  TexturePtr CreateLastingTexture(SDL_Surface* surface, std::function<SurfacePtr()> remake) override;
  std::uint64_t DeviceGeneration() const override { return deviceGeneration_; }
  float PixelsPerUnit() const override { return view_.a; }
  void DrawCached(const PaintKey& key, const Rect& bounds, FunctionRef<void(Renderer&)> paint) override;

  SDL_Renderer* Raw() const { return renderer_; }
  // Draw calls issued since the last ResetStats (a cheap check that idle frames stay cheap).
  int DrawCalls() const { return drawCalls_; }
  void ResetStats() { drawCalls_ = 0; }

  // Keeps what is drawn from here on as this frame's list instead of drawing it at once.
  void BeginFrame();
  // Draws the frame's list unless it equals the last frame's (and `force` is off); true when it drew.
  // Drawing into a target or a texture not held by a TexturePtr during the frame draws at once and counts
  // as a changed frame.
  bool EndFrame(bool force = false);
  // With deferred frames on (headless runs), a changed frame is kept as its list and only drawn when its
  // pixels are asked for (FlushFrame): frames nobody looks at cost their recording, not their raster.
  void SetDeferFrames(bool on) { deferFrames_ = on; }
  // Draws the last frame if it was deferred; the frame's pixels are then current.
  void FlushFrame();
  // On a software renderer (whose target keeps the last frame), a frame that differs from the last in a few
  // operations of the same list layout redraws only the rectangles they cover, old and new places alike.
  // On by default there; off (or on any other renderer, or with deferred frames) every changed frame is
  // drawn whole.
  void SetPartialRedraw(bool on) { partialRedraw_ = on; }
  // Pixels the last drawn frame drew over (the whole target when drawn whole).
  std::int64_t LastRedrawnPixels() const { return lastRedrawnPixels_; }
  // Leaves out of the frame whatever lies wholly outside the target or the clip (the default): an
  // off-screen part of a long map costs no picture lookup, mesh or list entry. Off, everything is recorded
  // (a reference to compare with).
  void SetLeaveOutOfReach(bool on) { leaveOutOfReach_ = on; }
  // Pictures of shapes on (the default) or off (every shape drawn as a mesh, as a reference to compare with).
  void SetCaching(bool on) { caching_ = on; }
  bool Caching() const { return caching_; }
  // Drops every kept picture (after the device lost its textures, for instance).
  void ClearCache() { cache_.Clear(); }
  // Drops every texture the renderer itself holds (cached pictures, the frame lists, targets) and empties
  // every texture it made that others still hold: called before the SDL renderer they belong to is
  // destroyed, so that no texture outliving it destroys its SDL texture afterwards.
  void ReleaseTextures();
  // The device lost every texture (SDL_RENDER_DEVICE_RESET): drops the kept pictures, makes every live
  // texture again in place (see Texture::Restore), counts a new device generation (so that owners of
  // volatile textures make them again) and draws the next frame whatever it holds.
  void DeviceReset();
  // Draws from here on with `renderer` (which this does not own either): every live texture is made again
  // on it as after a device reset. The caller destroys the old SDL renderer afterwards.
  void Rebind(SDL_Renderer* renderer);
  // Hands the SDL renderer to `draw`, which draws at once at this point of the frame (an immediate-mode UI
  // drawing its own vertex lists); the frame counts as changed. The SDL renderer's viewport, clip and
  // draw state are set back afterwards.
  void DrawExternal(FunctionRef<void(SDL_Renderer*)> draw);
  // Render targets lost what was drawn into them (SDL_RENDER_TARGETS_RESET): each is cleared and flagged
  // ContentsLost for its owner; the next frame is drawn whatever it holds.
  void TargetsReset();
  // For tests: does to every live texture what a real device reset does (its SDL texture is destroyed and
  // its pixels are gone), then handles it as DeviceReset does.
  void SimulateDeviceReset();
  // Textures made by this renderer and still held somewhere.
  std::size_t LiveTextures();
  const PictureCache::Stats& CacheStats() const { return cache_.GetStats(); }
  void SetCacheBudget(std::size_t bytes) { cache_.SetBudget(bytes); }

 private:
  // One pixel operation of a frame's list.
  struct Op {
    enum class Kind : std::uint8_t { Clear, Geometry, Copy, Clip };
    Kind kind = Kind::Clear;
    bool clipOn = false;
    bool opaque = false;  // a copy that covers what is under it (no blending, full alpha)
    int cover[4] = {0, 0, 0, 0};  // pixels a copy paints over entirely, [x0, x1) x [y0, y1) (see Copy)
    int flip = 0;
    std::uint8_t color[4] = {0, 0, 0, 0};  // the clear colour, or a copy's colour and alpha modulation
    std::uint32_t vertexStart = 0, vertexCount = 0, indexStart = 0, indexCount = 0;
    TexturePtr texture;
    std::uint64_t textureId = 0, textureVersion = 0;
    int rect[4] = {0, 0, 0, 0};  // a copy's source, or the clip (x, y, w, h)
    float dst[4] = {0, 0, 0, 0};
    float angle = 0;
  };
  static bool SameOp(const Op& a, const Op& b);
  struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // [x0, x1) x [y0, y1)
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    bool Meets(const PixelRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    std::int64_t Area() const { return Empty() ? 0 : std::int64_t{x1 - x0} * (y1 - y0); }
  };
  // The pixels an op may touch (a geometry op's from its vertices in `vertices`).
  static PixelRect Bounds(const Op& op, const SDL_Vertex* vertices);
  // The pixels a draw can reach now: the current target met with the current clip.
  const PixelRect& Reach();
  // True when a drawing that lies within `margin` pixels of the pixel box [x0, x1] x [y0, y1] cannot reach a
  // pixel of the target (and SetLeaveOutOfReach is on): it is left out.
  bool OutOfReach(float x0, float y0, float x1, float y1, float margin);
  // The same for `local` (local units, under the current transform).
  bool OutOfReach(const Rect& local, float margin);
  // The rectangles where this frame's list differs from the last one's, merged; false when the lists differ
  // in layout (or too much) for anything but a whole redraw.
  bool FindDamage(int width, int height);
  // The same pixel operation in this frame's list (`now`) and the last one's (`before`), wherever in their
  // buffers their meshes lie.
  bool SameDrawing(const Op& now, const Op& before) const;
  // Adds the pixels `op` may touch to the damage; false when the frame must be drawn whole instead.
  bool AddDamage(const Op& op, const SDL_Vertex* vertices, int width, int height);
  // Draws the frame's list inside the damaged rectangles only.
  void DrawDamage(bool skipClear);
  bool CoveredByFirstCopy() const;
  // A texture from `surface`'s pixels, recorded to come back as `kind` after a reset.
  TexturePtr MakeTexture(SDL_Surface* surface, Texture::Restore kind,
                         std::function<SurfacePtr()> remake = {});
  TexturePtr Track(TexturePtr texture);
  void SweepLive();

  struct PixelClip {
    bool on = false;
    int x = 0, y = 0, w = 0, h = 0;
  };
  struct TargetState {
    TexturePtr target;
    Affine view;
    std::vector<PixelClip> clips;
    bool ownList = false;  // a kept target: the list around it waits below, its own is the current one
    bool keeps = false;    // ... and it is still being recorded (not drawn at once since)
    std::vector<Op> outerOps;
    std::vector<SDL_Vertex> outerVertices;
    std::vector<int> outerIndices;
  };
  // What a kept target holds and has not drawn yet (see PushKeptTarget).
  struct KeptList {
    std::weak_ptr<Texture> target;
    std::uint64_t id = 0;  // the target's Texture::Id
    std::vector<Op> ops;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
  };
  void PushTargetAs(const TexturePtr& target, float pixelsPerUnit, bool keep);
  // Draws the kept list `index` into its target now, wherever the renderer is drawing meanwhile.
  void DrawKept(std::size_t index);
  // Draws every kept list that is the texture's own or shows it (by Texture::Id).
  void DrawKeptOf(std::uint64_t id);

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
  void Emit(Op op);
  void Execute(const Op& op, const SDL_Vertex* vertices, const int* indices);
  // Draws what the frame's list holds so far and draws at once from here on.
  void StopRecording();
  // Draws go to a list (not at once): the frame's, recording with no target pushed, or a kept target's.
  bool Recording() const { return targets_.empty() ? recording_ : targets_.back().keeps; }
  // Some op of the frame list so far draws this texture.
  bool Referenced(const TexturePtr& texture) const;
  void Copy(const TexturePtr& texture, const int (&src)[4], const float (&dst)[4], const Color& modulate,
            float angle, int flip);
  // Draws the picture of `key` (painting it when due); false when the shape must be drawn as a mesh.
  // `modulate` multiplies the picture when copied, `paintTint` every layer while painting it.
  bool TryCached(const PaintKey& key, const Rect& bounds, FunctionRef<void(Renderer&)> paint,
                 const Color& modulate, const Color& paintTint = Color::White());
  // A rectangle without corners (plain, or shaded from `top` to `bottom`) on an upright transform is the
  // same along every row: drawn as a picture of one narrow strip of its rows, stretched across, which costs
  // its height to paint rather than its area, and stays the same picture whatever its width or where it
  // scrolls across. False when the rectangle goes the usual way (too narrow, turned).
  bool TryStrip(const Rect& r, const Color& top, const Color& bottom);
  // Paints `paint` into a new picture at `scale` pixels per unit and the given sub-pixel phase.
  TexturePtr Paint(const Rect& bounds, float scale, float phaseX, float phaseY, const Color& tint,
                   FunctionRef<void(Renderer&)> paint);

  SDL_Renderer* renderer_;
  Affine view_;
  Affine transform_;
  Color tint_ = Color::White();
  std::vector<PixelClip> clips_;
  std::vector<TargetState> targets_;
  PixelRect reach_;
  bool reachKnown_ = false;  // reach_ holds for the current target and clip
  bool leaveOutOfReach_ = true;
  int drawCalls_ = 0;
  bool caching_ = true;
  PictureCache cache_;
  std::int64_t frame_ = 0;
  float paintedThisFrame_ = 0;
  bool partialRedraw_ = false;
  std::int64_t lastRedrawnPixels_ = 0;
  std::vector<PixelRect> damage_, opBounds_;  // pixels of the pictures painted this frame (see TryCached)
  bool recording_ = false;
  bool lastValid_ = false;
  bool deferFrames_ = false;
  bool pending_ = false;           // lastOps_ is a frame that has not been drawn yet
  bool pendingSkipsClear_ = false;  // its first picture covers its clear
  std::vector<Op> ops_, lastOps_;
  std::vector<SDL_Vertex> frameVertices_, lastVertices_;
  std::vector<int> frameIndices_, lastIndices_;
  std::vector<KeptList> unpainted_;  // kept targets not drawn yet, whose textures are still held
  // Scratch buffers reused between calls so that drawing does not allocate once warmed up.
  std::vector<Vec2> path_, pixels_, normals_;
  std::uint64_t deviceGeneration_ = 0;
  // Every texture this renderer made, for making them again after a reset; dead entries are swept out
  // whenever the list has doubled since the last sweep.
  std::vector<std::weak_ptr<Texture>> live_;
  std::size_t sweepAt_ = 64;
  // Off for a painter on a surface of its own, which no device reset reaches: no copies of pixels.
  bool keepsPixels_ = true;
  // The picture a painter paints into (see Paint): meshes are filled straight into its pixels, as SDL's
  // software renderer would fill them but without a temporary surface per triangle.
  SDL_Surface* paintSurface_ = nullptr;
  std::vector<std::size_t> kept_;  // the path point of each pixel point (repeated points left out)
  std::vector<Color> colors_;
  std::vector<SDL_Vertex> verts_;
  std::vector<int> indices_, zigzag_;
};

}  // namespace croptangle::engine
