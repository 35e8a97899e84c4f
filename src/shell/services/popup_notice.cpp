// The notice and question popups.
#include "shell/services/popup_notice.h"
#include "shell/services/popup_ask.h"
#include "shell/services/popup_manager.h"

namespace croptangle::shell {

void PopupNotice::SetNoticeDescByKey(std::string_view key) {
  desc_ = Manager().Text(key);
}

void PopupAsk::OnPopupOpen() {
  // A pooled instance starts each opening with the defaults.
  desc_.clear();
  closePopupWhenYes_ = closePopupWhenNo_ = true;
  yesAction_ = noAction_ = nullptr;
  noButtonShown_ = true;
}

void PopupAsk::SetAskSetting(std::string_view key, bool closePopupWhenYes, bool closePopupWhenNo,
                             std::function<void()> yesAction, std::function<void()> noAction,
                             bool useCancelButton) {
  desc_ = Manager().Text(key);
  closePopupWhenYes_ = closePopupWhenYes;
  closePopupWhenNo_ = closePopupWhenNo;
  yesAction_ = std::move(yesAction);
  noAction_ = std::move(noAction);
  noButtonShown_ = useCancelButton;
}

void PopupAsk::SelectYes() {
  // The action may reopen this very instance: keep it before closing.
  auto action = yesAction_;
  if (closePopupWhenYes_) OnPopupClose();
  if (action) action();
}

void PopupAsk::SelectNo() {
  if (!noButtonShown_) return;
  auto action = noAction_;
  if (closePopupWhenNo_) OnPopupClose();
  if (action) action();
}

}  // namespace croptangle::shell
