// The real game binary's autoplay on a record whose purse cannot pay the next level: the lobby ends the run
// with one "stopped" line and exit 0 instead of retrying for ever (the run is bounded by --frames). Also the
// binary on a table file that does not read, and on one whose first level cannot be played.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "design_data/spec_data_json.h"
#include "engine/base/sqlite_preference_store.h"
#include "player/user_data_json.h"

namespace croptangle::play::testing {
namespace {

namespace fs = std::filesystem;

// Runs the built binaries as child processes through the shell and judges them by exit code,
// standard output and standard error. Each test prepares a record or a table in a directory named
// after the process id, runs one command with its output sent to files there, and then reads those
// files back. The directory is removed before the run, so that leftovers cannot count, and again
// at the end. An unset environment variable fails a test, while a binary that is not built skips
// it.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// std::system returns a wait status and not the exit code, so it has to be unpacked. A death by
// signal comes out as -1, or as 128 plus the signal number when the shell reports it; neither can
// be taken for the 0 or 1 the tests expect.
int RunShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AutoplayRunTest, ARecordThatCannotPayTheNextLevelEndsWithAStoppedLine) {
  const char* bin = std::getenv("CROPTANGLE_BIN_DIR");
  ASSERT_NE(bin, nullptr) << "CROPTANGLE_BIN_DIR is not set";
  const fs::path game = fs::path(bin) / "croptangle", cli = fs::path(bin) / "croptangle-cli";
  if (!fs::exists(game) || !fs::exists(cli)) GTEST_SKIP() << "the game binaries are not built";
  const fs::path dir = fs::path(::testing::TempDir()) / ("autoplay_run_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ASSERT_EQ(RunShell("'" + cli.string() + "' player set-progress --data-dir '" + dir.string() +
                     "' --cleared 30 > /dev/null"),
            0);
  {
    // An almost empty purse and no free ticket: level 31 costs 60 coins.
    auto store = engine::SqlitePreferenceStore::Open(dir / "preferences.db");
    ASSERT_NE(store, nullptr);
    auto text = store->GetString("UserData");
    ASSERT_TRUE(text.has_value());
    // The record is parsed, changed in two fields and written back whole, so everything else the
    // command line tool stored for the 30 cleared levels stays.
    auto record = player::ParseUserData(*text);
    ASSERT_TRUE(record.ok()) << record.error();
    player::UserData data = record.value();
    data.commonData.coin = 10;
    data.commonData.itemCount_free_ticket = 0;
    store->SetString("UserData", player::UserDataToJson(data));
    // The game is another process and sees only what has reached the file, so the flush must
    // succeed before the run. The store handle also goes out of scope here.
    ASSERT_TRUE(store->Flush());
  }
  const fs::path out = dir / "out.txt", err = dir / "err.txt";
  const int code = RunShell("'" + game.string() + "' --headless --autoplay 3 --frames 20000 --data-dir '" +
                            dir.string() + "' > '" + out.string() + "' 2> '" + err.string() + "'");
  const std::string stdoutText = ReadAll(out);
  EXPECT_EQ(code, 0) << ReadAll(err).substr(0, 2000);
  // regex_match wants the whole of standard output to fit, so a second stopped line from a retry
  // fails the test. "finished" is 0 although the run was started with 3, because the very first
  // entry is refused.
  const std::regex stopped(
      R"(\{"autoplay":"stopped","reason":"not enough coins for the entry fee of level 31","level":31,"price":60,"coin":10,"finished":0\}\n?)");
  EXPECT_TRUE(std::regex_match(stdoutText, stopped)) << "standard output: " << stdoutText;
  fs::remove_all(dir);
}

TEST(AutoplayRunTest, ATableFileThatDoesNotReadStopsTheGameNamingTheFile) {
  const char* bin = std::getenv("CROPTANGLE_BIN_DIR");
  ASSERT_NE(bin, nullptr) << "CROPTANGLE_BIN_DIR is not set";
  const fs::path game = fs::path(bin) / "croptangle";
  if (!fs::exists(game)) GTEST_SKIP() << "the game binary is not built";
  const fs::path dir = fs::path(::testing::TempDir()) / ("bad_table_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path table = dir / "broken table.json", err = dir / "err.txt";
  // The JSON ends in the middle of a value, so it cannot be parsed. The temporary stream closes at
  // the end of the statement, which puts the text on disk before the game starts.
  std::ofstream(table) << R"({"specOption": [{"id": 1, "option_id": "MAX_LEVEL", "value": )";
  const int code = RunShell("'" + game.string() + "' --headless --frames 10 --data-dir '" + (dir / "data").string() +
                            "' --table '" + table.string() + "' > /dev/null 2> '" + err.string() + "'");
  EXPECT_EQ(code, 1);
  // The message must repeat the full path, with the space in the file name intact.
  EXPECT_NE(ReadAll(err).find("the table file " + table.string() + " does not read"), std::string::npos)
      << ReadAll(err);
  fs::remove_all(dir);
}

TEST(AutoplayRunTest, ATableWhoseFirstLevelCannotBePlayedStartsANewPlayerOnTheNextLevel) {
  const char* bin = std::getenv("CROPTANGLE_BIN_DIR");
  const char* source = std::getenv("CROPTANGLE_SOURCE_DIR");
  ASSERT_NE(bin, nullptr) << "CROPTANGLE_BIN_DIR is not set";
  ASSERT_NE(source, nullptr) << "CROPTANGLE_SOURCE_DIR is not set";
  const fs::path game = fs::path(bin) / "croptangle";
  if (!fs::exists(game)) GTEST_SKIP() << "the game binary is not built";
  const fs::path dir = fs::path(::testing::TempDir()) / ("tileless_level_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto spec = design_data::ReadSpecDataFile(fs::path(source) / "assets" / "spec_data.json");
  ASSERT_TRUE(spec.ok()) << spec.error();
  // The expected message names level 1, so the row spoiled next has to be that level.
  ASSERT_EQ(spec.value().specMap.at(0).gid, 1);
  // Only this row's map changes; level 2 keeps its own map and can be cleared.
  spec.value().specMap[0].maps = "garbage|||:::";
  const fs::path table = dir / "table.json", out = dir / "out.txt", err = dir / "err.txt";
  std::ofstream(table) << design_data::SpecDataToJsonText(spec.value());

  // The run is bounded by --frames; a game stuck on an empty board would reach it without a result line.
  const int code = RunShell("'" + game.string() + "' --headless --autoplay 1 --frames 20000 --data-dir '" +
                            (dir / "data").string() + "' --table '" + table.string() + "' > '" + out.string() +
                            "' 2> '" + err.string() + "'");
  EXPECT_EQ(code, 0);
  EXPECT_NE(ReadAll(err).find("level 1 is left out"), std::string::npos) << ReadAll(err).substr(0, 2000);
  // A search, not a full match: stars, reward and coins after the result may have any value.
  EXPECT_TRUE(std::regex_search(ReadAll(out), std::regex(R"(^\{"level":2,"result":"clear")")))
      << "standard output: " << ReadAll(out);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace croptangle::play::testing
