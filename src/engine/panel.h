// Panel: a procedural rounded box in the game's casual look: soft drop shadow, gradient face, a glossy top
// band and an optional rim. DrawPanel draws the same look anywhere (buttons, tiles, popups).
#pragma once

#include "engine/color.h"
#include "engine/geometry.h"
#include "engine/node.h"

namespace croptangle::engine {

class Renderer;

struct PanelStyle {
  Color fill = Color::Rgb(255, 250, 240);
  // When set (alpha > 0), the face is a vertical gradient from `fill` to `fillBottom`.
  Color fillBottom = Color::Clear();
  float radius = 36;
  Color border = Color::Clear();
  float borderWidth = 0;
  // A darker band under the face that makes the box look raised (0: flat).
  float depth = 0;
  Color depthColor = Color::Clear();  // default: the fill darkened
  Color shadow = Color{0, 0, 0, 0.22f};
  Vec2 shadowOffset{0, 12};
  float shadowSpread = 10;  // how far the soft shadow reaches past the box
  // A translucent white band over the top part of the face (0: none).
  float gloss = 0.18f;
};

// Draws the look into `r` (local units of the current transform).
void DrawPanel(Renderer& r, const Rect& rect, const PanelStyle& style);

class Panel : public Node {
 public:
  explicit Panel(std::string name = {}, PanelStyle style = {}) : Node(std::move(name)), style_(style) {}
  PanelStyle& Style() { return style_; }
  void SetStyle(const PanelStyle& s) { style_ = s; }
  void Draw(Renderer& r) override { DrawPanel(r, LocalRect(), style_); }

 private:
  PanelStyle style_;
};

}  // namespace croptangle::engine
