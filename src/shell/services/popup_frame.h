// The reusable popup frame: a rounded panel with a title ribbon, a body area, a row of buttons and an
// optional close button, and FramedPopup, the popup base that builds it. Every dialog of the game builds on
// these (see docs/ui.md for the layout and an example).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/button.h"
#include "engine/label.h"
#include "engine/node.h"
#include "engine/panel.h"
#include "shell/services/popup.h"

namespace croptangle::design_data {
class LocalizingStringManager;
}

namespace croptangle::shell {

// The colours of a frame button.
enum class ButtonTone { Primary, Secondary, Danger, Neutral };

engine::PanelStyle ButtonStyle(ButtonTone tone);
// The label language of the texts' current font (English when there are no texts).
engine::TextLanguage LabelLanguage(const design_data::LocalizingStringManager* texts);
// A tutorial's message: a light rounded panel of `size` (anchored at its parent's top-left, touch-through)
// holding a bold, wrapped brown text. Returns the text; the panel is its parent.
engine::Label* AddTutorialMessage(engine::Node& parent, const std::string& name, engine::Vec2 size);

class PopupFrame : public engine::Node {
 public:
  static constexpr float kTitleHeight = 128;
  static constexpr float kButtonHeight = 132;
  static constexpr float kButtonWidth = 340;
  static constexpr float kMargin = 56;
  static constexpr float kCloseSize = 104;

  // A frame filling `size` (design units), its texts looked up in `texts` (may be null: "Key : " texts).
  PopupFrame(engine::Vec2 size, const design_data::LocalizingStringManager* texts);

  // The title ribbon's text by key; an empty key hides the ribbon and gives its room to the body.
  void SetTitleKey(std::string_view key);
  engine::Label& Title() { return *title_; }
  // The area between the title and the buttons: widgets added here are laid out by their owner, in the
  // body's local space (its size is BodySize()).
  engine::Node& Body() { return *body_; }
  engine::Vec2 BodySize() const { return body_->Size(); }
  // A wrapped, centred text filling the body (the notice and question texts); made on first use.
  engine::RichLabel& BodyText();

  // A button of the bottom row with the text of `key`. Buttons are spread evenly over the row, in the order
  // added; hiding one (SetActive(false)) and calling LayoutButtons() closes the gap. A click plays the click
  // sound and runs `onClick`; all buttons of a frame share one click guard.
  engine::Button* AddButton(std::string_view key, ButtonTone tone, std::function<void()> onClick);
  void LayoutButtons();
  const std::vector<engine::Button*>& Buttons() const { return buttons_; }

  // The round close button at the top right; hidden until this is called.
  engine::Button* ShowCloseButton(std::function<void()> onClick);
  engine::Button* CloseButton() const { return close_; }

  // A label whose text is the key's: filled now and again at each RefreshTexts (after a language change).
  void BindText(engine::Label& label, std::string key);
  // The bound label's text takes this for its "{0}", now and at each refill; false for a label not bound.
  bool SetTextParam(engine::Label& label, std::string param);
  // Refills every bound label in the current language.
  void RefreshTexts();

  std::string Text(std::string_view key) const;
  engine::TextLanguage Language() const { return LabelLanguage(texts_); }
  const std::shared_ptr<engine::ClickGuard>& Guard() const { return guard_; }
  // Set by FramedPopup: the click sound goes through the sound manager.
  std::function<void()> playClickSound;

 private:
  void Layout();

  const design_data::LocalizingStringManager* texts_;
  engine::Panel* panel_ = nullptr;
  engine::Panel* ribbon_ = nullptr;
  engine::Label* title_ = nullptr;
  engine::Node* body_ = nullptr;
  engine::RichLabel* bodyText_ = nullptr;
  engine::Node* buttonRow_ = nullptr;
  engine::Button* close_ = nullptr;
  std::vector<engine::Button*> buttons_;
  struct BoundText {
    engine::Label* label;
    std::string key;
    std::optional<std::string> param;
  };
  std::string BoundTextOf(const BoundText& b) const;
  std::vector<BoundText> bound_;
  std::shared_ptr<engine::ClickGuard> guard_ = std::make_shared<engine::ClickGuard>();
  bool hasTitle_ = false;
};

// A popup drawn in a PopupFrame. Subclasses set `titleKey` (and `showCloseButton`) in their constructor and
// add their widgets in BuildContent, which runs once per instance; per-opening state belongs in OnPopupOpen
// (instances are pooled). The frame's bound texts are refilled each time the popup shows.
class FramedPopup : public Popup {
 public:
  PopupFrame& Frame() { return *frame_; }

  void OnCreate() override;
  void OnPopupShow() override;

 protected:
  virtual void BuildContent(PopupFrame& frame) { (void)frame; }
  std::string Text(std::string_view key) const;

  std::string titleKey;
  // The close button at the top right closes the popup through OnPopupClose().
  bool showCloseButton = false;

 private:
  PopupFrame* frame_ = nullptr;
};

}  // namespace croptangle::shell
