// The client against a real croptangle-server over loopback HTTP: every endpoint, the device binding of
// player numbers, the admin credential, the level store, the collector, and bad input.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "design_data/spec_data_json.h"
#include "engine/base/curl_http_client.h"
#include "server/device_credential.h"
#include "server/net_requests.h"
#include "server/network_manager.h"
#include "server/server_process.h"
#include "server/web_command.h"

namespace croptangle::server {
namespace {

using testing::PumpUntil;
using testing::ServerProcess;

// SetUpTestSuite writes this token into the server's config and Manager sends it by default. The
// wrong credentials in the admin test are spelled out as variants of it, with the last digit
// changed or dropped, so they have to change along with it.
constexpr const char* kAdminToken = "test-admin-token-0123";
// One case in BadIdentitiesAndDeepBodiesAreRefusedWithA400 repeats this value as literal text
// inside a raw JSON body, so a change here is needed there too.
constexpr const char* kCollectorToken = "0123456789abcdef0123456789abcdef";

// Packs the UTC date into one decimal number, the form the snapshot query takes for its day.
// tm_year counts from 1900 and tm_mon from 0, so 5 March 2024 gives (124 + 1900) * 10000 + (2 + 1)
// * 100 + 5 = 20240305.
int TodayUtc() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  return (utc.tm_year + 1900) * 10000 + (utc.tm_mon + 1) * 100 + utc.tm_mday;
}

// The tests of this fixture share one server process, and with it one database, while each test
// has its own HTTP client. Rows written by one test are still there for the next, which is why the
// tests use device ids, level numbers and event names of their own.
class Loopback : public ::testing::Test {
 protected:
  // Runs once, before the first test. The tables, config and picture have to be on disk before the
  // ServerProcess is made, because its command line names them.
  static void SetUpTestSuite() {
    // A child process can inherit its parent's environment. Clearing both variables first keeps
    // tokens set in the shell that runs the tests from competing with those in config.json.
    unsetenv("CROPTANGLE_ADMIN_TOKEN");
    unsetenv("CROPTANGLE_COLLECTOR_TOKEN");
    scratch = new testing::ScratchDir();
    design_data::SpecData tables;
    // The tests lean on these versions: the spec request expects the option table to be newer than
    // 1 and map to be no newer than 3, and the stored snapshot is expected to carry map version 3.
    tables.specDataVersion = {{"map", "1", 3}, {"option", "2", 2}};
    tables.specMap.resize(2);
    tables.specMap[0].id = tables.specMap[0].gid = 1;
    tables.specMap[1].id = tables.specMap[1].gid = 2;
    tables.specOption = {{1, "MAX_LEVEL", "2"}};
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete by the time the server starts.
    std::ofstream(scratch->File("tables.json")) << design_data::SpecDataToJsonText(tables);
    // The order of the mobileVersion entries matters, as the endpoint test reads the android one
    // at index 1. The picture folder is given as a relative name and is created beside this config
    // file.
    std::ofstream(scratch->File("config.json")) << nlohmann::json{
        {"adminToken", kAdminToken},
        {"collectorToken", kCollectorToken},
        {"mobileVersion",
         {{{"id", 1}, {"osName", "ios"}, {"updateVersion", "9.0.0"}, {"isForceUpdate", 1}},
          {{"id", 2}, {"osName", "android"}, {"updateVersion", "1.3.0"}, {"isChooseUpdate", 1}}}},
        {"xpromo",
         {{{"link", "market://details?id=x"}, {"banner", "b.png"}, {"icon", "i.png"}, {"popup", "p.png"}}}},
        {"xpromoPictureDir", "pictures"},
    };
    // An ofstream does not create missing folders; without this line the picture would not be
    // written and the picture test would find nothing to fetch.
    std::filesystem::create_directories(scratch->File("pictures"));
    std::ofstream(scratch->File("pictures/i.png"), std::ios::binary) << "picture bytes";
    server = new ServerProcess({"--db", scratch->File("server.sqlite"), "--table",
                                scratch->File("tables.json"), "--config", scratch->File("config.json")});
  }
  // The server goes first because its database and config files lie in the scratch directory, and
  // it has to be done with them before the directory object is destroyed.
  static void TearDownTestSuite() {
    delete server;
    delete scratch;
  }

  // A fatal failure in SetUp keeps the test body from running. When the server did not start, each
  // test stops here and names the binary, instead of failing later on requests that nobody
  // answers.
  void SetUp() override {
    ASSERT_GT(server->port, 0) << "croptangle-server did not start: " << testing::ServerBinary();
  }

  // The player has to outlive the returned manager, since a login answer is written into it later,
  // while http is being pumped. Managers given the same credentialFile share the device secret
  // kept there, which is how a test plays the same device twice.
  std::unique_ptr<NetworkManager> Manager(LocalPlayerInfo& player, const std::string& deviceId,
                                          const std::string& adminCredential = kAdminToken,
                                          const std::string& credentialFile = "") {
    NetworkSettings settings;
    settings.serverUrl = server->Url();
    settings.deviceId = deviceId;
    settings.buildVersion = "1.2.0";
    settings.adminCredential = adminCredential;
    settings.credentialFile = credentialFile;
    return std::make_unique<NetworkManager>(http, settings, player, noAdId);
  }

  // Logs the device in and returns its player number (0 when that failed).
  int LogIn(NetworkManager& net, LocalPlayerInfo& player) {
    net.ReqLogin();
    // ReqLogin only starts the request; the answer arrives while PumpUntil drives the client. The
    // player must come in with uid 0, or the wait ends at once and the old number is returned.
    PumpUntil(http, [&] { return player.uid != 0; });
    return player.uid;
  }

