// SdlRenderer: shapes become triangle meshes (SDL_RenderGeometry) with a one-pixel feathered rim for smooth
// edges, painted once into cached pictures where the transform allows (there filled straight into the
// picture's pixels, as SDL's software renderer fills them: see BlendTriangles); textures go through
// SDL_RenderCopyEx so that scaled pictures are filtered on every backend; a frame is kept as a list of pixel
// operations and drawn only when it differs from the last one.
//
// Sections: shape paths and meshes; cached pictures; shapes; textures and clips; targets; the frame list.
#include "engine/sdl_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/base/logging.h"
#include "engine/triangle_fill.h"

namespace croptangle::engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

SDL_Color ToSdl(const Color& c) {
  return {c.R8(), c.G8(), c.B8(), c.A8()};
}

// A length for drawing: std::hypot guards against overflow and underflow that pixel coordinates never
// come near, at several times the cost of a square root (the meshes' normals and the copies' scales made
// it several per cent of a headless run's CPU).
float PixelLength(float x, float y) {
  return std::sqrt(x * x + y * y);
}

Vec2 Normalized(Vec2 v) {
  float len = PixelLength(v.x, v.y);
  return len > 1e-6f ? Vec2{v.x / len, v.y / len} : Vec2{0, 0};
}

// Kind tags of the shapes the renderer caches itself (callers of DrawCached use their own tags; these sit
// in a range of their own).
enum ShapeTag : std::uint32_t {
  kTagFill = 0x5348'0001,
  kTagGradient,
  kTagStroke,
  kTagCircle,
  kTagStrokeCircle,
  kTagRadial,
  kTagStrip,
};
// Rectangles without corners at least this wide (pixels) are drawn from a strip of rows (see TryStrip).
constexpr float kStripMinWidth = 256;
constexpr int kStripWidth = 4;

// Transparent pixels around a picture, for the feathered rim and rounding.
constexpr int kPicturePad = 2;
// Pictures larger than this on a side are drawn as meshes (a stretched full-screen tint, for instance).
constexpr float kMaxPictureSide = 2048;
// Scales are keyed in steps of 1/4096 pixel per unit; phases (where a picture starts within its first pixel)
// in sixteenths of a pixel: SDL's software renderer rounds vertices to whole pixels, so a coarser phase would
// let a picture's edge round the other way than the mesh's now and then.
constexpr float kScaleSteps = 4096;
// Pictures a frame paints, in pixels: about two milliseconds of painting. Each picture also counts a fixed
// cost for its surface, painter and texture.
constexpr float kPaintBudgetPixels = 160'000;
constexpr float kPaintOverheadPixels = 3'000;
constexpr int kPhaseSteps = 16;

// The box of `points` (at least one).
void BoxOf(const std::vector<Vec2>& points, float* x0, float* y0, float* x1, float* y1) {
  *x0 = *x1 = points[0].x;
  *y0 = *y1 = points[0].y;
  for (const Vec2& p : points) {
    *x0 = std::min(*x0, p.x), *x1 = std::max(*x1, p.x), *y0 = std::min(*y0, p.y), *y1 = std::max(*y1, p.y);
  }
}

// A large rectangle of fully opaque pixels about the middle of an RGBA32 picture (empty when its middle is
// not opaque): the longest opaque run of the middle row, grown up and down while the rows stay opaque
// across it. A panel's face gives all of it but the rounded corners' rows.
TextureArea OpaqueInterior(const SDL_Surface* s) {
  auto opaque = [s](int x, int y) {
    return static_cast<const std::uint8_t*>(s->pixels)[y * s->pitch + x * 4 + 3] == 255;
  };
  const int mid = s->h / 2;
  int runX = 0, runW = 0;
  for (int x = 0; x < s->w;) {
    int end = x;
    while (end < s->w && opaque(end, mid)) ++end;
    if (end - x > runW) runX = x, runW = end - x;
    x = end + 1;
  }
  if (runW == 0) return {};
  auto rowOpaque = [&](int y) {
    for (int x = runX; x < runX + runW; ++x) {
      if (!opaque(x, y)) return false;
    }
    return true;
  };
  int y0 = mid, y1 = mid + 1;
  while (y0 > 0 && rowOpaque(y0 - 1)) --y0;
  while (y1 < s->h && rowOpaque(y1)) ++y1;
  return {runX, y0, runW, y1 - y0};
}

// How far (pixels) a mesh's rim may reach past its path: half a pixel, mitred at most 4 times.
constexpr float kRimReach = 2.5f;

// For each alpha a in 1..254, ceil(2^24 / a): (n * it) >> 24 is n / a, cut down, for every n below 2^16
// (its error, under n / 2^24 < 1 / 256, never reaches the next whole number), which spares a division for
// each channel of each see-through pixel.
constexpr std::array<std::uint64_t, 256> kReciprocals = [] {
  std::array<std::uint64_t, 256> out{};
  for (std::uint64_t a = 1; a < 256; ++a) out[a] = ((std::uint64_t{1} << 24) + a - 1) / a;
  return out;
}();

// Blending into a transparent surface leaves colours multiplied by their alpha; pictures are kept straight.
void Unpremultiply(SDL_Surface* s) {
  for (int y = 0; y < s->h; ++y) {
    auto* p = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < s->w; ++x, p += 4) {
      const unsigned a = p[3];
      if (a == 0 || a == 255) continue;
      const std::uint64_t reciprocal = kReciprocals[a];
      for (int k = 0; k < 3; ++k) {
        const std::uint64_t n = p[k] * 255u + a / 2;  // (p * 255 + a / 2) / a, rounded
        p[k] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, (n * reciprocal) >> 24));
      }
    }
  }
}

// Points closer than this (pixels) to the one before are one point.
constexpr float kSamePoint = 1e-2f;

// Maps `local` to pixels under `m`, leaving out every point that lands on the one kept before it (and a last
// point on the first): a rounded rectangle whose straight side has no length (a pill, a disc) repeats the
// point where its arcs meet. A repeated point makes an edge of no length, whose direction is noise; the
// mitred rim there folds over the fan, and a see-through shape shows a dark seam where triangles cover a
// pixel twice. `kept` gets the index in `local` of each pixel point.
void ToPixelPath(const Affine& m, const std::vector<Vec2>& local, std::vector<Vec2>& pixels,
                 std::vector<std::size_t>& kept) {
  pixels.clear();
  kept.clear();
  for (std::size_t i = 0; i < local.size(); ++i) {
    const Vec2 p = m.Apply(local[i]);
    if (!pixels.empty() && PixelLength(p.x - pixels.back().x, p.y - pixels.back().y) < kSamePoint) continue;
    pixels.push_back(p);
    kept.push_back(i);
  }
  while (pixels.size() > 1 && PixelLength(pixels.back().x - pixels.front().x,
                                          pixels.back().y - pixels.front().y) < kSamePoint) {
    pixels.pop_back();
    kept.pop_back();
  }
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RendererInfo info{};
  partialRedraw_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

void SdlRenderer::SetView(float pixelsPerUnit, Vec2 origin) {
  view_ = Affine::Translate(origin) * Affine::Scale({pixelsPerUnit, pixelsPerUnit});
  reachKnown_ = false;  // called when the output may have changed size
}

const SdlRenderer::PixelRect& SdlRenderer::Reach() {
  if (reachKnown_) return reach_;
  int w = 0, h = 0;
  if (!targets_.empty() && targets_.back().target) {
    w = targets_.back().target->Width();
    h = targets_.back().target->Height();
  } else if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) {
    w = h = 1 << 20;  // unknown: nothing is left out
  }
  reach_ = {0, 0, w, h};
  if (!clips_.empty() && clips_.back().on) {
    const PixelClip& c = clips_.back();
    reach_ = {std::max(0, c.x), std::max(0, c.y), std::min(w, c.x + c.w), std::min(h, c.y + c.h)};
  }
  reachKnown_ = true;
  return reach_;
}

bool SdlRenderer::OutOfReach(float x0, float y0, float x1, float y1, float margin) {
  if (!leaveOutOfReach_) return false;
  const PixelRect& r = Reach();
  // Written so that a NaN box is never left out.
  return !(x1 + margin > static_cast<float>(r.x0) && x0 - margin < static_cast<float>(r.x1) &&
           y1 + margin > static_cast<float>(r.y0) && y0 - margin < static_cast<float>(r.y1));
}

bool SdlRenderer::OutOfReach(const Rect& local, float margin) {
  const Rect px = TransformBounds(Full(), local);
  return OutOfReach(px.x, px.y, px.Right(), px.Bottom(), margin);
}

