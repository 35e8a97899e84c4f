// The notice popup: a message with an OK button.
#pragma once

#include <string>
#include <string_view>

#include "shell/services/popup_frame.h"

namespace croptangle::shell {

class PopupNotice : public FramedPopup {
 public:
  PopupNotice();
  // The text itself.
  void SetNoticeDesc(std::string desc);
  // The text of a key of the localization table.
  void SetNoticeDescByKey(std::string_view key);
  const std::string& Desc() const { return desc_; }

  void OnPopupOpen() override { SetNoticeDesc({}); }

 protected:
  void BuildContent(PopupFrame& frame) override;

 private:
  std::string desc_;
};

}  // namespace croptangle::shell
