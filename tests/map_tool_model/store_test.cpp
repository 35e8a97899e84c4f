// The map tool's level store and clipboard: statistics and forms, round trips through croptangle-server
// (started here on 127.0.0.1) and through the embedded store with the same packet, and every failure's
// notice with the level it leaves.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/base/curl_http_client.h"
#include "map_tool/model/embedded_level_store.h"
#include "map_tool/model/http_level_store.h"
#include "map_tool/model/map_edit_script.h"
#include "server/server_process.h"

namespace croptangle::map_tool {
namespace {

using Json = nlohmann::json;
using puzzle::TilePos;

// Every tile gets the same blank data, so tests built on this helper depend on positions and the
// floor count alone. The art list stays at its default; a test that counts groups fills it in
// itself.
puzzle::MapTileData Phase(int maxFloor, std::vector<TilePos> tiles) {
  puzzle::MapTileData phase;
  phase.maxFloor = maxFloor;
  for (const TilePos& p : tiles) phase.map.insert(p, puzzle::TileData(0, 0));
  return phase;
}

TEST(LevelStoreStats, FloorCountsAndTheOpenTileRule) {
  puzzle::MapData level;
  level.gid = 4;
  level.difficulty = puzzle::MapData::Difficulty::HARD;
  // Floors 1, 2 and 12 hold tiles, so use_layer is 3 although maxFloor is 12: empty floors don't
  // count. The per-floor fields stop at f10, so the two tiles on floor 12 appear in the total
  // alone: 2 + 1 + 2 = 5.
  level.mapList.maps[0] = Phase(12, {{1, 0, 0}, {1, 4, 0}, {2, 9, 9}, {12, 20, 20}, {12, 30, 30}});
  // use_group follows this list's length, 2, and not the tiles, which were all created with the
  // same data.
  level.mapList.maps[0].tileArtList = {1, 2};
  const MapLogPacketData log = MakeMapLogPacketData(level);
  EXPECT_EQ(log.use_layer, 3);
  EXPECT_EQ(log.use_group, 2);
  EXPECT_EQ(log.f1, 2);
  EXPECT_EQ(log.f2, 1);
  EXPECT_EQ(log.f3 + log.f4 + log.f5 + log.f6 + log.f7 + log.f8 + log.f9 + log.f10, 0);
  EXPECT_EQ(log.total, 5);
  EXPECT_EQ(log.difficulty, "HARD");

  // The expected number covers the whole phase: an upper tile with nothing over it counts as open
  // too. So 1 means the floor-1 tile is covered, and 2 means both tiles are open.
  struct Case {
    const char* name;
    std::vector<TilePos> upper;  // besides the floor-1 tile at (4, 4)
    int open;                    // open tiles of the phase
  };
  // Floors of equal parity are compared at the same cell, while an even floor is shifted by half a
  // step against an odd one. For the odd-floor tile at (4, 4), a floor-2 tile at (3, 3) therefore
  // overlaps it, but one at (5, 4) lies beside it.
  const std::vector<Case> cases = {
      {"same cell two floors up covers", {{3, 4, 4}}, 1},
      {"floor 2 at x + 1 does not cover an odd floor", {{2, 5, 4}}, 2},
      {"floor 2 at x - 1, y - 1 covers an odd floor", {{2, 3, 3}}, 1},
      {"floor 3 at x - 1 does not cover", {{3, 3, 4}}, 2},
      {"a pile tile (stack 1) above covers nothing", {{2, 4, 4, 1}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TilePos> tiles = {{1, 4, 4}};
    tiles.insert(tiles.end(), c.upper.begin(), c.upper.end());
    EXPECT_EQ(CountStartOpenTiles(Phase(3, tiles)), c.open);
  }
  // An even floor looks towards x + 1, y + 1 on the odd floor above it.
  EXPECT_EQ(CountStartOpenTiles(Phase(3, {{2, 4, 4}, {3, 5, 5}})), 1);
  // This mirrors the offset above: seen from floor 2 at (4, 4), a tile at (5, 5) on floor 3
  // overlaps, and one at (3, 3) does not, so both stay open.
  EXPECT_EQ(CountStartOpenTiles(Phase(3, {{2, 4, 4}, {3, 3, 3}})), 2);
}

// The form is an ordered list of pairs, so the checks after the name list can use fixed indexes: 3
// is difficulty, 7 is maps, 8 is use_layer, 10 to 19 are f1 to f10, and 21 is start_open_tile.
TEST(LevelStoreForm, FieldsInOrderWithTheDifficultyAsANumber) {
  puzzle::MapData level;
  level.gid = 12;
  level.difficulty = puzzle::MapData::Difficulty::HARD;
  level.rewardCoin = 250;
  level.expList = {1, 2, 3};
  level.mapList.maps[0] = Phase(2, {{1, 0, 0}, {2, 1, 1}});
  const StoreForm form = MakeSaveMapForm(MakeSaveMapRequest(level));
  std::vector<std::string> names;
  for (const auto& [name, value] : form) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"mathod",    "id",
                                             "gid",       "difficulty",
                                             "size",      "rewardCoin",
                                             "exp",       "maps",
                                             "use_layer", "use_group",
                                             "f1",        "f2",
                                             "f3",        "f4",
                                             "f5",        "f6",
                                             "f7",        "f8",
                                             "f9",        "f10",
                                             "total",     "start_open_tile"}));
  EXPECT_EQ(form[0].second, "editMap");
  EXPECT_EQ(form[3].second, "3");
  EXPECT_EQ(form[6].second, "1,2,3");
  // The text starts with the floor count, and each tile begins with floor:x:y, so the floor-2 tile
  // at (1, 1) becomes 2:1:1 followed by its remaining values.
  EXPECT_EQ(form[7].second, "2|-1|||1:0:0:0:0:0,2:1:1:0:0:0");
  EXPECT_EQ(form[8].second, "2");
  EXPECT_EQ(form[21].second, "2");  // floor 2 at (x + 1, y + 1) does not cover an odd floor's tile
  // A load needs just the operation and the level number, so none of the statistics fields are
  // sent.
  EXPECT_EQ(MakeLoadMapForm({30}), (StoreForm{{"mathod", "getMap"}, {"gid", "30"}}));
}

// A level built through the editor's operations: two phases, two floors, a pile, a gold group.
const std::vector<std::string> kBuild = {"AddArt 4",
                                         "AddArt 9",
                                         "SetGroupMaxSetCount 1 1",
                                         "SetGroupMaxSetCount 2 1",
                                         "SetGoldIndex on 2",
                                         "SetSelectedGroup 1",
                                         "EditTile 0 0",
                                         "EditTile 2 0",
                                         "EditTile 4 0",
                                         "ChangeMaxFloor 2",
                                         "ChangeCurrentFloor 2",
                                         "SetSelectedGroup 2",
                                         "SetStackDirection 3",
                                         "EditRandomTile 6 6",
                                         "EditRandomTile 6 6",
                                         "EditRandomTile 6 6",
                                         "SetDifficulty 2",
                                         "SetClearReward 450",
                                         "SetExp 10 20 30",
                                         "PhaseChange next",
                                         "AddArt 1",
                                         "SetGroupMaxSetCount 1 1",
                                         "SetSelectedGroup 1",
                                         "EditTile 0 0",
                                         "EditTile 2 0",
                                         "EditTile 4 0",
                                         "PhaseChange prev"};

// Both stores are driven through this one helper, so a difference between the returned packets
// can't come from different editing steps.
class StoreRoundTrip : public ::testing::Test {
 protected:
  // Builds the level with number `gid`, saves it, opens another, loads it back: the packet must be the one
  // saved. Returns the saved Level line's packet.
  Json SaveAndLoad(LevelStoreTransport& store, int gid, const std::function<void()>& wait) {
    // Each call starts from a fresh session, so nothing from an earlier store's run can make the
    // later one pass.
    MapToolSession session;
    session.level.gid = gid;
    ProcessClipboard clipboard;
    MapEditScript script(session, &store, &clipboard, wait, 15.0);
    for (const std::string& line : kBuild) {
      const Json answer = Json::parse(script.Run(line));
      // The function returns a value, which rules out the ASSERT macros, so a refused line is
      // reported by its text and the build carries on.
      EXPECT_FALSE(answer.contains("refused")) << line;
    }
    // kBuild gives every group it sets up one set and places three tiles for it, including the
    // three-tile pile of group 2, which leaves the error list empty before the save.
    EXPECT_EQ(Json::parse(script.Run("Errors"))["errors"], Json::array());
    // The packet is taken before saving, so the comparison below is against what the editor held
    // and not against what the store made of it.
    const Json saved = Json::parse(script.Run("Level"))["level"];
    EXPECT_EQ(Json::parse(script.Run("SaveMap"))["notice"], "Save Sucess");
    // Opening another level replaces the one in memory. Without this step, a load that did nothing
    // would still match the saved packet. It needs level 1 to exist in the store.
    EXPECT_EQ(Json::parse(script.Run("LoadMap 1"))["notice"], nullptr);
    EXPECT_EQ(Json::parse(script.Run("LoadMap " + std::to_string(gid)))["notice"], nullptr);
    EXPECT_EQ(Json::parse(script.Run("Level"))["level"], saved);
    // A second save is a new version; getMap answers the newest.
    EXPECT_EQ(Json::parse(script.Run("SetClearReward 999"))["op"], "SetClearReward");
    EXPECT_EQ(Json::parse(script.Run("SaveMap"))["notice"], "Save Sucess");
    EXPECT_EQ(Json::parse(script.Run("LoadMap " + std::to_string(gid)))["notice"], nullptr);
    // The first version carries a reward of 450 from kBuild, so 999 can come only from the second
    // save.
    EXPECT_EQ(Json::parse(script.Run("Level"))["level"]["rewardCoin"], 999);
    // This is still the first version's packet, with the reward of 450.
    return saved;
  }
};

// Returns -1 when the file can't be opened, the statement can't be prepared or no row comes back,
// a value no COUNT can give. Opening read-only keeps the check from changing a database the
// running server also uses.
int CountRows(const std::string& dbFile, const std::string& sql) {
  sqlite3* db = nullptr;
  int n = -1;
  if (sqlite3_open_v2(dbFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      n = sqlite3_column_int(stmt, 0);
    }
    // Finalizing comes before closing, because sqlite3_close refuses a connection with open
    // statements. If preparing failed, stmt is null and this does nothing.
    sqlite3_finalize(stmt);
  }
  // Runs after a failed open as well, since SQLite usually hands back a handle that must still be
  // released.
  sqlite3_close(db);
  return n;
}

TEST_F(StoreRoundTrip, ServerAndEmbeddedStoreGiveBackTheSamePacket) {
  server::testing::ScratchDir scratch;
  const std::string serverDb = scratch.File("server.sqlite");
  // Declared after scratch, so it is destroyed first, before the directory object that holds its
  // database.
  server::testing::ServerProcess server({"--db", serverDb});
  ASSERT_GT(server.port, 0) << "croptangle-server did not start: " << server::testing::ServerBinary();
  engine::CurlHttpClient http;
  HttpLevelStore remote(http, server.Url() + "/levelstore", 10.0);
  auto sleep = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };

