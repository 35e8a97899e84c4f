// Blends coloured triangles straight into an RGBA32 surface, pixel for pixel as SDL's software renderer fills
// them, without the temporary surface of its bounds that SDL blends each triangle through.
#pragma once

struct SDL_Surface;
struct SDL_Vertex;

namespace croptangle::engine {

// The pixels [x0, x1) x [y0, y1) a fill may touch (the clip), met with the surface.
struct FillArea {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Fills the triangles of `indices` (three a triangle) into `target`, blended over what it holds as SDL's
// software renderer does: each vertex cut to whole pixels, every pixel whose centre the triangle holds by the
// top-left rule, its colour interpolated from the vertices' and blended over the target with SDL's straight
// alpha blend. So a mesh filled here looks as it would through SDL_RenderGeometry on a software renderer of
// `target` (a pixel's colour may differ by a level where SDL's blend rounds otherwise). `target` must be
// RGBA32 and not need locking.
void BlendTriangles(SDL_Surface* target, const FillArea& area, const SDL_Vertex* vertices, const int* indices,
                    int indexCount);

}  // namespace croptangle::engine
