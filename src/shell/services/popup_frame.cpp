// The popup frame's look and layout, and the framed popup base.
#include "shell/services/popup_frame.h"

#include <algorithm>
#include <cassert>

#include "design_data/localizing_string_manager.h"
#include "engine/renderer.h"
#include "shell/services/popup_manager.h"
#include "shell/services/sound_manager.h"

namespace croptangle::shell {
namespace {

using engine::Color;
using engine::Vec2;

// A round red button with a white cross drawn over its face.
class CloseCrossButton : public engine::Button {
 public:
  CloseCrossButton() : Button("CloseButton", ButtonStyle(ButtonTone::Danger)) {}
  void Draw(engine::Renderer& r) override {
    Button::Draw(r);
    const engine::Rect box = LocalRect();
    // The face sits above the raised edge, as the button's own label does.
    const float sink = Pressed() ? Style().depth * 0.6f : 0;
    // The centre of the face, not of the whole box: for a box 100 high with depth 10 it lies at y
    // = 45, and at 51 while pressed.
    const Vec2 c{box.w / 2, (box.h - Style().depth) / 2 + sink};
    const float arm = box.w * 0.2f;
    const Color white = Color::White();
    r.DrawLine({c.x - arm, c.y - arm}, {c.x + arm, c.y + arm}, box.w * 0.11f, white);
    r.DrawLine({c.x - arm, c.y + arm}, {c.x + arm, c.y - arm}, box.w * 0.11f, white);
  }
};

}  // namespace

// Starts from the engine's default and changes three colours at most, so shape, radius and depth
// stay common to all tones.
engine::PanelStyle ButtonStyle(ButtonTone tone) {
  engine::PanelStyle s = engine::Button::DefaultStyle();
  switch (tone) {
    case ButtonTone::Primary:
      s.fill = Color::Rgb(132, 214, 72);
      s.fillBottom = Color::Rgb(84, 176, 46);
      s.depthColor = Color::Rgb(52, 124, 30);
      break;
    case ButtonTone::Secondary:
      break;  // the engine's golden button
    case ButtonTone::Danger:
      s.fill = Color::Rgb(255, 112, 96);
      s.fillBottom = Color::Rgb(228, 70, 62);
      s.depthColor = Color::Rgb(162, 40, 40);
      break;
    case ButtonTone::Neutral:
      s.fill = Color::Rgb(120, 178, 236);
      s.fillBottom = Color::Rgb(78, 136, 212);
      s.depthColor = Color::Rgb(46, 90, 156);
      break;
  }
  return s;
}

// Returns the label, not the panel, so the caller can set its text and language; it starts empty.
// The nodes belong to the parent.
engine::Label* AddTutorialMessage(engine::Node& parent, const std::string& name, engine::Vec2 size) {
  auto* panel = parent.AddChild<engine::Panel>(name);
  panel->Style().fill = engine::Color::Rgb(255, 253, 245);
  panel->Style().fillBottom = engine::Color::Rgb(255, 243, 214);
  panel->Style().radius = 36;
  panel->Style().depth = 8;
  panel->Style().border = engine::Color::Rgb(255, 183, 77);
  panel->Style().borderWidth = 5;
  panel->SetAnchor({0, 0});
  panel->SetSize(size);
  // Touches pass through the message to whatever lies beneath it.
  panel->SetRaycastTarget(false);
  auto* text = panel->AddChild<engine::Label>("Text", "", 50);
  // Leaves 30 units free at the left and right and 15 above and below when centred: a 600 by 200
  // panel gets a 540 by 170 text.
  text->SetSize(size - engine::Vec2{60, 30});
  text->SetWrap(true);
  text->SetBold(true);
  text->SetColor(engine::Color::Rgb(93, 64, 55));
  return text;
}

// Without a text manager, or with the default font, labels use English.
engine::TextLanguage LabelLanguage(const design_data::LocalizingStringManager* texts) {
  if (!texts) return engine::TextLanguage::English;
  switch (texts->CurrentFont()) {
    case design_data::FontKind::Korean:
      return engine::TextLanguage::Korean;
    case design_data::FontKind::Japanese:
      return engine::TextLanguage::Japanese;
    case design_data::FontKind::Default:
      break;
  }
  return engine::TextLanguage::English;
}

// The text manager may be null, and Text() then shows the bare keys; otherwise it must outlive the
// frame, which keeps only the pointer.
PopupFrame::PopupFrame(Vec2 size, const design_data::LocalizingStringManager* texts)
    : Node("PopupFrame"), texts_(texts) {
  SetSize(size);
  engine::PanelStyle face;
  face.fill = Color::Rgb(255, 250, 236);
  face.fillBottom = Color::Rgb(255, 238, 206);
  face.radius = 60;
  face.border = Color::Rgb(255, 255, 255);
  face.borderWidth = 8;
  face.depth = 18;
  face.depthColor = Color::Rgb(222, 178, 120);
  face.shadowOffset = {0, 22};
  face.shadowSpread = 28;
  face.gloss = 0;  // a gloss band on a panel this tall reads as a stray lighter box, not a shine
  panel_ = AddChild<engine::Panel>("Panel", face);
  panel_->StretchToParent();
  // The panel takes the touches that land on it, so that they never reach the back block.
  panel_->SetRaycastTarget(true);

  engine::PanelStyle ribbon;
  ribbon.fill = Color::Rgb(255, 176, 64);
  ribbon.fillBottom = Color::Rgb(240, 128, 40);
  ribbon.radius = kTitleHeight / 2;
  ribbon.border = Color::Rgb(255, 255, 255, 220);
  ribbon.borderWidth = 6;
  ribbon.depth = 12;
  ribbon.depthColor = Color::Rgb(176, 84, 28);
  ribbon.gloss = 0.25f;
  ribbon_ = AddChild<engine::Panel>("TitleRibbon", ribbon);
  ribbon_->SetAnchor({0.5f, 0});
  ribbon_->SetActive(false);
  title_ = ribbon_->AddChild<engine::Label>("Title", "", 60);
  title_->SetBold(true);
  title_->SetOutline(6, Color::Rgb(150, 70, 20));
  title_->SetShrinkToFit(true);

  body_ = AddChild<engine::Node>("Body");
  body_->SetAlignment({0, 0});
  buttonRow_ = AddChild<engine::Node>("Buttons");
  buttonRow_->SetAlignment({0, 0});
  // Must come last: the layout uses the ribbon, title, body and button row without checking them.
  // The body text and buttons may still be absent.
  Layout();
}

void PopupFrame::Layout() {
  const Vec2 size = Size();
  // A frame 900 wide gets a ribbon of 702; at 1000, 78% would be 780 and the cap of 760 applies.
  const float ribbonWidth = std::min(size.x * 0.78f, 760.0f);
  ribbon_->SetSize({ribbonWidth, kTitleHeight});
  ribbon_->SetPosition({0, 8});
  title_->SetSize({ribbonWidth - 80, kTitleHeight - 30});
  title_->SetPosition({0, -6});
  const float top = hasTitle_ ? kTitleHeight + 40 : kMargin;
  const float rowHeight = kButtonHeight + kMargin;
  body_->SetPosition({kMargin, top});
  // The body fills what is left between the title and the button row, less a gap of 24. On a frame
  // too low for both, the height stops at zero instead of turning negative.
  body_->SetSize({size.x - 2 * kMargin, std::max(0.0f, size.y - top - rowHeight - 24)});
  buttonRow_->SetPosition({kMargin, size.y - rowHeight});
  buttonRow_->SetSize({size.x - 2 * kMargin, kButtonHeight});
  if (bodyText_) {
    bodyText_->SetSize(body_->Size());
  }
  LayoutButtons();
}

// An empty key hides the ribbon and lets the body move up to the margin, which is why the layout
// runs again.
void PopupFrame::SetTitleKey(std::string_view key) {
  hasTitle_ = !key.empty();
  ribbon_->SetActive(hasTitle_);
  // Drop an earlier binding of the title.
  std::erase_if(bound_, [this](const BoundText& b) { return b.label == title_; });
  // BindText only appends, so without the removal above a second title key would leave two
  // bindings for one label.
  if (hasTitle_) BindText(*title_, std::string(key));
  Layout();
}

// Created at the first call and sized to the body from then on. It is not a bound text: a refresh
// changes its language only, and its words remain the caller's to set.
engine::RichLabel& PopupFrame::BodyText() {
  if (!bodyText_) {
    bodyText_ = body_->AddChild<engine::RichLabel>("BodyText", "", 54);
    bodyText_->SetAlignment({0, 0});
    bodyText_->SetSize(body_->Size());
    bodyText_->SetWrap(true);
    bodyText_->SetShrinkToFit(true);
    bodyText_->SetColor(Color::Rgb(96, 66, 40));
    bodyText_->SetLanguage(Language());
  }
  return *bodyText_;
}

// The row owns the button; buttons_ keeps the order of adding, which is the order from left to
// right.
engine::Button* PopupFrame::AddButton(std::string_view key, ButtonTone tone, std::function<void()> onClick) {
  auto* button = buttonRow_->AddChild<engine::Button>(std::string(key), ButtonStyle(tone));
  button->SetSize({kButtonWidth, kButtonHeight});
  button->SetClickGuard(guard_);
  engine::Label* label = button->SetLabel("", 56);
  label->SetBold(true);
  BindText(*label, std::string(key));
  button->SetOnClick([this, fn = std::move(onClick)] {
    // Looked up at the click, so the sound may be set after the button was added. It plays before
    // the action, which may close the popup.
    if (playClickSound) playClickSound();
    if (fn) fn();
  });
  buttons_.push_back(button);
  LayoutButtons();
  return button;
}

// Only active buttons share the row, so this must run again after one is shown or hidden.
void PopupFrame::LayoutButtons() {
  std::vector<engine::Button*> shown;
  for (auto* b : buttons_) {
    if (b->ActiveSelf()) shown.push_back(b);
  }
  const Vec2 row = buttonRow_->Size();
  const float n = static_cast<float>(shown.size());
  // Buttons narrow only when the row is too tight. In a row of 900, three buttons get at most (900
  // - 2 * 32) / 3, about 278, and their centres stand at 150, 450 and 750.
  const float width = n > 0 ? std::min(kButtonWidth, (row.x - (n - 1) * 32) / n) : kButtonWidth;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    shown[i]->SetSize({width, kButtonHeight});
    shown[i]->SetAnchor({0, 0.5f});
    // Evenly spread: each button centred in its share of the row.
    const float share = row.x / n;
    shown[i]->SetPosition({share * (static_cast<float>(i) + 0.5f), 0});
  }
}

