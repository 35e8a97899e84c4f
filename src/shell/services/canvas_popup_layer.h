// The on-screen popup layers: each popup, back block and toast is an engine canvas of its own under one
// parent node, drawn at the sorting order the popup manager gives it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/base/lifetime.h"
#include "engine/label.h"
#include "engine/node.h"
#include "engine/panel.h"
#include "shell/services/popup_layer.h"

namespace croptangle::shell {

class CanvasPopupLayer : public PopupLayer {
 public:
  // Toast looks.
  static constexpr float kToastWidth = 760;
  static constexpr float kToastHeight = 120;
  static constexpr double kToastFadeDelay = 0.6;
  static constexpr double kToastFadeSeconds = 0.35;

  // Makes the canvas under `parent` (full size of the parent, inactive until SetActive).
  CanvasPopupLayer(engine::Node& parent, PopupLayerRole role);
  // Destroys the canvas unless the tree took it down first.
  ~CanvasPopupLayer() override;

  void SetActive(bool active) override;
  void SetSortingOrder(int order) override;
  void SetScale(float scale) override;
  void SetSize(engine::Vec2 size) override;
  void SetPosition(engine::Vec2 position) override;
  void SetColor(const engine::Color& color) override;
  void SetTouchable(bool touchable) override;
  void SetClickHandler(std::function<void()> onClick) override;
  void SetText(const std::string& text) override;
  engine::Node& Content() override { return *content_; }

  PopupLayerRole Role() const { return role_; }
  engine::Canvas& GetCanvas() { return *canvas_; }
  // The toast's label (null for other roles).
  engine::Label* ToastLabel() const { return toastLabel_; }

 private:
  bool TreeAlive() const { return canvasLife_.Alive(); }

  PopupLayerRole role_;
  engine::Canvas* canvas_ = nullptr;
  engine::LifetimeRef canvasLife_;
  engine::Node* content_ = nullptr;
  class BackBlockView* block_ = nullptr;
  engine::Panel* toast_ = nullptr;
  engine::Label* toastLabel_ = nullptr;
};

// Layers on canvases under `parent`, which must outlive the popup manager or be destroyed with the tree.
PopupLayerFactory MakeCanvasPopupLayerFactory(engine::Node& parent);

}  // namespace croptangle::shell
