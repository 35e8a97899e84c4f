// A "spec" answer from a recording server connection through to the live and stored tables: an answer that
// must not be applied changes neither the tables, their versions, the indexes nor the stored copy.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "design_data/fake_preference_store.h"
#include "design_data/level_rows.h"
#include "design_data/localizing_string_manager.h"
#include "design_data/map_data_manager.h"
#include "design_data/options/option_data_manager.h"
#include "design_data/spec_data_json.h"
#include "design_data/spec_data_manager.h"
#include "server/net_requests.h"
#include "server/network_manager.h"
#include "server/recording_http_client.h"
#include "shell/flow/server_link.h"

namespace croptangle::shell {
namespace {

using design_data::MapDataManager;
using design_data::OptionDataManager;

// Levels 1-3, two options, and the versions map 3 and option 2.
std::string BuiltInTables() {
  // The starting point of both tests. MAX_LEVEL 200 serves as a marker: the pushed rows carry 2,
  // so the value read back tells which table is live.
  design_data::SpecData d;
  d.specDataVersion = {{"map", "1", 3}, {"option", "2", 2}};
  for (int gid = 1; gid <= 3; ++gid)
    d.specMap.push_back({gid, gid, 1, 13, 10 * gid, "", design_data::testing::PlayableLevelText(gid)});
  d.specOption = {{1, "MAX_LEVEL", "200"}, {2, "OWN_COIN", "1000"}};
  return design_data::SpecDataToJsonText(d);
}

// Joins a real data manager, link and network manager to a recording HTTP client and a fake store,
// so an answer takes the whole way from its JSON body to the tables without a server.
class ServerSpecUpdateTest : public ::testing::Test {
 protected:
  ServerSpecUpdateTest()
      : spec(store, BuiltInTables()),
        texts(design_data::Language::en),
        link(spec, texts, [] { return false; }) {
    // These two indexes are static and outlive the fixture, so they are filled here from the
    // tables and reset in the destructor; otherwise one test would see the levels and options of
    // another.
    OptionDataManager::InitOption(spec.specData().specOption);
    MapDataManager::InitMapDataList(spec.specData().specMap);
    // Saved once up front so that a stored copy exists. Its text is the reference that the live
    // and the stored tables are compared with after a refused answer.
    EXPECT_TRUE(spec.SaveSpecData());
    storedBefore = store.flushed.at(std::string(design_data::SpecDataManager::kSavedKey));
    settings.serverUrl = "https://game.example/api/";
    settings.deviceId = "device-1";
    player.uid = 7;
    // Built last, once the server address, device id and player id are filled in; the optional
    // makes this late construction possible.
    net.emplace(http, settings, player, adIds);
  }
  ~ServerSpecUpdateTest() override {
    MapDataManager::Reset();
    OptionDataManager::Reset();
  }

  // Asks for the tables and lets the server answer with `body`.
  void Push(const std::string& body) {
    // The request carries the versions held now, and the answer goes to the newest request sent.
    // The effect can be checked as soon as Push returns.
    server::NetworkHelper::NetRequest_SpecData(*net, spec.specData().specDataVersion, link);
    http.Answer(http.sent.size() - 1, 200, body);
  }

  design_data::testing::FakePreferenceStore store;
  design_data::SpecDataManager spec;
  design_data::LocalizingStringManager texts;
  ServerSpecDataUpdate link;
  std::string storedBefore;
  server::testing::RecordingHttpClient http;
  server::LocalPlayerInfo player;
  server::NoAdvertisingIdProvider adIds;
  server::NetworkSettings settings;
  std::optional<server::NetworkManager> net;
};

TEST_F(ServerSpecUpdateTest, ABadPushChangesNothingAndCannotPinAVersion) {
  const std::string oneRowOption = R"({"id":1,"option_id":"MAX_LEVEL","value":"2"})";
  // Raises the map from version 3 to 999. If this were kept without matching rows, the client
  // would claim a level table it does not have.
  const std::string pinnedMap = R"({"table_name":"map","table_gid":"1","table_version":999})";
  // A raise from 2 to 3 together with the one-row table is acceptable by itself, as the next test
  // shows. In the first three cases it must still be dropped, because an answer is applied as a
  // whole or not at all.
  const std::string raisedOption = R"({"table_name":"option","table_gid":"2","table_version":3})";
  struct Case {
    const char* what;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"a one-row option table at map version 999 without the level table",
       R"({"option":[)" + oneRowOption + "],\"versions\":[" + pinnedMap + "," + raisedOption + "]}"},
      {"a level table at version 999 whose level 2 cannot be played",
       R"({"map":[{"id":2,"gid":2,"maps":"garbage|||:::"}],"option":[)" + oneRowOption + "],\"versions\":[" +
           pinnedMap + "," + raisedOption + "]}"},
      {"a version raised for a table a server never sends",
       R"({"option":[)" + oneRowOption +
           R"(],"versions":[{"table_name":"mission","table_gid":"5","table_version":999},)" + raisedOption +
           "]}"},
      {"an option row whose value is not a string",
       R"({"option":[{"id":1,"option_id":"MAX_LEVEL","value":2}],"versions":[)" + pinnedMap + "]}"},
  };
  for (const auto& c : cases) {
    // Compared as a count, so that even a rewrite of the same text would be noticed.
    const int flushes = store.flushCount;
    Push(c.body);
    EXPECT_EQ(store.flushCount, flushes) << c.what;
    EXPECT_EQ(store.flushed.at(std::string(design_data::SpecDataManager::kSavedKey)), storedBefore) << c.what;
    // Covers rows and versions of the live tables in one comparison; the two checks below then
    // read the static indexes built from them.
    EXPECT_EQ(design_data::SpecDataToJsonText(spec.specData()), storedBefore) << c.what;
    EXPECT_EQ(OptionDataManager::GetMAXLEVEL(), 200) << c.what;
    EXPECT_EQ(MapDataManager::GetAllLevelGIDList(), (std::vector<int>{1, 2, 3})) << c.what;
  }

  // The next start reads the stored copy: the old tables and versions.
  design_data::SpecDataManager restarted(store, BuiltInTables());
  EXPECT_EQ(restarted.specData().specDataVersion[0].table_version, 3);
  EXPECT_EQ(restarted.specData().specOption.size(), 2u);
}

TEST_F(ServerSpecUpdateTest, APushThatCarriesEveryRaisedTableIsAppliedAndStored) {
  // The map is listed at 3, the version already held, so its rows may be left out. Only the option
  // table is raised, from 2 to 3, and its rows are present.
  Push(R"({"option":[{"id":1,"option_id":"MAX_LEVEL","value":"2"}],)"
       R"("versions":[{"table_name":"map","table_gid":"1","table_version":3},)"
       R"({"table_name":"option","table_gid":"2","table_version":3}]})");
  EXPECT_EQ(OptionDataManager::GetMAXLEVEL(), 2);
  auto stored =
      design_data::ParseSpecDataJson(store.flushed.at(std::string(design_data::SpecDataManager::kSavedKey)));
  ASSERT_TRUE(stored.ok()) << stored.error();
  // The pushed table replaces the old one instead of being merged into it: OWN_COIN is gone and
  // one row of two remains.
  EXPECT_EQ(stored.value().specOption.size(), 1u);
  EXPECT_EQ(stored.value().specDataVersion[1].table_version, 3);
}

}  // namespace
}  // namespace croptangle::shell