void SdlRenderer::Clear(const Color& c) {
  Op op;
  op.kind = Op::Kind::Clear;
  op.color[0] = c.R8();
  op.color[1] = c.G8();
  op.color[2] = c.B8();
  op.color[3] = c.A8();
  Emit(std::move(op));
  ApplyClip();
}

void SdlRenderer::RoundedRectPath(const Rect& r, float radius, std::vector<Vec2>& out) const {
  out.clear();
  radius = std::clamp(radius, 0.0f, std::min(r.w, r.h) / 2);
  float pixelRadius = radius * Full().UniformScale();
  if (pixelRadius < 0.5f) {
    out.insert(out.end(), {{r.x, r.y}, {r.Right(), r.y}, {r.Right(), r.Bottom()}, {r.x, r.Bottom()}});
    return;
  }
  int steps = std::clamp(static_cast<int>(std::ceil(pixelRadius / 2.5f)), 2, 24);
  const Vec2 centers[4] = {{r.x + radius, r.y + radius},
                           {r.Right() - radius, r.y + radius},
                           {r.Right() - radius, r.Bottom() - radius},
                           {r.x + radius, r.Bottom() - radius}};
  for (int corner = 0; corner < 4; ++corner) {
    float start = kPi + corner * kPi / 2;
    for (int i = 0; i <= steps; ++i) {
      float t = start + (kPi / 2) * i / steps;
      out.push_back({centers[corner].x + std::cos(t) * radius, centers[corner].y + std::sin(t) * radius});
    }
  }
}

void SdlRenderer::CirclePath(Vec2 center, float radius, std::vector<Vec2>& out) const {
  out.clear();
  float pixelRadius = radius * Full().UniformScale();
  int steps = std::clamp(static_cast<int>(std::ceil(pixelRadius * 2 * kPi / 4)), 12, 160);
  for (int i = 0; i < steps; ++i) {
    float t = 2 * kPi * i / steps;
    out.push_back({center.x + std::cos(t) * radius, center.y + std::sin(t) * radius});
  }
}

void SdlRenderer::Submit(const SDL_Vertex* v, int count, const int* indices, int indexCount) {
  if (count == 0) return;
  if (paintSurface_ && targets_.empty()) {
    // Painting a picture: the same pixels as SDL's software fill, straight into the picture (see
    // BlendTriangles), after whatever SDL holds queued for it.
    SDL_RenderFlush(renderer_);
    FillArea area{0, 0, paintSurface_->w, paintSurface_->h};
    if (!clips_.empty() && clips_.back().on) {
      const PixelClip& c = clips_.back();
      if (c.w <= 0 || c.h <= 0) return;  // (SDL draws nothing there either, see ApplyClip)
      area = {c.x, c.y, c.x + c.w, c.y + c.h};
    }
    BlendTriangles(paintSurface_, area, v, indices, indexCount);
    ++drawCalls_;
    return;
  }
  if (!Recording()) {
    SDL_RenderGeometry(renderer_, nullptr, v, count, indices, indexCount);
    ++drawCalls_;
    return;
  }
  Op op;
  op.kind = Op::Kind::Geometry;
  op.vertexStart = static_cast<std::uint32_t>(frameVertices_.size());
  op.vertexCount = static_cast<std::uint32_t>(count);
  op.indexStart = static_cast<std::uint32_t>(frameIndices_.size());
  op.indexCount = static_cast<std::uint32_t>(indexCount);
  frameVertices_.insert(frameVertices_.end(), v, v + count);
  frameIndices_.insert(frameIndices_.end(), indices, indices + indexCount);
  ops_.push_back(std::move(op));
}

void SdlRenderer::FillPath(const std::vector<Vec2>& local, const Color& c, const std::vector<Color>* colors) {
  ToPixelPath(Full(), local, pixels_, kept_);
  const std::size_t n = pixels_.size();
  if (n < 3) return;
  float x0, y0, x1, y1;
  BoxOf(pixels_, &x0, &y0, &x1, &y1);
  if (OutOfReach(x0, y0, x1, y1, kRimReach)) return;
  // Signed area tells the winding, so that the rim is pushed outwards for either.
  float area = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2& p = pixels_[i];
    const Vec2& q = pixels_[(i + 1) % n];
    area += p.x * q.y - q.x * p.y;
  }
  if (std::fabs(area) < 1e-4f) return;
  const float outward = area > 0 ? 1.0f : -1.0f;
  normals_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    Vec2 prev = pixels_[(i + n - 1) % n], cur = pixels_[i], next = pixels_[(i + 1) % n];
    Vec2 e0 = Normalized(cur - prev), e1 = Normalized(next - cur);
    Vec2 n0{e0.y * outward, -e0.x * outward}, n1{e1.y * outward, -e1.x * outward};
    Vec2 avg = Normalized(n0 + n1);
    float cosHalf = avg.x * n1.x + avg.y * n1.y;
    float miter = cosHalf > 0.25f ? 1.0f / cosHalf : 4.0f;
    normals_[i] = avg * miter;
  }
  verts_.clear();
  indices_.clear();
  const float half = 0.5f;
  for (std::size_t i = 0; i < n; ++i) {
    Color col = (colors ? (*colors)[kept_[i]] : c) * tint_;
    SDL_Color sc = ToSdl(col);
    SDL_Color edge = sc;
    edge.a = 0;
    Vec2 in = pixels_[i] - normals_[i] * half;
    Vec2 out = pixels_[i] + normals_[i] * half;
    verts_.push_back({{in.x, in.y}, sc, {0, 0}});
    verts_.push_back({{out.x, out.y}, edge, {0, 0}});
  }
  // The inside, in triangles that each span only the rows between two outline points, top to bottom: SDL's
  // software renderer blends a triangle through a surface of its bounds, so a fan from one corner (every
  // triangle as large as the shape) costs the shape's area once per triangle, these about twice in all.
  // Every second one goes first: SDL takes two triangles in a row that share a side and make an upright
  // rectangle for a rectangle fill, whose edges do not meet the triangles' edges the way theirs do.
  std::size_t top = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (pixels_[i].y < pixels_[top].y) top = i;
  }
  const std::size_t insideStart = indices_.size();
  std::size_t u = top, v = (top + 1) % n;  // the last points taken going back and going on from the top
  for (std::size_t left = n - 2; left > 0; --left) {
    const std::size_t back = (u + n - 1) % n, on = (v + 1) % n;
    const bool goBack = left > 1 && pixels_[back].y < pixels_[on].y;
    const std::size_t next = goBack ? back : on;
    indices_.insert(indices_.end(),
                    {static_cast<int>(2 * u), static_cast<int>(2 * v), static_cast<int>(2 * next)});
    (goBack ? u : v) = next;
  }
  const std::size_t triangles = (indices_.size() - insideStart) / 3;
  zigzag_.assign(indices_.begin() + static_cast<std::ptrdiff_t>(insideStart), indices_.end());
  indices_.resize(insideStart);
  for (int parity = 0; parity < 2; ++parity) {
    for (std::size_t t = static_cast<std::size_t>(parity); t < triangles; t += 2)
      indices_.insert(indices_.end(), zigzag_.begin() + static_cast<std::ptrdiff_t>(3 * t),
                      zigzag_.begin() + static_cast<std::ptrdiff_t>(3 * t + 3));
  }
  for (std::size_t i = 0; i < n; ++i) {
    int a = static_cast<int>(2 * i), b = static_cast<int>(2 * ((i + 1) % n));
    indices_.insert(indices_.end(), {a, a + 1, b + 1, a, b + 1, b});
  }
  Submit(verts_.data(), static_cast<int>(verts_.size()), indices_.data(), static_cast<int>(indices_.size()));
}