  // Looks for a log line that equals the wanted object once its request id is taken out, as that
  // id differs between requests. The comparison covers the whole object, so an extra field in the
  // log line would prevent a match. Paths are given without outer slashes: a request to "/login/"
  // is looked up as "login". False means that no such line turned up within 5 seconds.
  bool ServerLogged(const std::string& path, int status, bool result) {
    auto want = nlohmann::json{{"path", path}, {"status", status}, {"result", result}};
    return server
        ->WaitForLine(
            [&](const std::string& line) {
              // With exceptions switched off, a line that is not JSON parses to a discarded value.
              // That value is not an object, so the next check passes over it.
              auto j = nlohmann::json::parse(line, nullptr, false);
              if (!j.is_object() || !j.contains("requestId")) return false;
              j.erase("requestId");
              return j == want;
            },
            5.0)
        .has_value();
  }

  // Sends a request without a NetworkManager, so a test can choose the exact body and headers and
  // see the bare status. The call blocks until the answer is in; if the wait runs out, a
  // default-constructed response is returned rather than an empty optional being read.
  engine::HttpResponse Raw(engine::HttpRequest::Method method, const std::string& path, std::string body,
                           std::map<std::string, std::string> headers = {
                               {"Content-Type", "application/json"}}) {
    engine::HttpRequest request;
    request.method = method;
    request.url = server->Url() + path;
    request.body = std::move(body);
    request.headers = std::move(headers);
    std::optional<engine::HttpResponse> response;
    http.Send(request, [&](const engine::HttpResponse& r) { response = r; });
    PumpUntil(http, [&] { return response.has_value(); });
    return response.value_or(engine::HttpResponse{});
  }

