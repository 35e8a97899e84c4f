// The notice and question popups.
#include "shell/services/popup_notice.h"

#include "design_data/text_key.h"
#include "shell/services/popup_ask.h"
#include "shell/services/popup_manager.h"

namespace croptangle::shell {

// Fills framed popups with a message and either an OK button or a No and Yes pair. The buttons are
// built in BuildContent; the message and the actions are set after each opening, because
// OnPopupOpen resets a pooled instance. So SetNoticeDesc and SetAskSetting must follow Open, not
// precede it. An answer closes the question first, if it is set to, and then runs its action.
PopupNotice::PopupNotice() {
  titleKey = design_data::TextKey("Popup_Notice_Title");
}

void PopupNotice::BuildContent(PopupFrame& frame) {
  frame.BodyText();
  frame.AddButton(design_data::TextKey("UI_Common_OK"), ButtonTone::Primary, [this] { OnPopupClose(); });
}

void PopupNotice::SetNoticeDesc(std::string desc) {
  desc_ = std::move(desc);
  Frame().BodyText().SetLanguage(Frame().Language());
  Frame().BodyText().SetText(desc_);
}

void PopupNotice::SetNoticeDescByKey(std::string_view key) {
  SetNoticeDesc(Manager().Text(key));
}

PopupAsk::PopupAsk() {
  titleKey = design_data::TextKey("Popup_Ask_Title");
}

void PopupAsk::BuildContent(PopupFrame& frame) {
  frame.BodyText();
  no_ = frame.AddButton(design_data::TextKey("UI_Common_No"), ButtonTone::Secondary, [this] { SelectNo(); });
  yes_ = frame.AddButton(design_data::TextKey("UI_Common_Yes"), ButtonTone::Primary, [this] { SelectYes(); });
}

void PopupAsk::OnPopupOpen() {
  // A pooled instance starts each opening with the defaults.
  desc_.clear();
  Frame().BodyText().SetText({});
  closePopupWhenYes_ = closePopupWhenNo_ = true;
  yesAction_ = noAction_ = nullptr;
  ShowNoButton(true);
  // The start-up's update question turns these off; a later question must not inherit that.
  canBackButtonClose = true;
  useBackBlockClose = true;
}

void PopupAsk::ShowNoButton(bool shown) {
  // The flag also guards SelectNo. The layout runs after the button's visibility has changed.
  noButtonShown_ = shown;
  no_->SetActive(shown);
  Frame().LayoutButtons();
}

void PopupAsk::SetAskSetting(std::string_view key, bool closePopupWhenYes, bool closePopupWhenNo,
                             std::function<void()> yesAction, std::function<void()> noAction,
                             bool useCancelButton) {
  desc_ = Manager().Text(key);
  Frame().BodyText().SetLanguage(Frame().Language());
  Frame().BodyText().SetText(desc_);
  closePopupWhenYes_ = closePopupWhenYes;
  closePopupWhenNo_ = closePopupWhenNo;
  yesAction_ = std::move(yesAction);
  noAction_ = std::move(noAction);
  ShowNoButton(useCancelButton);
}

void PopupAsk::SelectYes() {
  // The action may reopen this very instance: keep it before closing.
  auto action = yesAction_;
  if (closePopupWhenYes_) OnPopupClose();
  if (action) action();
}

void PopupAsk::SelectNo() {
  // With the No button hidden, a call neither closes the popup nor runs the action.
  if (!noButtonShown_) return;
  // Copied for the same reason as in SelectYes: a reopening resets noAction_.
  auto action = noAction_;
  if (closePopupWhenNo_) OnPopupClose();
  if (action) action();
}

}  // namespace croptangle::shell
