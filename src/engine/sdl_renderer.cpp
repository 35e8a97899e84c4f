// SdlRenderer: shapes become triangle meshes (SDL_RenderGeometry) with a one-pixel feathered rim for smooth
// edges; textures go through SDL_RenderCopyEx so that scaled pictures are filtered on every backend.
#include "engine/sdl_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/base/logging.h"

namespace croptangle::engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

SDL_Color ToSdl(const Color& c) {
  return {c.R8(), c.G8(), c.B8(), c.A8()};
}

Vec2 Normalized(Vec2 v) {
  float len = v.Length();
  return len > 1e-6f ? Vec2{v.x / len, v.y / len} : Vec2{0, 0};
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SdlRenderer::SetView(float pixelsPerUnit, Vec2 origin) {
  view_ = Affine::Translate(origin) * Affine::Scale({pixelsPerUnit, pixelsPerUnit});
}

void SdlRenderer::Clear(const Color& c) {
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, c.R8(), c.G8(), c.B8(), c.A8());
  SDL_RenderClear(renderer_);
  ApplyClip();
  ++drawCalls_;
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
  SDL_RenderGeometry(renderer_, nullptr, v, count, indices, indexCount);
  ++drawCalls_;
}

void SdlRenderer::FillPath(const std::vector<Vec2>& local, const Color& c, const std::vector<Color>* colors) {
  const std::size_t n = local.size();
  if (n < 3) return;
  const Affine m = Full();
  pixels_.resize(n);
  for (std::size_t i = 0; i < n; ++i) pixels_[i] = m.Apply(local[i]);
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
    Color col = (colors ? (*colors)[i] : c) * tint_;
    SDL_Color sc = ToSdl(col);
    SDL_Color edge = sc;
    edge.a = 0;
    Vec2 in = pixels_[i] - normals_[i] * half;
    Vec2 out = pixels_[i] + normals_[i] * half;
    verts_.push_back({{in.x, in.y}, sc, {0, 0}});
    verts_.push_back({{out.x, out.y}, edge, {0, 0}});
  }
  for (std::size_t i = 1; i + 1 < n; ++i) {
    indices_.insert(indices_.end(), {0, static_cast<int>(2 * i), static_cast<int>(2 * (i + 1))});
  }
  for (std::size_t i = 0; i < n; ++i) {
    int a = static_cast<int>(2 * i), b = static_cast<int>(2 * ((i + 1) % n));
    indices_.insert(indices_.end(), {a, a + 1, b + 1, a, b + 1, b});
  }
  Submit(verts_.data(), static_cast<int>(verts_.size()), indices_.data(), static_cast<int>(indices_.size()));
}

