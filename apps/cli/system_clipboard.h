// The desktop's clipboard for croptangle-cli, which links no SDL: reached through the desktop's own
// clipboard programs (wl-copy / wl-paste under Wayland, xclip under X11), run without a shell.
#pragma once

#include <optional>
#include <string>

#include "map_tool/model/map_clipboard.h"

namespace croptangle::cli {

class SystemClipboard : public map_tool::MapClipboard {
 public:
  bool SetText(const std::string& text) override;
  std::optional<std::string> GetText() override;
};

}  // namespace croptangle::cli
