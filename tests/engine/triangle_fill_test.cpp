// Triangles blended straight into a surface land on the pixels SDL's software renderer fills for the same
// mesh, with the colours it gives them: shared edges, slivers, off-surface vertices, clips, gradients and
// see-through layers over what is there.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/texture.h"
#include "engine/triangle_fill.h"

namespace croptangle::engine::testing {
namespace {

struct Mesh {
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
};

SDL_Vertex At(float x, float y, SDL_Color c) {
  return {{x, y}, c, {0, 0}};
}

// A fan about a point with its rim points at fractional places: every inner edge is shared by two
// triangles, as in the renderer's meshes.
Mesh Fan(float cx, float cy, float radius, int points, SDL_Color inner, SDL_Color outer) {
  Mesh m;
  m.vertices.push_back(At(cx, cy, inner));
  for (int i = 0; i < points; ++i) {
    const float t = 6.2831853f * static_cast<float>(i) / static_cast<float>(points);
    m.vertices.push_back(At(cx + radius * std::cos(t), cy + radius * std::sin(t) * 0.7f, outer));
    m.indices.insert(m.indices.end(), {0, 1 + i, 1 + (i + 1) % points});
  }
  return m;
}

// Random triangles of every size and winding, some of them reaching off the surface.
Mesh Scattered(unsigned seed, int count, bool uniform) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(-20, 140), size(0.3f, 60);
  std::uniform_int_distribution<int> level(0, 255);
  Mesh m;
  for (int i = 0; i < count; ++i) {
    const float x = pos(rng), y = pos(rng);
    SDL_Color c{static_cast<std::uint8_t>(level(rng)), static_cast<std::uint8_t>(level(rng)),
                static_cast<std::uint8_t>(level(rng)), static_cast<std::uint8_t>(level(rng))};
    for (int k = 0; k < 3; ++k) {
      if (!uniform) c.a = static_cast<std::uint8_t>(level(rng)), c.r = static_cast<std::uint8_t>(level(rng));
      m.vertices.push_back(At(x + size(rng), y + size(rng), c));
      m.indices.push_back(static_cast<int>(m.vertices.size()) - 1);
    }
  }
  return m;
}

// `mesh` filled into a 128 x 128 surface (cleared to `background`) by SDL's software renderer, clipped to
// `clip` when it is not empty, and the same through BlendTriangles.
struct Both {
  SurfacePtr sdl, direct;
};
Both FillBoth(const Mesh& mesh, SDL_Color background, SDL_Rect clip) {
  Both out{MakeRgbaSurface(128, 128), MakeRgbaSurface(128, 128)};
  for (SDL_Surface* s : {out.sdl.get(), out.direct.get()}) {
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, background.r, background.g, background.b, background.a));
  }
  SDL_Renderer* software = SDL_CreateSoftwareRenderer(out.sdl.get());
  EXPECT_TRUE(software) << SDL_GetError();
  if (!software) return out;
  SDL_SetRenderDrawBlendMode(software, SDL_BLENDMODE_BLEND);
  if (clip.w > 0) SDL_RenderSetClipRect(software, &clip);
  // One call per triangle: SDL draws two triangles that make an upright rectangle in one colour as a
  // rectangle fill, which the renderer's meshes never give it.
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    SDL_RenderGeometry(software, nullptr, mesh.vertices.data(), static_cast<int>(mesh.vertices.size()),
                       mesh.indices.data() + i, 3);
  }
  SDL_RenderFlush(software);
  SDL_DestroyRenderer(software);
  const FillArea area =
      clip.w > 0 ? FillArea{clip.x, clip.y, clip.x + clip.w, clip.y + clip.h} : FillArea{0, 0, 128, 128};
  BlendTriangles(out.direct.get(), area, mesh.vertices.data(), mesh.indices.data(),
                 static_cast<int>(mesh.indices.size()));
  return out;
}

TEST(TriangleFillTest, FillsThePixelsSdlFillsWithItsColours) {
  const SDL_Color clear{0, 0, 0, 0}, ground{30, 90, 60, 255};
  const struct Case {
    const char* name;
    Mesh mesh;
    SDL_Color background;
    SDL_Rect clip;
  } cases[] = {
      {"an opaque fan", Fan(60.3f, 63.7f, 50.2f, 37, {200, 40, 90, 255}, {200, 40, 90, 255}), clear, {}},
      {"a see-through gradient fan over a ground",
       Fan(64.5f, 60.25f, 70, 23, {255, 255, 200, 230}, {20, 60, 250, 40}),
       ground,
       {}},
      {"a fan reaching off every side", Fan(64, 64, 90, 16, {90, 200, 30, 255}, {250, 10, 10, 0}), clear, {}},
      {"scattered one-colour triangles over each other", Scattered(7, 60, true), clear, {}},
      {"scattered shaded triangles over a ground", Scattered(11, 60, false), ground, {}},
      {"clipped", Scattered(5, 40, false), ground, {17, 23, 61, 47}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Both both = FillBoth(c.mesh, c.background, c.clip);
    ASSERT_TRUE(both.sdl && both.direct);
    int touched = 0, coverMisses = 0, worst = 0;
    for (int y = 0; y < 128; ++y) {
      const auto* a = static_cast<const std::uint8_t*>(both.sdl->pixels) + y * both.sdl->pitch;
      const auto* b = static_cast<const std::uint8_t*>(both.direct->pixels) + y * both.direct->pitch;
      for (int x = 0; x < 128 * 4; x += 4) {
        const bool sdlTouched = a[x + 3] != c.background.a || a[x] != c.background.r;
        touched += sdlTouched;
        // A pixel either mesh left alone is the other's too.
        coverMisses += (a[x + 3] == 0) != (b[x + 3] == 0);
        for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(a[x + k] - b[x + k]));
      }
    }
    EXPECT_GT(touched, 200);
    EXPECT_EQ(coverMisses, 0);
    // The same pixels with SDL's x86 blitter; another build's blitter may round a level otherwise, which
    // layers add up. An edge a pixel off differs by far more.
    EXPECT_LE(worst, 6);
  }
}

}  // namespace
}  // namespace croptangle::engine::testing