  static testing::ScratchDir* scratch;
  static ServerProcess* server;
  // A new fixture object is made for each test, so requests left over from one test are not pumped
  // in the next. Managers are locals of the test bodies and are destroyed before this client,
  // which they send through.
  engine::CurlHttpClient http;
  NoAdvertisingIdProvider noAdId;
};

testing::ScratchDir* Loopback::scratch = nullptr;
ServerProcess* Loopback::server = nullptr;

// The steps build on each other: the login gives the player number that the reports carry, the
// snapshot must be stored before it is searched for, and the log is checked once the answers are
// in. The search expects exactly one snapshot, so no other test on this fixture may store one for
// level 4242.
TEST_F(Loopback, EveryGameEndpointAnswersTheClient) {
  // NetRequest_GameStart holds static state, such as the date checked below, which would otherwise
  // carry over from earlier use in the same process.
  NetRequest_GameStart::Reset();
  LocalPlayerInfo player;
  player.maxStage = 4;
  auto net = Manager(player, "device-every-endpoint");
  net->Start();
  // Start leads to both a login and a version answer. Waiting for just one of them would let the
  // checks below read the other before it has arrived.
  ASSERT_TRUE(PumpUntil(http, [&] { return player.uid != 0 && net->mobileVersion.has_value(); }));
  EXPECT_EQ(net->uid, player.uid);
  ASSERT_EQ(net->mobileVersion->size(), 2u);
  EXPECT_EQ((*net->mobileVersion)[1].osName, "android");
  EXPECT_EQ((*net->mobileVersion)[1].updateVersion, "1.3.0");

  // Only the table newer than the reported version comes back; the version list names what was sent.
  std::optional<SpecDataFromServer> spec;
  LoggingSpecDataUpdateHandler updater;
  // The server holds map at 3 and option at 2. The client reports map 3, which is not older, so no
  // map rows come back; it reports option 1, which is, so the single option row does.
  NetworkHelper::NetRequest_SpecData(*net, {{"map", "1", 3}, {"option", "2", 1}}, updater,
                                     [&](const SpecDataFromServer& a) { spec = a; });
  ASSERT_TRUE(PumpUntil(http, [&] { return spec.has_value(); }));
  EXPECT_TRUE(spec->map.empty());
  ASSERT_EQ(spec->option.size(), 1u);
  EXPECT_EQ(spec->option[0].option_id, "MAX_LEVEL");
  ASSERT_EQ(spec->versions.size(), 2u);
  EXPECT_EQ(spec->versions[1].table_version, 2);

  std::optional<NetResGameStart> start;
  NetRequest_GameStart::Request(
      *net, [&](const NetResGameStart& a) { start = a; }, 4242, 2, 100, false);
  ASSERT_TRUE(PumpUntil(http, [&] { return start.has_value(); }));
  EXPECT_TRUE(start->result);
  EXPECT_NE(NetRequest_GameStart::date, 0);

  NetPlayParam param;
  param.useCountHint = 1;
  param.boardCells = {{puzzle::TilePos(1, 2, 3, 0), puzzle::TileData(4, 1)}};
  param.stockList = {4, 4, 7, 8, 9, 10, 11};
  param.nowPhase = 1;
  int answered = 0;
  // A success adds 1 and a refusal adds 100. Five successes give exactly 5, while four successes
  // and one refusal give 104. A refusal thus ends the wait below early and then fails the equality
  // check, instead of leaving the test to run into its time limit.
  auto count = [&](const auto& answer) { answered += answer.result ? 1 : 100; };
  NetRequest_SnapShot::Request(*net, count, 4242, param);
  NetRequest_GameEnd::Request(*net, count, 4242, 1, 33.3, 0, param);
  std::vector<design_data::RewardData> rewards = {{design_data::RewardType::Coin, 50}};
  NetRequest_Harvest::Request(*net, count, rewards);
  NetRequest_PickGame::Request(*net, count, rewards);
  NetRequest_StarPass::Request(*net, count, rewards, 1000, 2);
  std::optional<ResPacketCrossPromotion> xpromo;
  NetRequest_CrossPromotion::Request(*net, [&](const ResPacketCrossPromotion& a) { xpromo = a; });
  ASSERT_TRUE(PumpUntil(http, [&] { return answered >= 5 && xpromo.has_value(); }));
  EXPECT_EQ(answered, 5);
  ASSERT_EQ(xpromo->targets.size(), 1u);
  EXPECT_EQ(xpromo->targets[0].link, "market://details?id=x");

  std::optional<NetResLoadSnapShot> page;
  // This is an admin request and is accepted because Manager sends kAdminToken unless told
  // otherwise. The last argument is the page, counted from 0.
  NetRequest_LoadSnapShot::Request(
      *net, [&](const NetResLoadSnapShot& a) { page = a; }, 4242, TodayUtc(), 0);
  ASSERT_TRUE(PumpUntil(http, [&] { return page.has_value(); }));
  // The snapshot and the game end above both carried level 4242 and the same param, yet one row is
  // expected: a game end must not show up as a snapshot.
  ASSERT_EQ(page->data.size(), 1u);
  const SnapShot& shot = page->data[0];
  EXPECT_EQ(shot.uid, player.uid);
  EXPECT_EQ(shot.level, 4242);
  EXPECT_EQ(shot.stockList, param.stockList);
  EXPECT_EQ(shot.remainTilePosList, std::vector<puzzle::TilePos>{puzzle::TilePos(1, 2, 3, 0)});
  // The hint use set in param comes back as an item entry. The use counts left at their defaults
  // add no entries of their own.
  EXPECT_EQ(shot.useItems, (std::vector<ItemInfo>{{4, 1}}));
  // Equals the version of the map table in tables.json, so the two have to be changed together.
  EXPECT_EQ(shot.mapVersion, 3);
  EXPECT_EQ(shot.buildVersion, "1.2.0");

  std::optional<NetResLoadSnapShot> byId;
  NetRequest_SnapShotSeachId::Request(
      *net, [&](const NetResLoadSnapShot& a) { byId = a; }, shot.id);
  ASSERT_TRUE(PumpUntil(http, [&] { return byId.has_value(); }));
  ASSERT_EQ(byId->data.size(), 1u);
  EXPECT_EQ(byId->data[0].id, shot.id);
  EXPECT_EQ(byId->data[0].nowPhase, 1);

  std::optional<NetResLoadSnapShot> nextPage;
  NetRequest_LoadSnapShot::Request(
      *net, [&](const NetResLoadSnapShot& a) { nextPage = a; }, 4242, TodayUtc(), 1);
  ASSERT_TRUE(PumpUntil(http, [&] { return nextPage.has_value(); }));
  EXPECT_TRUE(nextPage->data.empty());

  // This also covers requests that no step above names, such as intro/check and login, which
  // net->Start() set off. A path passes only with a logged status of 200 and a true result.
  for (const char* path : {"intro/check", "login", "spec", "game/start", "game/end", "game/snapshot",
                           "subgame/harvest", "subgame/pick", "subgame/starpass", "xpromo/Croptangle/android",
                           "log/snapshot/get", "log/snapshot/get/id"}) {
    EXPECT_TRUE(ServerLogged(path, 200, true)) << path;
  }
}

TEST_F(Loopback, AdminEndpointsRefuseAMissingOrWrongCredential) {
  // The three cases are no credential, one of the right length with a different last character,
  // and one that is a proper prefix of the right token. A comparison that stopped at the shorter
  // length would let the last one through.
  for (const char* credential : {"", "test-admin-token-0124", "test-admin-token-012"}) {
    LocalPlayerInfo player;
    auto net = Manager(player, "device-admin", credential);
    std::string failure;
    bool answered = false;
    // Built by hand rather than through NetRequest_SnapShotSeachId, because the command takes a
    // failure callback and the test needs the text of the failure.
    auto cmd = WebCommand<NetResLoadSnapShot>::MakeFormAdminServer(
        *net, "log/snapshot/get/id", net->NewPacket<NetRequset_SnapShotSeachIdPacket>(),
        [&](const NetResLoadSnapShot&) { answered = true; }, [&](const std::string& f) { failure = f; });
    net->Post(cmd);
    NetRequest_LoadSnapShot::Request(
        *net, [&](const NetResLoadSnapShot&) { answered = true; }, 4242, TodayUtc(), 0);
    // The two requests end in different ways. The first reports its refusal through failure, while
    // the second was given no failure callback, so its end shows only in the pending count. Both
    // must be over before answered can prove that neither got through.
    ASSERT_TRUE(PumpUntil(http, [&] { return !failure.empty() && http.PendingCount() == 0; })) << credential;
    EXPECT_EQ(failure, "HTTP status 401") << credential;
    EXPECT_FALSE(answered) << credential;
  }
  EXPECT_TRUE(ServerLogged("log/snapshot/get", 401, false));
}

TEST_F(Loopback, ReportsUnderAnotherDevicesNumberAreRefused) {
  LocalPlayerInfo owner;
  // The first login leaves the device's secret in this file and the second manager is given the
  // same file. Without it, the second login would present no secret for a device that already has
  // one.
  const std::string credential = scratch->File("owner.credential");
  auto ownerNet = Manager(owner, "device-owner", kAdminToken, credential);
  int ownerUid = LogIn(*ownerNet, owner);
  ASSERT_GT(ownerUid, 0);
  // A second login of the same device (with its kept secret) keeps its number.
  LocalPlayerInfo again;
  auto againNet = Manager(again, "device-owner", kAdminToken, credential);
  EXPECT_EQ(LogIn(*againNet, again), ownerUid);

  for (int claimed : {ownerUid}) {
    LocalPlayerInfo other;
    other.uid = claimed;
    // This device never logs in, so the server is offered a number that exists together with a
    // device id it is not bound to. The expected answer is 403, not the 400 used for malformed
    // numbers.
    auto otherNet = Manager(other, "device-other");
    std::string failure;
    auto cmd = WebCommand<ResPacketBase>::MakeForm(
        *otherNet, "game/end",
        [&] {
          // The lambda is called on the spot to build the packet. It sets uid itself, so the claim
          // does not depend on what NewPacket fills in.
          auto p = otherNet->NewPacket<NetRequest_GameEndPacket>();
          p.uid = claimed;
          return p;
        }(),
        {}, [&](const std::string& f) { failure = f; });
    otherNet->Post(cmd);
    ASSERT_TRUE(PumpUntil(http, [&] { return !failure.empty(); }));
    EXPECT_EQ(failure, "HTTP status 403") << claimed;
  }
  EXPECT_TRUE(ServerLogged("game/end", 403, false));
}

TEST_F(Loopback, BadInputGetsA4xxAndTheServerKeepsServing) {
  using Method = engine::HttpRequest::Method;
  struct Case {
    Method method;
    const char* path;
    std::string body;
    long status;
  };
  // The cases go from broken JSON through wrong types and an empty id to routing and size. A GET
  // on a path that takes POST is expected to answer 404, like an unknown path. The last body is
  // 1024 * 1024 letters plus 15 bytes of JSON around them, so 1,048,591 bytes, just over 1 MiB.
  const Case cases[] = {
      {Method::POST, "/login/", "{\"deviceId\":", 400},
      {Method::POST, "/login/", "{\"deviceId\":12}", 400},
      {Method::POST, "/login/", "{\"deviceId\":\"\"}", 400},
      {Method::POST, "/game/end/", "{\"uid\":\"1\",\"deviceId\":\"x\"}", 400},
      {Method::POST, "/spec/", "{\"dataVersion\":{\"table_name\":\"map\"}}", 400},
      {Method::POST, "/log/snapshot/get/", "{}", 401},
      {Method::POST, "/no/such/path/", "{}", 404},
      {Method::GET, "/login/", "", 404},
      {Method::POST, "/login/", "{\"deviceId\":\"" + std::string(1024 * 1024, 'a') + "\"}", 413},
  };
  for (const auto& c : cases) {
    auto response = Raw(c.method, c.path, c.body);
    ASSERT_TRUE(response.ok) << c.path << ": " << response.error;
    // The body is cut to 60 characters so that a failure of the last case does not print a
    // megabyte.
    EXPECT_EQ(response.status, c.status) << c.path << " " << c.body.substr(0, 60);
    auto body = nlohmann::json::parse(response.body, nullptr, false);
    // The default of true makes an error answer without a "result" field fail the check, so a
    // refusal has to say so in its body as well as in its status.
    EXPECT_EQ(body.value("result", true), false) << c.path << ": " << response.body;
  }
  EXPECT_TRUE(ServerLogged("no/such/path", 404, false));
  EXPECT_TRUE(ServerLogged("login", 413, false));
  // The same server process took all the bad requests above, so an ordinary login now shows that
  // none of them stopped it.
  LocalPlayerInfo player;
  auto net = Manager(player, "device-after-bad-input");
  EXPECT_GT(LogIn(*net, player), 0);
}

TEST_F(Loopback, LevelStoreKeepsLevelsByNumber) {
  using Method = engine::HttpRequest::Method;
  // The level store is sent form fields rather than JSON, hence request.form and a helper separate
  // from Raw.
  auto post = [&](std::vector<std::pair<std::string, std::string>> form) {
    engine::HttpRequest request;
    request.method = Method::POST;
    request.url = server->Url() + "/levelstore";
    request.form = std::move(form);
    std::optional<engine::HttpResponse> response;
    http.Send(request, [&](const engine::HttpResponse& r) { response = r; });
    PumpUntil(http, [&] { return response.has_value(); });
    return response.value_or(engine::HttpResponse{});
  };
  // The position of "difficulty" matters: badNumber below overwrites index 3. The maps text holds
  // spaces, "&" and "=", which would split or cut the field if the form were not encoded and
  // decoded properly. "mathod" is the field name as the endpoint expects it.
  std::vector<std::pair<std::string, std::string>> save = {
      {"mathod", "editMap"}, {"id", "31"},         {"gid", "31"},       {"difficulty", "2"},
      {"size", "0"},         {"rewardCoin", "25"}, {"exp", "10,20,30"}, {"maps", "phase & text = 1"},
      {"use_layer", "2"},    {"use_group", "3"}};
  // Fills f1 and f2 with 6 and f3 to f10 with 0, which agrees with the total of 12 added next.
  for (int f = 1; f <= 10; ++f) save.emplace_back("f" + std::to_string(f), f <= 2 ? "6" : "0");
  save.emplace_back("total", "12");
  save.emplace_back("start_open_tile", "6");

  auto saved = post(save);
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_EQ(nlohmann::json::parse(saved.body)["success"], true);

  auto loaded = post({{"mathod", "getMap"}, {"gid", "31"}});
  ASSERT_EQ(loaded.status, 200) << loaded.body;
  auto data = nlohmann::json::parse(loaded.body)["data"];
  // The numeric fields were sent as text and must come back as JSON numbers, while exp and maps
  // stay strings.
  EXPECT_EQ(data["gid"], 31);
  EXPECT_EQ(data["difficulty"], 2);
  EXPECT_EQ(data["rewardCoin"], 25);
  EXPECT_EQ(data["exp"], "10,20,30");
  EXPECT_EQ(data["maps"], "phase & text = 1");

  // A number never saved answers a new empty level of that number; a number below 1 is refused.
  auto fresh = nlohmann::json::parse(post({{"mathod", "getMap"}, {"gid", "32"}}).body);
  EXPECT_EQ(fresh["success"], true);
  EXPECT_EQ(fresh["data"]["gid"], 32);
  EXPECT_EQ(fresh["data"]["maps"], "");
  auto missing = post({{"mathod", "getMap"}, {"gid", "0"}});
  EXPECT_EQ(nlohmann::json::parse(missing.body)["success"], false);

  // A copy of the accepted save that differs in one field, so the 400 can only come from that
  // field. The answer must also name it.
  auto badNumber = save;
  badNumber[3].second = "two";
  auto refused = post(badNumber);
  EXPECT_EQ(refused.status, 400);
  EXPECT_NE(refused.body.find("difficulty"), std::string::npos) << refused.body;
  EXPECT_EQ(post({{"mathod", "dropMap"}, {"gid", "31"}}).status, 400);
  // The refused save left the stored level as it was.
  auto still = nlohmann::json::parse(post({{"mathod", "getMap"}, {"gid", "31"}}).body);
  EXPECT_EQ(still["data"]["difficulty"], 2);
}

TEST_F(Loopback, CollectorTakesEventsThatCarryItsToken) {
  using Method = engine::HttpRequest::Method;
  auto event = [](const std::string& token) {
    return nlohmann::json{{"token", token},
                          {"device_id", "device-collector"},
                          {"custom_user_id", ""},
                          {"event_name", "progress"},
                          {"event_params", {{"step", 0}}}};
  };
  // The collector reads its token from the JSON body, not from an Authorization header. A wrong
  // token is expected to give 403, where the admin endpoints answer 401.
  EXPECT_EQ(Raw(Method::POST, "/collector", event(kCollectorToken).dump()).status, 200);
  EXPECT_EQ(Raw(Method::POST, "/collector", event("ffffffffffffffffffffffffffffffff").dump()).status, 403);
  // The token is right here, so the refusal is about event_params being a number instead of an
  // object.
  auto wrongType = event(kCollectorToken);
  wrongType["event_params"] = 5;
  EXPECT_EQ(Raw(Method::POST, "/collector", wrongType.dump()).status, 400);
  EXPECT_EQ(Raw(Method::POST, "/collector", "not json").status, 400);
  EXPECT_TRUE(ServerLogged("collector", 200, true));
}

TEST_F(Loopback, CrossPromotionPicturesAreServedFromTheirFolderOnly) {
  using Method = engine::HttpRequest::Method;
  auto picture = Raw(Method::GET, "/xpromo-pictures/i.png", "", {});
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.body, "picture bytes");
  // config.json lies one folder above the pictures and holds both tokens, so a server that
  // followed the path would answer 200 with its contents. The two requests spell the parent folder
  // plainly and percent-encoded; whichever other status comes back is accepted.
  EXPECT_NE(Raw(Method::GET, "/xpromo-pictures/../config.json", "", {}).status, 200);
  EXPECT_NE(Raw(Method::GET, "/xpromo-pictures/%2e%2e/config.json", "", {}).status, 200);
  EXPECT_EQ(Raw(Method::GET, "/xpromo-pictures/none.png", "", {}).status, 404);
}

