// Button, its click guard, and Toggle.
#include "engine/button.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/renderer.h"

namespace croptangle::engine {

// Turns pointer events into guarded clicks for a push button and a sliding switch. The press
// callbacks change only the look; the action runs in OnClick, which asks the guard last, and a
// refused click does not extend the guard's window. With a window of 5 frames, a click accepted on
// frame 10 refuses frames 11 to 14 and lets frame 15 through. Toggle changes its value at once and
// lets a tween move the knob, which Draw reads for both the position and the track colour.
bool ClickGuard::Accept(std::int64_t frame) {
  if (has_ && frame - last_ < frames_) return false;
  has_ = true;
  last_ = frame;
  return true;
}

PanelStyle Button::DefaultStyle() {
  PanelStyle s;
  s.fill = Color::Rgb(255, 193, 47);
  s.fillBottom = Color::Rgb(255, 150, 20);
  s.radius = 44;
  s.depth = 14;
  s.depthColor = Color::Rgb(196, 98, 12);
  s.border = Color::Rgb(255, 255, 255, 200);
  s.borderWidth = 5;
  s.shadowOffset = {0, 10};
  s.gloss = 0.3f;
  return s;
}

Button::Button(std::string name, PanelStyle style) : Node(std::move(name)), style_(style) {
  SetRaycastTarget(true);
}

Label* Button::SetLabel(std::string text, float fontSize) {
  if (!label_) {
    label_ = AddChild<Label>("Label");
    label_->SetAlignment({0, 0});
    label_->SetOutline(4, Shade(style_.depthColor.a > 0 ? style_.depthColor : style_.fill, 0.8f));
    label_->SetShrinkToFit(true);
  }
  // The face sits above the raised edge: centre the text on the face.
  label_->SetSize({Size().x - 40, Size().y - style_.depth});
  label_->SetPosition({20, 0});
  label_->SetText(std::move(text));
  label_->SetFontSize(fontSize);
  label_->SetBold(true);
  return label_;
}

void Button::SetPressedLook(bool pressed) {
  // Without this return a second press would store the already shrunk scale as the resting one,
  // and a release without a press would overwrite the node's scale.
  if (pressed == pressed_) return;
  pressed_ = pressed;
  if (pressed) {
    restScale_ = Scale();
    SetScale(restScale_ * 0.94f);
  } else {
    SetScale(restScale_);
  }
}

void Button::Draw(Renderer& r) {
  // The pressed and disabled looks change a copy, so the stored style stays as it was set.
  PanelStyle s = style_;
  if (pressed_) {
    s.fill = Shade(s.fill, 0.86f);
    if (s.fillBottom.a > 0) s.fillBottom = Shade(s.fillBottom, 0.86f);
    s.shadowOffset = s.shadowOffset * 0.4f;
  }
  if (!interactable_) {
    auto grey = [](const Color& c) {
      float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
      return Color{l, l, l, c.a};
    };
    s.fill = grey(s.fill);
    s.fillBottom = grey(s.fillBottom);
    s.depthColor = grey(s.depthColor);
  }
  DrawPanel(r, LocalRect(), s);
}

void Button::OnPointerDown(const PointerEvent&) {
  if (interactable_) SetPressedLook(true);
}

void Button::OnPointerUp(const PointerEvent&) {
  SetPressedLook(false);
}

void Button::OnPointerCancel() {
  SetPressedLook(false);
}

void Button::OnDisabled() {
  SetPressedLook(false);
}

void Button::OnClick(const PointerEvent& e) {
  if (!interactable_) return;
  if (guard_ && !guard_->Accept(e.frame)) return;
  ++clicks_;
  if (!clickSound_.empty() && GetEngine()) GetEngine()->Audio().PlayEffect(clickSound_);
  // A copy: the handler may destroy this button.
  auto fn = onClick_;
  if (fn) fn();
}

Toggle::Toggle(std::string name, bool on) : Node(std::move(name)), on_(on), knob_(on ? 1.0f : 0.0f) {
  SetRaycastTarget(true);
  SetSize({150, 80});
}

void Toggle::SetIsOn(bool on, bool notify) {
  if (on == on_) return;
  on_ = on;
  // The tween needs an engine; without one the knob goes straight to its end. The owner matters
  // because the setter captures a bare `this`.
  if (GetEngine()) {
    Tweens()
        .Float(knob_, on ? 1.0f : 0.0f, 0.15, [this](float v) { knob_ = v; })
        .SetEase(Ease::OutQuad)
        .SetUnscaled()
        .SetOwner(Owner())
        .SetTarget(this);
  } else {
    knob_ = on ? 1.0f : 0.0f;
  }
  if (notify && onChanged_) onChanged_(on_);
}

void Toggle::Draw(Renderer& r) {
  Rect track = LocalRect();
  float radius = track.h / 2;
  r.FillRoundedRect({track.x, track.y + 4, track.w, track.h}, radius, Color{0, 0, 0, 0.18f});
  r.FillRoundedRect(track, radius, Mix(offColor_, onColor_, std::clamp(knob_, 0.0f, 1.0f)));
  float knobR = radius - 7;
  // At the default 150 x 80 the radius is 40, so the knob's centre slides from 40 to 110 past the
  // track's left edge.
  float cx = track.x + radius + (track.w - 2 * radius) * knob_;
  r.FillCircle({cx, track.y + radius + 3}, knobR, Color{0, 0, 0, 0.2f});
  r.FillCircle({cx, track.y + radius}, knobR, interactable_ ? Color::White() : Color::Rgb(220, 220, 220));
}

void Toggle::OnClick(const PointerEvent& e) {
  if (!interactable_ || (guard_ && !guard_->Accept(e.frame))) return;
  SetIsOn(!on_, true);
}

}  // namespace croptangle::engine