void SdlRenderer::StrokePath(const std::vector<Vec2>& local, float width, const Color& c) {
  const Affine m = Full();
  ToPixelPath(m, local, pixels_, kept_);
  const std::size_t n = pixels_.size();
  if (n < 2) return;
  float w = width * m.UniformScale();
  float alphaScale = 1;
  if (w < 1) {
    alphaScale = std::max(w, 0.0f);
    w = 1;
  }
  float x0, y0, x1, y1;
  BoxOf(pixels_, &x0, &y0, &x1, &y1);
  // The outer rings lie w / 2 + 0.5 pixels off the path, mitred at most 4 times.
  if (OutOfReach(x0, y0, x1, y1, 4 * (w / 2 + 0.5f) + 1)) return;
  normals_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    Vec2 prev = pixels_[(i + n - 1) % n], cur = pixels_[i], next = pixels_[(i + 1) % n];
    Vec2 e0 = Normalized(cur - prev), e1 = Normalized(next - cur);
    Vec2 avg = Normalized(Vec2{e0.y + e1.y, -e0.x - e1.x});
    float cosHalf = avg.x * e1.y - avg.y * e1.x;
    float miter = cosHalf > 0.25f ? 1.0f / cosHalf : 4.0f;
    normals_[i] = avg * miter;
  }
  // Four rings across the stroke: transparent, solid, solid, transparent.
  const float offsets[4] = {-w / 2 - 0.5f, -w / 2 + 0.5f, w / 2 - 0.5f, w / 2 + 0.5f};
  Color col = c * tint_;
  col.a *= alphaScale;
  SDL_Color solid = ToSdl(col), clear = solid;
  clear.a = 0;
  verts_.clear();
  indices_.clear();
  for (std::size_t i = 0; i < n; ++i) {
    for (int k = 0; k < 4; ++k) {
      Vec2 p = pixels_[i] + normals_[i] * offsets[k];
      verts_.push_back({{p.x, p.y}, (k == 0 || k == 3) ? clear : solid, {0, 0}});
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    int a = static_cast<int>(4 * i), b = static_cast<int>(4 * ((i + 1) % n));
    for (int k = 0; k < 3; ++k) {
      indices_.insert(indices_.end(), {a + k, a + k + 1, b + k + 1, a + k, b + k + 1, b + k});
    }
  }
  Submit(verts_.data(), static_cast<int>(verts_.size()), indices_.data(), static_cast<int>(indices_.size()));
}

// --- shapes: each is first offered to the cache, keyed by its size in local units (its place comes from the
// transform) and its colours. The colours are painted in rather than applied when copying: SDL's software
// copy with a colour modulation is several times slower than a plain one ---

void SdlRenderer::FillRoundedRect(const Rect& r, float radius, const Color& c) {
  if (r.w <= 0 || r.h <= 0) return;
  radius = std::clamp(radius, 0.0f, std::min(r.w, r.h) / 2);
  if (radius <= 0 && TryStrip(r, c, c)) return;
  if (caching_ && TryCached(
                      PaintKey(kTagFill).Add(r.w).Add(r.h).Add(radius).Add(c), r,
                      [&](Renderer& o) { o.FillRoundedRect(r, radius, c); }, tint_))
    return;
  RoundedRectPath(r, radius, path_);
  FillPath(path_, c);
}

void SdlRenderer::FillRoundedRectGradient(const Rect& r, float radius, const Color& top,
                                          const Color& bottom) {
  if (r.w <= 0 || r.h <= 0) return;
  radius = std::clamp(radius, 0.0f, std::min(r.w, r.h) / 2);
  if (radius <= 0 && TryStrip(r, top, bottom)) return;
  if (caching_ && TryCached(
                      PaintKey(kTagGradient).Add(r.w).Add(r.h).Add(radius).Add(top).Add(bottom), r,
                      [&](Renderer& o) { o.FillRoundedRectGradient(r, radius, top, bottom); }, tint_))
    return;
  RoundedRectPath(r, radius, path_);
  // A gradient across a fan from one corner would smear; split the shape into horizontal bands instead,
  // by giving each outline point its own colour and fanning from the centre.
  colors_.resize(path_.size());
  for (std::size_t i = 0; i < path_.size(); ++i) colors_[i] = Mix(top, bottom, (path_[i].y - r.y) / r.h);
  FillPath(path_, top, &colors_);
}

void SdlRenderer::StrokeRoundedRect(const Rect& r, float radius, float width, const Color& c) {
  if (r.w <= 0 || r.h <= 0 || width <= 0) return;
  if (caching_ && TryCached(
                      PaintKey(kTagStroke).Add(r.w).Add(r.h).Add(radius).Add(width).Add(c), r,
                      [&](Renderer& o) { o.StrokeRoundedRect(r, radius, width, c); }, tint_))
    return;
  Rect inner{r.x + width / 2, r.y + width / 2, r.w - width, r.h - width};
  RoundedRectPath(inner, std::max(radius - width / 2, 0.0f), path_);
  StrokePath(path_, width, c);
}

void SdlRenderer::FillCircle(Vec2 center, float radius, const Color& c) {
  if (radius <= 0) return;
  if (caching_ && TryCached(
                      PaintKey(kTagCircle).Add(radius).Add(c),
                      {center.x - radius, center.y - radius, 2 * radius, 2 * radius},
                      [&](Renderer& o) { o.FillCircle(center, radius, c); }, tint_))
    return;
  CirclePath(center, radius, path_);
  FillPath(path_, c);
}

void SdlRenderer::StrokeCircle(Vec2 center, float radius, float width, const Color& c) {
  if (radius <= 0 || width <= 0) return;
  if (caching_ && TryCached(
                      PaintKey(kTagStrokeCircle).Add(radius).Add(width).Add(c),
                      {center.x - radius, center.y - radius, 2 * radius, 2 * radius},
                      [&](Renderer& o) { o.StrokeCircle(center, radius, width, c); }, tint_))
    return;
  CirclePath(center, radius - width / 2, path_);
  StrokePath(path_, width, c);
}

void SdlRenderer::FillRadialGradient(Vec2 center, float radius, const Color& inner, const Color& outer) {
  if (radius <= 0) return;
  if (caching_ && TryCached(
                      PaintKey(kTagRadial).Add(radius).Add(inner).Add(outer),
                      {center.x - radius, center.y - radius, 2 * radius, 2 * radius},
                      [&](Renderer& o) { o.FillRadialGradient(center, radius, inner, outer); }, tint_))
    return;
  if (OutOfReach({center.x - radius, center.y - radius, 2 * radius, 2 * radius}, 1)) return;
  CirclePath(center, radius, path_);
  const Affine m = Full();
  const std::size_t n = path_.size();
  verts_.clear();
  indices_.clear();
  Vec2 pc = m.Apply(center);
  verts_.push_back({{pc.x, pc.y}, ToSdl(inner * tint_), {0, 0}});
  SDL_Color rim = ToSdl(outer * tint_);
  for (std::size_t i = 0; i < n; ++i) {
    Vec2 p = m.Apply(path_[i]);
    verts_.push_back({{p.x, p.y}, rim, {0, 0}});
  }
  for (std::size_t i = 0; i < n; ++i) {
    indices_.insert(indices_.end(), {0, static_cast<int>(1 + i), static_cast<int>(1 + (i + 1) % n)});
  }
  Submit(verts_.data(), static_cast<int>(verts_.size()), indices_.data(), static_cast<int>(indices_.size()));
}

void SdlRenderer::DrawLine(Vec2 a, Vec2 b, float width, const Color& c) {
  Vec2 d = Normalized(b - a);
  if (d.x == 0 && d.y == 0) return;
  Vec2 n{-d.y * width / 2, d.x * width / 2};
  path_.assign({a + n, b + n, b - n, a - n});
  FillPath(path_, c);
}

void SdlRenderer::FillConvexPolygon(std::span<const Vec2> points, const Color& c) {
  path_.assign(points.begin(), points.end());
  FillPath(path_, c);
}

void SdlRenderer::DrawTexture(const Texture& texture, const Rect& src, const Rect& dst,
                              const QuadOptions& options) {
  if (!texture.Raw() || dst.w == 0 || dst.h == 0) return;
  Color tint = options.tint * tint_;
  if (tint.a <= 0) return;
  const int s[4] = {src.w > 0 && src.h > 0 ? static_cast<int>(src.x) : 0,
                    src.w > 0 && src.h > 0 ? static_cast<int>(src.y) : 0,
                    src.w > 0 && src.h > 0 ? static_cast<int>(src.w) : texture.Width(),
                    src.w > 0 && src.h > 0 ? static_cast<int>(src.h) : texture.Height()};
  // The quad's own rotation and scale about its centre, then the node transform and the view.
  Vec2 c = dst.Center();
  Affine m = Full() * Affine::Translate(c) * Affine::Rotate(options.rotation) * Affine::Scale(options.scale) *
             Affine::Translate({-c.x, -c.y});
  // Decompose into a scale and a rotation (a shear is not expected from the node tree).
  float sx = PixelLength(m.a, m.b);
  float sy = PixelLength(m.c, m.d);
  float det = m.a * m.d - m.b * m.c;
  if (sx < 1e-6f || sy < 1e-6f) return;
  float angle = std::atan2(m.b, m.a) * 180.0f / kPi;
  int flip = SDL_FLIP_NONE;
  if (det < 0) {
    sy = -sy;
    flip = SDL_FLIP_VERTICAL;
  }
  Vec2 centerPx = m.Apply(c);
  float w = dst.w * sx, h = dst.h * std::fabs(sy);
  bool flipX = dst.w < 0;
  if (flipX) flip ^= SDL_FLIP_HORIZONTAL;
  w = std::fabs(w);
  const float d[4] = {centerPx.x - w / 2, centerPx.y - h / 2, w, h};
  // Turned about its centre, the quad stays inside the circle through its corners.
  const float reach = std::fabs(angle) < 1e-3f ? 0 : (std::hypot(w, h) - std::min(w, h)) / 2;
  if (OutOfReach(d[0], d[1], d[0] + w, d[1] + h, reach + 1)) return;
  // The list keeps the texture alive until the frame is drawn and compared; a texture that is not shared
  // cannot be kept, so it is drawn at once.
  TexturePtr held = std::const_pointer_cast<Texture>(texture.weak_from_this().lock());
  if (!held) {
    if (Recording()) StopRecording();
    held = TexturePtr(TexturePtr{}, const_cast<Texture*>(&texture));  // non-owning, used right away
  }
  Copy(held, s, d, tint, std::fabs(angle) < 1e-3f ? 0.0f : angle, flip);
}

