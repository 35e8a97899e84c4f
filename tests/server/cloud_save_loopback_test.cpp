// The cloud save against a real croptangle-server on 127.0.0.1: a copy saved from one device's record and
// loaded into another's, a wrong password refused, the session token required, the conflict rule.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/curl_http_client.h"
#include "engine/base/memory_preference_store.h"
#include "player/cloud_save.h"
#include "player/player_data_manager.h"
#include "player/player_design_data.h"
#include "server/server_process.h"
#include "server/server_saved_games.h"

namespace croptangle::server {
namespace {

using testing::PumpUntil;

class CloudSaveLoopback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch = new testing::ScratchDir();
    server = new testing::ServerProcess({"--db", scratch->File("server.sqlite"), "--table", scratch->File("none.json")});
  }
  static void TearDownTestSuite() {
    delete server;
    delete scratch;
  }
  void SetUp() override { ASSERT_GT(server->port, 0) << "croptangle-server did not start"; }

  CloudSignInResult SignIn(ServerSavedGames& saves, const std::string& name, const std::string& password) {
    std::optional<CloudSignInResult> result;
    saves.SignInWithPassword(name, password, [&](CloudSignInResult r) { result = r; });
    EXPECT_TRUE(PumpUntil(http, [&] { return result.has_value(); }));
    return result.value_or(CloudSignInResult::Unreachable);
  }
  // One device's saves, its sign-in prompt answered with this name and password.
  std::unique_ptr<ServerSavedGames> Device(const std::string& name, const std::string& password) {
    auto saves = std::make_unique<ServerSavedGames>(http, server->Url(), 5.0);
    ServerSavedGames* raw = saves.get();
    saves->signInPrompt = [raw, name, password](std::function<void(bool)> done) {
      raw->SignInWithPassword(name, password, [done = std::move(done)](CloudSignInResult r) {
        done(r == CloudSignInResult::SignedIn || r == CloudSignInResult::Created);
      });
    };
    return saves;
  }
  // Saves through the slot steps (sign-in and opening first); the written metadata, none on failure.
  std::optional<player::SavedGameMetadata> Save(player::GooglePlayManager& gp, const std::string& data,
                                                double played) {
    gp.playedSeconds = [played] { return played; };
    std::optional<player::SavedGameMetadata> written;
    bool failed = false;
    gp.SaveGame(data, player::SaveDescription({2026, 1, 2, 3, 4, 5}, 7, 8),
                [&](const player::SavedGameMetadata& m) { written = m; }, [&] { failed = true; });
    EXPECT_TRUE(PumpUntil(http, [&] { return written || failed; }));
    return written;
  }
  bool Open(player::GooglePlayManager& gp) {
    bool opened = false, failed = false;
    gp.OpenSave([&] { opened = true; }, [&] { failed = true; });
    EXPECT_TRUE(PumpUntil(http, [&] { return opened || failed; }));
    return opened;
  }
  std::optional<std::string> Load(player::GooglePlayManager& gp) {
    if (!Open(gp)) return std::nullopt;
    std::optional<std::string> text;
    bool failed = false;
    gp.LoadGame([&](const std::string& t) { text = t; }, [&] { failed = true; });
    EXPECT_TRUE(PumpUntil(http, [&] { return text || failed; }));
    return text;
  }
  engine::HttpResponse Post(const std::string& path, const std::string& body, const std::string& token = {}) {
    return PostTo(server->Url(), path, body, token);
  }
  engine::HttpResponse PostTo(const std::string& url, const std::string& path, const std::string& body,
                              const std::string& token = {}) {
    engine::HttpRequest req;
    req.method = engine::HttpRequest::Method::POST;
    req.url = url + path;
    req.headers["Content-Type"] = "application/json";
    if (!token.empty()) req.headers["Authorization"] = "Bearer " + token;
    req.body = body;
    req.timeoutSeconds = 5;
    std::optional<engine::HttpResponse> res;
    http.Send(req, [&](const engine::HttpResponse& r) { res = r; });
    EXPECT_TRUE(PumpUntil(http, [&] { return res.has_value(); }));
    return res.value_or(engine::HttpResponse{});
  }

  static testing::ScratchDir* scratch;
  static testing::ServerProcess* server;
  engine::CurlHttpClient http;
};

testing::ScratchDir* CloudSaveLoopback::scratch = nullptr;
testing::ServerProcess* CloudSaveLoopback::server = nullptr;

// A record on its own store: one device's data folder.
struct CloudDevice {
  CloudDevice() {
    player::PlayerDataManager::Services s;
    s.store = &store;
    s.clock = &clock;
    s.design = &design;
    manager = std::make_unique<player::PlayerDataManager>(s);
  }
  engine::MemoryPreferenceStore store;
  player::ManualPlayerClock clock{{2026, 1, 2, 3, 4, 5}, 0};
  player::TablePlayerDesignData design;
  std::unique_ptr<player::PlayerDataManager> manager;
};

