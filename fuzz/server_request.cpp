// libFuzzer target for the game server's request handler: the first byte picks an endpoint, the rest is the
// request body (a query text for the GET endpoints). Every request is answered, without a crash, with a JSON
// object and a status the server means to give; nothing fails inside the server (no 500).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "device_secret.h"
#include "game_server.h"
#include "server_store.h"
#include "sqlite_server_store.h"

namespace {

using croptangle::server::GameServer;
using croptangle::server::ServerConfig;
using croptangle::server::SqliteServerStore;

struct Endpoint {
  const char* method;
  const char* path;
  const char* contentType;
};

constexpr Endpoint kEndpoints[] = {
    {"POST", "/intro/check/", "application/json"},
    {"POST", "/login/", "application/json"},
    {"POST", "/spec/", "application/json"},
    {"POST", "/game/start/", "application/json"},
    {"POST", "/game/end/", "application/json"},
    {"POST", "/game/snapshot/", "application/json"},
    {"POST", "/subgame/harvest/", "application/json"},
    {"POST", "/subgame/pick/", "application/json"},
    {"POST", "/subgame/starpass/", "application/json"},
    {"GET", "/xpromo/Croptangle/android/", "application/json"},
    {"POST", "/log/snapshot/get/", "application/json"},
    {"POST", "/log/snapshot/get/id/", "application/json"},
    {"POST", "/levelstore/", "application/x-www-form-urlencoded"},
    {"POST", "/collector/", "application/json"},
    {"GET", "/admin/events/", ""},
};
constexpr std::size_t kEndpointCount = sizeof kEndpoints / sizeof kEndpoints[0];

constexpr const char* kAdminToken = "fuzz-admin-token";
// The device the seeds report as: uid 1, with this secret, so that reports reach the store.
constexpr const char* kDeviceId = "fuzz-device";
constexpr const char* kDeviceSecret = "fuzz-device-secret-0123456789abcdef0123456789abcdef";

// A fresh in-memory store now and then, so that a long run does not grow it without end.
struct Instance {
  Instance() {
    if (!store.Open(":memory:").empty()) std::abort();
    if (store.AddDevice(kDeviceId, croptangle::server::DeviceSecretHash(kDeviceSecret)) != 1) std::abort();
    ServerConfig config;
    config.adminToken = kAdminToken;
    server = std::make_unique<GameServer>(store, config, croptangle::design_data::SpecData{}, Log());
  }
  static std::FILE* Log() {
    static std::FILE* log = std::fopen("/dev/null", "w");
    return log;
  }
  SqliteServerStore store;
  std::unique_ptr<GameServer> server;
  int runs = 0;
};

std::unique_ptr<Instance>& Current() {
  static std::unique_ptr<Instance> instance;
  if (!instance || ++instance->runs > 20000) {
    instance.reset();
    instance = std::make_unique<Instance>();
  }
  return instance;
}

bool Expected(int status) {
  switch (status) {
    case 200: case 400: case 401: case 403: case 404: return true;
    default: return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Endpoint& endpoint = kEndpoints[data[0] % kEndpointCount];
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  httplib::Request req;
  req.method = endpoint.method;
  req.path = endpoint.path;
  req.version = "HTTP/1.1";
  req.headers.emplace("Authorization", std::string("Bearer ") + kAdminToken);
  if (std::string(endpoint.method) == "GET" && endpoint.contentType[0] == '\0') {
    httplib::detail::parse_query_text(body, req.params);
  } else {
    req.body = body;
    req.headers.emplace("Content-Type", endpoint.contentType);
    if (std::string(endpoint.contentType) == "application/x-www-form-urlencoded")
      httplib::detail::parse_query_text(body, req.params);
  }
  httplib::Response res;
  Current()->server->Dispatch(req, res);
  if (!Expected(res.status)) std::abort();
  auto answer = nlohmann::json::parse(res.body, nullptr, false);
  if (!answer.is_object() || !answer.contains("result") || !answer["result"].is_boolean()) std::abort();
  if ((res.status == 200) != answer["result"].get<bool>()) std::abort();
  return 0;
}