void SdlRenderer::Copy(const TexturePtr& texture, const int (&src)[4], const float (&dst)[4],
                       const Color& modulate, float angle, int flip) {
  Op op;
  op.kind = Op::Kind::Copy;
  op.texture = texture;
  op.textureId = texture->Id();
  op.textureVersion = texture->Version();
  std::copy(std::begin(src), std::end(src), op.rect);
  std::copy(std::begin(dst), std::end(dst), op.dst);
  op.color[0] = modulate.R8();
  op.color[1] = modulate.G8();
  op.color[2] = modulate.B8();
  op.color[3] = modulate.A8();
  op.angle = angle;
  op.flip = flip;
  op.opaque = !texture->Blending() && op.color[3] == 255;
  // Where the copy paints every pixel over: its opaque part, upright, unmirrored and at full alpha, kept a
  // pixel or two off the edges for the rounding and filtering of a scaled copy.
  const TextureArea whole{0, 0, texture->Width(), texture->Height()};
  const TextureArea& area = texture->Blending() ? texture->OpaqueArea() : whole;
  if (angle == 0 && flip == SDL_FLIP_NONE && op.color[3] == 255 && !area.Empty() && src[2] > 0 &&
      src[3] > 0) {
    const float kx = dst[2] / static_cast<float>(src[2]), ky = dst[3] / static_cast<float>(src[3]);
    const int ax0 = std::max(area.x, src[0]), ay0 = std::max(area.y, src[1]);
    const int ax1 = std::min(area.x + area.w, src[0] + src[2]),
              ay1 = std::min(area.y + area.h, src[1] + src[3]);
    const float margin = 1 + std::ceil(std::max(kx, ky));
    if (ax1 > ax0 && ay1 > ay0 && kx > 0 && ky > 0) {
      op.cover[0] = static_cast<int>(std::ceil(dst[0] + (ax0 - src[0]) * kx + margin));
      op.cover[1] = static_cast<int>(std::ceil(dst[1] + (ay0 - src[1]) * ky + margin));
      op.cover[2] = static_cast<int>(std::floor(dst[0] + (ax1 - src[0]) * kx - margin));
      op.cover[3] = static_cast<int>(std::floor(dst[1] + (ay1 - src[1]) * ky - margin));
    }
  }
  Emit(std::move(op));
}

void SdlRenderer::ApplyClip() {
  reachKnown_ = false;  // every change of clip or target comes here
  Op op;
  op.kind = Op::Kind::Clip;
  if (!clips_.empty() && clips_.back().on) {
    const PixelClip& c = clips_.back();
    op.clipOn = true;
    op.rect[0] = c.x;
    op.rect[1] = c.y;
    op.rect[2] = std::max(c.w, 0);
    op.rect[3] = std::max(c.h, 0);
    if (op.rect[2] == 0 || op.rect[3] == 0) {
      // SDL treats an empty clip rectangle as "no clip"; a one-pixel clip off the target draws nothing.
      op.rect[0] = op.rect[1] = -2;
      op.rect[2] = op.rect[3] = 1;
    }
  }
  // Consecutive clip changes collapse into the last one.
  if (Recording() && !ops_.empty() && ops_.back().kind == Op::Kind::Clip) {
    ops_.back() = std::move(op);
    return;
  }
  Emit(std::move(op));
}

void SdlRenderer::PushClip(const Rect& r) {
  Rect px = TransformBounds(Full(), r);
  PixelClip c;
  c.on = true;
  c.x = static_cast<int>(std::floor(px.x));
  c.y = static_cast<int>(std::floor(px.y));
  c.w = static_cast<int>(std::ceil(px.Right())) - c.x;
  c.h = static_cast<int>(std::ceil(px.Bottom())) - c.y;
  if (!clips_.empty() && clips_.back().on) {
    const PixelClip& o = clips_.back();
    int x0 = std::max(c.x, o.x), y0 = std::max(c.y, o.y);
    int x1 = std::min(c.x + c.w, o.x + o.w), y1 = std::min(c.y + c.h, o.y + o.h);
    c = {true, x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
  }
  clips_.push_back(c);
  ApplyClip();
}

void SdlRenderer::PopClip() {
  if (clips_.empty()) {
    LogWarn("SdlRenderer::PopClip without a matching PushClip");
    return;
  }
  clips_.pop_back();
  ApplyClip();
}

namespace {

// A new target texture of `width` x `height`, cleared to transparent; null (logged) on failure.
SDL_Texture* NewClearTarget(SDL_Renderer* renderer, int width, int height) {
  SDL_Texture* t =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
  if (!t) {
    LogWarn("could not create a {}x{} render target: {}", width, height, SDL_GetError());
    return nullptr;
  }
  SDL_Texture* previous = SDL_GetRenderTarget(renderer);
  SDL_SetRenderTarget(renderer, t);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
  SDL_RenderClear(renderer);
  SDL_SetRenderTarget(renderer, previous);
  return t;
}

}  // namespace

TexturePtr SdlRenderer::CreateTarget(int width, int height) {
  SDL_Texture* t = NewClearTarget(renderer_, width, height);
  if (!t) return nullptr;
  auto texture = std::make_shared<Texture>(t);
  texture->SetRestore(Texture::Restore::kTarget);
  return Track(std::move(texture));
}

bool SdlRenderer::Referenced(const TexturePtr& texture) const {
  return std::any_of(ops_.begin(), ops_.end(), [&](const Op& op) { return op.texture == texture; });
}

void SdlRenderer::PushTarget(const TexturePtr& target, float pixelsPerUnit) {
  PushTargetAs(target, pixelsPerUnit, false);
}

void SdlRenderer::PushKeptTarget(const TexturePtr& target, float pixelsPerUnit) {
  if (!target || !targets_.empty()) return PushTargetAs(target, pixelsPerUnit, false);
  // A fresh target only: a list that shows the target's old picture (this frame's, the one waiting to be
  // drawn, a kept one) must not see the new one.
  const std::uint64_t id = target->Id();
  auto shows = [id](const std::vector<Op>& ops) {
    return std::any_of(ops.begin(), ops.end(), [id](const Op& op) { return op.textureId == id; });
  };
  const bool shown = shows(ops_) || (pending_ && shows(lastOps_)) ||
                     std::any_of(unpainted_.begin(), unpainted_.end(),
                                 [&](const KeptList& k) { return k.id == id || shows(k.ops); });
  PushTargetAs(target, pixelsPerUnit, !shown);
}

void SdlRenderer::PushTargetAs(const TexturePtr& target, float pixelsPerUnit, bool keep) {
  // A target is drawn into at once. The frame list so far goes first, in order; with deferred frames the
  // list goes on being recorded around the target unless it already shows the target's old picture. A kept
  // target's list so far is drawn into it first, and what it holds is drawn at once from here on.
  if (Recording() && (!targets_.empty() || !deferFrames_ || Referenced(target))) StopRecording();
  // Kept lists that show the target's old picture are drawn before it changes.
  if (target && !unpainted_.empty()) DrawKeptOf(target->Id());
  if (target) {
    target->MarkChanged();
    target->SetContentsLost(false);
  }
  targets_.push_back({target, view_, clips_});
  if (keep) {
    TargetState& state = targets_.back();
    state.ownList = state.keeps = true;
    std::swap(ops_, state.outerOps);
    std::swap(frameVertices_, state.outerVertices);
    std::swap(frameIndices_, state.outerIndices);
  }
  SDL_SetRenderTarget(renderer_, target ? target->Raw() : nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  view_ = Affine::Scale({pixelsPerUnit, pixelsPerUnit});
  clips_.clear();
  ApplyClip();
}

void SdlRenderer::PopTarget() {
  if (targets_.empty()) {
    LogWarn("SdlRenderer::PopTarget without a matching PushTarget");
    return;
  }
  TargetState state = std::move(targets_.back());
  targets_.pop_back();
  SDL_SetRenderTarget(renderer_,
                      targets_.empty() || !targets_.back().target ? nullptr : targets_.back().target->Raw());
  view_ = state.view;
  clips_ = std::move(state.clips);
  if (state.ownList) {
    std::erase_if(unpainted_, [](const KeptList& k) { return k.target.expired(); });
    if (state.keeps && !ops_.empty())
      unpainted_.push_back({state.target, state.target->Id(), std::move(ops_), std::move(frameVertices_),
                            std::move(frameIndices_)});
    ops_ = std::move(state.outerOps);
    frameVertices_ = std::move(state.outerVertices);
    frameIndices_ = std::move(state.outerIndices);
  }
  ApplyClip();
}

void SdlRenderer::DrawKept(std::size_t index) {
  KeptList kept = std::move(unpainted_[index]);
  unpainted_.erase(unpainted_.begin() + static_cast<std::ptrdiff_t>(index));
  TexturePtr target = kept.target.lock();
  if (!target || !target->Raw()) return;
  SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
  SDL_Rect clip;
  SDL_RenderGetClipRect(renderer_, &clip);
  const bool clipped = SDL_RenderIsClipEnabled(renderer_) == SDL_TRUE;
  SDL_BlendMode blend;
  SDL_GetRenderDrawBlendMode(renderer_, &blend);
  SDL_SetRenderTarget(renderer_, target->Raw());
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_RenderSetClipRect(renderer_, nullptr);
  // (A picture the list shows that is itself kept is drawn first, by Execute.)
  for (const Op& op : kept.ops) Execute(op, kept.vertices.data(), kept.indices.data());
  SDL_SetRenderTarget(renderer_, previous);
  SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, blend);
}

void SdlRenderer::DrawKeptOf(std::uint64_t id) {
  for (std::size_t i = 0; i < unpainted_.size();) {
    const KeptList& k = unpainted_[i];
    if (k.id == id ||
        std::any_of(k.ops.begin(), k.ops.end(), [&](const Op& op) { return op.textureId == id; })) {
      DrawKept(i);
      i = 0;  // drawing it may have drawn others
    } else {
      ++i;
    }
  }
}

TexturePtr SdlRenderer::MakeTexture(SDL_Surface* surface, Texture::Restore kind,
                                    std::function<SurfacePtr()> remake) {
  if (!surface) return nullptr;
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, surface);
  if (!t) {
    LogWarn("could not create a texture: {}", SDL_GetError());
    return nullptr;
  }
  auto texture = std::make_shared<Texture>(t);
  if (kind == Texture::Restore::kPixels) {
    SurfacePtr copy(SDL_DuplicateSurface(surface));
    if (!copy) {
      LogWarn("could not keep a texture's pixels ({}); it stays empty after a device reset", SDL_GetError());
      kind = Texture::Restore::kByOwner;
    }
    texture->SetRestore(kind, std::move(copy));
  } else {
    texture->SetRestore(kind, nullptr, std::move(remake));
  }
  return Track(std::move(texture));
}

