// The question popup: a localized question with "yes" and an optional "no", each of which may close the
// popup before running its action.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "shell/services/popup_frame.h"

namespace croptangle::shell {

class PopupAsk : public FramedPopup {
 public:
  PopupAsk();
  void SetAskSetting(std::string_view key, bool closePopupWhenYes = true, bool closePopupWhenNo = true,
                     std::function<void()> yesAction = {}, std::function<void()> noAction = {},
                     bool useCancelButton = true);
  void SelectYes();
  void SelectNo();

  const std::string& Desc() const { return desc_; }
  bool IsNoButtonShown() const { return noButtonShown_; }
  engine::Button* YesButton() const { return yes_; }
  engine::Button* NoButton() const { return no_; }

  void OnPopupOpen() override;

 protected:
  void BuildContent(PopupFrame& frame) override;

 private:
  void ShowNoButton(bool shown);

  std::string desc_;
  bool closePopupWhenYes_ = true;
  bool closePopupWhenNo_ = true;
  std::function<void()> yesAction_;
  std::function<void()> noAction_;
  bool noButtonShown_ = true;
  engine::Button* yes_ = nullptr;
  engine::Button* no_ = nullptr;
};

}  // namespace croptangle::shell
