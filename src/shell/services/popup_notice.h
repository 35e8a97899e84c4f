// The notice popup: a message with a close button.
#pragma once

#include <string>
#include <string_view>

#include "shell/services/popup.h"

namespace croptangle::shell {

class PopupNotice : public Popup {
 public:
  // The text itself.
  void SetNoticeDesc(std::string desc) { desc_ = std::move(desc); }
  // The text of a key of the localization table.
  void SetNoticeDescByKey(std::string_view key);
  const std::string& Desc() const { return desc_; }

  void OnPopupOpen() override { desc_.clear(); }

 private:
  std::string desc_;
};

}  // namespace croptangle::shell
