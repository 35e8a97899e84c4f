// croptangle-cli level: the JSON of a level text, the text written back, and refused texts.
#include "cli_run.h"

namespace croptangle::cli_tests {
namespace {

// Runs the level command and checks that a level text survives the trip through JSON and that
// input it can't read ends in exit code 2. A successful run prints one JSON line with the parsed
// phases and the text written back. A refusal leaves standard output empty and puts a single line
// on the error stream. In the text, @ separates phases, | separates the five fields of a phase,
// and a full tile entry is floor:x:y:group:stack:direction.
TEST(LevelCommand, PrintsPhasesAndTheTextWrittenBack) {
  const std::string text = "2|1|3,7|2,1|1:0:0:0:0:0,2:1:1:2:0:0@1|-1|4|1|1:2:4:1:1:3";
  CliResult r = RunCli({"level", "--level-text", text});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto lines = r.Lines();
  ASSERT_EQ(lines.size(), 1u);
  const nlohmann::json& j = lines[0];
  EXPECT_EQ(j["text"], text);
  ASSERT_EQ(j["phases"].size(), 2u);
  EXPECT_EQ(j["phases"][0]["maxFloor"], 2);
  EXPECT_EQ(j["phases"][0]["goldIndex"], 1);
  EXPECT_EQ(j["phases"][0]["tileArtList"], nlohmann::json({3, 7}));
  EXPECT_EQ(j["phases"][0]["groupMaxSetCount"], nlohmann::json({2, 1}));
  EXPECT_EQ(j["phases"][0]["tiles"][1],
            nlohmann::json({{"floor", 2}, {"x", 1}, {"y", 1}, {"group", 2}, {"stack", 0}, {"direction", 0}}));
  EXPECT_EQ(j["phases"][1]["tiles"][0]["stack"], 1);
  // The entry 1:2:4:1:1:3 has different values in its last two places, so swapping stack and
  // direction would show here.
  EXPECT_EQ(j["phases"][1]["tiles"][0]["direction"], 3);
}

TEST(LevelCommand, ReadsFilesAndWritesShortEntriesInFull) {
  CliResult r = RunCli({"level", "--level-file", SourcePath("assets/levels/sample.txt")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto j = r.Lines().at(0);
  // The sample's four-field entries come back with stack and direction 0.
  auto reread = RunCli({"level", "--level-text", j["text"].get<std::string>()});
  EXPECT_EQ(reread.Lines().at(0)["phases"], j["phases"]);
  EXPECT_EQ(j["phases"].size(), 2u);

  CliResult empty = RunCli({"level", "--level-text", ""});
  ASSERT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.Lines().at(0)["phases"].size(), 2u);
  EXPECT_EQ(empty.Lines().at(0)["text"], "");  // empty phases write nothing
}

TEST(LevelCommand, RefusedTextsNameTheEntry) {
  struct Case {
    std::vector<std::string> args;
    std::string mentions;
  };
  // Entries and phases are counted from 1 in the messages. The first text breaks on three fields
  // (1:2:0), the second on five (1:0:0:1:2), since a tile entry has four or six.
  for (const Case& c : {Case{{"level", "--level-text", "1|-1|1|1|1:0:0:1,1:2:0"}, "tile entry 2 \"1:2:0\""},
                        Case{{"level", "--level-text", "1|-1|1|1|1:0:0:1@1|-1|1|1|1:0:0:1:2"}, "phase 2"},
                        Case{{"level", "--level-file", "/nonexistent/level.txt"}, "/nonexistent/level.txt"},
                        Case{{"level"}, "--level-text"}}) {
    CliResult r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.mentions;
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    // The first newline must also be the last character. On empty output both sides would wrap to
    // npos and agree, so the search for the mention above is what rules that out.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  }
}

}  // namespace
}  // namespace croptangle::cli_tests