TEST_F(CloudSaveLoopback, CopySavedOnOneDeviceRestoresCoinsItemsAndProgressOnAnother) {
  CloudDevice first;
  first.manager->MutableData().commonData.coin = 5150;
  first.manager->MutableData().commonData.itemCount_undo = 11;
  first.manager->SetClearStar(1, 3);
  first.manager->SetClearStar(2, 1);
  auto firstSaves = Device("roundtrip", "correct horse");
  player::GooglePlayManager firstGp(*firstSaves);
  auto written = Save(firstGp, first.manager->GetUserDataString(), 120);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->description, "Date : 2026-01-02 03:04:05\nCoin : 7\tStar : 8");
  EXPECT_EQ(written->version, 1);

  CloudDevice second;
  auto secondSaves = Device("roundtrip", "correct horse");
  player::GooglePlayManager secondGp(*secondSaves);
  ASSERT_TRUE(Open(secondGp));
  EXPECT_EQ(secondGp.loadedData()->description, written->description);
  EXPECT_EQ(secondGp.loadedData()->playedSeconds, 120);
  auto text = Load(secondGp);
  ASSERT_TRUE(text);
  ASSERT_TRUE(second.manager->ChageGameData(*text));
  EXPECT_EQ(second.manager->GetCoinAmount(), 5150);
  EXPECT_EQ(second.manager->Data().commonData.itemCount_undo, 11);
  EXPECT_EQ(second.manager->GetClearStar(1), 3);
  EXPECT_EQ(second.manager->GetClearStar(2), 1);
  EXPECT_NE(second.store.GetString(player::PlayerDataManager::kUserDataKey)->find("5150"), std::string::npos);
}

TEST_F(CloudSaveLoopback, WrongPasswordIsRefusedAndTheSlotNeedsAToken) {
  ServerSavedGames saves(http, server->Url(), 5.0);
  EXPECT_EQ(SignIn(saves, "guarded", "first-password"), CloudSignInResult::Created);
  ServerSavedGames other(http, server->Url(), 5.0);
  EXPECT_EQ(SignIn(other, "guarded", "not-the-password"), CloudSignInResult::WrongPassword);
  EXPECT_FALSE(other.IsSignedIn());
  EXPECT_EQ(SignIn(other, "guarded", "first-password"), CloudSignInResult::SignedIn);
  // Passwords too short and bodies of the wrong form are refused before any account is made.
  EXPECT_EQ(SignIn(other, "short", "12345"), CloudSignInResult::Refused);

  // The slot's routes answer only with a live session token.
  const std::string open = nlohmann::json{{"slot", "UserData"}}.dump();
  for (const std::string& token : {std::string(), std::string("0123456789abcdef")})
    EXPECT_EQ(Post("/cloud/slot/open", open, token).status, 401) << token;
  auto signin = Post("/cloud/signin", nlohmann::json{{"name", "guarded"}, {"password", "first-password"}}.dump());
  ASSERT_EQ(signin.status, 200);
  const std::string token = nlohmann::json::parse(signin.body)["token"];
  EXPECT_EQ(Post("/cloud/slot/open", open, token).status, 200);
  EXPECT_EQ(Post("/cloud/slot/open", nlohmann::json{{"slot", "../x"}}.dump(), token).status, 400);
  EXPECT_EQ(Post("/cloud/slot/read", open, token).status, 404);  // never written
  EXPECT_EQ(Post("/cloud/signin", "not json").status, 400);
  // The server's store holds a salted hash, never the password or the token.
  std::string files;
  for (const char* name : {"server.sqlite", "server.sqlite-wal"}) {
    std::ifstream in(scratch->File(name), std::ios::binary);
    files.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(files.find("pbkdf2_sha256$"), std::string::npos);
  EXPECT_EQ(files.find("first-password"), std::string::npos);
  EXPECT_EQ(files.find(token), std::string::npos);
}

TEST_F(CloudSaveLoopback, StaleCopyLosesUnlessItPlayedLonger) {
  auto a = Device("conflict", "password-1");
  auto b = Device("conflict", "password-1");
  player::GooglePlayManager gpA(*a), gpB(*b), reader(*a);
  ASSERT_TRUE(Save(gpA, "first", 100));
  ASSERT_TRUE(Open(gpA));
  ASSERT_TRUE(Open(gpB));
  ASSERT_TRUE(Save(gpA, "longer", 400));
  EXPECT_FALSE(Save(gpB, "stale-shorter", 300));
  EXPECT_EQ(Load(reader), "longer");
  ASSERT_TRUE(Open(gpA));
  ASSERT_TRUE(Open(gpB));
  ASSERT_TRUE(Save(gpA, "newer", 500));
  auto kept = Save(gpB, "stale-longer", 900);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->playedSeconds, 900);
  EXPECT_EQ(Load(reader), "stale-longer");
}

// Sign-in attempts from one address, right or wrong, are limited; the session they gave keeps working.
TEST_F(CloudSaveLoopback, SignInAttemptsFromOneAddressAreLimited) {
  testing::ScratchDir own;
  std::ofstream(own.File("config.json")) << R"({"signInPerSecond": 0.01, "signInBurst": 3})";
  testing::ServerProcess limited({"--db", own.File("limited.sqlite"), "--table", own.File("none.json"), "--config",
                                  own.File("config.json")});
  ASSERT_GT(limited.port, 0);
  auto attempt = [&](const std::string& password) {
    return PostTo(limited.Url(), "/cloud/signin", nlohmann::json{{"name", "limited"}, {"password", password}}.dump());
  };
  auto first = attempt("right-password");
  ASSERT_EQ(first.status, 200);
  std::vector<long> statuses;
  for (const char* password : {"wrong-one", "wrong-two", "right-password", "wrong-three"})
    statuses.push_back(attempt(password).status);
  EXPECT_EQ(statuses, (std::vector<long>{403, 403, 429, 429}));
  const std::string token = nlohmann::json::parse(first.body)["token"];
  EXPECT_EQ(PostTo(limited.Url(), "/cloud/slot/open", nlohmann::json{{"slot", "UserData"}}.dump(), token).status, 200);
}

}  // namespace
}  // namespace croptangle::server
