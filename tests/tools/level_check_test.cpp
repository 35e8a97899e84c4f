// The table level check: the lines it writes for broken levels, and the summary.
#include <gtest/gtest.h>

#include "tools/level_check.h"
#include "tools/svg_chart.h"

namespace croptangle::tools {
namespace {

// Phases in the text are split by '@' and fields by '|'. The first field is maxFloor, the third
// the arts, the fourth the group counts and the last the tiles, each written floor:x:y:group.
puzzle::MapPacketData Row(int gid, std::string maps) {
  puzzle::MapPacketData row;
  row.id = row.gid = gid;
  row.maps = std::move(maps);
  return row;
}

std::vector<std::string> Lines(const LevelCheckReport& r) {
  std::vector<std::string> out;
  for (const auto& v : r.violations) out.push_back(v.Line());
  return out;
}

TEST(LevelCheckTest, BrokenLevelsGiveOneLinePerViolation) {
  const std::vector<puzzle::MapPacketData> rows = {
      Row(1, "1|-1|0|1|1:0:0:0,1:2:0:0,1:4:0:0"),                     // fine
      Row(2, "1|-1|0|1|1:0:0:0,1:2:0:0,1:4:0:0@1|-1|0|1|1:0:0:0:1"),  // phase 2 unreadable
      Row(3, "1|-1||1|1:0:0:0,1:2:0:0,1:4:0:0"),                      // no arts
      Row(4, "1|-1|0|1|1:0:0:0,1:2:0:0,1:4:0:2"),                     // a group the counts lack
      Row(5, "2|-1|0|1|1:0:0:0,1:2:0:0,3:4:0:0"),                     // a tile above maxFloor
      Row(6, ""),                                                     // no tiles at all
  };
  const LevelCheckReport report = CheckLevels(rows);
  // Messages 0, 5 and 6 are copied from the report, so here only their level, phase and rule name
  // are pinned; the find checks below pin the key words. Those indexes follow the order of the
  // rows: level 4 alone fills 2 to 5, so a new broken row above it shifts them.
  const std::vector<std::string> want = {
      "level 2 phase 2: LevelText: " + report.violations[0].message,
      "level 3 phase 1: MapToolError_NoArts: 지정한 아트 수가 0개 입니다.",
      "level 4 phase 1: MapToolError_Not3TimesGroup: 3의 배수로 찍히지 않은 그룹이 있습니다(2)",
      "level 4 phase 1: MapToolError_NotMatchGroupCount: 맵에 지정되지 않은 그룹이 있습니다(2)",
      "level 4 phase 1: MapToolError_NotMatchGroupSet: 지정 세트수보다 맵에 많이 찍힌 그룹이 있습니다(2)",
      "level 4 phase 1: PlayableBoard: " + report.violations[5].message,
      "level 5 phase 1: PlayableBoard: " + report.violations[6].message,
      "level 6 phase 0: PlayableBoard: the level has no tiles",
  };
  EXPECT_EQ(Lines(report), want);
  EXPECT_NE(report.violations[0].message.find("phase 2"), std::string::npos);
  EXPECT_NE(report.violations[5].message.find("group 2"), std::string::npos);
  EXPECT_NE(report.violations[6].message.find("floors 1..2"), std::string::npos);
  EXPECT_EQ(report.levels, 6);
  EXPECT_EQ(report.phases, 5);  // level 1, level 2's first phase, levels 3 to 5
  // The 8 is 1 each for levels 2, 3, 5 and 6, plus 4 for level 4.
  EXPECT_EQ(report.Summary(), "checked 6 levels, 5 phases: 8 errors");
  EXPECT_EQ(CheckLevels({rows[0]}).Summary(), "checked 1 levels, 1 phases: no errors");
}

TEST(ChartTest, DrawsBothSeriesAreaBoundariesAndLegend) {
  std::vector<LevelStats> stats;
  for (int l = 1; l <= 200; ++l) stats.push_back({l, 10, l % 2 ? 1.0 : 0.5, 2.0, 30});
  const std::string svg = DifficultyChartSvg(stats);
  auto count = [&svg](const std::string& what) {
    std::size_t n = 0;
    // Each search resumes one character after the last hit and ends at npos.
    for (std::size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
    return n;
  };
  // With start position 0, rfind can only match at the very beginning, so this tests a prefix.
  EXPECT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_EQ(count("<polyline"), 2u);
  EXPECT_EQ(count("stroke-dasharray"), 3u);  // after levels 60, 120 and 180
  for (const char* label : {">area 1<", ">area 4<", "clear rate (left axis)", "mean stars (right axis)"})
    EXPECT_EQ(count(label), 1u) << label;
  // One point per level in each series: 200 pairs.
  const std::size_t start = svg.find("points=\"");
  // The 8 is the length of points=" and steps past the opening quote, so the next quote found is
  // the closing one. Only the first series is cut out.
  const std::string points = svg.substr(start, svg.find('"', start + 8) - start);
  // Each x,y pair holds one comma, and the attribute name kept in the cut holds none, so commas
  // count points.
  EXPECT_EQ(std::count(points.begin(), points.end(), ','), 200);
}

}  // namespace
}  // namespace croptangle::tools