TEST_F(Loopback, CollectorStoresABatchOnceAndTheAdminQueryListsIt) {
  using Method = engine::HttpRequest::Method;
  auto record = [](const std::string& id, const std::string& name, int time) {
    return nlohmann::json{{"event_id", id},          {"device_id", "device-batch"}, {"custom_user_id", ""},
                          {"event_name", name},      {"event_params", {{"step", 1}}}, {"time", time}};
  };
  nlohmann::json batch{{"token", kCollectorToken},
                       {"events", {record("q-1", "batch_test", 1000), record("q-2", "batch_test", 2000)}}};
  auto first = Raw(Method::POST, "/collector", batch.dump());
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(nlohmann::json::parse(first.body).at("stored"), 2);
  // The same batch again, as after a crash between the send and the acknowledgement, and one new event.
  batch["events"].push_back(record("q-3", "batch_test", 3000));
  auto again = Raw(Method::POST, "/collector", batch.dump());
  ASSERT_EQ(again.status, 200) << again.body;
  // The second send holds three events. q-1 and q-2 are recognised by their event_id and counted
  // as duplicates, and only q-3 is new, so 1 stored and 2 duplicates account for all three.
  EXPECT_EQ(nlohmann::json::parse(again.body).at("stored"), 1);
  EXPECT_EQ(nlohmann::json::parse(again.body).at("duplicates"), 2);

  // A batch whose events carry no id, or one bad event, is refused whole.
  nlohmann::json noId{{"token", kCollectorToken}, {"events", {{{"event_name", "batch_test"}}}}};
  EXPECT_EQ(Raw(Method::POST, "/collector", noId.dump()).status, 400);
  nlohmann::json bad = batch;
  // The empty event_name is what spoils q-4; the three events before it in the batch are valid.
  bad["events"].push_back(record("q-4", "", 4000));
  EXPECT_EQ(Raw(Method::POST, "/collector", bad.dump()).status, 400);

  const std::map<std::string, std::string> admin = {{"Authorization", std::string("Bearer ") + kAdminToken}};
  EXPECT_EQ(Raw(Method::GET, "/admin/events?name=batch_test", "", {}).status, 401);
  // The events lie at 1000, 2000 and 3000. The range drops q-1 and keeps q-3, which sits exactly
  // on the upper bound, so "to" is inclusive. The checks below also fix the order: the earlier
  // event comes first.
  auto listed = Raw(Method::GET, "/admin/events?name=batch_test&from=1500&to=3000", "", admin);
  ASSERT_EQ(listed.status, 200) << listed.body;
  auto events = nlohmann::json::parse(listed.body).at("events");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].at("event_id"), "q-2");
  EXPECT_EQ(events[1].at("event_id"), "q-3");
  EXPECT_EQ(events[1].at("event_params").at("step"), 1);
  // Each batch carried the token next to its events, so this makes sure that it was not stored and
  // listed with them.
  EXPECT_EQ(listed.body.find(kCollectorToken), std::string::npos);
  EXPECT_EQ(Raw(Method::GET, "/admin/events?from=soon", "", admin).status, 400);
}

