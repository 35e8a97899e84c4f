// InputField: focus, typing, editing keys and clipboard.
#include "engine/input_field.h"

#include <SDL_keycode.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/renderer.h"

namespace croptangle::engine {

// Edits one line of UTF-8 text at its end and shows it through two child labels, one for the text
// and one for the placeholder. Clicking asks the engine for focus; typed and pasted text both go
// through Insert. Insert, Backspace and a SetText that alters the text finish in Changed, which
// refreshes the label, toggles the placeholder and then calls the change handler. Draw paints the
// box, DrawOver the caret.
InputField::InputField(std::string name, float fontSize) : Node(std::move(name)), fontSize_(fontSize) {
  SetRaycastTarget(true);
  style_.fill = Color::White();
  style_.radius = 24;
  style_.border = Color::Rgb(200, 190, 170);
  style_.borderWidth = 4;
  style_.shadow = Color::Clear();
  style_.gloss = 0;
  label_ = AddChild<Label>("Text", "", fontSize);
  placeholder_ = AddChild<Label>("Placeholder", "", fontSize);
  for (Label* l : {label_, placeholder_}) {
    l->SetAlignment({0, 0});
    l->SetAlign(TextAlign::Left);
  }
  label_->SetColor(Color::Rgb(60, 50, 40));
  placeholder_->SetColor(Color::Rgb(60, 50, 40, 110));
}

void InputField::OnCreated() {
  Layout();
}

void InputField::Layout() {
  label_->SetPosition({28, 0});
  label_->SetSize({Size().x - 56, Size().y});
  placeholder_->SetPosition({28, 0});
  placeholder_->SetSize({Size().x - 56, Size().y});
  placeholder_->SetActive(text_.empty());
}

void InputField::SetText(std::string text) {
  std::vector<char32_t> cps = DecodeUtf8(text);
  // The limit counts code points, not bytes, so the cut does not split a UTF-8 sequence; 0 or less
  // means no limit.
  if (limit_ > 0 && static_cast<int>(cps.size()) > limit_) {
    text.clear();
    for (int i = 0; i < limit_; ++i) AppendUtf8(cps[i], text);
  }
  // Equal text stops here, so a change handler may set the same text again without calling itself
  // endlessly.
  if (text == text_) return;
  text_ = std::move(text);
  Changed();
}

void InputField::SetPlaceholder(std::string text) {
  placeholder_->SetText(std::move(text));
}

void InputField::SetLanguage(TextLanguage language) {
  label_->SetLanguage(language);
  placeholder_->SetLanguage(language);
}

void InputField::Changed() {
  if (masked_) {
    // One dot per code point: continuation bytes (10xxxxxx) do not start one.
    std::string dots;
    for (unsigned char c : text_)
      if ((c & 0xC0) != 0x80) dots += "\u2022";
    label_->SetText(std::move(dots));
  } else {
    label_->SetText(text_);
  }
  Layout();
  if (onChanged_) onChanged_(text_);
}

void InputField::Insert(std::string_view utf8) {
  std::string add;
  int count = static_cast<int>(DecodeUtf8(text_).size());
  for (char32_t cp : DecodeUtf8(utf8)) {
    if (cp < 0x20 || cp == 0x7F) continue;  // one line: no control characters or line breaks
    // Overlong input is cut rather than refused: with limit 5 and 3 characters present, pasting 4
    // adds the first 2.
    if (limit_ > 0 && count >= limit_) break;
    AppendUtf8(cp, add);
    ++count;
  }
  if (add.empty()) return;
  text_ += add;
  Changed();
}

void InputField::OnClick(const PointerEvent&) {
  if (GetEngine()) GetEngine()->SetFocus(this);
}

void InputField::OnTextInput(std::string_view utf8) {
  Insert(utf8);
}

bool InputField::OnKeyDown(int key, int mod) {
  bool ctrl = (mod & (KMOD_CTRL | KMOD_GUI)) != 0;
  switch (key) {
    case SDLK_BACKSPACE: {
      if (text_.empty()) return true;
      std::size_t i = text_.size() - 1;
      while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
      // i has stepped back over continuation bytes to the lead byte, so the whole last code point
      // goes: for "a" plus a three-byte character, i falls from 3 to 1 and one byte stays.
      text_.erase(i);
      Changed();
      return true;
    }
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (onSubmit_) onSubmit_(text_);
      if (GetEngine()) GetEngine()->SetFocus(nullptr);
      return true;
    case SDLK_v:
      if (ctrl && GetEngine()) {
        Insert(GetEngine()->GetClipboardText());
        return true;
      }
      return false;
    case SDLK_c:
      if (ctrl && GetEngine() && !masked_) {
        GetEngine()->SetClipboardText(text_);
        return true;
      }
      return false;
    default:
      return false;
  }
}

void InputField::OnFocusChanged(bool focused) {
  focused_ = focused;
}

void InputField::Draw(Renderer& r) {
  // A copy, so the focus border does not get into the style the caller set.
  PanelStyle s = style_;
  if (focused_) s.border = Color::Rgb(255, 167, 38);
  DrawPanel(r, LocalRect(), s);
}

void InputField::DrawOver(Renderer& r) {
  if (!focused_ || !GetEngine()) return;
  // A caret after the text, blinking twice a second.
  double t = GetEngine()->GetClock().UnscaledTime();
  if (std::fmod(t, 1.0) > 0.5) return;
  // 28 is the label's left inset from Layout; the caret stands 4 units past the measured text,
  // which for a masked field is the row of dots.
  float x = 28 + label_->TextSize().x + 4;
  float h = fontSize_ * 1.1f;
  r.FillRoundedRect({x, (Size().y - h) / 2, 5, h}, 2, Color::Rgb(60, 50, 40));
}

}  // namespace croptangle::engine
