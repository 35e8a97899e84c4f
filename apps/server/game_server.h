// The local game server: the game API, the admin snapshot service, the level store and the event collector
// over our HTTP front end, one JSON log line per handled request.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include <httplib.h>

#include "design_data/spec_data.h"
#include "http_service.h"
#include "rate_limiter.h"
#include "server_config.h"
#include "server_store.h"

namespace croptangle::server {

using GameServerLimits = HttpServiceLimits;

class GameServer {
 public:
  // `log` receives the request lines; the store must outlive the server.
  GameServer(ServerStore& store, ServerConfig config, design_data::SpecData tables, std::FILE* log,
             GameServerLimits limits = {});
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // Binds host:port; port 0 picks a free port. Returns the bound port, or -1.
  int Bind(const std::string& host, int port);
  // Serves until Stop(); false when the server could not run.
  bool Listen();
  void Stop();

  // Writes one line to the log and flushes it (thread-safe).
  void WriteLogLine(const std::string& line);

  // The front end's routes, for services of their own (set before Listen()).
  HttpService& Routes() { return http_; }

  // Answers one whole request without a socket, as the front end's workers do.
  void Dispatch(httplib::Request& req, httplib::Response& res) { http_.Dispatch(req, res); }

 private:
  void SetUpRoutes();
  void HandleIntroCheck(const httplib::Request& req, httplib::Response& res);
  void HandleLogin(const httplib::Request& req, httplib::Response& res);
  void HandleSpec(const httplib::Request& req, httplib::Response& res);
  void HandleGameStart(const httplib::Request& req, httplib::Response& res);
  void HandleGameEnd(const httplib::Request& req, httplib::Response& res);
  void HandleSnapShot(const httplib::Request& req, httplib::Response& res);
  template <class Packet>
  void HandleSubGame(const std::string& path, const httplib::Request& req, httplib::Response& res);
  void HandleCrossPromotion(const httplib::Request& req, httplib::Response& res);
  void HandleCrossPromotionPicture(const httplib::Request& req, httplib::Response& res);
  void HandleLoadSnapShot(const httplib::Request& req, httplib::Response& res);
  void HandleSnapShotSearchId(const httplib::Request& req, httplib::Response& res);
  void HandleLevelStore(const httplib::Request& req, httplib::Response& res);
  void HandleCollector(const httplib::Request& req, httplib::Response& res);
  void HandleAdminEvents(const httplib::Request& req, httplib::Response& res);
  void HandlePing(const httplib::Request& req, httplib::Response& res);
  void HandleHealth(const httplib::Request& req, httplib::Response& res);

  // False (with a 429 written) when the client's address has used up its reports for now.
  bool AdmitReport(const httplib::Request& req, httplib::Response& res);
  // False (with the refusal written) when the request lacks the admin credential.
  bool RequireAdmin(const httplib::Request& req, httplib::Response& res);
  // False (with the refusal written) when `uid` was not issued to the packet's device, or the packet does
  // not carry that device's secret.
  bool RequireOwnUid(int uid, const ReqPacketBase& packet, httplib::Response& res);

  ServerStore& store_;
  ServerConfig config_;
  design_data::SpecData tables_;
  std::FILE* log_;
  GameServerLimits limits_;
  std::mutex logMutex_;
  RateLimiter reportLimiter_;
  HttpService http_;
};

}  // namespace croptangle::server
