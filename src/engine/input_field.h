// InputField: a one-line text box. A click focuses it (starting SDL text input); typed text, Backspace,
// Enter (submit), Escape (leave) and Ctrl+V / Ctrl+C with the clipboard work while it has focus.
#pragma once

#include <functional>
#include <string>

#include "engine/label.h"
#include "engine/panel.h"

namespace croptangle::engine {

class InputField : public Node {
 public:
  explicit InputField(std::string name = {}, float fontSize = 44);

  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  void SetPlaceholder(std::string text);
  // At most this many characters (code points); 0: no limit.
  void SetCharacterLimit(int limit) { limit_ = limit; }
  // A password box: shows a dot per character and does not copy its text to the clipboard.
  void SetMasked(bool masked) {
    masked_ = masked;
    if (label_) Changed();
  }
  void SetOnValueChanged(std::function<void(const std::string&)> fn) { onChanged_ = std::move(fn); }
  void SetOnSubmit(std::function<void(const std::string&)> fn) { onSubmit_ = std::move(fn); }
  bool Focused() const { return focused_; }
  void SetLanguage(TextLanguage language);
  PanelStyle& Style() { return style_; }

  void Draw(Renderer& r) override;
  void DrawOver(Renderer& r) override;
  void OnClick(const PointerEvent& e) override;
  void OnTextInput(std::string_view utf8) override;
  bool OnKeyDown(int key, int mod) override;
  void OnFocusChanged(bool focused) override;

 protected:
  void OnCreated() override;

 private:
  void Insert(std::string_view utf8);
  void Changed();
  void Layout();

  std::string text_;
  int limit_ = 0;
  bool masked_ = false;
  float fontSize_;
  PanelStyle style_;
  Label* label_ = nullptr;
  Label* placeholder_ = nullptr;
  bool focused_ = false;
  std::function<void(const std::string&)> onChanged_;
  std::function<void(const std::string&)> onSubmit_;
};

}  // namespace croptangle::engine