// The cross is built once; a later call shows it again and replaces its action.
engine::Button* PopupFrame::ShowCloseButton(std::function<void()> onClick) {
  if (!close_) {
    close_ = AddChild<CloseCrossButton>();
    close_->SetSize({kCloseSize, kCloseSize});
    close_->Style().radius = kCloseSize / 2;
    close_->SetAnchor({1, 0});
    // Shifted from the top right corner by 35% of its size, to the left and down.
    close_->SetPosition({-kCloseSize * 0.35f, kCloseSize * 0.35f});
    close_->SetClickGuard(guard_);
  }
  close_->SetActive(true);
  close_->SetOnClick([this, fn = std::move(onClick)] {
    if (playClickSound) playClickSound();
    if (fn) fn();
  });
  return close_;
}

// Keeps the label's address, so the label must live as long as the binding. Bind each label once:
// SetTextParam changes only the first binding it finds.
void PopupFrame::BindText(engine::Label& label, std::string key) {
  label.SetLanguage(Language());
  label.SetText(Text(key));
  bound_.push_back({&label, std::move(key), std::nullopt});
}

bool PopupFrame::SetTextParam(engine::Label& label, std::string param) {
  auto it = std::find_if(bound_.begin(), bound_.end(), [&label](const BoundText& b) { return b.label == &label; });
  if (it == bound_.end()) return false;
  // Stored with the binding, so the parameter survives a later change of language.
  it->param = std::move(param);
  label.SetText(BoundTextOf(*it));
  return true;
}

