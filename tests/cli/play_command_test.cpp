// croptangle-cli play: scripted plays reaching a clear through a phase change and a fail, refusals, items,
// reproducible output and bad input.
#include <set>

#include "cli_run.h"

namespace croptangle::cli_tests {
namespace {

using nlohmann::json;

// Pre-set groups keep these plays independent of the seed.
const std::string kTwoPhases =
    "1|-1|1,2|1,1|1:0:0:1,1:2:0:2,1:4:0:1,1:6:0:2,1:8:0:1,1:10:0:2@2|1|3|1|1:0:0:1,1:4:0:1,2:1:1:1";
// Builds 21 tiles in one line at x 0, 2, ... 40, with groups running 1 to 7 and starting again.
// Each group gets three tiles, 14 apart in x: group 1 sits at x 0, 14 and 28. The first seven
// tiles therefore hold seven different groups, and taking them completes no set.
const std::string kSevenGroups = "1|-1|1,2,3,4,5,6,7|1,1,1,1,1,1,1|" + [] {
  std::string tiles;
  for (int i = 0; i < 21; ++i)
    tiles += (i ? "," : "") + std::string("1:") + std::to_string(2 * i) + ":0:" + std::to_string(i % 7 + 1);
  return tiles;
}();

// Keeps the names in printed order and passes over lines without an event, such as states and
// refusals.
std::vector<std::string> Events(const std::vector<json>& lines) {
  std::vector<std::string> names;
  for (const json& l : lines) {
    if (l.contains("event")) names.push_back(l["event"]);
  }
  return names;
}

int Count(const std::vector<std::string>& names, const std::string& name) {
  return static_cast<int>(std::count(names.begin(), names.end(), name));
}

TEST(PlayCommand, ClearsThroughAPhaseChange) {
  // Phase 1 has group 1 at x 0, 4, 8 and group 2 at x 2, 6, 10, so each run of three taps makes a
  // set. The waits give the tiles time to land, since a set is checked only after the flight. In
  // phase 2 the tile on floor 2 has to go before the one at 0 0 can be taken.
  const std::string script =
      "# phase 1: both sets\n"
      "tap 1 0 0 0\ntap 1 4 0 0\ntap 1 8 0 0\n\nwait 1\n"
      "tap 1 2 0 0\ntap 1 6 0 0\ntap 1 10 0 0\nwait 1\n"
      "state\n"
      "tap 1 0 0 0\n"  // covered by floor 2: refused
      "tap 2 1 1 0\ntap 1 0 0 0\ntap 1 4 0 0\nwait 1\n";
  CliResult r = RunCli({"play", "--level-text", kTwoPhases}, script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto lines = r.Lines();
  const auto names = Events(lines);
  EXPECT_EQ(Count(names, "matchStockTileEvent"), 3);
  // Two phases give one phase clear, because finishing the last phase is reported by
  // gameClearEvent instead.
  EXPECT_EQ(Count(names, "gamePhaseClearEvent"), 1);
  EXPECT_EQ(Count(names, "gameClearEvent"), 1);
  EXPECT_EQ(Count(names, "gameOverEvent"), 0);
  // The refusal of the covered tile, as written.
  EXPECT_NE(std::find(lines.begin(), lines.end(), json{{"refused", "tap 1 0 0 0"}}), lines.end());

  const json& mid = lines[static_cast<std::size_t>(
      std::find_if(lines.begin(), lines.end(), [](const json& l) { return l.contains("state"); }) -
      lines.begin())]["state"];
  // The first state comes from the script, after both sets of phase 1 are gone. Phases count from
  // 0 here, so 1 is the second phase, with its three tiles untouched.
  EXPECT_EQ(mid["phase"], 1);
  EXPECT_EQ(mid["board"].size(), 3u);
  EXPECT_EQ(mid["result"], nullptr);

  // The command prints a closing state after the script has run, so the last line is a state
  // although the script ends with a wait.
  const json& last = lines.back()["state"];
  EXPECT_EQ(last["ended"], true);
  EXPECT_EQ(last["result"], "clear");
  // Three sets (coin 2 each), experience 3 from sets plus the gold tiles: the covered one kept its 5 until
  // it was taken, the open one lost one per take before its own (5, 5, 3); the maximum is 1 + 1 + 15.
  EXPECT_EQ(last["coin"], 6);
  EXPECT_EQ(last["exp"], 3 + 5 + 5 + 3);
  EXPECT_EQ(last["maxGold"], 17);
  EXPECT_EQ(last["stars"], 3);
  // value with a default returns an empty name for lines that have no event key, where at would
  // throw.
  const auto clear = std::find_if(lines.begin(), lines.end(),
                                  [](const json& l) { return l.value("event", "") == "gameClearEvent"; });
  EXPECT_EQ((*clear)["stars"], 3);
  std::vector<int> goldCounts;
  for (const json& l : lines) {
    if (l.value("event", "") == "goldTileEvent") goldCounts.push_back(l["goldCount"]);
  }
  EXPECT_EQ(goldCounts, (std::vector<int>{5, 5, 3}));
}

TEST(PlayCommand, FailsWhenTheTrayFillsAndNothingFlies) {
  std::string script;
  // Takes x 0 to 12, one tile of each group, which fills the tray without a match. The tap at x 14
  // that follows would be an eighth tile and is refused.
  for (int i = 0; i < 7; ++i) script += "tap 1 " + std::to_string(2 * i) + " 0 0\n";
  script += "tap 1 14 0 0\nstate\nwait 0.5\nstate\nwait 0.5\n";
  CliResult r = RunCli({"play", "--level-text", kSevenGroups}, script);
  // Losing is a normal outcome of a play, so the exit code stays 0; 2 is kept for input that can't
  // be used.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto lines = r.Lines();
  EXPECT_EQ(Count(Events(lines), "gameOverEvent"), 1);
  EXPECT_NE(std::find(lines.begin(), lines.end(), json{{"refused", "tap 1 14 0 0"}}), lines.end());
  std::vector<json> states;
  for (const json& l : lines) {
    if (l.contains("state")) states.push_back(l["state"]);
  }
  // Two states come from the script and the third is the one printed at the end.
  ASSERT_EQ(states.size(), 3u);
  // A tile counts as in the tray from the moment it is tapped, before it has landed.
  EXPECT_EQ(states[0]["tray"].size(), 7u);
  EXPECT_EQ(states[1]["ended"], false);  // the tiles are still flying at 0.5 s
  EXPECT_EQ(states[2]["ended"], true);
  EXPECT_EQ(states[2]["result"], "fail");
}

TEST(PlayCommand, ItemsAndTheRow) {
  const std::string script =
      "item undo\n"  // nothing taken yet: refused
      "tap 1 0 0 0\ntap 1 2 0 0\nwait 1\n"
      "item stock_over\n"    // both to the row
      "over 5\n"             // no such row entry: refused
      "over 1\n"             // the first tile taken comes back
      "wait 1\nitem undo\n"  // and goes back to row index 1
      "item hint\nwait 2\nstate\n";
  CliResult r = RunCli({"play", "--level-text", kSevenGroups}, script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto lines = r.Lines();
  const auto names = Events(lines);
  EXPECT_NE(std::find(lines.begin(), lines.end(), json{{"refused", "item undo"}}), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), json{{"refused", "over 5"}}), lines.end());
  // Two tiles go to the row through stock_over, and the undo after over 1 sends one there again.
  EXPECT_EQ(Count(names, "onStockOverTileEvent"), 3);
  EXPECT_EQ(Count(names, "removeStockOverTileEvent"), 1);
  // Searches from the end to find the event of the undo, not those of stock_over.
  const auto undo = std::find_if(lines.rbegin(), lines.rend(), [](const json& l) {
    return l.value("event", "") == "onStockOverTileEvent";
  });
  EXPECT_EQ((*undo)["index"], 1);
  // The tile at index 1 is the one tapped first, from x 0, so the undo put back the same tile in
  // its old place.
  EXPECT_EQ((*undo)["entry"]["origin"]["x"], 0);
  // The hint completes a set of the groups in the row or on the board.
  EXPECT_EQ(Count(names, "matchStockTileEvent"), 1);
}

TEST(PlayCommand, SameSeedSameBytesAndSeedsDiffer) {
  const std::string script = ReadAll(SourcePath("assets/levels/sample.play"));
  // Shuffle and hint are added to the sample script so that the comparison also covers what these
  // items print after the scripted taps.
  CliResult a = RunCli({"play", "--level-file", SourcePath("assets/levels/sample.txt"), "--seed", "7"},
                       script + "item shuffle\nitem hint\nwait 1\n");
  CliResult b = RunCli({"play", "--level-file", SourcePath("assets/levels/sample.txt"), "--seed", "7"},
                       script + "item shuffle\nitem hint\nwait 1\n");
  ASSERT_EQ(a.exitCode, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
  std::set<std::string> outputs;
  for (const char* seed : {"1", "2", "3", "4"}) {
    outputs.insert(
        RunCli({"play", "--level-file", SourcePath("assets/levels/sample.txt"), "--seed", seed}, "state\n")
            .out);
  }
  // Asks only for more than one distinct output among the four, since two seeds may happen to deal
  // the same board.
  EXPECT_GT(outputs.size(), 1u);
}

TEST(PlayCommand, TheSampleClearsWithItsScript) {
  // No --seed is passed, so the script has to clear the sample under the command's default.
  CliResult r = RunCli({"play", "--level-file", SourcePath("assets/levels/sample.txt"), "--script",
                        SourcePath("assets/levels/sample.play")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto lines = r.Lines();
  EXPECT_EQ(Count(Events(lines), "gamePhaseClearEvent"), 1);
  EXPECT_EQ(lines.back()["state"]["result"], "clear");
}

TEST(PlayCommand, FlightTimeDecidesWhenChecksRun) {
  // At the state, 0.2 s have passed. With a flight of 0.1 s the three tiles have landed and left
  // as a set; with 0.3 s they are still in the tray. The second wait brings the time to 0.4 s,
  // enough for the slow run to match as well.
  const std::string script = "tap 1 0 0 0\ntap 1 4 0 0\ntap 1 8 0 0\nwait 0.2\nstate\nwait 0.2\n";
  CliResult fast = RunCli({"play", "--level-text", kTwoPhases, "--flight", "0.1"}, script);
  CliResult slow = RunCli({"play", "--level-text", kTwoPhases, "--flight", "0.3"}, script);
  ASSERT_EQ(fast.exitCode, 0) << fast.err;
  auto tray = [](const CliResult& r) {
    for (const json& l : r.Lines()) {
      if (l.contains("state")) return l["state"]["tray"].size();
    }
    // A tray can't hold 99 tiles, so a run that printed no state fails both size checks instead of
    // passing as empty.
    return std::size_t{99};
  };
  EXPECT_EQ(tray(fast), 0u);
  EXPECT_EQ(tray(slow), 3u);
  EXPECT_EQ(Count(Events(slow.Lines()), "matchStockTileEvent"), 1);
}

TEST(PlayCommand, BadInputNamesTheLine) {
  struct Case {
    std::vector<std::string> args;
    std::string script;
    std::string mentions;
  };
  const std::vector<std::string> play = {"play", "--level-text", kTwoPhases};
  for (const Case& c :
       {Case{play, "state\njump 1\n", "script line 2"}, Case{play, "tap 1 0 x 0\n", "script line 1"},
        Case{play, "tap 1 0 0\n", "tap needs"}, Case{play, "\n# note\nwait -1\n", "script line 3"},
        Case{play, "wait 1e9\n", "wait takes"}, Case{play, "item magic\n", "unknown item"},
        Case{play, "over one\n", "integer"},
        Case{{"play", "--level-text", "1|-1|1|1|1:0:0"}, "", "tile entry 1"},
        Case{{"play", "--level-text", "1|-1|1|1|1:0:0:1"}, "", "cannot be played"},
        Case{{"play", "--level-text", kTwoPhases, "--seed", "x"}, "", "seed"},
        Case{{"play", "--level-text", kTwoPhases, "--flight", "-1"}, "", "--flight"},
        Case{{"play", "--level-text", kTwoPhases, "--script", "/nonexistent.play"},
             "",
             "/nonexistent.play"}}) {
    CliResult r = RunCli(c.args, c.script);
    EXPECT_EQ(r.exitCode, 2) << c.mentions;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << c.mentions << ": " << r.err;
  }
}

}  // namespace
}  // namespace croptangle::cli_tests