// Device secrets: issued once, at the first login; every later login and report must carry it; the server
// keeps only its hash and never writes it to its log.
TEST_F(Loopback, LaterLoginsAndReportsNeedTheSecretOfTheFirstLogin) {
  using Method = engine::HttpRequest::Method;
  LocalPlayerInfo player;
  const std::string file = scratch->File("secret.credential");
  auto net = Manager(player, "device-secret", kAdminToken, file);
  int uid = LogIn(*net, player);
  ASSERT_GT(uid, 0);
  // Reads back the file that the manager wrote when the login was answered, which gives the test
  // the secret to present, or to spoil, in requests of its own.
  auto credential = LoadDeviceCredential(file, nullptr);
  ASSERT_TRUE(credential);
  EXPECT_EQ(credential->uid, uid);
  ASSERT_EQ(credential->secret.size(), 64u);
  const std::string secret = credential->secret;

  // Goes through Raw because a manager would present the kept secret by itself, and the test has
  // to send an empty or a wrong one.
  auto login = [&](const std::string& presented) {
    return Raw(Method::POST, "/login/",
               nlohmann::json{{"deviceId", "device-secret"}, {"deviceSecret", presented}}.dump());
  };
  auto report = [&](const std::string& presented) {
    return Raw(Method::POST, "/game/end/",
               nlohmann::json{{"uid", uid}, {"deviceId", "device-secret"}, {"deviceSecret", presented}, {"level", 3}}
                   .dump())
        .status;
  };
  auto again = login(secret);
  ASSERT_EQ(again.status, 200) << again.body;
  auto answer = nlohmann::json::parse(again.body);
  EXPECT_EQ(answer["uid"], uid);
  EXPECT_EQ(answer["deviceSecret"], "") << "the secret is sent once";
  std::string wrong = secret;
  // Changes one character and keeps the length: a leading "a" becomes "b" and anything else
  // becomes "a", so the result differs from the secret whatever it starts with.
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  EXPECT_EQ(login("").status, 403);
  EXPECT_EQ(login(wrong).status, 403);
  EXPECT_EQ(report(""), 403);
  EXPECT_EQ(report(wrong), 403);
  EXPECT_EQ(report(secret), 200);
  EXPECT_TRUE(ServerLogged("game/end", 200, true));

  // Neither the log nor the database file holds the secret (reports are stored without it).
  for (const auto& line : server->Lines()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  // In SQLite's write-ahead mode, recent commits can sit in the -wal file before they reach the
  // main one, so a search of the main file alone could miss them.
  for (const char* name : {"server.sqlite", "server.sqlite-wal"}) {
    std::ifstream in(scratch->File(name), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(secret), std::string::npos) << name;
  }
}

TEST_F(Loopback, BadIdentitiesAndDeepBodiesAreRefusedWithA400) {
  using Method = engine::HttpRequest::Method;
  LocalPlayerInfo player;
  auto net = Manager(player, "device-bad-identity");
  int uid = LogIn(*net, player);
  ASSERT_GT(uid, 0);
  // Gives depth opening brackets followed by as many closing ones: deep(2) is "[[]]".
  auto deep = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
  };
  struct Case {
    const char* path;
    std::string body;
    const char* message;
  };
  const Case cases[] = {
      {"/login/", R"({"deviceId":"dev\u0000ice"})", "deviceId: must not hold a NUL character"},
      {"/game/end/", R"({"uid":0,"deviceId":"device-bad-identity"})", "uid: expected a player number above 0"},
      {"/game/start/", R"({"uid":-4,"deviceId":"device-bad-identity"})", "uid: expected a player number above 0"},
      {"/subgame/pick/", R"({"uid":)" + std::to_string(uid) + R"(,"deviceId":"device-bad-identity\u0000"})",
       "deviceId: must not hold a NUL character"},
      {"/login/", R"({"deviceId":"d","x":)" + deep(64) + "}", "JSON nested deeper than 64 levels"},
      {"/collector/", R"({"event_name":"e","token":"0123456789abcdef0123456789abcdef","event_params":)" +
                          deep(100000) + "}",
       "JSON nested deeper than 64 levels"},
  };
  for (const auto& c : cases) {
    auto response = Raw(Method::POST, c.path, c.body);
    EXPECT_EQ(response.status, 400) << c.path << " " << c.body.substr(0, 80);
    auto body = nlohmann::json::parse(response.body, nullptr, false);
    EXPECT_EQ(body.value("message", ""), c.message) << c.path << ": " << response.body.substr(0, 200);
  }
  // A deep event within the limit is stored and written out again.
  auto within = nlohmann::json{{"event_name", "e"}, {"token", kCollectorToken}}.dump();
  // The dumped text ends in "}", so inserting before its last character adds a member to the
  // object. The event is level 1, event_params level 2 and deep(62) brings it to 64, exactly the
  // deepest that is accepted.
  within.insert(within.size() - 1, R"(,"event_params":{"a":)" + deep(62) + "}");
  EXPECT_EQ(Raw(Method::POST, "/collector/", within).status, 200);
  EXPECT_EQ(Raw(Method::GET, "/ping/", "").status, 200);
}