std::string PopupFrame::BoundTextOf(const BoundText& b) const {
  // An empty parameter still counts as one and goes through the formatting; only an unset one
  // leaves the text as it is.
  return b.param ? design_data::FormatTextParam(Text(b.key), *b.param) : Text(b.key);
}

// Looks every bound key up again, so a language switched since the last showing takes effect.
void PopupFrame::RefreshTexts() {
  const engine::TextLanguage lang = Language();
  for (const BoundText& b : bound_) {
    b.label->SetLanguage(lang);
    b.label->SetText(BoundTextOf(b));
  }
  if (bodyText_) bodyText_->SetLanguage(lang);
}

std::string PopupFrame::Text(std::string_view key) const {
  if (texts_) return texts_->GetLangValue(key);
  // A visible placeholder: the key "title" shows as "Key : title".
  return "Key : " + std::string(key);
}

// Runs once per pooled instance, so titleKey and showCloseButton must be set before creation;
// later changes to them have no effect here.
void FramedPopup::OnCreate() {
  engine::Node& content = Layer().Content();
  frame_ = content.AddChild<PopupFrame>(Size(), Manager().Services().texts);
  frame_->StretchToParent();
  frame_->playClickSound = [this] {
    if (auto* sound = Manager().Services().sound) sound->PlaySFX(E_SFX::kw_ui_click);
  };
  frame_->SetTitleKey(titleKey);
  // Goes through the virtual close, so a subclass's override applies to the cross as well.
  if (showCloseButton) frame_->ShowCloseButton([this] { OnPopupClose(); });
  // Called last, so subclasses find the title and close button in place and can add to or change
  // them.
  BuildContent(*frame_);
}

void FramedPopup::OnPopupShow() {
  assert(frame_ && "a framed popup shows after its creation");
  // Before the base hook, so that what SetUILayer writes to the labels is not overwritten by the
  // refresh.
  frame_->RefreshTexts();
  Popup::OnPopupShow();
}

std::string FramedPopup::Text(std::string_view key) const {
  // Before OnCreate there is no frame, and the answer is the same placeholder the frame gives
  // without a text manager.
  return frame_ ? frame_->Text(key) : "Key : " + std::string(key);
}

}  // namespace croptangle::shell
