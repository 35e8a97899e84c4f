// The seam through which the localization manager fills a text label of the screens: a font kind and a text.
#pragma once

#include <string_view>

#include "design_data/language.h"

namespace croptangle::design_data {

// Implemented by the label widgets of the engine layer (plain and rich text labels).
class LocalizedLabel {
 public:
  virtual ~LocalizedLabel() = default;
  virtual void SetFont(FontKind font) = 0;
  virtual void SetText(std::string_view text) = 0;
};

}  // namespace croptangle::design_data
