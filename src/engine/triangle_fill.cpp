// BlendTriangles: SDL's software triangle fill (whole-pixel vertices in half-pixel fixed point, pixel
// centres, the top-left rule, integer colour interpolation, its straight alpha blend), walked row by row
// over each triangle's span instead of over its bounding box and a temporary surface.
#include "engine/triangle_fill.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace croptangle::engine {
namespace {

// A vertex in SDL's fixed point: whole pixels (the float position cut towards zero) times two, so that a
// pixel's centre (x + 0.5) is the whole number 2x + 1.
struct HalfPixels {
  std::int64_t x = 0, y = 0;
};

HalfPixels ToHalfPixels(const SDL_FPoint& p) {
  // (Far off positions are clamped before the cut, which would be undefined for them.)
  constexpr float kFar = 1 << 24;
  return {std::int64_t{static_cast<int>(std::clamp(p.x, -kFar, kFar))} * 2,
          std::int64_t{static_cast<int>(std::clamp(p.y, -kFar, kFar))} * 2};
}

std::int64_t Cross(const HalfPixels& a, const HalfPixels& b, std::int64_t cx, std::int64_t cy) {
  return (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x);
}

// The top-left rule: a pixel centre on an edge belongs to the triangle only on its top or left edges.
bool TopOrLeft(const HalfPixels& a, const HalfPixels& b, bool clockwise) {
  if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
  return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {  // d > 0
  const std::int64_t q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}

// One edge's function over pixels: at pixel (x, y) it is base + x * dx + y * dy, the weight of the vertex
// across from the edge times the triangle's doubled area; the pixel is inside where it plus bias is >= 0.
struct Edge {
  std::int64_t base = 0, dx = 0, dy = 0, bias = 0;
};

Edge MakeEdge(const HalfPixels& a, const HalfPixels& b, bool clockwise) {
  const std::int64_t sign = clockwise ? 1 : -1;
  return {sign * Cross(a, b, 1, 1), sign * -(b.y - a.y) * 2, sign * (b.x - a.x) * 2,
          TopOrLeft(a, b, clockwise) ? 0 : -1};
}

// SDL's blend of a straight colour over a pixel, with its x86 blitter's rounding: colour = src * a / 256 +
// dst * (255 - a) / 256, each cut down, alpha = a * 255 / 256 + dst alpha * (255 - a) / 256; an opaque pixel
// replaces, a clear one leaves the pixel alone. (Both stay within 255.)
inline void BlendPixel(std::uint8_t* p, int r, int g, int b, int a) {
  if (a <= 0) return;
  if (a >= 255) {
    p[0] = static_cast<std::uint8_t>(r), p[1] = static_cast<std::uint8_t>(g);
    p[2] = static_cast<std::uint8_t>(b), p[3] = 255;
    return;
  }
  const int keep = 255 - a;
  p[0] = static_cast<std::uint8_t>(((r * a) >> 8) + ((p[0] * keep) >> 8));
  p[1] = static_cast<std::uint8_t>(((g * a) >> 8) + ((p[1] * keep) >> 8));
  p[2] = static_cast<std::uint8_t>(((b * a) >> 8) + ((p[2] * keep) >> 8));
  p[3] = static_cast<std::uint8_t>(((a * 255) >> 8) + ((p[3] * keep) >> 8));
}

// A run of one colour.
void BlendSpan(std::uint8_t* row, int from, int to, const SDL_Color& c) {
  if (c.a == 0) return;
  if (c.a == 255) {
    const std::uint8_t pixel[4] = {c.r, c.g, c.b, 255};
    std::uint32_t word = 0;
    std::memcpy(&word, pixel, 4);
    auto* out = reinterpret_cast<std::uint32_t*>(row) + from;
    std::fill(out, out + (to - from), word);
    return;
  }
  const int keep = 255 - c.a;
  const int r = (c.r * c.a) >> 8, g = (c.g * c.a) >> 8, b = (c.b * c.a) >> 8, a = (c.a * 255) >> 8;
  for (std::uint8_t* p = row + 4 * from; p < row + 4 * to; p += 4) {
    p[0] = static_cast<std::uint8_t>(r + ((p[0] * keep) >> 8));
    p[1] = static_cast<std::uint8_t>(g + ((p[1] * keep) >> 8));
    p[2] = static_cast<std::uint8_t>(b + ((p[2] * keep) >> 8));
    p[3] = static_cast<std::uint8_t>(a + ((p[3] * keep) >> 8));
  }
}

// A channel interpolated along a row as SDL does per pixel, (w0 c0 + w1 c1 + w2 c2) / area cut down, kept
// as a quotient and remainder that step by whole numbers.
struct Channel {
  std::int64_t q = 0, r = 0, dn = 0, dq = 0, dr = 0;  // n = q * area + r, 0 <= r < area; n steps by dn
  void Start(std::int64_t n, std::int64_t step, std::int64_t area) {
    q = n / area, r = n % area;  // n >= 0 inside the triangle
    dn = step;
    dq = FloorDiv(dn, area), dr = dn - dq * area;
  }
  void Step(std::int64_t area) {
    q += dq, r += dr;
    const std::int64_t carry = r >= area;  // (no branch: which way it goes changes from pixel to pixel)
    q += carry, r -= carry * area;
  }
  // How many steps from here the value stays as it is (at least 1; `most` when it stays past that).
  std::int64_t Steady(std::int64_t area, std::int64_t most) const {
    if (dn > 0) return std::min(most, (area - r + dn - 1) / dn);
    if (dn < 0) return std::min(most, r / -dn + 1);
    return most;
  }
  void Skip(std::int64_t steps, std::int64_t area) {
    r += steps * dn;
    if (r < 0 || r >= area) {
      const std::int64_t d = FloorDiv(r, area);
      q += d, r -= d * area;
    }
  }
};

// A run of `count` pixels of one colour: written or blended.
inline void PutRun(std::uint8_t* p, std::int64_t count, int r, int g, int b, int a) {
  if (a >= 255) {
    const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(b), 255};
    std::uint32_t word = 0;
    std::memcpy(&word, pixel, 4);
    std::fill_n(reinterpret_cast<std::uint32_t*>(p), count, word);
    return;
  }
  for (std::int64_t i = 0; i < count; ++i, p += 4) BlendPixel(p, r, g, b, a);
}

// A shaded span from `from` to `to`: the colour along a row changes by whole levels now and then (a
// gradient), so it is laid down in runs of one colour, each as long as no channel changes; where the
// channels change every pixel or two (a rim, a small shape) it steps pixel by pixel instead.
void ShadeSpan(std::uint8_t* row, std::int64_t from, std::int64_t to, Channel (&ch)[4], int channels,
               int alpha, std::int64_t area) {
  constexpr std::int64_t kShortRun = 4, kStepped = 8;
  std::int64_t x = from;
  while (x < to) {
    std::int64_t run = to - x;
    for (int k = 0; k < channels; ++k) run = ch[k].Steady(area, run);
    const int a = channels == 4 ? static_cast<int>(ch[3].q) : alpha;
    if (run >= kShortRun) {
      if (a > 0) {
        PutRun(row + 4 * x, run, static_cast<int>(ch[0].q), static_cast<int>(ch[1].q),
               static_cast<int>(ch[2].q), a);
      }
      for (int k = 0; k < channels; ++k) ch[k].Skip(run, area);
      x += run;
      continue;
    }
    for (const std::int64_t end = std::min(to, x + kStepped); x < end; ++x) {
      BlendPixel(row + 4 * x, static_cast<int>(ch[0].q), static_cast<int>(ch[1].q), static_cast<int>(ch[2].q),
                 channels == 4 ? static_cast<int>(ch[3].q) : alpha);
      for (int k = 0; k < channels; ++k) ch[k].Step(area);
    }
  }
}

void FillTriangle(SDL_Surface* target, const FillArea& clip, const SDL_Vertex& v0, const SDL_Vertex& v1,
                  const SDL_Vertex& v2) {
  const HalfPixels d[3] = {ToHalfPixels(v0.position), ToHalfPixels(v1.position), ToHalfPixels(v2.position)};
  const SDL_Color c[3] = {v0.color, v1.color, v2.color};
  std::int64_t area = Cross(d[0], d[1], d[2].x, d[2].y);
  if (area == 0) return;
  // The triangle's box in whole pixels, met with the clip.
  const std::int64_t minX = std::min({d[0].x, d[1].x, d[2].x}) / 2,
                     maxX = std::max({d[0].x, d[1].x, d[2].x}) / 2;
  const std::int64_t minY = std::min({d[0].y, d[1].y, d[2].y}) / 2,
                     maxY = std::max({d[0].y, d[1].y, d[2].y}) / 2;
  const std::int64_t x0 = std::max<std::int64_t>(minX, clip.x0), x1 = std::min<std::int64_t>(maxX, clip.x1);
  const std::int64_t y0 = std::max<std::int64_t>(minY, clip.y0), y1 = std::min<std::int64_t>(maxY, clip.y1);
  if (x0 >= x1 || y0 >= y1) return;
  const bool clockwise = area > 0;
  area = clockwise ? area : -area;
  const Edge e[3] = {MakeEdge(d[1], d[2], clockwise), MakeEdge(d[2], d[0], clockwise),
                     MakeEdge(d[0], d[1], clockwise)};
  const auto same = [](const SDL_Color& a, const SDL_Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
  };
  const bool uniform = same(c[0], c[1]) && same(c[1], c[2]);
  for (std::int64_t y = y0; y < y1; ++y) {
    // The row's span: where every edge function (plus its bias) is >= 0.
    std::int64_t from = x0, to = x1;
    for (const Edge& edge : e) {
      const std::int64_t at0 = edge.base + y * edge.dy + edge.bias;  // at x = 0
      if (edge.dx > 0) {
        from = std::max(from, -FloorDiv(at0, edge.dx));  // the least x with at0 + x dx >= 0
      } else if (edge.dx < 0) {
        to = std::min(to, FloorDiv(at0, -edge.dx) + 1);
      } else if (at0 < 0) {
        to = from;
      }
    }
    if (from >= to) continue;
    auto* row = static_cast<std::uint8_t*>(target->pixels) + y * target->pitch;
    if (uniform) {
      BlendSpan(row, static_cast<int>(from), static_cast<int>(to), c[0]);
      continue;
    }
    std::int64_t w[3];
    for (int i = 0; i < 3; ++i) w[i] = e[i].base + y * e[i].dy + from * e[i].dx;
    Channel ch[4];
    const std::uint8_t SDL_Color::*members[4] = {&SDL_Color::r, &SDL_Color::g, &SDL_Color::b, &SDL_Color::a};
    for (int k = 0; k < 4; ++k) {
      const auto m = members[k];
      ch[k].Start(w[0] * c[0].*m + w[1] * c[1].*m + w[2] * c[2].*m,
                  e[0].dx * c[0].*m + e[1].dx * c[1].*m + e[2].dx * c[2].*m, area);
    }
    // One alpha (an opaque gradient, say): only the colour is interpolated.
    const bool oneAlpha = c[0].a == c[1].a && c[1].a == c[2].a;
    if (oneAlpha && c[0].a == 0) continue;
    ShadeSpan(row, from, to, ch, oneAlpha ? 3 : 4, c[0].a, area);
  }
}

}  // namespace

void BlendTriangles(SDL_Surface* target, const FillArea& area, const SDL_Vertex* vertices, const int* indices,
                    int indexCount) {
  const FillArea clip{std::max(area.x0, 0), std::max(area.y0, 0), std::min(area.x1, target->w),
                      std::min(area.y1, target->h)};
  if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return;
  for (int i = 0; i + 2 < indexCount; i += 3) {
    FillTriangle(target, clip, vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]]);
  }
}

}  // namespace croptangle::engine