TexturePtr SdlRenderer::CreateTexture(SDL_Surface* surface) {
  return MakeTexture(surface, keepsPixels_ ? Texture::Restore::kPixels : Texture::Restore::kByOwner);
}

TexturePtr SdlRenderer::CreateVolatileTexture(SDL_Surface* surface) {
  return MakeTexture(surface, Texture::Restore::kByOwner);
}

TexturePtr SdlRenderer::CreateLastingTexture(SDL_Surface* surface, std::function<SurfacePtr()> remake) {
  if (!remake) return CreateTexture(surface);
  return MakeTexture(surface, Texture::Restore::kRemake, std::move(remake));
}

TexturePtr SdlRenderer::Track(TexturePtr texture) {
  if (live_.size() >= sweepAt_) {
    SweepLive();
    sweepAt_ = std::max<std::size_t>(64, 2 * live_.size());
  }
  live_.push_back(texture);
  return texture;
}

void SdlRenderer::SweepLive() {
  std::erase_if(live_, [](const std::weak_ptr<Texture>& t) { return t.expired(); });
}

std::size_t SdlRenderer::LiveTextures() {
  SweepLive();
  return live_.size();
}

void SdlRenderer::ReleaseTextures() {
  cache_.Clear();
  unpainted_.clear();
  ops_.clear();
  lastOps_.clear();
  lastValid_ = false;
  pending_ = false;
  targets_.clear();
  for (const std::weak_ptr<Texture>& weak : live_) {
    if (TexturePtr texture = weak.lock()) texture->Replace(nullptr);
  }
  live_.clear();
}

void SdlRenderer::Rebind(SDL_Renderer* renderer) {
  renderer_ = renderer;
  reachKnown_ = false;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  DeviceReset();
}

void SdlRenderer::DrawExternal(FunctionRef<void(SDL_Renderer*)> draw) {
  if (Recording()) StopRecording();
  SDL_Rect viewport, clip;
  SDL_RenderGetViewport(renderer_, &viewport);
  SDL_RenderGetClipRect(renderer_, &clip);
  const bool clipped = SDL_RenderIsClipEnabled(renderer_) == SDL_TRUE;
  Uint8 color[4];
  SDL_GetRenderDrawColor(renderer_, &color[0], &color[1], &color[2], &color[3]);
  SDL_BlendMode blend;
  SDL_GetRenderDrawBlendMode(renderer_, &blend);
  draw(renderer_);
  SDL_RenderSetViewport(renderer_, &viewport);
  SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
  SDL_SetRenderDrawColor(renderer_, color[0], color[1], color[2], color[3]);
  SDL_SetRenderDrawBlendMode(renderer_, blend);
}

void SdlRenderer::DeviceReset() {
  ++deviceGeneration_;
  cache_.Clear();
  // The last frame's list names textures that are gone: the next frame is drawn in full. Kept targets not
  // drawn yet are cleared like every target.
  lastValid_ = false;
  unpainted_.clear();
  lastOps_.clear();
  pending_ = false;
  SweepLive();
  int remade = 0, cleared = 0, failed = 0;
  for (const std::weak_ptr<Texture>& weak : live_) {
    TexturePtr texture = weak.lock();
    if (!texture) continue;
    SDL_Texture* fresh = nullptr;
    switch (texture->RestoreKind()) {
      case Texture::Restore::kByOwner:
        break;  // its owner makes a new one on its next draw
      case Texture::Restore::kPixels:
        if (SDL_Surface* pixels = texture->KeptPixels())
          fresh = SDL_CreateTextureFromSurface(renderer_, pixels);
        failed += fresh == nullptr;
        break;
      case Texture::Restore::kRemake:
        if (SurfacePtr pixels = texture->Remake()) {
          fresh = SDL_CreateTextureFromSurface(renderer_, pixels.get());
          failed += fresh == nullptr;
        }
        break;
      case Texture::Restore::kTarget: {
        const int w = texture->Width(), h = texture->Height();
        fresh = w > 0 && h > 0 ? NewClearTarget(renderer_, w, h) : nullptr;
        texture->SetContentsLost(true);
        ++cleared;
        break;
      }
    }
    remade += fresh != nullptr && texture->RestoreKind() != Texture::Restore::kTarget;
    texture->Replace(fresh);
  }
  if (failed > 0)
    LogWarn("{} textures could not be made again after a device reset: {}", failed, SDL_GetError());
  LogInfo("render device reset: {} textures made again, {} render targets cleared", remade, cleared);
}

void SdlRenderer::TargetsReset() {
  lastValid_ = false;
  unpainted_.clear();
  lastOps_.clear();
  pending_ = false;
  SweepLive();
  SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
  for (const std::weak_ptr<Texture>& weak : live_) {
    TexturePtr texture = weak.lock();
    if (!texture || texture->RestoreKind() != Texture::Restore::kTarget || !texture->Raw()) continue;
    SDL_SetRenderTarget(renderer_, texture->Raw());
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    texture->SetContentsLost(true);
    texture->MarkChanged();
  }
  SDL_SetRenderTarget(renderer_, previous);
}