  std::string error;
  puzzle::MapPacketData builtIn;
  builtIn.id = builtIn.gid = 1;
  builtIn.difficulty = 1;
  builtIn.size = 13;
  // These tiles have four values where the editor writes six, so the seeded level also shows that
  // the shorter form is read.
  builtIn.maps = "1|-1|0|1|1:0:0:1,1:2:0:1,1:4:0:1";
  auto embedded = EmbeddedLevelStore::Open(
      scratch.File("level_store.db"), [&] { return std::vector<puzzle::MapPacketData>{builtIn}; }, &error);
  ASSERT_TRUE(embedded) << error;

  // The server has no level 1 of its own: save one first so that the round trip can open another level.
  {
    MapToolSession seed;
    seed.level = puzzle::MapData::FromPacket(&builtIn).value();
    MapEditScript script(seed, &remote, nullptr, sleep, 15.0);
    ASSERT_EQ(Json::parse(script.Run("SaveMap"))["notice"], "Save Sucess");
  }
  const Json viaServer = SaveAndLoad(remote, 41, sleep);
  const Json viaEmbedded = SaveAndLoad(*embedded, 41, {});
  EXPECT_EQ(viaServer, viaEmbedded);
  EXPECT_EQ(viaServer["gid"], 41);
  // The @ sign separates phases in the text, so finding it shows that both phases were kept.
  EXPECT_NE(viaServer["maps"].get<std::string>().find('@'), std::string::npos);

