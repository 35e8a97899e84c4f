// Button: a raised panel that sinks and darkens while pressed and calls its click handler. A click guard
// accepts only the first click within a window of frames (5 by default), so a double tap does not run an
// action twice; buttons may share one guard (a whole screen's buttons, for instance).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/label.h"
#include "engine/panel.h"

namespace croptangle::engine {

class ClickGuard {
 public:
  static constexpr int kDefaultFrames = 5;
  explicit ClickGuard(int frames = kDefaultFrames) : frames_(frames) {}
  // True for the first click, then false until `frames` frames have passed since the last accepted one.
  bool Accept(std::int64_t frame);
  void Reset() { has_ = false; }

 private:
  int frames_;
  std::int64_t last_ = 0;
  bool has_ = false;
};

class Button : public Node {
 public:
  explicit Button(std::string name = {}, PanelStyle style = DefaultStyle());
  static PanelStyle DefaultStyle();

  void SetOnClick(std::function<void()> fn) { onClick_ = std::move(fn); }
  void SetInteractable(bool on) { interactable_ = on; }
  bool Interactable() const { return interactable_; }
  void SetClickGuard(std::shared_ptr<ClickGuard> guard) { guard_ = std::move(guard); }
  const std::shared_ptr<ClickGuard>& Guard() const { return guard_; }
  // Plays this effect key through the engine's audio on an accepted click (empty: none).
  void SetClickSound(std::string key) { clickSound_ = std::move(key); }
  PanelStyle& Style() { return style_; }
  // A centred label child showing `text` (made on first use).
  Label* SetLabel(std::string text, float fontSize = 52);
  Label* GetLabel() const { return label_; }

  bool Pressed() const { return pressed_; }
  // Accepted clicks so far.
  int ClickCount() const { return clicks_; }

  void Draw(Renderer& r) override;
  void OnPointerDown(const PointerEvent&) override;
  void OnPointerUp(const PointerEvent&) override;
  void OnPointerCancel() override;
  void OnClick(const PointerEvent& e) override;

 protected:
  void OnDisabled() override;

 private:
  void SetPressedLook(bool pressed);

  PanelStyle style_;
  std::function<void()> onClick_;
  std::shared_ptr<ClickGuard> guard_ = std::make_shared<ClickGuard>();
  std::string clickSound_;
  Label* label_ = nullptr;
  Vec2 restScale_{1, 1};
  bool interactable_ = true;
  bool pressed_ = false;
  int clicks_ = 0;
};

// Toggle: a switch with a sliding knob; a click flips it.
class Toggle : public Node {
 public:
  explicit Toggle(std::string name = {}, bool on = false);
  bool IsOn() const { return on_; }
  // Sets the value; `notify` calls the change handler when the value changed.
  void SetIsOn(bool on, bool notify = true);
  void SetOnValueChanged(std::function<void(bool)> fn) { onChanged_ = std::move(fn); }
  void SetColors(const Color& on, const Color& off) {
    onColor_ = on;
    offColor_ = off;
  }
  void SetInteractable(bool on) { interactable_ = on; }

  void Draw(Renderer& r) override;
  void OnClick(const PointerEvent& e) override;

 private:
  bool on_;
  float knob_;  // 0 off .. 1 on, animated
  bool interactable_ = true;
  Color onColor_ = Color::Rgb(102, 187, 106);
  Color offColor_ = Color::Rgb(176, 176, 176);
  std::function<void(bool)> onChanged_;
  std::shared_ptr<ClickGuard> guard_ = std::make_shared<ClickGuard>();
};

}  // namespace croptangle::engine