void SdlRenderer::SimulateDeviceReset() {
  SweepLive();
  // What the device takes: every SDL texture and the pixels in it. Targets keep theirs until DeviceReset
  // makes them again at their size, which drops what was drawn into them just the same.
  for (const std::weak_ptr<Texture>& weak : live_) {
    TexturePtr texture = weak.lock();
    if (texture && texture->RestoreKind() != Texture::Restore::kTarget) texture->Replace(nullptr);
  }
  DeviceReset();
}

// --- cached pictures ---

void SdlRenderer::DrawCached(const PaintKey& key, const Rect& bounds, FunctionRef<void(Renderer&)> paint) {
  // All of it lies inside `bounds`: a group out of reach is neither looked up nor drawn.
  if (OutOfReach(bounds, kPicturePad)) return;
  if (caching_ && tint_.a >= 1 && TryCached(key, bounds, paint, tint_)) return;
  // A see-through group looks as if drawn layer by layer (each layer showing the ones beneath): its picture
  // is painted with the tint on every layer, and is a picture of its own for each tint.
  if (caching_ && tint_.a < 1 && key.Words().size() < PaintKey::kCapacity) {
    PaintKey tinted = key;
    tinted.Add(tint_);
    if (TryCached(tinted, bounds, paint, Color::White(), tint_)) return;
  }
  paint(*this);
}

bool SdlRenderer::TryCached(const PaintKey& key, const Rect& bounds, FunctionRef<void(Renderer&)> paint,
                            const Color& modulate, const Color& paintTint) {
  if (bounds.w <= 0 || bounds.h <= 0) return false;
  // Out of reach as a picture or as a mesh (whose rim may lie a little further out): nothing to draw.
  if (OutOfReach(bounds, std::max<float>(kPicturePad, kRimReach))) return true;
  // Only an upright, unmirrored, evenly scaled transform keeps a picture true to the mesh.
  const Affine m = Full();
  const float scale = m.a;
  if (scale <= 1e-4f || std::fabs(m.b) > 1e-4f * scale || std::fabs(m.c) > 1e-4f * scale ||
      std::fabs(m.d - scale) > 1e-4f * scale) {
    return false;
  }
  if (bounds.w * scale > kMaxPictureSide || bounds.h * scale > kMaxPictureSide) return false;
  if (modulate.a <= 0) return true;  // nothing to see

  const Vec2 corner = m.Apply({bounds.x, bounds.y});
  const auto qx = static_cast<std::int64_t>(std::lround(corner.x * kPhaseSteps));
  const auto qy = static_cast<std::int64_t>(std::lround(corner.y * kPhaseSteps));
  const std::int64_t pixelX = qx >= 0 ? qx / kPhaseSteps : -((-qx + kPhaseSteps - 1) / kPhaseSteps);
  const std::int64_t pixelY = qy >= 0 ? qy / kPhaseSteps : -((-qy + kPhaseSteps - 1) / kPhaseSteps);
  const int phaseX = static_cast<int>(qx - pixelX * kPhaseSteps);
  const int phaseY = static_cast<int>(qy - pixelY * kPhaseSteps);
  const auto scaleStep = static_cast<std::int32_t>(std::lround(scale * kScaleSteps));
  const PictureCache::Key full = PictureCache::Make(key, scaleStep, phaseX, phaseY);

  const PictureCache::Picture* picture = cache_.Find(full, frame_);
  // Asked for on an earlier frame too: a shape at rest, worth its picture. A frame paints pictures up to
  // its budget (the first one whatever its size); the rest wait for the frames after it, meanwhile drawn
  // as below, so that a screen full of new shapes does not stall one frame.
  const float paintCost = (bounds.w * scale + 2 * kPicturePad + 1) * (bounds.h * scale + 2 * kPicturePad + 1) +
                          kPaintOverheadPixels;
  // (Every miss is noted, within the budget or not, so that a shape at rest stays due until it is painted.)
  if (!picture && cache_.NoteMiss(full, frame_) &&
      (paintedThisFrame_ == 0 || paintedThisFrame_ + paintCost <= kPaintBudgetPixels)) {
    paintedThisFrame_ += paintCost;
    const float exact = static_cast<float>(scaleStep) / kScaleSteps;
    const float fx = static_cast<float>(phaseX) / kPhaseSteps, fy = static_cast<float>(phaseY) / kPhaseSteps;
    TexturePtr texture = Paint(bounds, exact, fx, fy, paintTint, paint);
    if (!texture) return false;
    cache_.Insert(full, key, {texture, exact, kPicturePad + fx, kPicturePad + fy, frame_});
    picture = cache_.Find(full, frame_);
  }
  if (picture) {
    const int src[4] = {0, 0, picture->texture->Width(), picture->texture->Height()};
    const float dst[4] = {static_cast<float>(pixelX - kPicturePad), static_cast<float>(pixelY - kPicturePad),
                          static_cast<float>(src[2]), static_cast<float>(src[3])};
    Copy(picture->texture, src, dst, modulate, 0, SDL_FLIP_NONE);
    return true;
  }
  // A size seen only this frame (a shape being scaled): the picture at another scale, stretched, serves.
  if (const PictureCache::Picture* other = cache_.FindAnyScale(key, frame_)) {
    const float k = scale / other->scale;
    const int src[4] = {0, 0, other->texture->Width(), other->texture->Height()};
    const float dst[4] = {corner.x - other->originX * k, corner.y - other->originY * k, src[2] * k,
                          src[3] * k};
    Copy(other->texture, src, dst, modulate, 0, SDL_FLIP_NONE);
    return true;
  }
  return false;
}

bool SdlRenderer::TryStrip(const Rect& r, const Color& top, const Color& bottom) {
  // (A see-through tint modulates the copy, as it does a shape's picture: a fading dim layer is no picture
  // of the whole screen.)
  if (!caching_) return false;
  const Affine m = Full();
  const float scale = m.a;
  if (scale <= 1e-4f || std::fabs(m.b) > 1e-4f * scale || std::fabs(m.c) > 1e-4f * scale ||
      std::fabs(m.d - scale) > 1e-4f * scale) {
    return false;
  }
  if (r.w * scale < kStripMinWidth || r.h * scale > kMaxPictureSide) return false;
  const Vec2 corner = m.Apply({r.x, r.y});
  const auto qy = static_cast<std::int64_t>(std::lround(corner.y * kPhaseSteps));
  const std::int64_t pixelY = qy >= 0 ? qy / kPhaseSteps : -((-qy + kPhaseSteps - 1) / kPhaseSteps);
  const int phaseY = static_cast<int>(qy - pixelY * kPhaseSteps);
  const auto scaleStep = static_cast<std::int32_t>(std::lround(scale * kScaleSteps));
  PaintKey look(kTagStrip);
  look.Add(r.h).Add(top).Add(bottom);
  const PictureCache::Key full = PictureCache::Make(look, scaleStep, 0, phaseY);
  const PictureCache::Picture* picture = cache_.Find(full, frame_);
  if (!picture) {
    // Each row's colour is the shading at its middle, its alpha how much of it the rectangle covers.
    const float fy = static_cast<float>(phaseY) / kPhaseSteps;
    const float height = r.h * static_cast<float>(scaleStep) / kScaleSteps;
    const int rows = static_cast<int>(std::ceil(height + fy)) + 2 * kPicturePad;
    SurfacePtr surface = MakeRgbaSurface(kStripWidth, rows);
    if (!surface) return false;
    for (int y = 0; y < rows; ++y) {
      const float from = static_cast<float>(y - kPicturePad) - fy;  // the row's top, from the rectangle's top
      const float cover = std::clamp(std::min(from + 1, height) - std::max(from, 0.0f), 0.0f, 1.0f);
      const Color c = Mix(top, bottom, std::clamp((from + 0.5f) / height, 0.0f, 1.0f));
      const std::uint8_t pixel[4] = {c.R8(), c.G8(), c.B8(),
                                     static_cast<std::uint8_t>(std::lround(std::clamp(c.a * cover, 0.0f, 1.0f) * 255))};
      auto* row = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
      for (int x = 0; x < kStripWidth; ++x) std::memcpy(row + 4 * x, pixel, 4);
    }
    TexturePtr texture = CreateVolatileTexture(surface.get());
    if (!texture) return false;
    cache_.Insert(full, look, {texture, scale, 0, kPicturePad + fy, frame_});
    picture = cache_.Find(full, frame_);
  }
  // The middle columns, stretched across: a strip's ends would be filtered against its transparent outside.
  const int src[4] = {1, 0, kStripWidth - 2, picture->texture->Height()};
  const float dst[4] = {corner.x, static_cast<float>(pixelY - kPicturePad), r.w * scale,
                        static_cast<float>(src[3])};
  Copy(picture->texture, src, dst, tint_, 0, SDL_FLIP_NONE);
  return true;
}

