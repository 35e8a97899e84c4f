// The drawing-layer seam of the popup framework: each popup, back block and toast draws on a layer of its own
// with an overriding sorting order. CanvasPopupLayer (canvas_popup_layer.h) serves it on screen with the
// engine's canvases; PlainPopupLayer keeps the state only (logic tests without an engine tree).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/base/vec2.h"
#include "engine/color.h"
#include "engine/node.h"

namespace croptangle::shell {

class PopupLayer {
 public:
  virtual ~PopupLayer() = default;
  virtual void SetActive(bool active) = 0;
  virtual void SetSortingOrder(int order) = 0;
  virtual void SetScale(float scale) = 0;
  virtual void SetSize(engine::Vec2 size) = 0;
  virtual void SetPosition(engine::Vec2 position) = 0;
  virtual void SetColor(const engine::Color& color) = 0;
  // Whether the layer catches touches (a back block that does not lets them through).
  virtual void SetTouchable(bool touchable) = 0;
  virtual void SetClickHandler(std::function<void()> onClick) = 0;
  // The message of a toast; other layers ignore it.
  virtual void SetText(const std::string& text) = 0;
  // Where a popup builds its widgets: a node of the popup's size, centred on the screen, scaled by
  // SetScale. Every layer has one; only a popup's is drawn.
  virtual engine::Node& Content() = 0;
};

// What each layer is for; the view side picks a look by it.
enum class PopupLayerRole { Popup, BackBlock, Toast };

class PlainPopupLayer : public PopupLayer {
 public:
  void SetActive(bool a) override { active = a; }
  void SetSortingOrder(int o) override { sortingOrder = o; }
  void SetScale(float s) override { scale = s; }
  void SetSize(engine::Vec2 s) override {
    size = s;
    content_.SetSize(s);
  }
  void SetPosition(engine::Vec2 p) override { position = p; }
  void SetColor(const engine::Color& c) override { color = c; }
  void SetTouchable(bool t) override { touchable = t; }
  void SetClickHandler(std::function<void()> fn) override { onClick = std::move(fn); }
  void SetText(const std::string& t) override { text = t; }
  // A node of its own outside any engine tree: widgets are built and set up, never drawn.
  engine::Node& Content() override { return content_; }
  // A touch on the layer: only a touchable, active layer sees it.
  void Click() {
    if (active && touchable && onClick) onClick();
  }

  bool active = false;
  int sortingOrder = 0;
  float scale = 1;
  engine::Vec2 size;
  engine::Vec2 position;
  engine::Color color = engine::Color::White();
  bool touchable = true;
  std::function<void()> onClick;
  std::string text;

 private:
  engine::Node content_{"PopupContent"};
};

using PopupLayerFactory = std::function<std::unique_ptr<PopupLayer>(PopupLayerRole role)>;

}  // namespace croptangle::shell
