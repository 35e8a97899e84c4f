// croptangle-cli validate and simulate, run as a user runs them: exit codes, violation lines, JSON lines.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the built croptangle-cli through the shell and checks the exit codes, lines and JSON of
// validate and simulate. RunCli gathers standard output and exit status into a CliRun, and Lines
// cuts the output up for checks line by line. Level and WriteTable build a level table and store
// it as a temporary JSON file for --table, which the test removes after the run. An exitCode of -1
// means the pipe didn't open or the process didn't exit normally, so it can't be mistaken for the
// tool's own 0, 1 or 2.
struct CliRun {
  int exitCode = -1;
  std::string out;
};

// Without the variable the path becomes ./croptangle-cli; the slash keeps the shell from searching
// PATH for another copy.
std::string Cli() {
  const char* dir = std::getenv("CROPTANGLE_BIN_DIR");
  return std::string(dir ? dir : ".") + "/croptangle-cli";
}

// The arguments go to the shell as they are, so a caller must quote anything the shell would split
// or expand. Error output is dropped, which leaves the exit code as the only sign of a refusal.
CliRun RunCli(const std::string& args) {
  CliRun r;
  FILE* pipe = popen((Cli() + " " + args + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return r;
  char buf[4096];
  // Reads until the child closes its output, and appends by count because buf has no terminating
  // zero.
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
  const int status = pclose(pipe);
  // pclose returns a wait status, not the exit code itself, and WEXITSTATUS has a meaning only
  // when WIFEXITED holds.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The process id in the name keeps test processes running side by side from overwriting each
// other's table.
std::filesystem::path WriteTable(const std::string& name, const nlohmann::json& table) {
  const auto path =
      std::filesystem::temp_directory_path() / ("croptangle_cli_" + name + std::to_string(getpid()));
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // tool opens it.
  std::ofstream(path) << table.dump();
  return path;
}

nlohmann::json Level(int gid, const std::string& maps) {
  return {{"id", gid},        {"gid", gid},     {"difficulty", 1}, {"size", 13},
          {"rewardCoin", 30}, {"exp", "0,0,0"}, {"maps", maps}};
}

TEST(LevelToolsCliTest, ValidateReportsBrokenLevelsAndExitsOne) {
  const nlohmann::json table = {
      {"specMap",
       {Level(1, "1|-1|0|1|1:0:0:0,1:2:0:0,1:4:0:0"),
        Level(2, "1|-1|0,1|1,0|1:0:0:0,1:2:0:0,1:4:0:0,1:6:0:0"), Level(3, "1|-1|0|1|1:0:0:0,1:2:0"),
        Level(4, "1|-1|0|1|1:0:0:0,1:2:0:0,1:4:0:0@1|-1||1|1:0:0:0,1:2:0:0,1:4:0:0")}}};
  const auto path = WriteTable("broken", table);
  const CliRun r = RunCli("validate --table " + path.string());
  std::filesystem::remove(path);
  EXPECT_EQ(r.exitCode, 1);
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[0], "level 2 phase 1: MapToolError_Not3TimesTile: 타일 수가 3의 배수가 아닙니다.");
  EXPECT_EQ(lines[1], "level 2 phase 1: PlayableBoard: 4 tiles, but the set counts call for 3");
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the parser's wording open.
  EXPECT_EQ(lines[2].rfind("level 3 phase 1: LevelText: ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "level 4 phase 2: MapToolError_NoArts: 지정한 아트 수가 0개 입니다.");
  // Level 3 can't be parsed and adds no phase, so the levels give 1 + 1 + 0 + 2 = 4 phases. Level
  // 2 has two errors, levels 3 and 4 one each.
  EXPECT_EQ(lines[4], "checked 4 levels, 4 phases: 4 errors");
}

TEST(LevelToolsCliTest, ValidatePassesTheBuiltInTable) {
  const CliRun r = RunCli("validate");
  EXPECT_EQ(r.exitCode, 0) << r.out;
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 1u) << r.out;
  EXPECT_EQ(lines[0].find("no errors") != std::string::npos, true) << lines[0];
  // A table that can't be read gives 2, apart from the 1 for a table that was read and has broken
  // levels.
  EXPECT_EQ(RunCli("validate --table /nonexistent/table.json").exitCode, 2);
}

TEST(LevelToolsCliTest, SimulatePrintsOneLinePerLevelInOrderWhateverTheJobs) {
  const auto chart =
      std::filesystem::temp_directory_path() / ("croptangle_cli_chart" + std::to_string(getpid()) + ".svg");
  const CliRun four = RunCli("simulate --levels 2-5 --plays 3 --seed 7 --jobs 4 --chart " + chart.string());
  const CliRun one = RunCli("simulate --levels 2-5 --plays 3 --seed 7 --jobs 1");
  EXPECT_EQ(four.exitCode, 0);
  // Compares whole outputs, so neither the order of lines nor a single digit may depend on how the
  // plays are shared among jobs.
  EXPECT_EQ(four.out, one.out);
  const std::vector<std::string> lines = Lines(four.out);
  ASSERT_EQ(lines.size(), 4u) << four.out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto j = nlohmann::json::parse(lines[i]);
    EXPECT_EQ(j["level"], static_cast<int>(i) + 2);
    EXPECT_EQ(j["plays"], 3);
    EXPECT_GE(j["clearRate"].get<double>(), 0.0);
    EXPECT_LE(j["clearRate"].get<double>(), 1.0);
    EXPECT_LE(j["meanStars"].get<double>(), 3.0);
    EXPECT_GT(j["meanTakes"].get<double>(), 0.0);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    // The five keys are the ones read above; a new field in the output has to be added here too.
    EXPECT_EQ(keys.size(), 5u);
  }
  std::ifstream in(chart);
  std::ostringstream svg;
  svg << in.rdbuf();
  EXPECT_NE(svg.str().find("<polyline"), std::string::npos);
  std::filesystem::remove(chart);
  EXPECT_EQ(RunCli("simulate --levels 9-3").exitCode, 2);
}

}  // namespace