  // Both keep every version with its time.
  EXPECT_EQ(CountRows(serverDb, "SELECT COUNT(*) FROM level_versions WHERE gid = 41 AND saved_at > 0"), 2);
  const auto versions = embedded->Versions(41);
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_GT(versions[0].savedAt, 0);
  // The statistics kept with a version hold the difficulty as a number, 2 from SetDifficulty,
  // unlike the name in MapLogPacketData. The two versions differ only in the reward, so this holds
  // for either.
  EXPECT_EQ(Json::parse(versions[0].stats)["difficulty"], 2);
  // The three tiles piled at (6, 6) while floor 2 was current.
  EXPECT_EQ(Json::parse(versions[0].stats)["f2"], 3);
  ASSERT_EQ(embedded->Versions(1).size(), 1u);  // the seeded built-in level

  // Seeding happens once: opening the file again adds no second copy of the built-in levels.
  embedded.reset();
  embedded = EmbeddedLevelStore::Open(
      scratch.File("level_store.db"), [&] { return std::vector<puzzle::MapPacketData>{builtIn}; }, &error);
  ASSERT_TRUE(embedded) << error;
  EXPECT_EQ(embedded->Versions(1).size(), 1u);
  EXPECT_EQ(embedded->Versions(41).size(), 2u);
}

