// RasterCanvas: coverage-based shape filling on the CPU.
#include "engine/raster.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace croptangle::engine {

// Shapes are painted on the CPU into a float RGBA buffer with straight alpha. The circle and
// rounded-rectangle fills turn a pixel centre's distance from the edge into coverage, Fill runs
// that function over the part of the box on the canvas, and Blend composites each covered pixel
// over what is there, so later shapes cover earlier ones. ToSurface rounds the floats to bytes
// only at the end.
RasterCanvas::RasterCanvas(int width, int height, const Color& clear)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      rgba_(static_cast<std::size_t>(width_) * height_ * 4) {
  for (std::size_t i = 0; i < rgba_.size(); i += 4) {
    rgba_[i] = clear.r;
    rgba_[i + 1] = clear.g;
    rgba_[i + 2] = clear.b;
    rgba_[i + 3] = clear.a;
  }
}

void RasterCanvas::Blend(int x, int y, const Color& c, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  float sa = c.a * std::clamp(coverage, 0.0f, 1.0f);
  if (sa <= 0) return;
  float* d = &rgba_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  float da = d[3];
  float oa = sa + da * (1 - sa);
  if (oa <= 0) return;
  // Straight alpha needs the division by the new alpha: half-covered red over a clear pixel stays
  // full red at alpha 0.5 instead of darkening.
  d[0] = (c.r * sa + d[0] * da * (1 - sa)) / oa;
  d[1] = (c.g * sa + d[1] * da * (1 - sa)) / oa;
  d[2] = (c.b * sa + d[2] * da * (1 - sa)) / oa;
  d[3] = oa;
}

void RasterCanvas::Fill(int x0, int y0, int x1, int y1, const Color& color,
                        const std::function<float(float, float)>& coverage) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width_);
  y1 = std::min(y1, height_);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      float cov = coverage(x + 0.5f, y + 0.5f);
      if (cov > 0) Blend(x, y, color, cov);
    }
  }
}

void RasterCanvas::FillCircle(float cx, float cy, float radius, const Color& color) {
  // The margins keep the soft half-pixel rim inside the box, whose far ends are exclusive.
  Fill(static_cast<int>(cx - radius - 1), static_cast<int>(cy - radius - 1),
       static_cast<int>(cx + radius + 2), static_cast<int>(cy + radius + 2), color,
       [=](float px, float py) { return EdgeCoverage(radius - std::hypot(px - cx, py - cy)); });
}

void RasterCanvas::FillRoundedRect(float x, float y, float w, float h, float radius, const Color& color) {
  radius = std::clamp(radius, 0.0f, std::min(w, h) / 2);
  float hx = w / 2, hy = h / 2, cx = x + hx, cy = y + hy;
  Fill(static_cast<int>(x - 1), static_cast<int>(y - 1), static_cast<int>(x + w + 2),
       static_cast<int>(y + h + 2), color, [=](float px, float py) {
         // Signed distance to a rounded box.
         float qx = std::fabs(px - cx) - (hx - radius), qy = std::fabs(py - cy) - (hy - radius);
         float outside =
             std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f);
         return EdgeCoverage(radius - outside);
       });
}

// x and y must lie on the canvas; there is no bounds check as in Blend.
Color RasterCanvas::Pixel(int x, int y) const {
  const float* d = &rgba_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  return {d[0], d[1], d[2], d[3]};
}

SurfacePtr RasterCanvas::ToSurface() const {
  SurfacePtr s = MakeRgbaSurface(width_, height_);
  if (!s) return nullptr;
  for (int y = 0; y < height_; ++y) {
    // Rows step by the surface's pitch, which may exceed width * 4.
    auto* row = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < width_; ++x) {
      const float* d = &rgba_[(static_cast<std::size_t>(y) * width_ + x) * 4];
      for (int k = 0; k < 4; ++k)
        row[x * 4 + k] = static_cast<std::uint8_t>(std::lround(std::clamp(d[k], 0.0f, 1.0f) * 255));
    }
  }
  return s;
}

}  // namespace croptangle::engine