// A server with a player made before device secrets existed: that player gets a secret at its next login.
TEST(LoopbackOldStore, APlayerWithoutASecretGetsOneAtItsNextLogin) {
  // Has a server of its own because the database has to be filled before the server opens it,
  // which the shared fixture does not allow.
  testing::ScratchDir scratch;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(scratch.File("old.sqlite").c_str(), &db), SQLITE_OK);
  // The table has no column for a secret. The number 41 is telling: if the server failed to find
  // the old row and made a new one, AUTOINCREMENT would hand out a higher number.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE players (uid INTEGER PRIMARY KEY AUTOINCREMENT, device_id TEXT NOT NULL "
                         "UNIQUE, created_at INTEGER NOT NULL);"
                         "INSERT INTO players (uid, device_id, created_at) VALUES (41, 'device-old', 0);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Closed before the server starts, so that the server does not share the file with this
  // connection.
  sqlite3_close(db);
  // Nothing writes none.json; the server has to start without a table file.
  ServerProcess server({"--db", scratch.File("old.sqlite"), "--table", scratch.File("none.json")});
  ASSERT_GT(server.port, 0);
  engine::CurlHttpClient http;
  auto login = [&](const std::string& secret) {
    engine::HttpRequest request;
    request.method = engine::HttpRequest::Method::POST;
    request.url = server.Url() + "/login/";
    request.body = nlohmann::json{{"deviceId", "device-old"}, {"deviceSecret", secret}}.dump();
    request.headers = {{"Content-Type", "application/json"}};
    std::optional<engine::HttpResponse> response;
    http.Send(request, [&](const engine::HttpResponse& r) { response = r; });
    PumpUntil(http, [&] { return response.has_value(); });
    return response.value_or(engine::HttpResponse{});
  };
  // An empty secret is accepted this once, because the stored player has none yet. The answer
  // issues one, and from then on the same request is refused.
  auto first = login("");
  ASSERT_EQ(first.status, 200) << first.body;
  auto answer = nlohmann::json::parse(first.body);
  EXPECT_EQ(answer["uid"], 41);
  std::string secret = answer.value("deviceSecret", "");
  EXPECT_EQ(secret.size(), 64u);
  EXPECT_EQ(login("").status, 403) << "a second login without it is a stranger's";
  EXPECT_EQ(login(secret).status, 200);
}

