// Image drawing.
#include "engine/image.h"

#include <algorithm>

#include "engine/renderer.h"

namespace croptangle::engine {

// Sizes a node from its sprite and draws that sprite into the node's rectangle, stretched or with
// its proportions kept.
void Image::SetNativeSize(float scale) {
  Vec2 px = sprite_.PixelSize();
  SetSize({px.x * scale, px.y * scale});
}

void Image::Draw(Renderer& r) {
  if (!sprite_.Valid()) return;
  Rect dst = LocalRect();
  if (preserveAspect_) {
    Vec2 px = sprite_.PixelSize();
    if (px.x > 0 && px.y > 0) {
      // The smaller ratio makes both sides fit: a 200 x 100 picture in a 100 x 100 node gets 0.5,
      // so 100 x 50 at y 25.
      float s = std::min(dst.w / px.x, dst.h / px.y);
      float w = px.x * s, h = px.y * s;
      dst = {(dst.w - w) / 2, (dst.h - h) / 2, w, h};
    }
  }
  r.DrawTexture(*sprite_.texture, sprite_.source, dst);
}

}  // namespace croptangle::engine