TexturePtr SdlRenderer::Paint(const Rect& bounds, float scale, float phaseX, float phaseY, const Color& tint,
                              FunctionRef<void(Renderer&)> paint) {
  const int w = static_cast<int>(std::ceil(bounds.w * scale + phaseX)) + 2 * kPicturePad;
  const int h = static_cast<int>(std::ceil(bounds.h * scale + phaseY)) + 2 * kPicturePad;
  SurfacePtr surface = MakeRgbaSurface(w, h);
  if (!surface) return nullptr;
  SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface.get());
  if (!software) {
    LogWarn("could not paint a {}x{} picture: {}", w, h, SDL_GetError());
    return nullptr;
  }
  {
    // The same meshes as a direct draw, on a software renderer of their own.
    SdlRenderer painter(software);
    painter.caching_ = false;
    painter.keepsPixels_ = false;
    painter.paintSurface_ = surface.get();
    painter.SetView(1, {0, 0});
    painter.SetTransform(Affine::Translate({kPicturePad + phaseX, kPicturePad + phaseY}) *
                         Affine::Scale({scale, scale}) * Affine::Translate({-bounds.x, -bounds.y}));
    painter.SetTint(tint);
    paint(painter);
  }
  SDL_RenderFlush(software);
  SDL_DestroyRenderer(software);
  Unpremultiply(surface.get());
  // Kept pictures are dropped and painted again after a device reset.
  TexturePtr texture = CreateVolatileTexture(surface.get());
  if (texture) texture->SetOpaqueArea(OpaqueInterior(surface.get()));
  return texture;
}

// --- the frame list ---

void SdlRenderer::Emit(Op op) {
  if (Recording()) {
    ops_.push_back(std::move(op));
  } else {
    Execute(op, nullptr, nullptr);
  }
}

void SdlRenderer::Execute(const Op& op, const SDL_Vertex* vertices, const int* indices) {
  switch (op.kind) {
    case Op::Kind::Clear:
      SDL_RenderSetClipRect(renderer_, nullptr);
      SDL_SetRenderDrawColor(renderer_, op.color[0], op.color[1], op.color[2], op.color[3]);
      SDL_RenderClear(renderer_);
      break;
    case Op::Kind::Clip:
      if (op.clipOn) {
        SDL_Rect r{op.rect[0], op.rect[1], op.rect[2], op.rect[3]};
        SDL_RenderSetClipRect(renderer_, &r);
      } else {
        SDL_RenderSetClipRect(renderer_, nullptr);
      }
      return;  // not a draw call
    case Op::Kind::Geometry:
      SDL_RenderGeometry(renderer_, nullptr, vertices + op.vertexStart, static_cast<int>(op.vertexCount),
                         indices + op.indexStart, static_cast<int>(op.indexCount));
      break;
    case Op::Kind::Copy: {
      if (!unpainted_.empty()) {
        for (std::size_t i = 0; i < unpainted_.size(); ++i) {
          if (unpainted_[i].id == op.textureId) {
            DrawKept(i);
            break;
          }
        }
      }
      SDL_Texture* t = op.texture->Raw();
      SDL_SetTextureColorMod(t, op.color[0], op.color[1], op.color[2]);
      SDL_SetTextureAlphaMod(t, op.color[3]);
      SDL_Rect src{op.rect[0], op.rect[1], op.rect[2], op.rect[3]};
      SDL_FRect dst{op.dst[0], op.dst[1], op.dst[2], op.dst[3]};
      if (op.angle == 0 && op.flip == SDL_FLIP_NONE) {
        SDL_RenderCopyF(renderer_, t, &src, &dst);
      } else {
        SDL_RenderCopyExF(renderer_, t, &src, &dst, op.angle, nullptr,
                          static_cast<SDL_RendererFlip>(op.flip));
      }
      break;
    }
  }
  ++drawCalls_;
}

void SdlRenderer::StopRecording() {
  if (!targets_.empty()) {
    // A kept target: its list so far goes into it (the SDL target is already set to it).
    TargetState& state = targets_.back();
    if (!state.keeps) return;
    state.keeps = false;
    for (const Op& op : ops_) Execute(op, frameVertices_.data(), frameIndices_.data());
    ops_.clear();
    frameVertices_.clear();
    frameIndices_.clear();
    return;
  }
  if (!recording_) return;
  recording_ = false;
  pending_ = false;  // this frame is drawn over the surface from its clear on
  for (const Op& op : ops_) Execute(op, frameVertices_.data(), frameIndices_.data());
  ops_.clear();
  frameVertices_.clear();
  frameIndices_.clear();
}

bool SdlRenderer::SameOp(const Op& a, const Op& b) {
  return a.kind == b.kind && a.clipOn == b.clipOn && a.flip == b.flip &&
         std::memcmp(a.color, b.color, sizeof a.color) == 0 && a.vertexStart == b.vertexStart &&
         a.vertexCount == b.vertexCount && a.indexStart == b.indexStart && a.indexCount == b.indexCount &&
         a.textureId == b.textureId && a.textureVersion == b.textureVersion &&
         std::memcmp(a.rect, b.rect, sizeof a.rect) == 0 && std::memcmp(a.dst, b.dst, sizeof a.dst) == 0 &&
         std::memcmp(&a.angle, &b.angle, sizeof a.angle) == 0;
}

bool SdlRenderer::CoveredByFirstCopy() const {
  // A clear that the first picture hides entirely (an opaque background) need not be drawn.
  if (ops_.empty() || ops_[0].kind != Op::Kind::Clear || !targets_.empty()) return false;
  std::size_t i = 1;
  while (i < ops_.size() && ops_[i].kind == Op::Kind::Clip && !ops_[i].clipOn) ++i;
  if (i >= ops_.size() || ops_[i].kind != Op::Kind::Copy || !ops_[i].opaque || ops_[i].angle != 0 ||
      ops_[i].flip != 0) {
    return false;
  }
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return false;
  const float* d = ops_[i].dst;
  return d[0] <= 0 && d[1] <= 0 && d[0] + d[2] >= static_cast<float>(w) &&
         d[1] + d[3] >= static_cast<float>(h);
}

SdlRenderer::PixelRect SdlRenderer::Bounds(const Op& op, const SDL_Vertex* vertices) {
  PixelRect r;
  if (op.kind == Op::Kind::Copy) {
    float x0 = op.dst[0], y0 = op.dst[1], x1 = op.dst[0] + op.dst[2], y1 = op.dst[1] + op.dst[3];
    if (op.angle != 0) {
      // Turned about its centre: inside the circle through its corners.
      const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, radius = std::hypot(op.dst[2], op.dst[3]) / 2;
      x0 = cx - radius, y0 = cy - radius, x1 = cx + radius, y1 = cy + radius;
    }
    r = {static_cast<int>(std::floor(x0)) - 1, static_cast<int>(std::floor(y0)) - 1,
         static_cast<int>(std::ceil(x1)) + 1, static_cast<int>(std::ceil(y1)) + 1};
  } else if (op.kind == Op::Kind::Geometry && op.vertexCount > 0) {
    float x0 = vertices[op.vertexStart].position.x, x1 = x0;
    float y0 = vertices[op.vertexStart].position.y, y1 = y0;
    for (std::uint32_t i = 1; i < op.vertexCount; ++i) {
      const SDL_FPoint& p = vertices[op.vertexStart + i].position;
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    r = {static_cast<int>(std::floor(x0)) - 1, static_cast<int>(std::floor(y0)) - 1,
         static_cast<int>(std::ceil(x1)) + 1, static_cast<int>(std::ceil(y1)) + 1};
  }
  return r;
}

bool SdlRenderer::SameDrawing(const Op& now, const Op& before) const {
  if (now.kind != before.kind || now.clipOn != before.clipOn || now.flip != before.flip ||
      std::memcmp(now.color, before.color, sizeof now.color) != 0 || now.vertexCount != before.vertexCount ||
      now.indexCount != before.indexCount || now.textureId != before.textureId ||
      now.textureVersion != before.textureVersion || std::memcmp(now.rect, before.rect, sizeof now.rect) != 0 ||
      std::memcmp(now.dst, before.dst, sizeof now.dst) != 0 ||
      std::memcmp(&now.angle, &before.angle, sizeof now.angle) != 0) {
    return false;
  }
  // A mesh's vertices and indices (its indices count from its first vertex), wherever the lists hold them.
  return now.kind != Op::Kind::Geometry ||
         ((now.vertexCount == 0 || std::memcmp(frameVertices_.data() + now.vertexStart,
                                               lastVertices_.data() + before.vertexStart,
                                               now.vertexCount * sizeof(SDL_Vertex)) == 0) &&
          (now.indexCount == 0 || std::memcmp(frameIndices_.data() + now.indexStart,
                                              lastIndices_.data() + before.indexStart,
                                              now.indexCount * sizeof(int)) == 0));
}

bool SdlRenderer::AddDamage(const Op& op, const SDL_Vertex* vertices, int width, int height) {
  if (op.kind == Op::Kind::Clear || op.kind == Op::Kind::Clip) return false;  // changes what follows
  const PixelRect changed = Bounds(op, vertices);
  PixelRect r{std::max(changed.x0, 0), std::max(changed.y0, 0), std::min(changed.x1, width),
              std::min(changed.y1, height)};
  if (r.Empty()) return true;
  // Merged with every rectangle it overlaps, so that no pixel is drawn over twice.
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t k = 0; k < damage_.size(); ++k) {
      if (!damage_[k].Meets(r)) continue;
      r = {std::min(r.x0, damage_[k].x0), std::min(r.y0, damage_[k].y0), std::max(r.x1, damage_[k].x1),
           std::max(r.y1, damage_[k].y1)};
      damage_.erase(damage_.begin() + static_cast<std::ptrdiff_t>(k));
      merged = true;
      break;
    }
  }
  damage_.push_back(r);
  constexpr std::size_t kMostRectangles = 24;
  return damage_.size() <= kMostRectangles;
}