void SdlRenderer::StrokePath(const std::vector<Vec2>& local, float width, const Color& c) {
  const std::size_t n = local.size();
  if (n < 2) return;
  const Affine m = Full();
  float w = width * m.UniformScale();
  float alphaScale = 1;
  if (w < 1) {
    alphaScale = std::max(w, 0.0f);
    w = 1;
  }
  pixels_.resize(n);
  for (std::size_t i = 0; i < n; ++i) pixels_[i] = m.Apply(local[i]);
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

void SdlRenderer::FillRoundedRect(const Rect& r, float radius, const Color& c) {
  if (r.w <= 0 || r.h <= 0) return;
  RoundedRectPath(r, radius, path_);
  FillPath(path_, c);
}

void SdlRenderer::FillRoundedRectGradient(const Rect& r, float radius, const Color& top,
                                          const Color& bottom) {
  if (r.w <= 0 || r.h <= 0) return;
  RoundedRectPath(r, radius, path_);
  // A gradient across a fan from one corner would smear; split the shape into horizontal bands instead,
  // by giving each outline point its own colour and fanning from the centre.
  colors_.resize(path_.size());
  for (std::size_t i = 0; i < path_.size(); ++i) colors_[i] = Mix(top, bottom, (path_[i].y - r.y) / r.h);
  FillPath(path_, top, &colors_);
}

void SdlRenderer::StrokeRoundedRect(const Rect& r, float radius, float width, const Color& c) {
  if (r.w <= 0 || r.h <= 0 || width <= 0) return;
  Rect inner{r.x + width / 2, r.y + width / 2, r.w - width, r.h - width};
  RoundedRectPath(inner, std::max(radius - width / 2, 0.0f), path_);
  StrokePath(path_, width, c);
}

void SdlRenderer::FillCircle(Vec2 center, float radius, const Color& c) {
  if (radius <= 0) return;
  CirclePath(center, radius, path_);
  FillPath(path_, c);
}

void SdlRenderer::StrokeCircle(Vec2 center, float radius, float width, const Color& c) {
  if (radius <= 0 || width <= 0) return;
  CirclePath(center, radius - width / 2, path_);
  StrokePath(path_, width, c);
}

void SdlRenderer::FillRadialGradient(Vec2 center, float radius, const Color& inner, const Color& outer) {
  if (radius <= 0) return;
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
  SDL_Rect s = src.w > 0 && src.h > 0 ? SDL_Rect{static_cast<int>(src.x), static_cast<int>(src.y),
                                                 static_cast<int>(src.w), static_cast<int>(src.h)}
                                      : SDL_Rect{0, 0, texture.Width(), texture.Height()};
  // The quad's own rotation and scale about its centre, then the node transform and the view.
  Vec2 c = dst.Center();
  Affine m = Full() * Affine::Translate(c) * Affine::Rotate(options.rotation) * Affine::Scale(options.scale) *
             Affine::Translate({-c.x, -c.y});
  // Decompose into a scale and a rotation (a shear is not expected from the node tree).
  float sx = std::hypot(m.a, m.b);
  float sy = std::hypot(m.c, m.d);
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
  SDL_FRect d{centerPx.x - w / 2, centerPx.y - h / 2, w, h};
  SDL_SetTextureColorMod(texture.Raw(), tint.R8(), tint.G8(), tint.B8());
  SDL_SetTextureAlphaMod(texture.Raw(), tint.A8());
  if (std::fabs(angle) < 1e-3f && flip == SDL_FLIP_NONE) {
    SDL_RenderCopyF(renderer_, texture.Raw(), &s, &d);
  } else {
    SDL_RenderCopyExF(renderer_, texture.Raw(), &s, &d, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
  }
  ++drawCalls_;
}

void SdlRenderer::ApplyClip() {
  if (clips_.empty() || !clips_.back().on) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  const PixelClip& c = clips_.back();
  SDL_Rect r{c.x, c.y, std::max(c.w, 0), std::max(c.h, 0)};
  if (r.w == 0 || r.h == 0) {
    // SDL treats an empty clip rectangle as "no clip"; a one-pixel clip off the target draws nothing.
    r = {-2, -2, 1, 1};
  }
  SDL_RenderSetClipRect(renderer_, &r);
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

TexturePtr SdlRenderer::CreateTarget(int width, int height) {
  SDL_Texture* t =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
  if (!t) {
    LogWarn("could not create a {}x{} render target: {}", width, height, SDL_GetError());
    return nullptr;
  }
  auto tex = std::make_shared<Texture>(t);
  SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
  SDL_SetRenderTarget(renderer_, t);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  SDL_RenderClear(renderer_);
  SDL_SetRenderTarget(renderer_, previous);
  return tex;
}

void SdlRenderer::PushTarget(const TexturePtr& target, float pixelsPerUnit) {
  targets_.push_back({target, view_, clips_});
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
  SDL_SetRenderTarget(renderer_, targets_.empty() ? nullptr : targets_.back().target->Raw());
  view_ = state.view;
  clips_ = std::move(state.clips);
  ApplyClip();
}

TexturePtr SdlRenderer::CreateTexture(SDL_Surface* surface) {
  if (!surface) return nullptr;
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, surface);
  if (!t) {
    LogWarn("could not create a texture: {}", SDL_GetError());
    return nullptr;
  }
  return std::make_shared<Texture>(t);
}

}  // namespace croptangle::engine
