// The spreadsheet refresh end to end over real HTTP: a local server publishes the sheets as CSV.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <map>
#include <thread>

#include "design_data/fake_preference_store.h"
#include "design_data/spec_data_manager.h"
#include "design_data/spreadsheet_reader.h"
#include "engine/base/curl_http_client.h"

namespace croptangle::design_data {
namespace {

// A server on the loopback address publishes sheets from a map, and the tests run the real curl
// client, reader and manager against it. A refresh first reads the version sheet, then the sheets
// of the newer tables. The handler runs on the server's thread, so a test fills the map before it
// starts the refresh. Answers reach the manager only while the test's own thread pumps the client.
class PublishedSheetServer {
 public:
  PublishedSheetServer() {
    server_.Get("/sheets/DOC-1/pub", [this](const httplib::Request& req, httplib::Response& res) {
      if (req.get_param_value("single") != "true" || req.get_param_value("output") != "csv") {
        res.status = 400;
        return;
      }
      auto it = sheets.find(req.get_param_value("gid"));
      if (it == sheets.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "text/csv");
    });
    // Binding before the thread starts means the port is already known when BaseAddress() is
    // called, and a free port keeps parallel runs apart.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waits at most about a second, 200 rounds of 5 ms. A server that never came up is caught by
    // the running() assertion in each test.
    for (int i = 0; i < 200 && !server_.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~PublishedSheetServer() {
    // Stopping makes listen_after_bind return; without it the join would wait forever.
    server_.stop();
    thread_.join();
  }
  std::string BaseAddress() const { return "http://127.0.0.1:" + std::to_string(port_) + "/sheets"; }
  bool running() { return server_.is_running(); }

  std::map<std::string, std::string> sheets;

 private:
  httplib::Server server_;
  int port_ = -1;
  std::thread thread_;
};

// Runs the client's completions until `done` holds or about ten seconds have passed.
template <class Pred>
bool PumpUntil(engine::HttpClient& http, Pred done) {
  for (int i = 0; i < 1000; ++i) {
    http.DispatchCompletions();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(SpreadsheetHttpTest, RefreshReadsEveryNewerSheetFromTheServer) {
  PublishedSheetServer server;
  ASSERT_TRUE(server.running());
  // There is no sheet 404 in the map, so asking for shop would give an error. The test passes only
  // because the target already holds shop at version 1.
  server.sheets["100"] = "table_name,table_gid,table_version\nlocalize,200,2\nstarpass,300,1\nshop,404,1\n";
  // The quoted fields hold a comma, a line break and doubled quotes, and the last row ends in
  // CRLF.
  server.sheets["200"] =
      "id,key,kr,en,ja,es\n"
      "1,Popup_Ask_Load,\"불러올까요?\",\"Load, then play?\",\"ロード\",\"\"\n"
      "2,Multi_Line,\"첫째\n둘째\",\"say \"\"hi\"\"\",x,y\r\n";
  server.sheets["300"] = "id,goalAmount,rewardType1,rewardAmount1,rewardType2\n1,5,Coin,100,Null\n";

  engine::CurlHttpClient http;
  HttpSpreadsheetReader reader(http, {server.BaseAddress(), "DOC-1", 5.0});
  testing::FakePreferenceStore store;
  SpecDataManager manager(store, "");
  manager.SetSpreadsheetSource(&reader, "100");
  SpecData spec;
  spec.specDataVersion = {{"shop", "404", 1}};
  ASSERT_TRUE(manager.GetAllSpec(spec));

  // An error also ends the wait, so a failed refresh shows its message at once instead of after
  // the full ten seconds.
  ASSERT_TRUE(
      PumpUntil(http, [&] { return manager.IsSpecLoadComplete() || !manager.GetSpecLoadErrors().empty(); }));
  ASSERT_TRUE(manager.IsSpecLoadComplete()) << manager.GetSpecLoadErrors()[0];
  ASSERT_EQ(spec.specLocalize.size(), 2u);
  EXPECT_EQ(spec.specLocalize[0].en, "Load, then play?");
  EXPECT_EQ(spec.specLocalize[1].kr, "첫째\n둘째");
  EXPECT_EQ(spec.specLocalize[1].en, "say \"hi\"");
  ASSERT_EQ(spec.specStarPass.size(), 1u);
  EXPECT_EQ(spec.specStarPass[0].GetRewardDatas(), (std::vector<RewardData>{{RewardType::Coin, 100}}));
  // The three rows of the version sheet have replaced the single row set above.
  EXPECT_EQ(spec.specDataVersion.size(), 3u);
}

TEST(SpreadsheetHttpTest, AMissingSheetIsReportedWithItsStatus) {
  PublishedSheetServer server;
  ASSERT_TRUE(server.running());
  server.sheets["100"] = "table_name,table_gid,table_version\nfarm,999,1\n";
  engine::CurlHttpClient http;
  HttpSpreadsheetReader reader(http, {server.BaseAddress(), "DOC-1", 5.0});
  testing::FakePreferenceStore store;
  SpecDataManager manager(store, "");
  manager.SetSpreadsheetSource(&reader, "100");
  SpecData spec;
  manager.GetAllSpec(spec);

  ASSERT_TRUE(PumpUntil(http, [&] { return !manager.GetSpecLoadErrors().empty(); }));
  EXPECT_EQ(manager.GetSpecLoadErrors()[0], "table farm: sheet 999: HTTP status 404");
  // A failed download is never subtracted from the count, and that keeps the refresh from
  // completing.
  EXPECT_EQ(manager.GetRemainSpecRemainCount(), 1);
  EXPECT_FALSE(manager.IsSpecLoadComplete());
}

}  // namespace
}  // namespace croptangle::design_data
