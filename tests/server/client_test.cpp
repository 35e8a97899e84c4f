// The server client against a recording HTTP client: addresses, bodies, the start-up identity requests,
// what each answer changes, and that failures change nothing and call nothing.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/base/config.h"
#include "engine/base/environment.h"
#include "engine_base/log_capture.h"
#include "engine_base/temp_dir.h"
#include "server/device_credential.h"
#include "server/irv_manager.h"
#include "server/net_requests.h"
#include "server/network_manager.h"
#include "server/recording_http_client.h"
#include "server/server_process.h"
#include "server/web_command.h"

namespace croptangle::server {
namespace {

using testing::RecordingHttpClient;

// Hands out the advertising id when the test says so.
class ManualAdIdProvider final : public AdvertisingIdProvider {
 public:
  void RequestAdvertisingId(Answer a) override { answer = std::move(a); }
  Answer answer;
};

class ClientTest : public ::testing::Test {
 protected:
  ClientTest() {
    NetRequest_GameStart::Reset();
    player.uid = 7;
    player.maxStage = 30;
    player.starAmount = 55;
    player.coinAmount = 1200;
    settings.serverUrl = "https://game.example/api/";
    settings.deviceId = "device-1";
    settings.buildVersion = "1.2.0";
    settings.adminCredential = "admin-credential-xyz";
  }

  NetworkManager& Net() {
    if (!net) net.emplace(http, settings, player, adIds);
    return *net;
  }
  nlohmann::json Body(std::size_t i) const { return nlohmann::json::parse(http.sent.at(i).request.body); }
  const engine::HttpRequest& Request(std::size_t i) const { return http.sent.at(i).request; }

