// The procedural panel look, painted once per size and style into a cached picture by renderers that keep
// them.
#include "engine/panel.h"

#include <algorithm>

#include "engine/renderer.h"

namespace croptangle::engine {
namespace {

// First word of a panel's key, which sets it apart from keys that start with another tag.
constexpr std::uint32_t kPanelTag = 0x5041'4E01;

// Paints back to front, each shape covering part of the one before. The radius is capped at half
// the shorter side: a 100x40 box with radius 36 gets 20.
void PaintPanel(Renderer& r, const Rect& rect, const PanelStyle& s) {
  const float radius = std::min(s.radius, std::min(rect.w, rect.h) / 2);
  // Soft shadow: a few widening, fading layers.
  if (s.shadow.a > 0) {
    constexpr int kLayers = 4;
    for (int i = kLayers; i >= 1; --i) {
      // Widest layer first. A spread of 10 gives growths of 10, 7.5, 5 and 2.5, half of it on each
      // side, and each layer has a quarter of the shadow's alpha, so the overlap is darkest near
      // the box.
      float grow = s.shadowSpread * i / kLayers;
      Rect sr{rect.x + s.shadowOffset.x - grow / 2, rect.y + s.shadowOffset.y - grow / 2, rect.w + grow,
              rect.h + grow};
      r.FillRoundedRect(sr, radius + grow / 2, s.shadow.WithAlpha(s.shadow.a / kLayers));
    }
  }
  Rect face = rect;
  if (s.depth > 0) {
    Color edge = s.depthColor.a > 0 ? s.depthColor : Shade(s.fill, 0.72f);
    r.FillRoundedRect(rect, radius, edge);
    // The edge colour fills the full box and the face is then shortened, which leaves a strip
    // `depth` high showing at the bottom.
    face.h -= s.depth;
  }
  if (s.border.a > 0 && s.borderWidth > 0) {
    r.FillRoundedRect(face, radius, s.border);
    face = {face.x + s.borderWidth, face.y + s.borderWidth, face.w - 2 * s.borderWidth,
            face.h - 2 * s.borderWidth};
  }
  // Taking the border width off keeps the inner corners parallel to the outer ones: radius 20 with
  // a border of 4 gives 16.
  float faceRadius = std::max(radius - (s.border.a > 0 ? s.borderWidth : 0), 0.0f);
  if (s.fillBottom.a > 0) {
    r.FillRoundedRectGradient(face, faceRadius, s.fill, s.fillBottom);
  } else {
    r.FillRoundedRect(face, faceRadius, s.fill);
  }
  if (s.gloss > 0 && face.h > 8) {
    // A face 100 high gets an inset of 6 and a band 42 high. One 40 high would get 2.4, so the
    // minimum of 3 applies.
    float inset = std::max(face.h * 0.06f, 3.0f);
    Rect band{face.x + inset, face.y + inset, face.w - 2 * inset, face.h * 0.42f};
    r.FillRoundedRectGradient(band, std::max(faceRadius - inset, 0.0f), Color{1, 1, 1, s.gloss},
                              Color{1, 1, 1, 0});
  }
}

}  // namespace

void DrawPanel(Renderer& r, const Rect& rect, const PanelStyle& s) {
  if (rect.w <= 0 || rect.h <= 0) return;
  PaintKey key(kPanelTag);
  // Every style field that PaintPanel reads has to be in the key, or panels that differ only in
  // that field would share one picture. The position is left out, so equal panels in different
  // places have equal keys.
  key.Add(rect.w).Add(rect.h).Add(s.fill).Add(s.fillBottom).Add(s.radius).Add(s.border).Add(s.borderWidth);
  key.Add(s.depth).Add(s.depthColor).Add(s.shadow).Add(s.shadowOffset.x).Add(s.shadowOffset.y);
  key.Add(s.shadowSpread).Add(s.gloss);
  // Everything painted lies in the box and its widest shadow layer.
  Rect bounds = rect;
  if (s.shadow.a > 0) {
    // Half the spread falls on each side, as in PaintPanel. For a 100x50 box at the origin with
    // offset (0, 12) and spread 10, the bounds run from (-5, 0) to (105, 67).
    const float grow = std::max(s.shadowSpread, 0.0f) / 2;
    const float x0 = std::min(rect.x, rect.x + s.shadowOffset.x - grow);
    const float y0 = std::min(rect.y, rect.y + s.shadowOffset.y - grow);
    const float x1 = std::max(rect.Right(), rect.Right() + s.shadowOffset.x + grow);
    const float y1 = std::max(rect.Bottom(), rect.Bottom() + s.shadowOffset.y + grow);
    bounds = {x0, y0, x1 - x0, y1 - y0};
  }
  // The painting goes through `painter`, which need not be `r`. The captures are references and
  // hold only during this call.
  r.DrawCached(key, bounds, [&](Renderer& painter) { PaintPanel(painter, rect, s); });
}

}  // namespace croptangle::engine