// Slow clients: each request must arrive whole within the request time-out, and clients that trickle do not
// hold up the others.
TEST(LoopbackSlowClients, TricklingClientsGetA408AndDoNotStarveOthers) {
  testing::ScratchDir scratch;
  ServerProcess server({"--db", scratch.File("slow.sqlite"), "--table", scratch.File("none.json"),
                        "--request-timeout", "1.5"});
  ASSERT_GT(server.port, 0);
  // Opens a bare socket, since an HTTP client would send its request whole. Returns -1 when the
  // connection fails.
  auto connect = [&] {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(server.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval wait{0, 100 * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // The leading "::" is needed because the lambda has the same name and hides the socket
    // function.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  };
  constexpr int kSlow = 32;  // more than the server's four workers
  std::vector<int> slow;
  for (int i = 0; i < kSlow; ++i) {
    int fd = connect();
    ASSERT_GE(fd, 0);
    // Sends the request line alone. The blank line that ends the headers is never sent, so none of
    // these requests can become complete. MSG_NOSIGNAL keeps a write to a connection the server
    // has closed from ending the test with SIGPIPE.
    ASSERT_GT(send(fd, "POST /login/ HTTP/1.1\r\n", 23, MSG_NOSIGNAL), 0);
    slow.push_back(fd);
  }
  engine::CurlHttpClient http;
  std::vector<bool> refused(kSlow, false);
  // Each slow client sends one header line every 250 ms, far inside any per-read time-out, until it is
  // answered.
  for (int round = 0; round < 12; ++round) {
    for (int i = 0; i < kSlow; ++i) {
      if (refused[i]) continue;
      char buffer[512] = {};
      // MSG_DONTWAIT returns at once when nothing has arrived, so going through all 32 sockets
      // adds little to the 250 ms round. The buffer is zeroed and one byte is held back, which
      // keeps the text terminated.
      ssize_t n = recv(slow[i], buffer, sizeof buffer - 1, MSG_DONTWAIT);
      if (n > 0) {
        EXPECT_EQ(std::string(buffer).rfind("HTTP/1.1 408", 0), 0u) << buffer;
        refused[i] = true;
      } else {
        send(slow[i], "X-Slow: 1\r\n", 11, MSG_NOSIGNAL);
      }
    }
    // In round 1 about 250 ms have passed: each slow client has sent its request line and more,
    // and none is near the 1.5 s limit, so all 32 still hold their connections when the ping goes
    // out.
    if (round == 1) {
      std::optional<engine::HttpResponse> ping;
      engine::HttpRequest request;
      request.url = server.Url() + "/ping/";
      request.timeoutSeconds = 5;
      http.Send(request, [&](const engine::HttpResponse& r) { ping = r; });
      // Not a speed check: the bound only tells "answered while the slow clients hold their connections"
      // from "waited for them".
      ASSERT_TRUE(PumpUntil(http, [&] { return ping.has_value(); }, 5.0));
      EXPECT_EQ(ping->status, 200) << ping->error;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  // 3 s have passed: past the 1.5 s for a whole request, every slow client has been answered 408.
  int timedOut = 0;
  for (int i = 0; i < kSlow; ++i) {
    timedOut += refused[i] ? 1 : 0;
    close(slow[i]);
  }
  EXPECT_EQ(timedOut, kSlow);
}

// Operations: the health probe, request ids in the log and the answer, the per-address report limit.
TEST(LoopbackOperations, HealthRequestIdsAndTheReportLimit) {
  testing::ScratchDir scratch;
  // A bucket of three that takes over half an hour to refill one report: however slowly the five reports
  // below are sent, the fourth and fifth find it empty.
  std::ofstream(scratch.File("config.json")) << R"({"reportsPerSecond": 0.0005, "reportBurst": 3})";
  ServerProcess server({"--db", scratch.File("ops.sqlite"), "--table", scratch.File("none.json"), "--config",
                        scratch.File("config.json")});
  ASSERT_GT(server.port, 0);
  engine::CurlHttpClient http;
  auto send = [&](engine::HttpRequest::Method method, const std::string& path, const std::string& body,
                  std::map<std::string, std::string> headers = {{"Content-Type", "application/json"}}) {
    engine::HttpRequest request;
    request.method = method;
    request.url = server.Url() + path;
    request.body = body;
    request.headers = std::move(headers);
    std::optional<engine::HttpResponse> response;
    http.Send(request, [&](const engine::HttpResponse& r) { response = r; });
    PumpUntil(http, [&] { return response.has_value(); });
    return response.value_or(engine::HttpResponse{});
  };
  using Method = engine::HttpRequest::Method;
  // An id that the client sends along must appear in the log as it is, which lets a caller find
  // its own request there.
  auto health = send(Method::GET, "/healthz", "", {{"X-Request-Id", "probe-17"}});
  EXPECT_EQ(health.status, 200);
  EXPECT_TRUE(server.WaitForLine([](const std::string& l) { return l.find("\"requestId\":\"probe-17\"") != std::string::npos; }, 5.0));

  auto login = nlohmann::json::parse(send(Method::POST, "/login", R"({"deviceId":"device-limited"})").body);
  // The report carries the number and secret just issued, because without them it would be refused
  // with 403 and would say nothing about the limit.
  const std::string report = nlohmann::json{{"uid", login["uid"]},
                                            {"deviceId", "device-limited"},
                                            {"deviceSecret", login["deviceSecret"]},
                                            {"level", 1}}
                                 .dump();
  std::vector<long> statuses;
  for (int i = 0; i < 5; ++i) statuses.push_back(send(Method::POST, "/game/end", report).status);
  EXPECT_EQ(statuses, (std::vector<long>{200, 200, 200, 429, 429}));
  EXPECT_EQ(send(Method::POST, "/login", R"({"deviceId":"device-other"})").status, 200) << "logins are not limited";
  // Generated ids differ from one request to the next: the eight requests' log lines (which may come a
  // little after their answers) carry eight ids.
  std::set<std::string> ids;
  // The eight are one health probe, two logins and five reports. The predicate collects ids as a
  // side effect and ends the wait at the eighth; a repeated id would leave the set at 7 until the
  // 10 seconds run out. Lines logged before this call count too, since the earlier requests are
  // among the eight.
  server.WaitForLine(
      [&ids](const std::string& line) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.contains("requestId")) ids.insert(j["requestId"].get<std::string>());
        return ids.size() >= 8;
      },
      10.0);
  EXPECT_EQ(ids.size(), 8u);
}

// SIGTERM: the server stops accepting, answers what it has begun, and exits 0.
TEST(LoopbackOperations, SigtermDrainsTheRequestsInFlightAndExitsZero) {
  testing::ScratchDir scratch;
  ServerProcess server({"--db", scratch.File("drain.sqlite"), "--table", scratch.File("none.json")});
  ASSERT_GT(server.port, 0);
  engine::CurlHttpClient http;
  constexpr int kRequests = 40;
  // A request that reaches the server after it has stopped accepting fails, and that is allowed.
  // The two counters together must reach 40, which shows that no request is left hanging.
  int answered = 0, failed = 0;
  for (int i = 0; i < kRequests; ++i) {
    engine::HttpRequest request;
    request.method = engine::HttpRequest::Method::POST;
    request.url = server.Url() + "/login/";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = nlohmann::json{{"deviceId", "device-drain-" + std::to_string(i)}}.dump();
    http.Send(request, [&](const engine::HttpResponse& r) { (r.ok && r.status == 200 ? answered : failed) += 1; });
  }
  // Let the first requests reach the server, then stop it while the rest are under way.
  PumpUntil(http, [&] { return answered > 0; }, 5.0);
  server.Signal(SIGTERM);
  ASSERT_TRUE(PumpUntil(http, [&] { return answered + failed == kRequests; }, 10.0));
  auto status = server.WaitExit(10.0);
  ASSERT_TRUE(status.has_value()) << "the server did not end after SIGTERM";
  // A process killed by the signal itself also ends, but WIFEXITED is false for it. Both
  // conditions are needed to tell an orderly exit from that.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_GT(answered, 0);
  // Every answered login is in the database: the answer came after the commit.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(scratch.File("drain.sqlite").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM players WHERE device_id LIKE 'device-drain-%'", -1, &count, nullptr);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  // A login may be committed although its answer did not get through, so there can be more rows
  // than answers. With 12 answered, 14 rows are fine and 11 would mean that an acknowledged login
  // was lost.
  EXPECT_GE(sqlite3_column_int(count, 0), answered);
  sqlite3_finalize(count);
  sqlite3_close(db);
}

}  // namespace
}  // namespace croptangle::server
