// Canvas-backed popup layers: the dimming back block, the popup's content root and the rising toast.
#include "shell/services/canvas_popup_layer.h"

#include "engine/renderer.h"

namespace croptangle::shell {

// The dimmed area under a popup. It reaches past the design area so that a wider screen is dimmed too,
// and catches every touch that the popup above it does not take.
class BackBlockView : public engine::Node {
 public:
  // Added on each side: a box 1000 wide is filled from 2000 left of its edge, 5000 wide in all.
  static constexpr float kBleed = 2000;
  BackBlockView() : Node("BackBlock") { SetRaycastTarget(true); }
  void Draw(engine::Renderer& r) override {
    // Only the drawing stops at alpha 0; HitTest does not look at the colour, so an invisible
    // block still takes touches.
    if (color.a <= 0) return;
    const engine::Rect box = LocalRect();
    r.FillRoundedRect({box.x - kBleed, box.y - kBleed, box.w + 2 * kBleed, box.h + 2 * kBleed}, 0, color);
  }
  // The point is ignored, so touches in the bleed count as well as those inside the box.
  // SetTouchable turns the block off through its raycast flag instead.
  bool HitTest(engine::Vec2) const override { return true; }
  void OnClick(const engine::PointerEvent&) override {
    // The handler may close the popup, which clears the handler: run a copy.
    if (auto fn = onClick) fn();
  }
  engine::Color color = engine::Color::Clear();
  std::function<void()> onClick;
};

namespace {

const char* CanvasName(PopupLayerRole role) {
  switch (role) {
    case PopupLayerRole::Popup:
      return "PopupLayer";
    case PopupLayerRole::BackBlock:
      return "BackBlockLayer";
    case PopupLayerRole::Toast:
      return "ToastLayer";
  }
  return "PopupLayer";
}

}  // namespace

CanvasPopupLayer::CanvasPopupLayer(engine::Node& parent, PopupLayerRole role) : role_(role) {
  canvas_ = parent.AddChild<engine::Canvas>(CanvasName(role), 0);
  canvas_->StretchToParent();
  canvas_->SetActive(false);
  // The one life check for every raw pointer kept here: content, block, toast and label all sit
  // below this canvas and go with it. Each method asks TreeAlive before it uses them.
  canvasLife_ = canvas_->Owner();
  content_ = canvas_->AddChild<engine::Node>("PopupContent");
  switch (role) {
    case PopupLayerRole::Popup:
      break;
    case PopupLayerRole::BackBlock:
      block_ = canvas_->AddChild<BackBlockView>();
      block_->StretchToParent();
      break;
    case PopupLayerRole::Toast: {
      engine::PanelStyle style;
      style.fill = engine::Color::Rgb(58, 46, 36, 235);
      // Half the height makes the short ends full half circles: 120 high gives a radius of 60.
      style.radius = kToastHeight / 2;
      style.border = engine::Color::Rgb(255, 255, 255, 120);
      style.borderWidth = 4;
      style.gloss = 0.08f;
      style.shadowOffset = {0, 8};
      toast_ = canvas_->AddChild<engine::Panel>("Toast", style);
      toast_->SetSize({kToastWidth, kToastHeight});
      toast_->SetAnchor({0, 0});
      toastLabel_ = toast_->AddChild<engine::Label>("ToastText", "", 46);
      // Leaves 30 free at each side and 12 above and below, a text area of 700 by 96; longer text
      // shrinks to fit it.
      toastLabel_->SetSize({kToastWidth - 60, kToastHeight - 24});
      toastLabel_->SetBold(true);
      toastLabel_->SetShrinkToFit(true);
      break;
    }
  }
}

CanvasPopupLayer::~CanvasPopupLayer() {
  if (TreeAlive()) canvas_->Destroy();
}

void CanvasPopupLayer::SetActive(bool active) {
  if (!TreeAlive()) return;
  canvas_->SetActive(active);
  if (toast_ && active) {
    // A toast shows fully, then fades out while it rises.
    toast_->KillTweens();
    // An earlier toast may have stopped anywhere in its fade, so the alpha starts again from 1
    // once the old tween is gone.
    toast_->SetAlpha(1);
    // Invisible 0.95 seconds after activation: 0.6 of delay, then 0.35 of fading. The canvas
    // itself stays active until SetActive(false).
    toast_->FadeTo(0, kToastFadeSeconds).SetDelay(kToastFadeDelay).SetUnscaled();
  }
}

void CanvasPopupLayer::SetSortingOrder(int order) {
  if (TreeAlive()) canvas_->SetSortingOrder(order);
}

void CanvasPopupLayer::SetScale(float scale) {
  if (TreeAlive()) content_->SetScale(scale);
}

void CanvasPopupLayer::SetSize(engine::Vec2 size) {
  if (TreeAlive()) content_->SetSize(size);
}

void CanvasPopupLayer::SetPosition(engine::Vec2 position) {
  if (!TreeAlive()) return;
  // The toast panel hangs beside the content root, not under it, so moving the root would leave
  // the toast where it was.
  if (toast_) {
    toast_->SetPosition(position);
  } else {
    content_->SetPosition(position);
  }
}

void CanvasPopupLayer::SetColor(const engine::Color& color) {
  if (TreeAlive() && block_) block_->color = color;
}

void CanvasPopupLayer::SetTouchable(bool touchable) {
  if (!TreeAlive()) return;
  if (block_) {
    block_->SetRaycastTarget(touchable);
  } else {
    // This flag has the opposite sense: blocking input on the canvas is what makes the layer
    // untouchable.
    canvas_->SetBlocksInput(!touchable);
  }
}

void CanvasPopupLayer::SetClickHandler(std::function<void()> onClick) {
  if (TreeAlive() && block_) block_->onClick = std::move(onClick);
}

void CanvasPopupLayer::SetText(const std::string& text) {
  if (TreeAlive() && toastLabel_) toastLabel_->SetText(text);
}

PopupLayerFactory MakeCanvasPopupLayerFactory(engine::Node& parent) {
  return [&parent](PopupLayerRole role) -> std::unique_ptr<PopupLayer> {
    return std::make_unique<CanvasPopupLayer>(parent, role);
  };
}

}  // namespace croptangle::shell
