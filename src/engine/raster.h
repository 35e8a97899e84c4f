// A small CPU rasteriser with anti-aliased coverage, for pictures made once at start-up (backgrounds, tile
// backs) rather than every frame: an RGB float canvas with straight "over" compositing.
#pragma once

#include <functional>
#include <vector>

#include "engine/color.h"
#include "engine/texture.h"

namespace croptangle::engine {

class RasterCanvas {
 public:
  RasterCanvas(int width, int height, const Color& clear = Color::Clear());
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Blends `color` over the pixel with extra coverage `coverage` (0..1).
  void Blend(int x, int y, const Color& color, float coverage);
  // Coverage of every pixel in [x0, x1) x [y0, y1) from `coverage(px, py)` (pixel centres).
  void Fill(int x0, int y0, int x1, int y1, const Color& color,
            const std::function<float(float, float)>& coverage);
  void FillCircle(float cx, float cy, float radius, const Color& color);
  void FillRoundedRect(float x, float y, float w, float h, float radius, const Color& color);
  Color Pixel(int x, int y) const;

  SurfacePtr ToSurface() const;

 private:
  int width_, height_;
  std::vector<float> rgba_;  // straight alpha
};

// Coverage of a pixel whose centre is `distance` pixels inside (positive) or outside (negative) an edge.
inline float EdgeCoverage(float distance) {
  return distance <= -0.5f ? 0 : distance >= 0.5f ? 1 : distance + 0.5f;
}

}  // namespace croptangle::engine
