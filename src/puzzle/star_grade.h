// The star grade of a play: the share of the obtainable gold experience reached, against three thresholds.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace croptangle::puzzle {

// achieved / maximum as a percentage rounded up; the last threshold reached gives the grade (1 to 3).
// A level with nothing obtainable always grades 3.
inline int StarGrade(int achieved, int maximum, const std::array<int, 3>& starRates) {
  if (maximum <= 0) return 3;
  const double p = std::ceil(static_cast<double>(achieved) * 100.0 / static_cast<double>(maximum));
  int grade = 1;
  for (int i = 0; i < 3; ++i) {
    if (p >= starRates[static_cast<std::size_t>(i)]) grade = i + 1;
  }
  return std::max(1, grade);
}

}  // namespace croptangle::puzzle
