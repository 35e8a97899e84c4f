// The named easing curves (Robert Penner's formulas) and their names for data files.
#pragma once

#include <optional>
#include <string_view>

namespace croptangle::engine {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

// Eased progress for `t` in [0, 1] (clamped). Every curve maps 0 to 0 and 1 to 1; back and elastic
// overshoot in between.
double EaseValue(Ease ease, double t);

// "OutBack", "outBack", "easeOutBack", "out-back" and "out_back" all name Ease::OutBack; "linear" is Linear.
std::optional<Ease> EaseFromName(std::string_view name);
// "OutBack" style name.
std::string_view EaseName(Ease ease);

}  // namespace croptangle::engine
