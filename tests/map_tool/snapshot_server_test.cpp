// The snapshot viewer against a real croptangle-server on 127.0.0.1: a failed play's snapshot, reported
// by the play screen's server reports as at a full tray, comes back in the viewer's list with the admin
// credential of the connection; a wrong credential gives the failed-request notice and lists nothing.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "design_data/spec_data_json.h"
#include "engine/base/curl_http_client.h"
#include "map_tool/map_tool_snapshot.h"
#include "play/play_services.h"
#include "server/advertising_id_provider.h"
#include "server/network_manager.h"
#include "server/player_info_source.h"
#include "server/server_process.h"

namespace croptangle::map_tool {
namespace {

using server::testing::PumpUntil;

constexpr const char* kViewerAdminToken = "viewer-admin-token-42";

class SnapshotServer : public ::testing::Test {
 protected:
  SnapshotServer() {
    hooks.notice = [this](const std::string& text) { notices.push_back(text); };
    hooks.setLoading = [this](bool on) { loading.push_back(on); };
  }
  void SetUp() override {
    unsetenv("CROPTANGLE_ADMIN_TOKEN");
    design_data::SpecData tables;
    tables.specDataVersion = {{"map", "1", 3}};
    tables.specMap.resize(3);
    for (int i = 0; i < 3; ++i)
      tables.specMap[static_cast<std::size_t>(i)].id = tables.specMap[i].gid = i + 1;
    std::ofstream(scratch.File("tables.json")) << design_data::SpecDataToJsonText(tables);
    std::ofstream(scratch.File("config.json")) << nlohmann::json{{"adminToken", kViewerAdminToken}};
    server = std::make_unique<server::testing::ServerProcess>(
        std::vector<std::string>{"--db", scratch.File("server.sqlite"), "--table",
                                 scratch.File("tables.json"), "--config", scratch.File("config.json")});
    ASSERT_GT(server->port, 0) << "croptangle-server did not start: " << server::testing::ServerBinary();
  }

  std::unique_ptr<server::NetworkManager> Connect(const std::string& credential) {
    server::NetworkSettings settings;
    settings.serverUrl = server->Url();
    settings.deviceId = "viewer-test-device";
    settings.buildVersion = "1.2.0";
    settings.adminCredential = credential;
    return std::make_unique<server::NetworkManager>(http, settings, player, noAdId);
  }

  server::testing::ScratchDir scratch;
  std::unique_ptr<server::testing::ServerProcess> server;
  engine::CurlHttpClient http;
  server::LocalPlayerInfo player;
  server::NoAdvertisingIdProvider noAdId;
  // The viewer's notices and loading overlay, as they were asked for.
  MapToolSnapshot::Hooks hooks;
  std::vector<std::string> notices;
  std::vector<bool> loading;
};

TEST_F(SnapshotServer, TheViewerListsTheFailedPlaysOfAStageAndDay) {
  auto net = Connect(kViewerAdminToken);
  net->ReqLogin();
  ASSERT_TRUE(PumpUntil(http, [&] { return player.uid != 0; }));

  // Two failed plays of level 2, as the play screen reports them when the tray fills.
  play::NetworkPlayServerReports reports(*net);
  for (int play = 0; play < 2; ++play) {
    server::NetPlayParam param;
    param.boardCells = {{puzzle::TilePos(1, 0, 0, 0), puzzle::TileData(3, 0)},
                        {puzzle::TilePos(1, 2, 0, 1), puzzle::TileData(4, 2)}};
    param.stockList = {1, 2, 5, 6, 7, 8, 9};
    param.nowPhase = 0;
    param.continueCount = play;
    reports.SnapShot(2, param);
  }
  http.DispatchCompletions();

  NetworkSnapshotSource source(*net);
  MapToolSnapshot viewer(nullptr, &source, hooks);
  viewer.stageField = "2";
  // The reports are stored as they arrive: ask until both are there (bounded).
  for (int attempt = 0; attempt < 50 && viewer.Entries().size() < 2; ++attempt) {
    MapToolSnapshot fresh(nullptr, &source, hooks);
    fresh.stageField = "2";
    fresh.Load();
    ASSERT_TRUE(PumpUntil(http, [&] { return !fresh.Waiting(); }));
    if (fresh.Entries().size() >= 2) {
      viewer.Load();
      ASSERT_TRUE(PumpUntil(http, [&] { return !viewer.Waiting(); }));
    }
  }
  ASSERT_EQ(viewer.Entries().size(), 2u);
  const MapToolSnapshot::Entry& first = viewer.Entries()[0];
  EXPECT_EQ(first.snapshot.uid, player.uid);
  EXPECT_EQ(first.snapshot.level, 2);
  EXPECT_EQ(first.snapshot.stockList.size(), 7u);
  EXPECT_EQ(first.snapshot.remainTilePosList.size(), 2u);
  EXPECT_EQ(first.line1.rfind("Id: " + std::to_string(first.snapshot.id) + " MapVer.", 0), 0u) << first.line1;
  EXPECT_EQ(viewer.CachedCount(2, std::stoi(viewer.dateField)), 2);

  // By identifier, past the cache (the two reports may have been stored in either order).
  const auto second = std::find_if(viewer.Entries().begin(), viewer.Entries().end(),
                                   [](const auto& e) { return e.snapshot.continueCount == 1; });
  ASSERT_NE(second, viewer.Entries().end());
  const int secondId = second->snapshot.id;
  viewer.idField = std::to_string(secondId);
  viewer.Search();
  ASSERT_TRUE(PumpUntil(http, [&] { return !viewer.Waiting(); }));
  ASSERT_EQ(viewer.Entries().size(), 1u);
  EXPECT_EQ(viewer.Entries()[0].snapshot.id, secondId);
  EXPECT_EQ(viewer.Entries()[0].snapshot.continueCount, 1);
  EXPECT_EQ(viewer.CachedCount(2, std::stoi(viewer.dateField)), 2);

  // Another day holds none of them.
  notices.clear();
  viewer.dateField = "20000101";
  viewer.Load();
  ASSERT_TRUE(PumpUntil(http, [&] { return !viewer.Waiting(); }));
  EXPECT_EQ(notices, std::vector<std::string>{snapshot_notice::kNoFailData});
  EXPECT_EQ(loading.back(), false);
}

TEST_F(SnapshotServer, AWrongCredentialIsRefusedAndTheOverlayGoes) {
  auto net = Connect("not-the-token");
  NetworkSnapshotSource source(*net);
  MapToolSnapshot viewer(nullptr, &source, hooks);
  viewer.idField = "1";
  viewer.Search();
  ASSERT_TRUE(PumpUntil(http, [&] { return !viewer.Waiting(); }));
  EXPECT_EQ(notices, std::vector<std::string>{snapshot_notice::kRequestFailed});
  EXPECT_EQ(loading, (std::vector<bool>{true, false}));
  EXPECT_TRUE(viewer.Entries().empty());
}

}  // namespace
}  // namespace croptangle::map_tool
