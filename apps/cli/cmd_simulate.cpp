// croptangle-cli simulate: the bot plays every level of a range many times and reports clear rate, mean
// stars and mean takes per level as JSON lines, with a progress line on stderr and an optional SVG chart.
#include <CLI/CLI.hpp>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "commands.h"
#include "design_data/spec_data_json.h"
#include "puzzle/map_data.h"
#include "puzzle/map_data_util.h"
#include "puzzle/playable_board.h"
#include "tools/level_bot.h"
#include "tools/svg_chart.h"

namespace croptangle::cli {
namespace {

// Measures how hard levels are by having the bot play them in bulk. The options and the table are
// checked first, and every row in the range is turned into a playable level before the first play
// starts, so a bad row stops the run without partial results. The simulation then reports through
// two callbacks, finished levels to stdout and progress to stderr, and its returned statistics
// feed the chart. Any refusal or a chart that cannot be written gives exit code 2.
struct SimulateOptions {
  std::string table = std::string(CROPTANGLE_ASSETS_DIR) + "/spec_data.json";
  std::string levels;
  int plays = 100;
  std::uint64_t seed = 1;
  int jobs = 0;
  std::string chart;
};

// "A-B" or "A"; false when it is neither or A > B.
bool ParseRange(const std::string& text, int& from, int& to) {
  // Without a dash, substr(0, npos) is the whole text and serves as both ends: "12" gives 12 to
  // 12, "3-7" gives 3 to 7, and "7-3" is refused.
  const std::size_t dash = text.find('-');
  auto a = puzzle::MapDataUtil::ParseInt(text.substr(0, dash));
  auto b = dash == std::string::npos ? a : puzzle::MapDataUtil::ParseInt(text.substr(dash + 1));
  if (!a || !b || *a < 1 || *b < *a) return false;
  // Written only after all checks pass, so a refused text leaves the caller's range as it was.
  from = *a, to = *b;
  return true;
}

double Round4(double v) {
  // For example 0.123456 becomes 1234.56, rounds to 1235 and returns 0.1235.
  return std::round(v * 10000.0) / 10000.0;
}

void RunSimulate(const SimulateOptions& options) {
  if (options.plays < 1 || options.plays > 1000000) {
    std::cerr << "simulate: --plays takes 1 to 1000000\n";
    SetExitCode(2);
    return;
  }
  // The range that holds when --levels is empty: gids from 1 to 2^30, so a row with gid 0 or below
  // is skipped even then.
  int from = 1, to = 1 << 30;
  if (!options.levels.empty() && !ParseRange(options.levels, from, to)) {
    std::cerr << "simulate: --levels takes A-B with 1 <= A <= B, or one level number\n";
    SetExitCode(2);
    return;
  }
  auto data = design_data::ReadSpecDataFile(options.table);
  if (!data) {
    std::cerr << "simulate: " << data.error() << "\n";
    SetExitCode(2);
    return;
  }
  std::vector<puzzle::MapData> levels;
  for (const puzzle::MapPacketData& row : data.value().specMap) {
    // Skipped rows are not checked at all; a broken level outside the range does not stop the run.
    if (row.gid < from || row.gid > to) continue;
    auto level = puzzle::MapData::FromPacket(&row);
    // Collects the reason from either step. The board check needs a converted level, so it runs
    // only when FromPacket succeeded.
    std::optional<std::string> error;
    if (!level)
      error = level.error();
    else
      error = puzzle::PlayableBoardError(level.value());
    if (error) {
      std::cerr << "simulate: level " << row.gid << " cannot be played: " << *error
                << " (run validate on the table)\n";
      SetExitCode(2);
      return;
    }
    levels.push_back(std::move(level).value());
  }
  if (levels.empty()) {
    std::cerr << "simulate: no level of the table lies in the range\n";
    SetExitCode(2);
    return;
  }
  // Zero or a negative --jobs means one worker per processor. hardware_concurrency may return 0
  // when it cannot tell, hence the minimum of 1.
  const int jobs =
      options.jobs > 0 ? options.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // No real percentage equals -1, so the first progress report is printed even at 0%. The progress
  // callback holds this by reference, which limits its use to this function's lifetime.
  int lastPercent = -1;
  tools::SimulationCallbacks callbacks;
  // Flushes after each level so that a reader on a pipe sees results while later levels are still
  // being played.
  callbacks.levelDone = [](const tools::LevelStats& s) {
    const nlohmann::ordered_json line{{"level", s.level},
                                      {"plays", s.plays},
                                      {"clearRate", Round4(s.clearRate)},
                                      {"meanStars", Round4(s.meanStars)},
                                      {"meanTakes", Round4(s.meanTakes)}};
    std::cout << line.dump() << "\n" << std::flush;
  };
  callbacks.progress = [&lastPercent](long long done, long long total) {
    // Integer division rounds down: 50 of 300 plays shows 16%, and 100% appears only when done
    // reaches total.
    const int percent = static_cast<int>(done * 100 / total);
    // Limits output to one write per percent step; with 20000 plays that is about every 200. The
    // final report passes regardless.
    if (percent == lastPercent && done != total) return;
    lastPercent = percent;
    // The carriage return without a line break makes each report overwrite the one before it.
    std::cerr << "\rsimulate: " << done << "/" << total << " plays (" << percent << "%)" << std::flush;
  };
  const std::vector<tools::LevelStats> stats =
      tools::SimulateLevels(levels, options.plays, options.seed, jobs, callbacks);
  // Ends the progress line, so that a chart error or the shell prompt starts on a fresh line.
  std::cerr << "\n";
  if (!options.chart.empty()) {
    std::ofstream out(options.chart, std::ios::binary | std::ios::trunc);
    out << tools::DifficultyChartSvg(stats);
    // A failed open, write or flush all leave the stream in a failed state, so this one test
    // covers them. The level lines are already on stdout by then.
    if (!out.flush()) {
      std::cerr << "simulate: cannot write the chart " << options.chart << "\n";
      SetExitCode(2);
      return;
    }
  }
  SetExitCode(0);
}

}  // namespace

void RegisterSimulateCommand(CLI::App& app) {
  // Shared with the callback because parsing writes into these fields after this function has
  // returned; the defaults above stand for options not given.
  auto options = std::make_shared<SimulateOptions>();
  CLI::App* cmd = app.add_subcommand("simulate", "Let the bot play levels and report clear rates and stars");
  cmd->add_option("--table", options->table, "Table file (default: the built-in assets/spec_data.json)");
  cmd->add_option("--levels", options->levels, "Level range A-B (default: every level)");
  cmd->add_option("--plays", options->plays, "Plays per level (default 100)");
  cmd->add_option("--seed", options->seed, "Run seed (default 1)");
  cmd->add_option("--jobs", options->jobs, "Worker threads (default: one per processor)");
  cmd->add_option("--chart", options->chart, "Write an SVG chart of clear rate and mean stars to this file");
  cmd->callback([options]() { RunSimulate(*options); });
}

}  // namespace croptangle::cli
