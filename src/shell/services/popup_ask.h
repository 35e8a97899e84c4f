// The question popup: a localized question with "yes" and an optional "no", each of which may close the
// popup before running its action.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "shell/services/popup.h"

namespace croptangle::shell {

class PopupAsk : public Popup {
 public:
  void SetAskSetting(std::string_view key, bool closePopupWhenYes = true, bool closePopupWhenNo = true,
                     std::function<void()> yesAction = {}, std::function<void()> noAction = {},
                     bool useCancelButton = true);
  void SelectYes();
  void SelectNo();

  const std::string& Desc() const { return desc_; }
  bool IsNoButtonShown() const { return noButtonShown_; }

  void OnPopupOpen() override;

 private:
  std::string desc_;
  bool closePopupWhenYes_ = true;
  bool closePopupWhenNo_ = true;
  std::function<void()> yesAction_;
  std::function<void()> noAction_;
  bool noButtonShown_ = true;
};

}  // namespace croptangle::shell