class StoreFailures : public ::testing::Test {
 protected:
  // A constructor can't end the test with a failed assertion, so a failed open leaves store null
  // and the test checks it first.
  StoreFailures() {
    std::string error;
    store = EmbeddedLevelStore::Open(
        scratch.File("level_store.db"),
        [] {
          puzzle::MapPacketData one;
          one.id = one.gid = 1;
          one.difficulty = 1;
          one.size = 13;
          one.maps = "1|-1|0|1|1:0:0:1,1:2:0:1,1:4:0:1";
          return std::vector<puzzle::MapPacketData>{one};
        },
        &error);
  }
  // Must stay above store: members are destroyed in reverse order, so the store goes before the
  // directory its file lies in.
  server::testing::ScratchDir scratch;
  std::unique_ptr<EmbeddedLevelStore> store;
};

TEST_F(StoreFailures, EachFailureGivesItsNoticeAndLeavesTheLevelAsThePartSays) {
  ASSERT_TRUE(store);
  // A stored level whose text cannot be read.
  GoogleReqPacketSaveMap unreadable;
  unreadable.mapData.id = unreadable.mapData.gid = 5;
  unreadable.mapData.maps = "1|-1|||1:x:0:0";
  // Sent straight to the store, since the editor would not produce such text. The store accepts it
  // without reading the tiles, so the failure appears only when the level is loaded.
  ASSERT_EQ(Json::parse(store->Answer(MakeSaveMapForm(unreadable)))["success"], true);
  MapToolSession session;
  session.level = puzzle::MapData::FromLevelText("1|-1|||1:0:0:0:0:0").value();
  session.level.gid = 3;
  ProcessClipboard clipboard;
  MapEditScript script(session, store.get(), &clipboard);
  // The baseline for the failures that must leave the level alone. They come first, because the
  // rejected load further down replaces the level.
  const std::string start = script.Run("Level");

  EXPECT_EQ(script.Run("LoadMap 5"), R"({"op":"LoadMap","notice":"LoadFail"})");
  EXPECT_EQ(script.Run("Level"), start);

  // The texts fail at different depths: nothing at all, no JSON, JSON that is not an object, a
  // level number given as a string, and a tile with too few values.
  for (const char* text : {"", "not json", "[1,2]", R"({"gid":"12"})", R"({"gid":12,"maps":"1|-1|||1:0"})"}) {
    SCOPED_TRACE(text);
    clipboard.SetText(text);
    EXPECT_EQ(script.Run("PasteMap"), R"({"op":"PasteMap","notice":"Paste Fail"})");
    EXPECT_EQ(script.Run("Level"), start);
  }

  // A level the store rejects: a new empty level numbered 0, and the next editor start loads level 1.
  EXPECT_EQ(script.Run("LoadMap -2"), R"({"op":"LoadMap","notice":"LoadFail"})");
  EXPECT_EQ(session.level.gid, 0);
  EXPECT_TRUE(session.level.NowMap()->map.empty());
  MapEditScript nextScene(session, store.get(), &clipboard);
  nextScene.Manager().Start();
  // Start is called directly here rather than through a script line, so the test polls the store
  // itself before looking at the loaded level.
  store->Poll();
  EXPECT_EQ(session.level.gid, 1);
  // The three tiles of the seeded level 1, which shows that its content arrived and not just its
  // number.
  EXPECT_EQ(session.level.NowMap()->map.size(), 3u);
}

// A loopback port that was free a moment ago: nothing listens there.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  // sin_port is still 0, so the system picks a free port, and getsockname reads back which one it
  // was. If either call fails, the result stays 0.
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  // Closing gives the port up without ever listening on it, so a connection to it is refused.
  close(fd);
  return port;
}

TEST(StoreTransport, AStoreThatDoesNotAnswerFailsTheSaveAndTheLoad) {
  engine::CurlHttpClient http;
  HttpLevelStore remote(http, "http://127.0.0.1:" + std::to_string(FreePort()) + "/levelstore", 2.0);
  MapToolSession session;
  session.level = puzzle::MapData::FromLevelText("1|-1|0|1|1:0:0:1:0:0,1:2:0:1:0:0,1:4:0:1:0:0").value();
  session.level.gid = 8;
  MapEditScript script(
      session, &remote, nullptr, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }, 10.0);
  const std::string start = script.Run("Level");
  EXPECT_EQ(script.Run("SaveMap"), R"({"op":"SaveMap","notice":"Save Fail"})");
  EXPECT_EQ(script.Run("Level"), start);
  EXPECT_EQ(script.Run("CopyMap"), R"({"op":"CopyMap","notice":"Copy Fail"})");  // no clipboard
  EXPECT_EQ(script.Run("LoadMap 8"), R"({"op":"LoadMap","notice":"LoadFail"})");
  // A load without an answer ends like a rejected one: level 8 is gone and an empty level numbered
  // 0 takes its place, whereas the failed save above left the level untouched.
  EXPECT_EQ(session.level.gid, 0);
}

}  // namespace
}  // namespace croptangle::map_tool
