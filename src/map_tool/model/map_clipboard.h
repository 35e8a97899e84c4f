// The clipboard seam of the map tool (plain text in and out) and a clipboard held by the process alone.
#pragma once

#include <optional>
#include <string>

namespace croptangle::map_tool {

class MapClipboard {
 public:
  virtual ~MapClipboard() = default;
  // False when the text could not be put on the clipboard.
  virtual bool SetText(const std::string& text) = 0;
  // Nothing when the clipboard holds no text or cannot be read.
  virtual std::optional<std::string> GetText() = 0;
};

// A clipboard inside the process: what was set is what is got.
class ProcessClipboard : public MapClipboard {
 public:
  bool SetText(const std::string& text) override {
    text_ = text;
    return true;
  }
  std::optional<std::string> GetText() override { return text_; }

 private:
  std::optional<std::string> text_;
};

}  // namespace croptangle::map_tool
