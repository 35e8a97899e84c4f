// The difficulty chart: clear rate and mean stars by level as a self-contained SVG document.
#pragma once

#include <string>
#include <vector>

#include "tools/level_bot.h"

namespace croptangle::tools {

// Levels along x, clear rate (0..100 %, left axis) and mean stars (0..3, right axis) as two lines, a
// dashed boundary after every `areaLevels` levels with the area's number, axis ticks and labels, a legend.
std::string DifficultyChartSvg(const std::vector<LevelStats>& stats, int areaLevels = 60);

}  // namespace croptangle::tools