bool SdlRenderer::FindDamage(int width, int height) {
  // The target holds the last frame's list drawn (whole or in part): pixels that no differing op touches
  // are the same in this frame. Two ways to find the differing ops: lists of the same length are compared
  // op by op, also where an op changed its kind or size (a crop coming to rest turns from its mesh into its
  // picture), since a pixel that no differing pair touches is drawn by the same ops in the same order in
  // both frames; otherwise the lists' common start and end are left out and everything between counts (a
  // view added or gone).
  if (!lastValid_ || !targets_.empty() || width <= 0 || height <= 0) return false;
  damage_.clear();
  if (ops_.size() == lastOps_.size()) {
    for (std::size_t i = 0; i < ops_.size(); ++i) {
      if (SameDrawing(ops_[i], lastOps_[i])) continue;
      if (!AddDamage(ops_[i], frameVertices_.data(), width, height) ||
          !AddDamage(lastOps_[i], lastVertices_.data(), width, height))
        return false;
    }
  } else {
    const std::size_t most = std::min(ops_.size(), lastOps_.size());
    std::size_t head = 0, tail = 0;
    while (head < most && SameDrawing(ops_[head], lastOps_[head])) ++head;
    while (tail < most - head &&
           SameDrawing(ops_[ops_.size() - 1 - tail], lastOps_[lastOps_.size() - 1 - tail]))
      ++tail;
    for (std::size_t i = head; i + tail < ops_.size(); ++i) {
      if (!AddDamage(ops_[i], frameVertices_.data(), width, height)) return false;
    }
    for (std::size_t i = head; i + tail < lastOps_.size(); ++i) {
      if (!AddDamage(lastOps_[i], lastVertices_.data(), width, height)) return false;
    }
  }
  std::int64_t area = 0;
  for (const PixelRect& r : damage_) area += r.Area();
  // Past half the target, drawing it whole costs about the same.
  return area * 2 <= std::int64_t{width} * height;
}

void SdlRenderer::DrawDamage(bool skipClear) {
  lastRedrawnPixels_ = 0;
  opBounds_.resize(ops_.size());
  for (std::size_t i = 0; i < ops_.size(); ++i) opBounds_[i] = Bounds(ops_[i], frameVertices_.data());
  SDL_Rect clip{};
  for (const PixelRect& d : damage_) {
    lastRedrawnPixels_ += d.Area();
    // Nothing drawn before the last copy that paints over all of the rectangle shows there (a popup's face
    // over the lobby): drawing starts with it, under no clip but the rectangle.
    std::size_t start = 0;
    bool clipCutsIn = false;
    for (std::size_t i = 0; i < ops_.size(); ++i) {
      const Op& op = ops_[i];
      if (op.kind == Op::Kind::Clip) {
        clipCutsIn = op.clipOn && (op.rect[0] > d.x0 || op.rect[1] > d.y0 || op.rect[0] + op.rect[2] < d.x1 ||
                                   op.rect[1] + op.rect[3] < d.y1);
      } else if (op.kind == Op::Kind::Copy && !clipCutsIn && op.cover[0] <= d.x0 && op.cover[1] <= d.y0 &&
                 op.cover[2] >= d.x1 && op.cover[3] >= d.y1) {
        start = i;
      }
    }
    PixelRect opClip{d};  // the list's own clip where it is on, met with the damaged rectangle
    bool visible = true;
    auto setClip = [&](const PixelRect& c) {
      visible = !c.Empty();
      clip = {c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0};
      if (visible) SDL_RenderSetClipRect(renderer_, &clip);
    };
    setClip(d);
    for (std::size_t i = start; i < ops_.size(); ++i) {
      const Op& op = ops_[i];
      switch (op.kind) {
        case Op::Kind::Clear:
          if (i == 0 && skipClear) break;
          // A clear ignores the clip: the rectangle is filled instead, without blending.
          SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
          SDL_SetRenderDrawColor(renderer_, op.color[0], op.color[1], op.color[2], op.color[3]);
          if (visible) SDL_RenderFillRect(renderer_, &clip);
          SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
          ++drawCalls_;
          break;
        case Op::Kind::Clip:
          opClip = op.clipOn ? PixelRect{std::max(d.x0, op.rect[0]), std::max(d.y0, op.rect[1]),
                                         std::min(d.x1, op.rect[0] + op.rect[2]),
                                         std::min(d.y1, op.rect[1] + op.rect[3])}
                             : d;
          setClip(opClip);
          break;
        default:
          if (visible && opBounds_[i].Meets(opClip))
            Execute(op, frameVertices_.data(), frameIndices_.data());
          break;
      }
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void SdlRenderer::BeginFrame() {
  ++frame_;
  std::erase_if(unpainted_, [](const KeptList& k) { return k.target.expired(); });
  reachKnown_ = false;
  paintedThisFrame_ = 0;
  ops_.clear();
  frameVertices_.clear();
  frameIndices_.clear();
  recording_ = true;
}

void SdlRenderer::FlushFrame() {
  if (!pending_) return;
  pending_ = false;
  for (std::size_t i = pendingSkipsClear_ ? 1 : 0; i < lastOps_.size(); ++i)
    Execute(lastOps_[i], lastVertices_.data(), lastIndices_.data());
}

bool SdlRenderer::EndFrame(bool force) {
  if (frame_ % 60 == 0) cache_.Sweep(frame_);
  if (!recording_) {
    // Part of the frame was drawn at once: there is no list to compare the next frame with.
    lastValid_ = false;
    return true;
  }
  recording_ = false;
  bool same = lastValid_ && !force && ops_.size() == lastOps_.size() &&
              frameVertices_.size() == lastVertices_.size() && frameIndices_.size() == lastIndices_.size();
  for (std::size_t i = 0; same && i < ops_.size(); ++i) same = SameOp(ops_[i], lastOps_[i]);
  // (Empty buffers may have no storage at all: memcmp is not handed their null pointers.)
  same = same &&
         (frameVertices_.empty() || std::memcmp(frameVertices_.data(), lastVertices_.data(),
                                                frameVertices_.size() * sizeof(SDL_Vertex)) == 0) &&
         (frameIndices_.empty() ||
          std::memcmp(frameIndices_.data(), lastIndices_.data(), frameIndices_.size() * sizeof(int)) == 0);
  if (same) lastRedrawnPixels_ = 0;
  if (!same && deferFrames_) {
    lastRedrawnPixels_ = 0;
    pending_ = true;
    pendingSkipsClear_ = CoveredByFirstCopy();
  } else if (!same) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (partialRedraw_ && !force && FindDamage(w, h)) {
      DrawDamage(CoveredByFirstCopy());
    } else {
      for (std::size_t i = CoveredByFirstCopy() ? 1 : 0; i < ops_.size(); ++i)
        Execute(ops_[i], frameVertices_.data(), frameIndices_.data());
      lastRedrawnPixels_ = std::int64_t{w} * h;
    }
  }
  std::swap(ops_, lastOps_);
  std::swap(frameVertices_, lastVertices_);
  std::swap(frameIndices_, lastIndices_);
  ops_.clear();
  frameVertices_.clear();
  frameIndices_.clear();
  lastValid_ = true;
  return !same;
}

}  // namespace croptangle::engine
