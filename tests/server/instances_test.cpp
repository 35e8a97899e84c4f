// Several croptangle-server processes over one PostgreSQL database, as behind a load balancer: the game logs
// in on one and reports to the other, every report is stored once, first logins on both get distinct
// numbers, a saved game signed in and written on one is read on the other, and `croptangle-server migrate`
// brings a database to the schema version.
#include <libpq-fe.h>

#include <cstdio>
#include <memory>
#include <utility>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/base/curl_http_client.h"
#include "server/net_requests.h"
#include "server/network_manager.h"
#include "server/postgres_cluster.h"
#include "server/server_process.h"

namespace croptangle::server {
namespace {

using testing::PumpUntil;
using testing::ServerProcess;

long long CountRows(const std::string& uri, const std::string& sql) {
  PGconn* connection = PQconnectdb(uri.c_str());
  long long count = -1;
  if (PQstatus(connection) == CONNECTION_OK) {
    PGresult* result = PQexec(connection, sql.c_str());
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1)
      count = std::atoll(PQgetvalue(result, 0, 0));
    PQclear(result);
  }
  PQfinish(connection);
  return count;
}

TEST(ServerInstances, TwoServersOverOnePostgresServeOneGameAndStoreEachReportOnce) {
  testing::PostgresCluster cluster;
  if (!cluster.ok()) GTEST_SKIP() << cluster.problem;
  const std::string db = cluster.NewDatabase("instances");
  ASSERT_FALSE(db.empty());
  testing::ScratchDir scratch;

  // The schema can be brought up ahead of the servers.
  std::string command = testing::ServerBinary() + " migrate --db '" + db + "'";
  FILE* migrate = popen(command.c_str(), "r");
  ASSERT_NE(migrate, nullptr);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, migrate), nullptr);
  EXPECT_EQ(pclose(migrate), 0);
  EXPECT_EQ(std::string(line), "{\"schemaVersion\":2}\n");

  const std::vector<std::string> args = {"--db", db, "--table", scratch.File("none.json")};
  ServerProcess a(args), b(args);
  ASSERT_GT(a.port, 0);
  ASSERT_GT(b.port, 0);

  engine::CurlHttpClient http;
  NoAdvertisingIdProvider noAdId;
  auto manager = [&](const ServerProcess& server, LocalPlayerInfo& player) {
    NetworkSettings settings;
    settings.serverUrl = server.Url();
    settings.deviceId = "device-two-servers";
    settings.buildVersion = "1.2.0";
    settings.credentialFile = scratch.File("credential");
    return std::make_unique<NetworkManager>(http, settings, player, noAdId);
  };
  LocalPlayerInfo player;
  auto onA = manager(a, player);
  onA->ReqLogin();
  ASSERT_TRUE(PumpUntil(http, [&] { return player.uid != 0; }));
  // The same game after a restart, behind the balancer's other choice.
  auto onB = manager(b, player);
  constexpr int kReports = 5;
  int answered = 0;
  for (int level = 1; level <= kReports; ++level) {
    NetRequest_GameEnd::Request(
        *onB, [&](const ResPacketBase& r) { answered += r.result ? 1 : 100; }, level, 1, 10.0, 0, NetPlayParam{});
  }
  ASSERT_TRUE(PumpUntil(http, [&] { return answered >= kReports; }));
  EXPECT_EQ(answered, kReports);
  EXPECT_EQ(CountRows(db, "SELECT count(*) FROM reports WHERE uid = " + std::to_string(player.uid)), kReports);

  // First logins of many devices, alternating between the servers, all at once: distinct numbers.
  constexpr int kDevices = 40;
  std::set<int> uids;
  int done = 0;
  for (int i = 0; i < kDevices; ++i) {
    engine::HttpRequest request;
    request.method = engine::HttpRequest::Method::POST;
    request.url = (i % 2 ? a : b).Url() + "/login/";
    request.headers = {{"Content-Type", "application/json"}};
    request.body = nlohmann::json{{"deviceId", "device-many-" + std::to_string(i)}}.dump();
    http.Send(request, [&](const engine::HttpResponse& r) {
      ++done;
      auto body = nlohmann::json::parse(r.body, nullptr, false);
      if (r.status == 200 && body.is_object()) uids.insert(body.value("uid", 0));
    });
  }
  ASSERT_TRUE(PumpUntil(http, [&] { return done == kDevices; }));
  EXPECT_EQ(uids.size(), static_cast<std::size_t>(kDevices));
  EXPECT_EQ(uids.count(player.uid), 0u);
  EXPECT_EQ(uids.count(0), 0u);

  // A saved game: signed in and written on one server, its session and slot good on the other, and a
  // stale write there refused against the copy the first one wrote.
  auto post = [&](const ServerProcess& server, const std::string& path, const nlohmann::json& body,
                  const std::string& token) {
    engine::HttpRequest request;
    request.method = engine::HttpRequest::Method::POST;
    request.url = server.Url() + path;
    request.headers = {{"Content-Type", "application/json"}};
    if (!token.empty()) request.headers["Authorization"] = "Bearer " + token;
    request.body = body.dump();
    std::optional<engine::HttpResponse> answer;
    http.Send(request, [&](const engine::HttpResponse& r) { answer = r; });
    EXPECT_TRUE(PumpUntil(http, [&] { return answer.has_value(); }));
    auto json = nlohmann::json::parse(answer ? answer->body : "", nullptr, false);
    return std::pair{answer ? answer->status : 0, json.is_object() ? json : nlohmann::json::object()};
  };
  auto signin = post(a, "/cloud/signin", {{"name", "two-servers"}, {"password", "a long password"}}, "");
  ASSERT_EQ(signin.first, 200);
  const std::string token = signin.second.value("token", "");
  nlohmann::json write = {{"slot", "UserData"}, {"description", "on a"}, {"playedSeconds", 50},
                          {"baseVersion", 0},   {"data", "c0ffee"}};
  EXPECT_EQ(post(a, "/cloud/slot/write", write, token).first, 200);
  auto read = post(b, "/cloud/slot/read", {{"slot", "UserData"}}, token);
  ASSERT_EQ(read.first, 200) << read.second.dump();
  EXPECT_EQ(read.second.value("data", ""), "c0ffee");
  EXPECT_EQ(read.second["slot"].value("description", ""), "on a");
  write["description"] = "stale on b";
  write["playedSeconds"] = 10;
  EXPECT_EQ(post(b, "/cloud/slot/write", write, token).first, 409);
}

}  // namespace
}  // namespace croptangle::server
