// The easing curves.
#include "engine/base/ease.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

namespace croptangle::engine {
namespace {

// Maps progress from 0 to 1 onto easing curves and converts between curves and their names.
// EaseValue clamps the progress and evaluates one formula per curve, with the bounce curves built
// on OutBounce. Name lookup compares folded spellings and relies on the name table having the same
// order as the Ease enum.
constexpr double kPi = std::numbers::pi;
constexpr double kBack = 1.70158;
constexpr double kBackInOut = kBack * 1.525;

// Four parabolas with one steepness that meet at height 1. The second is centred on 1.5/2.75 with
// its low point at 0.75; half a unit (0.5/2.75) to either side adds 7.5625 * 0.25 / 7.5625 = 0.25,
// which gives 1 again.
double OutBounce(double t) {
  constexpr double n = 7.5625, d = 2.75;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5 / d;
    return n * t * t + 0.75;
  }
  if (t < 2.5 / d) {
    t -= 2.25 / d;
    return n * t * t + 0.9375;
  }
  t -= 2.625 / d;
  return n * t * t + 0.984375;
}

// The index is the enum value, so a curve added to Ease needs its name at the same position here.
constexpr std::array<std::string_view, 31> kNames = {
    "Linear",    "InQuad",    "OutQuad",    "InOutQuad", "InCubic",   "OutCubic",   "InOutCubic",
    "InQuart",   "OutQuart",  "InOutQuart", "InQuint",   "OutQuint",  "InOutQuint", "InSine",
    "OutSine",   "InOutSine", "InExpo",     "OutExpo",   "InOutExpo", "InCirc",     "OutCirc",
    "InOutCirc", "InBack",    "OutBack",    "InOutBack", "InElastic", "OutElastic", "InOutElastic",
    "InBounce",  "OutBounce", "InOutBounce"};

std::string Fold(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '-' || c == '_' || c == ' ') continue;
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  // "ease-in-out_quad" and "InOutQuad" both fold to "inoutquad". The length test keeps a bare
  // "ease" from becoming an empty name.
  if (out.rfind("ease", 0) == 0 && out.size() > 4) out.erase(0, 4);
  return out;
}

}  // namespace

double EaseValue(Ease ease, double t) {
  // Progress outside the range gives the end values. Between the ends, the back and elastic curves
  // do leave the range from 0 to 1.
  t = std::clamp(t, 0.0, 1.0);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad:
      // The second half mirrors the first: 0.25 gives 0.125 and 0.75 gives 1 - 0.25 / 2 = 0.875.
      // The other InOut power curves work alike, with factors that make both halves meet at 0.5.
      return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1 - std::pow(1 - t, 3);
    case Ease::InOutCubic:
      return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
    case Ease::InQuart:
      return std::pow(t, 4);
    case Ease::OutQuart:
      return 1 - std::pow(1 - t, 4);
    case Ease::InOutQuart:
      return t < 0.5 ? 8 * std::pow(t, 4) : 1 - std::pow(-2 * t + 2, 4) / 2;
    case Ease::InQuint:
      return std::pow(t, 5);
    case Ease::OutQuint:
      return 1 - std::pow(1 - t, 5);
    case Ease::InOutQuint:
      return t < 0.5 ? 16 * std::pow(t, 5) : 1 - std::pow(-2 * t + 2, 5) / 2;
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InExpo:
      // The power alone would start at 2^-10, about 0.001, so the end is set exactly; OutExpo does
      // the same at 1.
      return t == 0 ? 0 : std::pow(2, 10 * t - 10);
    case Ease::OutExpo:
      return t == 1 ? 1 : 1 - std::pow(2, -10 * t);
    case Ease::InOutExpo:
      if (t == 0 || t == 1) return t;
      return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, -20 * t + 10)) / 2;
    case Ease::InCirc:
      return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc:
      return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - std::pow(-2 * t + 2, 2)) + 1) / 2;
    case Ease::InBack:
      return (kBack + 1) * t * t * t - kBack * t * t;
    // Overshoots before settling: the peak is about 1.1, near t = 0.58.
    case Ease::OutBack:
      return 1 + (kBack + 1) * std::pow(t - 1, 3) + kBack * std::pow(t - 1, 2);
    case Ease::InOutBack:
      return t < 0.5 ? (std::pow(2 * t, 2) * ((kBackInOut + 1) * 2 * t - kBackInOut)) / 2
                     : (std::pow(2 * t - 2, 2) * ((kBackInOut + 1) * (t * 2 - 2) + kBackInOut) + 2) / 2;
    case Ease::InElastic:
      // The ends are returned as they are because the damped sine misses them slightly: at 0 the
      // formula gives about -0.0005.
      if (t == 0 || t == 1) return t;
      return -std::pow(2, 10 * t - 10) * std::sin((t * 10 - 10.75) * (2 * kPi / 3));
    case Ease::OutElastic:
      if (t == 0 || t == 1) return t;
      return std::pow(2, -10 * t) * std::sin((t * 10 - 0.75) * (2 * kPi / 3)) + 1;
    case Ease::InOutElastic:
      if (t == 0 || t == 1) return t;
      return t < 0.5 ? -(std::pow(2, 20 * t - 10) * std::sin((20 * t - 11.125) * (2 * kPi / 4.5))) / 2
                     : (std::pow(2, -20 * t + 10) * std::sin((20 * t - 11.125) * (2 * kPi / 4.5))) / 2 + 1;
    case Ease::InBounce:
      // The same bounce run backwards and upside down: 0.25 gives 1 - OutBounce(0.75).
      return 1 - OutBounce(1 - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      // Each half plays a whole bounce at half height; both give 0.5 in the middle, where
      // OutBounce(0) is 0.
      return t < 0.5 ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  // Reached only by a value outside the enum, which then behaves as Linear.
  return t;
}

std::optional<Ease> EaseFromName(std::string_view name) {
  const std::string folded = Fold(name);
  for (size_t i = 0; i < kNames.size(); ++i) {
    // Both sides are folded, so case, separators and a leading "ease" do not matter.
    if (Fold(kNames[i]) == folded) return static_cast<Ease>(i);
  }
  return std::nullopt;
}

std::string_view EaseName(Ease ease) {
  auto i = static_cast<size_t>(ease);
  // A negative value turns into a huge index in the cast and so also ends up as "Linear".
  return i < kNames.size() ? kNames[i] : std::string_view("Linear");
}

}  // namespace croptangle::engine