  RecordingHttpClient http;
  LocalPlayerInfo player;
  ManualAdIdProvider adIds;
  NetworkSettings settings;
  std::optional<NetworkManager> net;
};

TEST_F(ClientTest, AddressesFollowTheBaseAddress) {
  EXPECT_EQ(Net().GetURL("login"), "https://game.example/api/login/");
  EXPECT_EQ(Net().GetAdminURL("log/snapshot/get"), "https://game.example/api/log/snapshot/get/");
  EXPECT_EQ(Net().GetURL_Public("xpromo"), "https://game.example/api/xpromo/Croptangle/android");
}

TEST_F(ClientTest, LoginIsAJsonPostWithTheIdentityFields) {
  NetRequest_Login::Request(Net(), {});
  ASSERT_EQ(http.sent.size(), 1u);
  const auto& rq = Request(0);
  EXPECT_EQ(rq.method, engine::HttpRequest::Method::POST);
  EXPECT_EQ(rq.url, "https://game.example/api/login/");
  EXPECT_EQ(rq.headers.at("Content-Type"), "application/json");
  EXPECT_EQ(rq.headers.count("Authorization"), 0u);
  EXPECT_DOUBLE_EQ(rq.timeoutSeconds, 10.0);
  EXPECT_TRUE(rq.verifyTls);
  EXPECT_EQ(Body(0), (nlohmann::json{
                         {"adId", nullptr}, {"device", "android"}, {"deviceId", "device-1"}, {"deviceSecret", ""}}));
}

TEST_F(ClientTest, CrossPromotionIsAGetThatStillCarriesTheBody) {
  std::optional<ResPacketCrossPromotion> got;
  NetRequest_CrossPromotion::Request(Net(), [&](const ResPacketCrossPromotion& a) { got = a; });
  ASSERT_EQ(http.sent.size(), 1u);
  EXPECT_EQ(Request(0).method, engine::HttpRequest::Method::GET);
  EXPECT_EQ(Request(0).url, "https://game.example/api/xpromo/Croptangle/android");
  EXPECT_EQ(Body(0)["deviceId"], "device-1");
  http.Answer(0, 200, R"({"targets":[{"link":"store://x","banner":"b","icon":"i","popup":"p"}]})");
  ASSERT_TRUE(got);
  ASSERT_EQ(got->targets.size(), 1u);
  EXPECT_EQ(got->targets[0].link, "store://x");
}

TEST_F(ClientTest, StartSendsIntroCheckThenLoginWithTheAdvertisingIdOnceKnown) {
  Net().Start();
  ASSERT_EQ(http.sent.size(), 1u) << "login waits for the advertising id";
  EXPECT_EQ(Request(0).url, "https://game.example/api/intro/check/");
  EXPECT_TRUE(Body(0)["adId"].is_null());

  ASSERT_TRUE(adIds.answer);
  adIds.answer(std::string("ad-123"));
  ASSERT_EQ(http.sent.size(), 2u);
  EXPECT_EQ(Request(1).url, "https://game.example/api/login/");
  EXPECT_EQ(Body(1)["adId"], "ad-123");

  EXPECT_FALSE(Net().mobileVersion);
  http.Answer(0, 200, R"({"result":true,"mobileVersion":[{"osName":"ios"},{"osName":"android","id":2}]})");
  ASSERT_TRUE(Net().mobileVersion);
  EXPECT_EQ(Net().mobileVersion->size(), 2u);

  http.Answer(1, 200, R"({"result":true,"uid":42})");
  EXPECT_EQ(Net().uid, 42);
  EXPECT_EQ(player.uid, 42);
}

TEST_F(ClientTest, WithoutAnAdvertisingIdTheLoginGoesAtOnce) {
  NoAdvertisingIdProvider none;
  NetworkManager manager(http, settings, player, none);
  manager.Start();
  ASSERT_EQ(http.sent.size(), 2u);
  EXPECT_TRUE(Body(1)["adId"].is_null());
}

TEST_F(ClientTest, LoginAnswerWithoutAValidPlayerNumberIsIgnoredWholly) {
  engine::testing::TempDir dir;
  settings.credentialFile = dir / "credential";
  const std::string secret(64, 'c');
  for (const char* uid : {"0", "-1", "-2147483648"}) {
    http.sent.clear();
    net.reset();
    Net().ReqLogin();
    http.Answer(0, 200, std::string(R"({"result":true,"uid":)") + uid + R"(,"deviceSecret":")" + secret + "\"}");
    EXPECT_EQ(Net().uid, 0) << uid;
    EXPECT_EQ(player.uid, 7) << uid;
    EXPECT_FALSE(std::filesystem::exists(dir / "credential")) << uid;
    EXPECT_EQ(Net().NewPacket<ReqPacketBase>().deviceSecret, "") << uid;
  }
}

TEST_F(ClientTest, TheIssuedSecretIsKeptWithTheUidAndCarriedByLaterRequests) {
  engine::testing::TempDir dir;
  settings.credentialFile = dir / "credential";
  const std::string secret = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  engine::testing::LogCapture logs;
  Net().ReqLogin();
  http.Answer(0, 200, R"({"result":true,"uid":42,"deviceSecret":")" + secret + "\"}");
  EXPECT_EQ(player.uid, 42);
  auto stored = LoadDeviceCredential(dir / "credential", nullptr);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->uid, 42);
  EXPECT_EQ(stored->secret, secret);
  EXPECT_EQ(std::filesystem::status(dir / "credential").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // A later start reads it back: its login and its reports carry the secret, and no log line shows it.
  net.reset();
  http.sent.clear();
  Net().ReqLogin();
  NetRequest_GameEnd::Request(Net(), {}, 3, 1, 10.0, 0, NetPlayParam{});
  ASSERT_EQ(http.sent.size(), 2u);
  EXPECT_EQ(Body(0)["deviceSecret"], secret);
  EXPECT_EQ(Body(1)["deviceSecret"], secret);
  engine::LogInfo("sending {}", secret);
  EXPECT_FALSE(logs.Contains(secret));

  // A later answer without a secret keeps the stored one.
  http.Answer(0, 200, R"({"result":true,"uid":42})");
  EXPECT_EQ(LoadDeviceCredential(dir / "credential", nullptr)->secret, secret);
}

TEST(DeviceCredentialFile, UnreadableFilesGiveNoCredentialAndSayWhy) {
  engine::testing::TempDir dir;
  const std::string secret(40, 'x');
  struct Case {
    const char* text;
    bool reads;
  };
  const Case cases[] = {
      {"uid=9\nsecret=xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n", true},
      {"uid=0\nsecret=xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n", false},
      {"uid=9x\nsecret=xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n", false},
      {"uid=9\nsecret=short\n", false},
      {"uid=9\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    std::ofstream(dir / "credential", std::ios::trunc) << c.text;
    std::string error;
    auto got = LoadDeviceCredential(dir / "credential", &error);
    EXPECT_EQ(got.has_value(), c.reads) << c.text;
    EXPECT_EQ(error.empty(), c.reads) << c.text;
    if (got) {
      EXPECT_EQ(got->secret, secret);
    }
  }
  std::filesystem::remove(dir / "credential");
  std::filesystem::create_directory(dir / "credential");
  std::string error;
  EXPECT_FALSE(LoadDeviceCredential(dir / "credential", &error));
  EXPECT_FALSE(error.empty());
  std::filesystem::remove(dir / "credential");
  error.clear();
  EXPECT_FALSE(LoadDeviceCredential(dir / "credential", &error));
  EXPECT_TRUE(error.empty()) << "a missing file is no error";
}

TEST_F(ClientTest, FailedOrUnreadableAnswersChangeNothingAndAreNotRetried) {
  struct Case {
    const char* what;
    long status;  // 0: the transfer itself failed
    const char* body;
  };
  const Case cases[] = {
      {"server error", 500, R"({"result":true,"uid":42})"},
      {"not found", 404, ""},
      {"transport", 0, ""},
      {"not JSON", 200, "<html>portal</html>"},
      {"wrong type", 200, R"({"uid":"42","mobileVersion":{"osName":"android"}})"},
      {"truncated", 200, R"({"uid":4)"},
      {"array", 200, "[42]"},
  };
  for (const auto& c : cases) {
    http.sent.clear();
    net.reset();
    player.uid = 7;
    Net().ReqLogin();
    Net().ReqIntroCheck();
    ASSERT_EQ(http.sent.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      if (c.status == 0) {
        http.FailTransfer(i, "Connection refused");
      } else {
        http.Answer(i, c.status, c.body);
      }
    }
    EXPECT_EQ(player.uid, 7) << c.what;
    EXPECT_EQ(Net().uid, 0) << c.what;
    EXPECT_FALSE(Net().mobileVersion) << c.what;
    EXPECT_EQ(http.sent.size(), 2u) << c.what << ": no retry";
  }
}

TEST_F(ClientTest, GameEndReportsThePlayAsTheServerExpects) {
  bool answered = false;
  NetRequest_GameStart::Request(Net(), {}, 12, 2, 300, false);
  http.Answer(0, 200, R"({"result":true,"date":777})");
  EXPECT_EQ(NetRequest_GameStart::date, 777);

  NetPlayParam param;
  param.goldBlockSet = 3;
  param.combo = 1;
  param.bonusCount = 2;
  param.usedCoin = 40;
  param.continueCount = 1;
  param.rewardCoin = 90;
  param.useCountHint = 2;
  param.useCountShuffle = 1;
  param.rewardItems = {{puzzle::GameItemType::STOCK_OVER, 1}, {puzzle::GameItemType::UNDO, 2}};
  NetRequest_GameEnd::Request(
      Net(), [&](const ResPacketBase&) { answered = true; }, 12, 2, 75.9, 0, param);
  ASSERT_EQ(http.sent.size(), 2u);
  auto body = Body(1);
  EXPECT_EQ(Request(1).url, "https://game.example/api/game/end/");
  EXPECT_EQ(body["uid"], 7);
  EXPECT_EQ(body["level"], 12);
  EXPECT_EQ(body["status"], 0);
  EXPECT_EQ(body["stars"], 2);
  EXPECT_EQ(body["clearTime"], 75);
  EXPECT_EQ(body["goldBlockSet"], 3);
  EXPECT_EQ(body["combo"], 1);
  EXPECT_EQ(body["bonusCount"], 2);
  EXPECT_EQ(body["usedCoin"], 40);
  EXPECT_EQ(body["continueCount"], 1);
  EXPECT_EQ(body["rewardCoin"], 90);
  EXPECT_EQ(body["usedItem"], nlohmann::json::parse(R"([{"type":4,"count":2},{"type":5,"count":1}])"));
  EXPECT_EQ(body["rewardItem"], nlohmann::json::parse(R"([{"type":6,"count":1},{"type":3,"count":2}])"));
  EXPECT_EQ(body["date"], 777);
  EXPECT_EQ(body["buildVersion"], "1.2.0");

  http.Answer(1, 500, "");
  EXPECT_FALSE(answered);
  EXPECT_EQ(http.sent.size(), 2u);
}

TEST_F(ClientTest, AFailedGameStartKeepsTheLastDate) {
  NetRequest_GameStart::Request(Net(), {}, 1, 1, 0, true);
  EXPECT_EQ(Body(0)["usingFreeTicket"], 1);
  EXPECT_EQ(Body(0)["betRatio"], 1);
  http.Answer(0, 200, R"({"date":5})");
  NetRequest_GameStart::Request(Net(), {}, 2, 1, 0, false);
  http.FailTransfer(1, "Operation timed out");
  EXPECT_EQ(NetRequest_GameStart::date, 5);
}

TEST_F(ClientTest, ClearTimeDropsTheFraction) {
  struct Case {
    double seconds;
    int reported;
  };
  for (auto c : {Case{75.9, 75}, Case{0.99, 0}, Case{-3.0, 0}, Case{60.0, 60}}) {
    http.sent.clear();
    NetRequest_GameEnd::Request(Net(), {}, 1, 1, c.seconds, 1, NetPlayParam{});
    EXPECT_EQ(Body(0)["clearTime"], c.reported) << c.seconds;
  }
}

TEST_F(ClientTest, SnapShotPairsTheBoardCells) {
  NetPlayParam param;
  param.boardCells = {{puzzle::TilePos(1, 2, 3, 0), puzzle::TileData(5, 0)},
                      {puzzle::TilePos(2, 4, 4, 1), puzzle::TileData(6, 2)}};
  param.stockList = {5, 5};
  param.stockOverList = {9};
  param.nowPhase = 1;
  param.nowStarCount = 120;
  param.usedCoin = 15;
  param.useCountUndo = 1;
  NetRequest_SnapShot::Request(Net(), {}, 18, param);
  auto body = Body(0);
  EXPECT_EQ(Request(0).url, "https://game.example/api/game/snapshot/");
  EXPECT_EQ(body["stageId"], 18);
  EXPECT_EQ(body["remainTilePosList"][1], (nlohmann::json{{"floor", 2}, {"stack", 1}, {"x", 4}, {"y", 4}}));
  EXPECT_EQ(body["remainTileDataList"][1], (nlohmann::json{{"group", 6}, {"direction", 2}}));
  EXPECT_EQ(body["stockList"], nlohmann::json::parse("[5,5]"));
  EXPECT_EQ(body["stockOverList"], nlohmann::json::parse("[9]"));
  EXPECT_EQ(body["useItems"], nlohmann::json::parse(R"([{"type":3,"count":1}])"));
  EXPECT_EQ(body["status"], 0);
  EXPECT_EQ(body["useCoin"], 15);
  EXPECT_EQ(body["nowStarCount"], 120);
}

TEST_F(ClientTest, MiniGameReportsCarryThePlayerValues) {
  std::vector<design_data::RewardData> rewards = {{design_data::RewardType::Coin, 500},
                                                  {design_data::RewardType::ItemHint, 1}};
  NetRequest_Harvest::Request(Net(), {}, rewards);
  NetRequest_PickGame::Request(Net(), {}, rewards);
  NetRequest_StarPass::Request(Net(), {}, rewards, player.GetCoinAmount(), 4);
  ASSERT_EQ(http.sent.size(), 3u);
  const auto expectedRewards = nlohmann::json::parse(R"([{"type":1,"count":500},{"type":4,"count":1}])");
  EXPECT_EQ(Request(0).url, "https://game.example/api/subgame/harvest/");
  EXPECT_EQ(Body(0)["level"], 30);
  EXPECT_EQ(Body(0)["rewards"], expectedRewards);
  EXPECT_EQ(Request(1).url, "https://game.example/api/subgame/pick/");
  EXPECT_EQ(Body(1)["stars"], 55);
  EXPECT_EQ(Request(2).url, "https://game.example/api/subgame/starpass/");
  EXPECT_EQ(Body(2)["remainCoin"], 1200);
  EXPECT_EQ(Body(2)["starpassIndex"], 4);
  EXPECT_EQ(Body(2)["uid"], 7);
}

TEST_F(ClientTest, SpecAnswerGoesToTheUpdaterThenTheCallback) {
  struct Recorder : SpecDataUpdateHandler {
    void UpdateSpecData(const SpecDataFromServer& a) override { order.push_back("update:" + a.map[0].maps); }
    std::vector<std::string> order;
  } updater;
  NetworkHelper::NetRequest_SpecData(Net(), {{"map", "1", 3}}, updater,
                                     [&](const SpecDataFromServer&) { updater.order.push_back("callback"); });
  EXPECT_EQ(Body(0)["needLevel"], 31);
  EXPECT_EQ(Body(0)["dataVersion"],
            nlohmann::json::parse(R"([{"table_name":"map","table_gid":"1","table_version":3}])"));
  http.Answer(0, 200, R"({"map":[{"gid":1,"maps":"L1"}]})");
  EXPECT_EQ(updater.order, (std::vector<std::string>{"update:L1", "callback"}));
}

TEST_F(ClientTest, PacketShellWrapsTheAnswer) {
  std::optional<NetResLoadSnapShot> got;
  auto cmd = WebCommand<NetResLoadSnapShot>::MakeForm(
      Net(), "log/snapshot/get", Net().NewPacket<ReqPacketBase>(),
      [&](const NetResLoadSnapShot& a) { got = a; }, {}, "data");
  cmd->DoCallback(R"([{"id":5,"level":3},{"id":6}])");
  ASSERT_TRUE(got);
  ASSERT_EQ(got->data.size(), 2u);
  EXPECT_EQ(got->data[0].id, 5);
  EXPECT_EQ(got->data[1].id, 6);
}

TEST_F(ClientTest, PostFailureReachesOnlyAFailureCallback) {
  std::string failure;
  bool completed = false;
  auto cmd = WebCommand<ResPacketBase>::MakeForm(
      Net(), "game/end", Net().NewPacket<ReqPacketBase>(), [&](const ResPacketBase&) { completed = true; },
      [&](const std::string& text) { failure = text; });
  Net().Post(cmd);
  http.Answer(0, 503, "busy");
  EXPECT_FALSE(completed);
  EXPECT_EQ(failure, "HTTP status 503");

  std::string getFailure;
  auto get = WebCommand<ResPacketBase>::MakeForm(Net(), "xpromo", Net().NewPacket<ReqPacketBase>(), {},
                                                 [&](const std::string& text) { getFailure = text; });
  Net().Get(get);
  http.FailTransfer(1, "Connection refused");
  EXPECT_EQ(getFailure, "") << "GET failures are silent";
}

TEST_F(ClientTest, AdminRequestsCarryTheCredentialWhichNeverReachesTheLog) {
  engine::testing::LogCapture log;
  NetRequest_LoadSnapShot::Request(Net(), {}, 18, 20240131, 1);
  NetRequest_SnapShotSeachId::Request(Net(), {}, 99);
  ASSERT_EQ(http.sent.size(), 2u);
  EXPECT_EQ(Request(0).url, "https://game.example/api/log/snapshot/get/");
  EXPECT_EQ(Request(0).headers.at("Authorization"), "Bearer admin-credential-xyz");
  EXPECT_EQ(Body(0)["stageId"], 18);
  EXPECT_EQ(Body(0)["date"], 20240131);
  EXPECT_EQ(Body(0)["index"], 1);
  EXPECT_EQ(Request(1).url, "https://game.example/api/log/snapshot/get/id/");
  EXPECT_EQ(Body(1)["id"], 99);

  engine::LogDebug("header was Bearer admin-credential-xyz");
  EXPECT_FALSE(log.Contains("admin-credential-xyz"));
  EXPECT_FALSE(log.Contains("device-1"));
}

TEST_F(ClientTest, WithoutAUsableServerAddressNothingIsSent) {
  for (const char* url : {"", "http://game.example/api", "ftp://127.0.0.1/", "game.example"}) {
    http.sent.clear();
    settings.serverUrl = url;
    NetworkManager manager(http, settings, player, adIds);
    EXPECT_FALSE(manager.HasServer()) << url;
    manager.ReqLogin();
    NetRequest_GameEnd::Request(manager, {}, 1, 1, 1.0, 1, NetPlayParam{});
    EXPECT_TRUE(http.sent.empty()) << url;
  }
}

TEST(ServerUrl, SettingsComeFromTheConfigurationAndItsVariables) {
  auto env = engine::Environment::FromMap(
      {{"CROPTANGLE_SERVER_URL", "http://127.0.0.1:7780"}, {"CROPTANGLE_ADMIN_TOKEN", "admin-from-env-1"}});
  engine::Config config;
  ASSERT_TRUE(engine::Config::Load(std::nullopt, env, config));
  auto settings = NetworkSettingsFromConfig(config);
  EXPECT_EQ(settings.serverUrl, "http://127.0.0.1:7780");
  EXPECT_EQ(settings.adminCredential, "admin-from-env-1");
  EXPECT_DOUBLE_EQ(settings.timeoutSeconds, 10.0);

  testing::ScratchDir dir;
  std::ofstream(dir.File("config.json"))
      << R"({"serverUrl":"https://file.example","adminToken":"admin-from-file"})";
  engine::Config fromFile;
  ASSERT_TRUE(engine::Config::Load(dir.File("config.json"), engine::Environment::FromMap({}), fromFile));
  EXPECT_EQ(NetworkSettingsFromConfig(fromFile).serverUrl, "https://file.example");
  EXPECT_EQ(NetworkSettingsFromConfig(fromFile).adminCredential, "admin-from-file");

  engine::Config both;
  ASSERT_TRUE(engine::Config::Load(dir.File("config.json"), env, both));
  EXPECT_EQ(NetworkSettingsFromConfig(both).serverUrl, "http://127.0.0.1:7780") << "the variable wins";

  engine::Config none;
  ASSERT_TRUE(engine::Config::Load(std::nullopt, engine::Environment::FromMap({}), none));
  EXPECT_EQ(NetworkSettingsFromConfig(none).serverUrl, "");
}

TEST(ServerUrl, HttpsAnywherePlainHttpOnlyToThisMachine) {
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"https://api.example.com", true},
      {"HTTPS://api.example.com/v1/", true},
      {"https://", false},
      {"http://127.0.0.1:8080", true},
      {"http://localhost/", true},
      {"http://[::1]:9/", true},
      {"http://127.0.0.1.evil.com", false},
      {"http://localhost@evil.com", false},
      {"http://10.0.0.2", false},
      {"ws://127.0.0.1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(static_cast<bool>(ValidateServerUrl(c.url)), c.ok) << c.url;
}

TEST_F(ClientTest, CompletionsAfterTheManagerIsGoneAreDropped) {
  Net().ReqLogin();
  net.reset();
  http.Answer(0, 200, R"({"uid":42})");
  EXPECT_EQ(player.uid, 7);
}

TEST(Reachability, StatusesFollowTheProbe) {
  RecordingHttpClient http;
  HttpReachabilityVerifier verifier(http, "https://game.example/api");
  IRVManager irv(verifier);
  std::vector<NetStatus> heard;
  std::vector<NetStatus> removedHeard;
  irv.AddOnNetworkStateChangeFunction([&](NetStatus s) { heard.push_back(s); });
  auto removed = irv.AddOnNetworkStateChangeFunction([&](NetStatus s) { removedHeard.push_back(s); });
  irv.RemoveOnNetworkStateChangeFunction(removed);

  EXPECT_EQ(irv.CurrentNetStatus(), NetStatus::PendingVerification);
  irv.Verify();
  ASSERT_EQ(http.sent.size(), 1u);
  EXPECT_EQ(http.sent[0].request.url, "https://game.example/api/ping/");
  http.Answer(0, 200, R"({"result":true,"message":"pong"})");
  EXPECT_TRUE(irv.IsVerifiedNetwork());

  irv.Verify();
  http.Answer(1, 200, "<html>sign in to the hotel wifi</html>");
  EXPECT_EQ(irv.CurrentNetStatus(), NetStatus::Mismatch);

  irv.Verify();
  http.FailTransfer(2, "Could not resolve host");
  EXPECT_EQ(irv.CurrentNetStatus(), NetStatus::Error);
  EXPECT_EQ(verifier.LastError(), "Could not resolve host");

  EXPECT_EQ(heard,
            (std::vector<NetStatus>{NetStatus::NetVerified, NetStatus::PendingVerification,
                                    NetStatus::Mismatch, NetStatus::PendingVerification, NetStatus::Error}));
  EXPECT_TRUE(removedHeard.empty());
}

TEST(Reachability, NoServerAddressIsOffline) {
  RecordingHttpClient http;
  HttpReachabilityVerifier verifier(http, "");
  IRVManager irv(verifier);
  irv.Verify();
  EXPECT_EQ(irv.CurrentNetStatus(), NetStatus::Offline);
  EXPECT_FALSE(irv.IsVerifiedNetwork());
  EXPECT_TRUE(http.sent.empty());
}

}  // namespace
}  // namespace croptangle::server
