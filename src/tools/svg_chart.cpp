// The difficulty chart written as SVG by hand: a few lines, texts and polylines need no library.
#include "tools/svg_chart.h"

#include <algorithm>
#include <cstdio>

namespace croptangle::tools {
namespace {

// Turns per-level statistics into one SVG string. A number helper formats coordinates, three
// lambdas map levels, rates and stars to pixels, and the text is appended in paint order:
// background, grid and axes, area boundaries, series, legend. SVG draws later elements over
// earlier ones, so moving a block changes what covers what. The margins leave a plot of 1060 by
// 410 pixels.
constexpr double kWidth = 1200, kHeight = 520;
constexpr double kLeft = 70, kRight = 70, kTop = 50, kBottom = 60;

// snprintf cuts at the buffer's end instead of writing past it. The decimal point follows the
// process's numeric locale, and SVG needs a dot there.
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

}  // namespace

std::string DifficultyChartSvg(const std::vector<LevelStats>& stats, int areaLevels) {
  const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
  // An empty list leaves the range at 1 to 1, so axes and legend still appear. The scan below
  // finds the range in any order, but the series join their points in list order.
  int first = 1, last = 1;
  if (!stats.empty()) {
    first = stats.front().level, last = stats.front().level;
    for (const LevelStats& s : stats) first = std::min(first, s.level), last = std::max(last, s.level);
  }
  // At least 1, so a single level does not divide by zero and lands on the left axis. Levels 1 to
  // 200 give a span of 199: level 1 maps to x 70, level 200 to x 1130.
  const double span = std::max(1, last - first);
  auto X = [&](double level) { return kLeft + (level - first) / span * plotW; };
  // SVG's y grows downward, hence 1 - rate: rate 1 is at y 50, rate 0 at y 460. Rate 0.5 and 1.5
  // stars both give 255, so one grid serves both axes.
  auto YRate = [&](double rate) { return kTop + (1 - rate) * plotH; };
  auto YStars = [&](double stars) { return kTop + (1 - stars / 3.0) * plotH; };

  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(kWidth) + "\" height=\"" +
                    Num(kHeight) + "\" viewBox=\"0 0 " + Num(kWidth) + " " + Num(kHeight) +
                    "\" font-family=\"sans-serif\" font-size=\"13\">\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += "<text x=\"" + Num(kWidth / 2) +
         "\" y=\"28\" text-anchor=\"middle\" font-size=\"17\">Bot clear rate and "
         "mean stars by level</text>\n";
  // Grid and left axis (clear rate), right axis (stars).
  for (int i = 0; i <= 4; ++i) {
    const double y = YRate(i / 4.0);
    svg += "<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(y) + "\" x2=\"" + Num(kLeft + plotW) + "\" y2=\"" +
           Num(y) + "\" stroke=\"#e4e4e4\"/>\n";
    svg += "<text x=\"" + Num(kLeft - 8) + "\" y=\"" + Num(y + 4) + "\" text-anchor=\"end\">" +
           std::to_string(i * 25) + "%</text>\n";
    svg +=
        "<text x=\"" + Num(kLeft + plotW + 8) + "\" y=\"" + Num(y + 4) + "\">" + Num(i * 0.75) + "</text>\n";
  }
  svg += "<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(kTop) + "\" x2=\"" + Num(kLeft) + "\" y2=\"" +
         Num(kTop + plotH) + "\" stroke=\"#333\"/>\n";
  svg += "<line x1=\"" + Num(kLeft + plotW) + "\" y1=\"" + Num(kTop) + "\" x2=\"" + Num(kLeft + plotW) +
         "\" y2=\"" + Num(kTop + plotH) + "\" stroke=\"#333\"/>\n";
  svg += "<line x1=\"" + Num(kLeft) + "\" y1=\"" + Num(kTop + plotH) + "\" x2=\"" + Num(kLeft + plotW) +
         "\" y2=\"" + Num(kTop + plotH) + "\" stroke=\"#333\"/>\n";
  // Level ticks every ten levels.
  for (int level = (first + 9) / 10 * 10; level <= last; level += 10) {
    const double x = X(level);
    svg += "<line x1=\"" + Num(x) + "\" y1=\"" + Num(kTop + plotH) + "\" x2=\"" + Num(x) + "\" y2=\"" +
           Num(kTop + plotH + 5) + "\" stroke=\"#333\"/>\n";
    // Levels 1 to 200 number only 20, 40 and so on; levels 1 to 60 have a span of 59 and number
    // every tick.
    if (level % 20 == 0 || last - first < 60) {
      svg += "<text x=\"" + Num(x) + "\" y=\"" + Num(kTop + plotH + 19) + "\" text-anchor=\"middle\">" +
             std::to_string(level) + "</text>\n";
    }
  }
  svg += "<text x=\"" + Num(kLeft + plotW / 2) + "\" y=\"" + Num(kHeight - 14) +
         "\" text-anchor=\"middle\">level</text>\n";
  svg += "<text transform=\"translate(18 " + Num(kTop + plotH / 2) +
         ") rotate(-90)\" text-anchor=\"middle\" fill=\"#2e7d32\">clear rate</text>\n";
  svg += "<text transform=\"translate(" + Num(kWidth - 14) + " " + Num(kTop + plotH / 2) +
         ") rotate(90)\" text-anchor=\"middle\" fill=\"#e65100\">mean stars</text>\n";
  // World-area boundaries.
  if (areaLevels > 0) {
    // b is the last level before an area. Starting at level 1 with areas of 60, b = 0 gets a label
    // but no line, and b = 60 gets a line and "area 2".
    for (int b = (first - 1) / areaLevels * areaLevels; b <= last; b += areaLevels) {
      if (b + 1 < first) continue;
      if (b >= first) {
        const double x = X(b + 0.5);
        svg += "<line x1=\"" + Num(x) + "\" y1=\"" + Num(kTop) + "\" x2=\"" + Num(x) + "\" y2=\"" +
               Num(kTop + plotH) + "\" stroke=\"#5c6bc0\" stroke-dasharray=\"6 4\"/>\n";
      }
      svg += "<text x=\"" + Num(X(std::max<double>(b + 1, first)) + 6) + "\" y=\"" + Num(kTop + 16) +
             "\" fill=\"#5c6bc0\">area " + std::to_string(b / areaLevels + 1) + "</text>\n";
    }
  }
  // The two series.
  std::string rate, stars;
  for (const LevelStats& s : stats) {
    rate += Num(X(s.level)) + "," + Num(YRate(s.clearRate)) + " ";
    stars += Num(X(s.level)) + "," + Num(YStars(s.meanStars)) + " ";
  }
  // An empty list gives empty points and draws nothing. The axis titles and the legend repeat
  // these two colours, so change them together.
  svg += "<polyline fill=\"none\" stroke=\"#2e7d32\" stroke-width=\"2\" points=\"" + rate + "\"/>\n";
  svg += "<polyline fill=\"none\" stroke=\"#e65100\" stroke-width=\"2\" points=\"" + stars + "\"/>\n";
  // Legend.
  const double lx = kLeft + plotW - 230, ly = kTop + plotH - 48;
  // The filled box comes after the series, so it hides any part of the lines beneath it.
  svg += "<rect x=\"" + Num(lx) + "\" y=\"" + Num(ly) +
         "\" width=\"220\" height=\"40\" fill=\"#ffffff\" "
         "stroke=\"#999\"/>\n";
  svg += "<line x1=\"" + Num(lx + 10) + "\" y1=\"" + Num(ly + 14) + "\" x2=\"" + Num(lx + 40) + "\" y2=\"" +
         Num(ly + 14) + "\" stroke=\"#2e7d32\" stroke-width=\"2\"/><text x=\"" + Num(lx + 48) + "\" y=\"" +
         Num(ly + 18) + "\">clear rate (left axis)</text>\n";
  svg += "<line x1=\"" + Num(lx + 10) + "\" y1=\"" + Num(ly + 30) + "\" x2=\"" + Num(lx + 40) + "\" y2=\"" +
         Num(ly + 30) + "\" stroke=\"#e65100\" stroke-width=\"2\"/><text x=\"" + Num(lx + 48) + "\" y=\"" +
         Num(ly + 34) + "\">mean stars (right axis)</text>\n";
  svg += "</svg>\n";
  return svg;
}

}  // namespace croptangle::tools
