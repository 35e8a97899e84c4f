// croptangle-cli edit: the map tool's edge cases as scripts, each line's answer checked where it matters.
#include <filesystem>

#include <sqlite3.h>

#include "cli_run.h"
#include "server/server_process.h"

namespace croptangle::cli_tests {
namespace {

using Json = nlohmann::json;

// Most of the tests here feed a script to one run of the edit command and compare its JSON
// answers, where answer n belongs to script line n. The table test runs many small scripts through
// a shared driver, and the later tests cover pasting, level files, the clipboard and an HTTP
// store. The store tests start a server of their own, and the last one reads its SQLite file
// directly. The value is JSON text, so an expected string carries its own quotes inside the C++
// literal.
struct Check {
  std::size_t line;     // answer line, from 0
  std::string pointer;  // JSON pointer into it, "" for the whole line
  std::string value;    // the JSON it must equal
};

// One independent run of the command. Checks name script lines by index, so inserting a command in
// the middle of a script means renumbering the checks after it. Lines without a check still have
// to produce an answer.
struct EditCase {
  const char* name;
  const char* levelText;  // nullptr: a new empty level
  std::vector<std::string> script;
  std::vector<Check> checks;
};

// Each message in the "text" answer is wrapped in this prefix and the suffix below, and several
// messages follow one another directly. The comparison is exact, so spacing inside the Korean
// messages counts, including the double space in the group count message.
const std::string kErr = "<color=#FF0000>- ";
const std::string kEnd = "</color>\n";
// The complete answer to an EditTile that changed the board. A refused or pointless placement has
// an empty events array instead.
const std::string kEvTile = R"({"op":"EditTile","events":["Error_List_Changed","Tile_Change"]})";

// Every command ends in a newline, the last one too. This builds the input; the member of the same
// name on CliResult splits and parses the output.
std::string Lines(const std::vector<std::string>& script) {
  std::string text;
  for (const std::string& line : script) text += line + "\n";
  return text;
}

// The process id keeps parallel test processes apart, but tests within one process share the
// folder. A successful save here would therefore be visible to later cases that load the same
// number. Creating the folder again when it exists is harmless.
std::string DataDir() {
  std::string dir = ::testing::TempDir() + "/edit_cli_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  return dir;
}

// A null level text leaves the option out altogether, which differs from passing an empty string:
// the command then starts with a new level.
CliResult RunEdit(const EditCase& c) {
  std::vector<std::string> args = {"edit", "--data-dir", DataDir()};
  if (c.levelText != nullptr) {
    args.push_back("--level-text");
    args.push_back(c.levelText);
  }
  return RunCli(args, Lines(c.script));
}

// Exact comparison makes the order of tiles in the "maps" text part of the expectation. Growing
// the board from 13 to 15, for instance, turns the tiles 0:0 and 4:6 into 5:7 and 1:1, listed in
// reverse.
TEST(EditCommand, EdgeCasesOfEditingValidationAndStorage) {
  // A "maps" phase reads floors|-1|arts|set counts|tiles, with "@" between phases, and a tile is
  // floor:x:y:group:index:direction. In the first case two stack clicks put indices 0 and 1 on
  // cell 4 4 with direction 1; painting group 2 then changes only the top one, from 1:4:4:0:1:1 to
  // 1:4:4:2:1:0. A tile is two units wide, so beside 4 4 the next free x is 6. The resize shifts
  // fit (size - 1) / 2 rounded down: 6 for 13 and 14, 7 for 15, 5 for 11.
  const std::vector<EditCase> cases = {
      {"same group paints nothing; plain paint over a pile's top sets group and direction 0",
       nullptr,
       {"AddArt 0", "AddArt 1", "SetStackDirection 1", "EditRandomTile 4 4", "EditRandomTile 4 4",
        "SetStackDirection 1", "EditTile 4 4", "SetSelectedGroup 2", "EditTile 4 4", "Level"},
       {{6, "", R"({"op":"EditTile","events":[]})"},
        {8, "", kEvTile},
        {9, "/level/maps", R"("1|-1|0,1|0,0|1:4:4:0:0:1,1:4:4:2:1:0")"},
        {9, "/counts", R"({"0":1,"2":1})"}}},
      {"placements within one half step of a tile are refused, diagonals included",
       nullptr,
       {"EditTile 4 4", "EditTile 5 5", "EditTile 3 5", "EditTile 5 4", "EditTile 4 3", "EditTile 6 4",
        "EditTile -1 0", "Level"},
       {{1, "/events", "[]"},
        {2, "/events", "[]"},
        {3, "/events", "[]"},
        {4, "/events", "[]"},
        {5, "", kEvTile},
        {6, "/events", "[]"},
        {7, "/level/maps", R"("1|-1|||1:4:4:0:0:0,1:6:4:0:0:0")"}}},
      {"three stack clicks give indices 0, 1, 2 and a secondary click removes 2",
       nullptr,
       {"SetStackDirection 2", "EditRandomTile 4 4", "EditRandomTile 4 4", "EditRandomTile 4 4",
        "RemoveTile 4 4", "Level"},
       {{4, "/events", R"(["Error_List_Changed","Tile_Change"])"},
        {5, "/level/maps", R"("1|-1|||1:4:4:0:0:2,1:4:4:0:1:2")"}}},
      {"growing 13 to 14 shifts by 0, then 14 to 15 by +1",
       "1|-1|||1:0:0:0:0:0,1:4:6:0:0:0",
       {"ChangeBoardSize 14", "Level", "ChangeBoardSize 15", "Level"},
       {{0, "", R"({"op":"ChangeBoardSize","events":["Error_List_Changed","BoardSize_Change"]})"},
        {1, "/level/maps", R"("1|-1|||1:0:0:0:0:0,1:4:6:0:0:0")"},
        {1, "/level/size", "14"},
        {3, "/level/maps", R"("1|-1|||1:5:7:0:0:0,1:1:1:0:0:0")"}}},
      {"13 to 15 shifts by +1",
       "1|-1|||1:0:0:0:0:0,1:4:6:0:0:0",
       {"ChangeBoardSize 15", "Level"},
       {{1, "/level/maps", R"("1|-1|||1:5:7:0:0:0,1:1:1:0:0:0")"}}},
      {"13 to 11 shifts by -1 and drops the tiles at x 0 or y 0; sizes below 1 are refused",
       "1|-1|||1:0:0:0:0:0,1:4:6:0:0:0,1:6:0:0:0:0",
       {"ChangeBoardSize 11", "Level", "ChangeBoardSize 0", "ChangeBoardSize 11"},
       {{0, "/events", R"(["Error_List_Changed","BoardSize_Change","Error_List_Changed","Tile_Change"])"},
        {1, "/level/maps", R"("1|-1|||1:3:5:0:0:0")"},
        {1, "/counts", R"({"0":1})"},
        {2, "/events", "[]"},
        {3, "/events", "[]"}}},
      {"lowering the floor count removes the tiles above it and recounts",
       "3|-1|0,1|1,1|1:0:0:1:0:0,2:4:4:2:0:0,3:8:8:1:0:0",
       {"Level", "ChangeMaxFloor 1", "Level", "ChangeCurrentFloor 2"},
       {{0, "/floor", "3"},
        {0, "/counts", R"({"1":2,"2":1})"},
        {1, "/events",
         R"(["Error_List_Changed","Max_Floor_Change","Error_List_Changed","Tile_Change","Error_List_Changed","Current_Floor_Change"])"},
        {2, "/level/maps", R"("1|-1|0,1|1,1|1:0:0:1:0:0")"},
        {2, "/counts", R"({"1":1})"},
        {2, "/floor", "1"},
        {3, "/events", "[]"}}},
      {"HARD in the difficulty sets 3; the previous phase of the first phase is the first phase",
       "1|-1|||1:0:0:0:0:0",
       {"SetDifficulty 3", "SetDifficulty 4", "PhaseChange prev", "Level", "PhaseChange next", "Level"},
       {{0, "/events", R"(["Error_List_Changed","Difficulty_Info_Change"])"},
        {1, "/events", "[]"},
        {2, "/events", R"(["Error_List_Changed","Error_List_Changed","Map_Open"])"},
        {3, "/phase", "0"},
        {3, "/level/difficulty", "3"},
        {5, "/phase", "1"},
        {5, "/level/maps", R"("1|-1|||1:0:0:0:0:0@")"}}},
      {"Left with a tile at x 0 changes nothing; Right and FloorUp move every tile",
       "2|-1|||1:0:2:0:0:0,2:3:3:0:0:0",
       {"Level", "MoveTiles Left", "Level", "MoveTiles Right", "MoveTiles FloorUp", "Level"},
       {{1, "/events", "[]"},
        {2, "/level/maps", R"("2|-1|||1:0:2:0:0:0,2:3:3:0:0:0")"},
        {3, "/events", R"(["Error_List_Changed","Map_Open"])"},
        {5, "/level/maps", R"("3|-1|||2:1:2:0:0:0,3:4:3:0:0:0")"}}},
      {"dropping a chosen art shortens the set counts from their end",
       nullptr,
       {"EditTile 0 0", "AddArt 3", "AddArt 5", "AddArt 7", "SetGroupMaxSetCount 1 4",
        "SetGroupMaxSetCount 2 5", "SetGroupMaxSetCount 3 6", "RemoveArt 3", "RemoveArt 3", "Level"},
       {{7, "/events", R"(["Error_List_Changed","Art_Change"])"},
        {8, "/events", "[]"},
        {9, "/level/maps", R"("1|-1|5,7|4,5|1:0:0:0:0:0")"}}},
      {"a new empty phase fails only NoArts",
       nullptr,
       {"Errors", "Info"},
       {{0, "",
         Json{{"errors", {"MapToolError_NoArts"}}, {"text", kErr + "지정한 아트 수가 0개 입니다." + kEnd}}
             .dump()},
        {1, "/info", R"("타일 수 : 0   세트 수 : 0 / 0.0")"}}},
      {"two arts and nothing placed pass; a set count of 1 fails until three tiles stand",
       nullptr,
       {"AddArt 0", "AddArt 1", "Errors", "SetGroupMaxSetCount 1 1", "Errors", "EditTile 0 0", "EditTile 2 0",
        "Errors", "EditTile 4 0", "Errors"},
       {{2, "/errors", "[]"},
        {4, "",
         Json{{"errors", {"MapToolError_NotEnoughGroup"}},
              {"text", kErr + "지정된 그룹 수가 총 그룹 수와  같지 않습니다." + kEnd}}
             .dump()},
        {7, "/errors", R"(["MapToolError_NotEnoughGroup","MapToolError_Not3TimesTile"])"},
        {9, "/errors", "[]"}}},
      {"one group of one set: four tiles fail the two threes rules, six the set rules; lines in failing "
       "order",
       nullptr,
       {"AddArt 0", "SetGroupMaxSetCount 1 1", "SetSelectedGroup 1", "EditTile 0 0", "Errors", "EditTile 2 0",
        "EditTile 4 0", "EditTile 6 0", "Errors", "EditTile 8 0", "EditTile 10 0", "Errors", "Info"},
       {{4, "/errors",
         R"(["MapToolError_NotEnoughGroup","MapToolError_Not3TimesGroup","MapToolError_Not3TimesTile"])"},
        {8, "",
         Json{{"errors", {"MapToolError_Not3TimesGroup", "MapToolError_Not3TimesTile"}},
              {"text", kErr + "3의 배수로 찍히지 않은 그룹이 있습니다(1)" + kEnd + kErr +
                           "타일 수가 3의 배수가 아닙니다." + kEnd}}
             .dump()},
        {11, "",
         Json{{"errors", {"MapToolError_NotEnoughGroup", "MapToolError_NotMatchGroupSet"}},
              {"text", kErr + "지정된 그룹 수가 총 그룹 수와  같지 않습니다." + kEnd + kErr +
                           "지정 세트수보다 맵에 많이 찍힌 그룹이 있습니다(1)" + kEnd}}
             .dump()},
        {12, "/info", R"("타일 수 : 6   세트 수 : 1 / 2.0")"}}},
      {"dropping the last art under tiles of the last group lists that group",
       nullptr,
       {"AddArt 0", "AddArt 1", "SetGroupMaxSetCount 2 1", "SetSelectedGroup 2", "EditTile 0 0",
        "EditTile 2 0", "EditTile 4 0", "Errors", "RemoveArt 1", "Errors"},
       {{7, "/errors", "[]"},
        {9, "",
         Json{{"errors",
               {"MapToolError_NotEnoughGroup", "MapToolError_NotMatchGroupCount",
                "MapToolError_NotMatchGroupSet"}},
              {"text", kErr + "지정된 그룹 수가 총 그룹 수와  같지 않습니다." + kEnd + kErr +
                           "맵에 지정되지 않은 그룹이 있습니다(2)" + kEnd + kErr +
                           "지정 세트수보다 맵에 많이 찍힌 그룹이 있습니다(2)" + kEnd}}
             .dump()}}},
      {"one art of set count 0 under three \"?\" tiles fails only NotEnoughGroup",
       nullptr,
       {"AddArt 0", "EditTile 0 0", "EditTile 2 0", "EditTile 4 0", "Errors", "SaveMap"},
       {{4, "/errors", R"(["MapToolError_NotEnoughGroup"])"},
        {5, "", R"({"op":"SaveMap","notice":"에러를 해결하고 저장하세요"})"}}},
      {"a level copied from 12 pasted into 30 is level 30 with 12's content",
       nullptr,
       {"LoadMap 12", "Level", "CopyMap", "LoadMap 30", "PasteMap", "Level"},
       {{0, "/notice", "null"},
        {1, "/level/gid", "12"},
        {2, "", R"({"op":"CopyMap","notice":"Copy Success"})"},
        {4, "/notice", "null"},
        {5, "/level/gid", "30"},
        {5, "/level/id", "30"}}},
      {"a number the store rejects leaves a new empty level 0; a number never saved opens empty under it",
       "1|-1|||1:0:0:0:0:0",
       {"LoadMap 0", "Level", "LoadMap 999999", "Level"},
       {{0, "/notice", R"("LoadFail")"},
        {1, "/level",
         R"({"id":0,"gid":0,"difficulty":1,"size":13,"rewardCoin":1000,"exp":"0,0,0","maps":""})"},
        {2, "/notice", "null"},
        {3, "/level/gid", "999999"},
        {3, "/level/maps", R"("")"}}},
      {"text that is no command is refused and the driver goes on",
       nullptr,
       {"Bogus 1", "EditTile 1", "EditTile a b", "SetGoldIndex maybe 1", "MoveTiles Sideways", "Info"},
       {{0, "", R"({"refused":"Bogus 1"})"},
        {1, "", R"({"refused":"EditTile 1"})"},
        {2, "", R"({"refused":"EditTile a b"})"},
        {3, "", R"({"refused":"SetGoldIndex maybe 1"})"},
        {4, "", R"({"refused":"MoveTiles Sideways"})"},
        {5, "/info", R"("타일 수 : 0   세트 수 : 0 / 0.0")"}}},
  };
  for (const EditCase& c : cases) {
    // The cases share the assertions below, so this name is what tells a failure's case apart.
    SCOPED_TRACE(c.name);
    CliResult r = RunEdit(c);
    // An ASSERT leaves the whole test, so one failed run also skips the cases after it. Refused
    // commands and error notices still end with exit code 0.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Json> lines = r.Lines();
    // One answer for each command is what lets a check use the script index. A missing or extra
    // answer would shift every later comparison.
    ASSERT_EQ(lines.size(), c.script.size()) << r.out;
    for (const Check& check : c.checks) {
      ASSERT_LT(check.line, lines.size());
      const Json& line = lines[check.line];
      // A path that does not exist yields null instead of throwing. An expected "null" therefore
      // passes both for a null field and for an absent one.
      const Json got = check.pointer.empty() ? line : line.value(Json::json_pointer(check.pointer), Json());
      // Both sides are parsed values, so key order and white space do not matter, while the order
      // inside arrays, such as events and errors, does.
      EXPECT_EQ(got, Json::parse(check.value))
          << "line " << check.line << " (" << c.script[check.line] << ")";
    }
  }
}

// The table has the same script but looks only at the numbers; here the whole level object is
// compared, so any field lost on the way through the clipboard shows up.
TEST(EditCommand, PastedLevelKeepsTheOpenNumberAndTheCopiedContent) {
  CliResult r =
      RunCli({"edit", "--data-dir", DataDir()}, "LoadMap 12\nLevel\nCopyMap\nLoadMap 30\nPasteMap\nLevel\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto lines = r.Lines();
  ASSERT_EQ(lines.size(), 6u);
  // A copy of level 12 as it was answered before the paste. Once its two number fields are set to
  // 30, it must equal the last answer in full.
  Json copied = lines[1]["level"];
  copied["id"] = copied["gid"] = 30;
  EXPECT_EQ(lines[5]["level"], copied);
}

// Covers both ways to pass a starting level, by file and by text, and that a bad one stops the
// command before it runs the script.
TEST(EditCommand, StartsFromALevelFileAndRefusesAnUnreadableOne) {
  CliResult fromFile = RunCli(
      {"edit", "--data-dir", DataDir(), "--level-file", SourcePath("assets/levels/sample.txt")}, "Info\n");
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  // rfind with position 0 only tests the start of the string, and returns 0 on a match. The sample
  // passes when its tile count does not begin with 0, which shows that its tiles were loaded.
  EXPECT_NE(fromFile.Lines().at(0)["info"].get<std::string>().rfind("타일 수 : 0", 0), 0u);

  CliResult missing =
      RunCli({"edit", "--data-dir", DataDir(), "--level-file", "/no/such/level.txt"}, "Info\n");
  // Exit code 2 stands for a level that could not be taken, and the message has to name the path
  // so that the user can find the mistake.
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("/no/such/level.txt"), std::string::npos);
  // The tile has a letter in place of its x and four fields instead of six.
  CliResult bad = RunCli({"edit", "--data-dir", DataDir(), "--level-text", "1|-1|||1:x:0:0"}, "Info\n");
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("level text refused"), std::string::npos);
}

TEST(EditCommand, TheSystemClipboardWithoutADesktopFailsCopyAndPaste) {
  // The child inherits this process's environment: no desktop to reach.
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY"};
  // Only variables that were set are remembered, so the others stay unset after the restore. The
  // values are copied into strings because a pointer from getenv may not outlive the unsetenv
  // call.
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char* name : names) {
    if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
    unsetenv(name);
  }
  CliResult r =
      RunCli({"edit", "--data-dir", DataDir(), "--system-clipboard", "--level-text", "1|-1|||1:0:0:0:0:0"},
             "CopyMap\nPasteMap\nLevel\n");
  // Restored before the first assertion: a failing ASSERT returns at once and would leave later
  // tests in this process without their desktop variables.
  for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto lines = r.Lines();
  ASSERT_EQ(lines.size(), 3u);
  // Both failures are plain notices, and the failed paste must leave the open level as it was,
  // which the third answer shows.
  EXPECT_EQ(lines[0]["notice"], "Copy Fail");
  EXPECT_EQ(lines[1]["notice"], "Paste Fail");
  EXPECT_EQ(lines[2]["level"]["maps"], "1|-1|||1:0:0:0:0:0");
}

// Two separate runs talk to one server, so the level in the second run can only have come from the
// store.
TEST(EditCommand, SavesToAndLoadsFromAnHttpStore) {
  // Declared before the server, so it is destroyed after it and the database folder outlives the
  // process object that uses it.
  server::testing::ScratchDir scratch;
  server::testing::ServerProcess server({"--db", scratch.File("server.sqlite")});
  ASSERT_GT(server.port, 0) << "croptangle-server did not start";
  const std::vector<std::string> store = {"edit", "--store", server.Url() + "/levelstore"};
  // A copy, because the second run needs the store options without the starting level.
  std::vector<std::string> args = store;
  // One art with one set and three tiles of group 1 satisfies the editor's own checks. The first
  // save therefore reaches the store, and its failure is not the notice about unsolved errors.
  args.insert(args.end(), {"--level-text", "1|-1|2|1|1:0:0:1:0:0,1:2:0:1:0:0,1:4:0:1:0:0"});
  // After the load, level 6 is built from nothing with the same three-tile pattern, two units
  // apart so that no placement is refused.
  CliResult r =
      RunCli(args,
             "SaveMap\nLoadMap 6\nAddArt 2\nSetGroupMaxSetCount 1 1\nSetSelectedGroup 1\nEditTile 0 0\n"
             "EditTile 2 0\nEditTile 4 0\nSetDifficulty 3\nLevel\nSaveMap\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto lines = r.Lines();
  // Eleven commands: answer 9 is the level just before the save, answer 10 the save itself.
  ASSERT_EQ(lines.size(), 11u) << r.out;
  EXPECT_EQ(lines[0]["notice"], "Save Fail");  // level 0 is no level number: the store refuses it
  EXPECT_EQ(lines[1]["notice"], nullptr);      // 6 was never saved: a new empty level 6
  EXPECT_EQ(lines[10]["notice"], "Save Sucess");
  // Another run loads the same packet back.
  CliResult again = RunCli(store, "LoadMap 6\nLevel\n");
  // Only the size is asserted here; a run that failed to start would give no answers and stop the
  // test before the indexing below.
  ASSERT_EQ(again.Lines().size(), 2u) << again.out;
  EXPECT_EQ(again.Lines()[1]["level"], lines[9]["level"]);
  // A new level has difficulty 1, so 3 proves that the changed value was stored and not a default.
  EXPECT_EQ(lines[9]["level"]["difficulty"], 3);
}

// The statistics the server stored with the newest save of a level.
Json StoredStats(const std::string& dbFile, int gid) {
  // Stays null until the open call fills it. Failure to open, failure to prepare and a missing row
  // all end in a null JSON value, which then fails the caller's comparison.
  sqlite3* db = nullptr;
  Json stats;
  // Read-only, since the server still has the file open, and a wrong path must not create an empty
  // database.
  if (sqlite3_open_v2(dbFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    // Saves are kept as versions, so descending order with a limit of one picks the newest.
    const std::string sql = "SELECT stats FROM level_versions WHERE gid = " + std::to_string(gid) +
                            " ORDER BY version DESC LIMIT 1";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      // The text belongs to the statement and is gone after finalize, so it is parsed here.
      stats = Json::parse(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    // Must come before the close: SQLite refuses to close a connection with an unfinished
    // statement. Finalizing a null statement does nothing.
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return stats;
}

// The starting level has no number the store accepts, so the script copies it, opens 9 and pastes
// it there before saving.
TEST(EditCommand, SavedStatisticsCountFloorsAndOpenTilesWithTheDifficultyAsANumber) {
  server::testing::ScratchDir scratch;
  server::testing::ServerProcess server({"--db", scratch.File("server.sqlite")});
  ASSERT_GT(server.port, 0) << "croptangle-server did not start";
  // Floors 1, 2 and 12: the floor-1 tile lies under the floor-12 tile (an odd floor distance looks at its
  // own cell too), not under the floor-2 tile at x + 1.
  CliResult r = RunCli({"edit", "--store", server.Url() + "/levelstore", "--level-text",
                        "12|-1|0|1|1:4:4:1:0:0,2:5:4:1:0:0,12:4:4:1:0:0"},
                       "CopyMap\nLoadMap 9\nPasteMap\nSetDifficulty 3\nSaveMap\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.Lines().size(), 5u) << r.out;
  EXPECT_EQ(r.Lines()[4]["notice"], "Save Sucess");
  // Read while the server is still running, after the save was answered.
  const Json stats = StoredStats(scratch.File("server.sqlite"), 9);
  // Floor 12 has no column of its own, yet its tile counts in use_layer and total: f1 and f2 add
  // up to 2, the total is 3. The open tiles are those on floors 2 and 12, an even distance of 10
  // apart and at different x.
  EXPECT_EQ(stats, Json::parse(R"({"gid":9,"difficulty":3,"use_layer":3,"use_group":1,"f1":1,"f2":1,"f3":0,
      "f4":0,"f5":0,"f6":0,"f7":0,"f8":0,"f9":0,"f10":0,"total":3,"start_open_tile":2})"));
}

}  // namespace
}  // namespace croptangle::cli_tests
