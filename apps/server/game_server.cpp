// The local game server's routes: each handler reads its packet strictly, checks who is asking, stores what
// it was sent and answers with the packet the game expects.
//
//   game API      POST intro/check, login, spec, game/start, game/end, game/snapshot, subgame/{harvest,pick,
//                 starpass}; GET xpromo/<project>/<platform>; GET ping (the reachability probe)
//   admin         POST log/snapshot/get, log/snapshot/get/id (Authorization: Bearer <adminToken>)
//   level store   POST levelstore (form, "mathod" = editMap | getMap)
//   collector     POST collector (one JSON event, or a batch with event ids); GET admin/events (admin)
#include "game_server.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "design_data/spec_data_json.h"
#include "collector.h"
#include "device_secret.h"
#include "engine/base/file_util.h"
#include "engine/base/json_nesting.h"
#include "server/packet_json.h"

namespace croptangle::server {

namespace {

using OrderedJson = nlohmann::ordered_json;

// The `result` of the answer being written on this worker thread, picked up by the request logger (which
// httplib calls on the same thread right after the handler) and reset there.
thread_local bool t_answerResult = false;

// The most events one admin query answers.
constexpr std::int64_t kAdminEventsLimit = 100000;

// Bytes that are not valid UTF-8 are written as the replacement character. With the library's
// default handler the dump would throw on them, and much of what passes through here is text sent
// by clients.
std::string Dump(const OrderedJson& json) {
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Sets the thread's result flag together with the body, so the request logger reports the same
// result that the client got. A handler that fills the response without this function has to set
// the flag itself.
void Reply(httplib::Response& res, int status, const OrderedJson& body, bool result) {
  res.status = status;
  res.set_content(Dump(body), "application/json");
  t_answerResult = result;
}

// Takes the packet by value because it sets `result` on it before writing; handlers leave that
// member alone and call this only on success.
template <class Packet>
void ReplyPacket(httplib::Response& res, Packet packet) {
  packet.result = true;
  Reply(res, 200, PacketToJsonValue(packet), true);
}

// Only writes the answer; the caller still has to return, or a later reply would replace this one.
void Refuse(httplib::Response& res, int status, const std::string& message) {
  Reply(res, status, OrderedJson{{"result", false}, {"message", message}}, false);
}

// The level store's records answer with `success` and `error`; `result` is added for the request log's
// readers, who look at it on every endpoint.
void ReplyStore(httplib::Response& res, int status, bool success, const std::string& error,
                std::optional<OrderedJson> data = std::nullopt) {
  OrderedJson body{{"success", success}, {"error", error}, {"result", success}};
  if (data) body["data"] = std::move(*data);
  Reply(res, status, body, success);
}

// On a malformed body the 400 is already written when this returns false, so the caller just
// returns. `out` is assigned only on success.
template <class T>
bool ReadPacket(const httplib::Request& req, httplib::Response& res, T& out) {
  auto packet = PacketFromJson<T>(req.body);
  if (!packet) {
    Refuse(res, 400, packet.error());
    return false;
  }
  out = std::move(packet).value();
  return true;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Only the table's own name is lowered, so `name` has to be passed in lower case. None means that
// the list has no entry for the table, which callers tell apart from any version number.
std::optional<int> VersionOf(const std::vector<design_data::SpecDataVersion>& versions,
                             const std::string& name) {
  for (const auto& v : versions) {
    if (Lower(v.table_name) == name) return v.table_version;
  }
  return std::nullopt;
}

// Packs the UTC day into one number, year first, so that later days compare greater. For 5 March
// 2000 tm_year is 100 and tm_mon is 2, which gives 2000 * 10000 + 3 * 100 + 5 = 20000305.
int TodayUtc() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  return (utc.tm_year + 1900) * 10000 + (utc.tm_mon + 1) * 100 + utc.tm_mday;
}

int NowSeconds() {
  auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // Stops at the largest 32-bit value, because a larger count would not fit the int that the
  // packets carry.
  return static_cast<int>(std::min<long long>(seconds, INT32_MAX));
}

// The request path as the log shows it: without the leading and trailing slashes, at most 200 characters.
std::string LogPath(const std::string& path) {
  // For "//game/end/" the first other character is at 2 and the last at 9, so 9 - 2 + 1 = 8
  // characters remain: "game/end". A path of slashes alone gives an empty text.
  auto begin = path.find_first_not_of('/');
  if (begin == std::string::npos) return {};
  auto end = path.find_last_not_of('/');
  return path.substr(begin, std::min<std::size_t>(end - begin + 1, 200));
}

// The whole text has to be one decimal number that fits an int: "-5" passes, while "12a", " 12",
// "+12", an empty text and an overflowing number give none.
std::optional<int> ParseInt(const std::string& text) {
  int value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

constexpr std::size_t kMaxDeviceIdLength = 256;
constexpr std::size_t kMaxSecretLength = 256;

// The device identity every packet carries: a uid (when the packet has one) above 0, a device id without
// NUL bytes. Refused with 400 and false otherwise.
bool CheckIdentity(const ReqPacketBase& packet, std::optional<int> uid, httplib::Response& res) {
  // Login passes no uid, since the device may not have one yet; there only the device id and the
  // secret's length are checked.
  if (uid && *uid <= 0) {
    Refuse(res, 400, "uid: expected a player number above 0");
    return false;
  }
  if (packet.deviceId.find('\0') != std::string::npos) {
    Refuse(res, 400, "deviceId: must not hold a NUL character");
    return false;
  }
  if (packet.deviceSecret.size() > kMaxSecretLength) {
    Refuse(res, 400, "deviceSecret: too long");
    return false;
  }
  return true;
}

// A report as stored: the packet as read, without its credential.
template <class Packet>
std::string StoredReport(const Packet& packet) {
  auto json = PacketToJsonValue(packet);
  json.erase("deviceSecret");
  return Dump(json);
}

}  // namespace

// The limiter reads config_ because the parameter has been moved from by then, which needs config_
// to be declared before reportLimiter_, as members are initialised in declaration order.
// SetUpRoutes comes last: it reads config_ and may already write a warning to the log.
GameServer::GameServer(ServerStore& store, ServerConfig config, design_data::SpecData tables, std::FILE* log,
                       GameServerLimits limits)
    : store_(store),
      config_(std::move(config)),
      tables_(std::move(tables)),
      log_(log),
      limits_(limits),
      reportLimiter_(config_.reportsPerSecond, config_.reportBurst),
      http_(limits) {
  SetUpRoutes();
}

int GameServer::Bind(const std::string& host, int port) {
  return http_.Bind(host, port);
}

bool GameServer::Listen() {
  return http_.Listen();
}

void GameServer::Stop() {
  http_.Stop();
}

// Worker threads log at the same time; the lock keeps a line and its newline together. The flush
// lets a reader of the log see each line at once.
void GameServer::WriteLogLine(const std::string& line) {
  std::lock_guard lock(logMutex_);
  std::fputs(line.c_str(), log_);
  std::fputc('\n', log_);
  std::fflush(log_);
}

void GameServer::SetUpRoutes() {
  // Turns a member function into a route handler. The returned lambda holds `this` and the pointer
  // by value, because it is called long after `bind` has gone; the server object must therefore
  // outlive the serving of requests.
  auto bind = [this](void (GameServer::*handler)(const httplib::Request&, httplib::Response&)) {
    return
        [this, handler](const httplib::Request& req, httplib::Response& res) { (this->*handler)(req, res); };
  };
  // Each pattern has to match the whole path, with "/?" admitting one trailing slash. That is why
  // /log/snapshot/get does not also catch /log/snapshot/get/id, whichever is registered first.
  http_.Post(R"(/intro/check/?)", bind(&GameServer::HandleIntroCheck));
  http_.Post(R"(/login/?)", bind(&GameServer::HandleLogin));
  http_.Post(R"(/spec/?)", bind(&GameServer::HandleSpec));
  http_.Post(R"(/game/start/?)", bind(&GameServer::HandleGameStart));
  http_.Post(R"(/game/end/?)", bind(&GameServer::HandleGameEnd));
  http_.Post(R"(/game/snapshot/?)", bind(&GameServer::HandleSnapShot));
  // The sub-game routes share one template. The path given here is also the kind under which the
  // report is stored, so changing it would split new reports from those already stored.
  http_.Post(R"(/subgame/harvest/?)", [this](const httplib::Request& req, httplib::Response& res) {
    HandleSubGame<NetRequest_HarvestPacket>("subgame/harvest", req, res);
  });
  http_.Post(R"(/subgame/pick/?)", [this](const httplib::Request& req, httplib::Response& res) {
    HandleSubGame<NetRequest_PickGamePacket>("subgame/pick", req, res);
  });
  http_.Post(R"(/subgame/starpass/?)", [this](const httplib::Request& req, httplib::Response& res) {
    HandleSubGame<NetRequest_StarPassPacket>("subgame/starpass", req, res);
  });
  http_.Get(R"(/xpromo/[^/]+/[^/]+/?)", bind(&GameServer::HandleCrossPromotion));
  http_.Post(R"(/log/snapshot/get/?)", bind(&GameServer::HandleLoadSnapShot));
  http_.Post(R"(/log/snapshot/get/id/?)", bind(&GameServer::HandleSnapShotSearchId));
  http_.Post(R"(/levelstore/?)", bind(&GameServer::HandleLevelStore));
  http_.Post(R"(/collector/?)", bind(&GameServer::HandleCollector));
  http_.Get(R"(/admin/events/?)", bind(&GameServer::HandleAdminEvents));
  // The cross-promotion pictures, as files (only names that stay inside the folder).
  if (!config_.xpromoPictureDir.empty()) {
    std::error_code ec;
    // Looked at only once, while the server is being built: if the folder is missing now, the
    // route does not exist, and making the folder later has no effect until a restart.
    if (std::filesystem::is_directory(config_.xpromoPictureDir, ec)) {
      http_.Get(R"(/xpromo-pictures/(.+))", bind(&GameServer::HandleCrossPromotionPicture));
    } else {
      WriteLogLine(Dump(OrderedJson{{"warning", "xpromoPictureDir is not a folder: " + config_.xpromoPictureDir}}));
    }
  }
  http_.Get(R"(/ping/?)", bind(&GameServer::HandlePing));
  http_.Get(R"(/healthz/?)", bind(&GameServer::HandleHealth));

  http_.SetErrorHandler([](const httplib::Request&, httplib::Response& res) {
    std::string message;
    switch (res.status) {
      case 404: message = "unknown path"; break;
      case 408: message = "the request did not arrive in time"; break;
      case 411: message = "a request body needs a Content-Length"; break;
      case 413: message = "request body too large"; break;
      case 431: message = "request headers too large"; break;
      case 500: message = "internal error"; break;
      default: message = "bad request"; break;
    }
    Refuse(res, res.status, message);
  });
  http_.SetLogger([this](const httplib::Request& req, const httplib::Response& res) {
    // An answer of 400 or above is logged as a failure even if the flag is still true. The flag is
    // then cleared because the thread goes on to serve other requests, and one that never sets it
    // would inherit this result.
    bool result = t_answerResult && res.status < 400;
    t_answerResult = false;
    WriteLogLine(Dump(OrderedJson{{"path", LogPath(req.path)},
                                  {"status", res.status},
                                  {"result", result},
                                  {"requestId", req.get_header_value("X-Request-Id")}}));
  });
}

// The report handlers call this before they parse the body, so a refused report costs neither
// parsing nor a store query. They all draw on the same limiter, so starts, ends, snapshots and
// sub-games from one address count together.
bool GameServer::AdmitReport(const httplib::Request& req, httplib::Response& res) {
  if (reportLimiter_.Allow(req.remote_addr)) return true;
  res.set_header("Retry-After", "1");
  Refuse(res, 429, "too many reports from this address; try again later");
  return false;
}

bool GameServer::RequireAdmin(const httplib::Request& req, httplib::Response& res) {
  // Without a configured token the admin routes are closed to everyone with 403, rather than open;
  // a caller with a wrong token gets 401 below.
  if (config_.adminToken.empty()) {
    Refuse(res, 403, "admin access is not configured");
    return false;
  }
  if (!AdminAuthorized(req.get_header_value("Authorization"), config_.adminToken)) {
    res.set_header("WWW-Authenticate", "Bearer");
    Refuse(res, 401, "admin credential missing or wrong");
    return false;
  }
  return true;
}

// Ties a report to its sender in three steps: the packet's identity is well formed, the uid
// belongs to the device id, and the secret hashes to the stored value. Each failing step has
// written its refusal, so the handlers return without storing anything.
bool GameServer::RequireOwnUid(int uid, const ReqPacketBase& packet, httplib::Response& res) {
  if (!CheckIdentity(packet, uid, res)) return false;
  // An empty device id skips the store and goes on with a blank record. From the store, none means
  // that the query failed (500), while a record with uid 0 means that no such player was found
  // (403).
  auto player = packet.deviceId.empty() ? std::optional<DeviceRecord>(DeviceRecord{})
                                        : store_.FindPlayer(uid, packet.deviceId);
  if (!player) {
    Refuse(res, 500, "the player store failed");
    return false;
  }
  if (player->uid == 0) {
    Refuse(res, 403, "uid does not belong to this device");
    return false;
  }
  // A player without a secret yet (made before secrets were issued) gets one at its next login; until
  // then its reports are refused like those without the right secret.
  if (player->secretHash.empty() || packet.deviceSecret.empty() ||
      !ConstantTimeEquals(DeviceSecretHash(packet.deviceSecret), player->secretHash)) {
    Refuse(res, 403, "deviceSecret: not this device's secret");
    return false;
  }
  return true;
}

// The packet is parsed only so that a malformed request is refused; nothing in it affects the
// answer, and no device or secret is checked, as this call needs no login.
void GameServer::HandleIntroCheck(const httplib::Request& req, httplib::Response& res) {
  ReqPacketBase packet;
  if (!ReadPacket(req, res, packet)) return;
  NetResIntroCheck answer;
  answer.mobileVersion = config_.mobileVersion;
  ReplyPacket(res, std::move(answer));
}

void GameServer::HandleLogin(const httplib::Request& req, httplib::Response& res) {
  ReqPacketBase packet;
  if (!ReadPacket(req, res, packet)) return;
  if (packet.deviceId.empty() || packet.deviceId.size() > kMaxDeviceIdLength) {
    Refuse(res, 400, "deviceId: expected a device identifier of 1 to 256 characters");
    return;
  }
  if (!CheckIdentity(packet, std::nullopt, res)) return;
  // A new device, or one from before secrets were issued, gets a secret in this answer and never again;
  // any other login must carry it. Two first logins of one device at once: one makes the player, the
  // other finds it (and then needs the secret it was not given, like any stranger).
  for (int attempt = 0; attempt < 3; ++attempt) {
    // None is a store failure and ends the loop; a device not seen before comes back as a record
    // with uid 0.
    auto found = store_.FindDevice(packet.deviceId);
    if (!found) break;
    NetResLogin answer;
    if (found->uid != 0 && !found->secretHash.empty()) {
      // An empty secret is refused before hashing. This covers a client that lost its secret: it
      // cannot get a new one here, as a secret is made only for a player who has none.
      if (packet.deviceSecret.empty() ||
          !ConstantTimeEquals(DeviceSecretHash(packet.deviceSecret), found->secretHash)) {
        Refuse(res, 403, "deviceSecret: not this device's secret");
        return;
      }
      answer.uid = found->uid;
      ReplyPacket(res, std::move(answer));
      return;
    }
    auto secret = NewDeviceSecret();
    if (!secret) break;
    if (found->uid == 0) {
      auto uid = store_.AddDevice(packet.deviceId, DeviceSecretHash(*secret));
      if (!uid) break;
      // Going round again reads the record that the other login made. That record now has a secret
      // hash, so the next pass takes the branch above and asks for the secret; the one made in
      // this pass is dropped.
      if (*uid == 0) continue;  // another login made the player first
      answer.uid = *uid;
    } else {
      // Writes only if the player still has no secret, so of two logins at once a single one sets
      // it. The other reads the record again, instead of handing out a secret that does not match
      // the stored hash.
      if (!store_.SetSecretIfNone(found->uid, DeviceSecretHash(*secret))) continue;
      answer.uid = found->uid;
    }
    // The secret leaves only after its hash has been stored; a client never holds one that the
    // server did not keep.
    answer.deviceSecret = std::move(*secret);
    ReplyPacket(res, std::move(answer));
    return;
  }
  // Reached when the store or the random source failed, or when three passes in a row lost to
  // another login.
  Refuse(res, 500, "the player store failed");
}

void GameServer::HandleSpec(const httplib::Request& req, httplib::Response& res) {
  NetRequest_SpecDataPacket packet;
  if (!ReadPacket(req, res, packet)) return;
  SpecDataFromServer answer;
  std::vector<std::string> sent;
  // A table goes out when the served version is newer than the reported one, or the client reports none.
  auto newer = [&](const std::string& name) {
    // A table that the server has no version for is not sent, even if the client reports none for
    // it.
    auto served = VersionOf(tables_.specDataVersion, name);
    if (!served) return false;
    auto reported = VersionOf(packet.dataVersion, name);
    if (reported && *reported >= *served) return false;
    // `newer` does more than answer: it also notes the table for the version list below. Call it
    // once for each table, and only where the table is then put into the answer.
    sent.push_back(name);
    return true;
  };
  if (newer("map")) answer.map = tables_.specMap;
  if (newer("option")) answer.option = tables_.specOption;
  if (newer("localize")) answer.localize = tables_.specLocalize;
  if (newer("farm")) answer.farm = tables_.specFarms;
  if (newer("starbox")) answer.starbox = tables_.SpecStarBoxes;
  if (newer("starpass")) answer.starpass = tables_.specStarPass;
  if (newer("pickgame")) answer.pickgame = tables_.SpecPickGames;
  if (newer("targetbonus")) answer.targetBonus = tables_.specTargetBonus;
  // If the client reports map 3 and option 2, and the server has map 4, option 2 and farm 1, then
  // map and farm are sent and the list becomes map 4, option 2, farm 1. When nothing is sent, the
  // version list is left untouched.
  if (!sent.empty()) {
    // The client replaces its version list by this one: keep its own entries and raise only the tables sent,
    // so that it never claims a version of a table it did not receive.
    answer.versions = packet.dataVersion;
    for (const auto& name : sent) {
      // Cannot stay null: a name gets into `sent` only after VersionOf found it in this same list.
      const design_data::SpecDataVersion* served = nullptr;
      for (const auto& v : tables_.specDataVersion) {
        if (Lower(v.table_name) == name) served = &v;
      }
      auto it =
          std::find_if(answer.versions.begin(), answer.versions.end(),
                       [&](const design_data::SpecDataVersion& v) { return Lower(v.table_name) == name; });
      if (it == answer.versions.end()) {
        answer.versions.push_back(*served);
      } else {
        *it = *served;
      }
    }
  }
  ReplyPacket(res, std::move(answer));
}

void GameServer::HandleGameStart(const httplib::Request& req, httplib::Response& res) {
  if (!AdmitReport(req, res)) return;
  NetRequest_GameStartPacket packet;
  // The order of the two checks matters: the uid and secret are looked at only once the packet has
  // been read. Whichever check fails has written the refusal.
  if (!ReadPacket(req, res, packet) || !RequireOwnUid(packet.uid, packet, res)) return;
  // The report is stored before the answer is made, so a success tells the game that the server
  // has it.
  if (!store_.AddReport("game/start", packet.uid, packet.level, StoredReport(packet))) {
    Refuse(res, 500, "the report store failed");
    return;
  }
  NetResGameStart answer;
  answer.uid = packet.uid;
  answer.date = NowSeconds();
  ReplyPacket(res, std::move(answer));
}

void GameServer::HandleGameEnd(const httplib::Request& req, httplib::Response& res) {
  if (!AdmitReport(req, res)) return;
  NetRequest_GameEndPacket packet;
  if (!ReadPacket(req, res, packet) || !RequireOwnUid(packet.uid, packet, res)) return;
  if (!store_.AddReport("game/end", packet.uid, packet.level, StoredReport(packet))) {
    Refuse(res, 500, "the report store failed");
    return;
  }
  ReplyPacket(res, ResPacketBase{});
}

void GameServer::HandleSnapShot(const httplib::Request& req, httplib::Response& res) {
  if (!AdmitReport(req, res)) return;
  NetRequest_SnapShopPacket packet;
  if (!ReadPacket(req, res, packet) || !RequireOwnUid(packet.uid, packet, res)) return;
  SnapShot snapshot;
  snapshot.uid = packet.uid;
  snapshot.level = packet.stageId;
  // The lists are moved out of the packet, so it must not be read for them again; the uid used in
  // the answer below is a plain number and stays valid.
  snapshot.remainTilePosList = std::move(packet.remainTilePosList);
  snapshot.remainTileDataList = std::move(packet.remainTileDataList);
  snapshot.stockList = std::move(packet.stockList);
  snapshot.stockOverList = std::move(packet.stockOverList);
  snapshot.nowPhase = packet.nowPhase;
  snapshot.nowStarCount = packet.nowStarCount;
  snapshot.useItems = std::move(packet.useItems);
  snapshot.continueCount = packet.continueCount;
  snapshot.buildVersion = std::move(packet.buildVersion);
  // The map version is the one this server serves, not one reported by the game; it is 0 when the
  // version list has no entry for the map table.
  snapshot.mapVersion = VersionOf(tables_.specDataVersion, "map").value_or(0);
  snapshot.status = packet.status;
  snapshot.useCoin = packet.useCoin;
  // Level and day are passed beside the body because the admin's page query selects by them. The
  // id is not set here; the readers fill it in from the stored row.
  if (!store_.AddSnapShot(snapshot.uid, snapshot.level, TodayUtc(), PacketToJson(snapshot))) {
    Refuse(res, 500, "the snapshot store failed");
    return;
  }
  NetResSnapShot answer;
  answer.uid = packet.uid;
  ReplyPacket(res, std::move(answer));
}

// The game/end steps for any packet with a uid and a level. `path` becomes the kind of the stored
// report, and the answer carries nothing beyond the result.
template <class Packet>
void GameServer::HandleSubGame(const std::string& path, const httplib::Request& req, httplib::Response& res) {
  if (!AdmitReport(req, res)) return;
  Packet packet;
  if (!ReadPacket(req, res, packet) || !RequireOwnUid(packet.uid, packet, res)) return;
  if (!store_.AddReport(path, packet.uid, packet.level, StoredReport(packet))) {
    Refuse(res, 500, "the report store failed");
    return;
  }
  ReplyPacket(res, ResPacketBase{});
}

void GameServer::HandleCrossPromotion(const httplib::Request& req, httplib::Response& res) {
  // The game sends its JSON body with this GET too; the front end reads it (by its Content-Length) and the
  // answer does not depend on it.
  (void)req;
  ResPacketCrossPromotion answer;
  answer.targets = config_.xpromo;
  ReplyPacket(res, std::move(answer));
}

void GameServer::HandleCrossPromotionPicture(const httplib::Request& req, httplib::Response& res) {
  constexpr std::uintmax_t kMaxPictureBytes = 8 * 1024 * 1024;
  const std::string name = req.matches.size() > 1 ? req.matches[1].str() : std::string();
  // The name comes from the request, so it is resolved against the folder first; no file is
  // touched unless this gives a path.
  auto file = engine::SafeChildPath(config_.xpromoPictureDir, name);
  std::error_code ec;
  // The order matters: the path is tested before it is used, and `ec` is read last so that a
  // failed size query also ends in 404. The limit is 8 * 1024 * 1024 = 8388608 bytes, and a file
  // of exactly that size is still sent.
  if (!file || !std::filesystem::is_regular_file(*file, ec) ||
      std::filesystem::file_size(*file, ec) > kMaxPictureBytes || ec) {
    res.status = 404;  // the error handler writes the refusal
    return;
  }
  std::string bytes;
  if (!engine::ReadWholeFile(*file, bytes).ok()) {
    res.status = 404;
    return;
  }
  // Lowered so that "A.PNG" gets the same type as "a.png"; an unknown extension is sent as plain
  // bytes.
  std::string extension = Lower(file->extension().string());
  const char* type = extension == ".png"                        ? "image/png"
                     : extension == ".jpg" || extension == ".jpeg" ? "image/jpeg"
                     : extension == ".webp"                     ? "image/webp"
                     : extension == ".gif"                      ? "image/gif"
                                                                : "application/octet-stream";
  res.status = 200;
  res.set_content(bytes, type);
  // This answer does not go through Reply, so the flag is set here; otherwise the log would show a
  // delivered picture as a failure.
  t_answerResult = true;
}

void GameServer::HandleLoadSnapShot(const httplib::Request& req, httplib::Response& res) {
  if (!RequireAdmin(req, res)) return;
  NetRequset_LoadSnapShotPacket packet;
  if (!ReadPacket(req, res, packet)) return;
  if (packet.index < 0) {
    Refuse(res, 400, "index: expected a page number from 0");
    return;
  }
  NetResLoadSnapShot answer;
  // Multiplied in 64 bits, since a large page number would overflow an int. An offset beyond the
  // int range skips the store and gives an empty page, just like a page past the end.
  auto offset = static_cast<long long>(packet.index) * kSnapShotPageSize;
  if (offset <= INT32_MAX) {
    for (auto& stored :
         store_.SnapShotPage(packet.stageId, packet.date, static_cast<int>(offset), kSnapShotPageSize)) {
      // A skipped row still takes up its place in the page, so a page with fewer entries than
      // kSnapShotPageSize is not necessarily the last one.
      auto snapshot = PacketFromJson<SnapShot>(stored.body);
      if (!snapshot) continue;  // a row this build cannot read stays stored, unlisted
      snapshot.value().id = stored.id;
      answer.data.push_back(std::move(snapshot).value());
    }
  }
  ReplyPacket(res, std::move(answer));
}

void GameServer::HandleSnapShotSearchId(const httplib::Request& req, httplib::Response& res) {
  if (!RequireAdmin(req, res)) return;
  NetRequset_SnapShotSeachIdPacket packet;
  if (!ReadPacket(req, res, packet)) return;
  NetResLoadSnapShot answer;
  // An id that is not found and a row that cannot be read both answer with success and an empty
  // list, so the caller has to look at `data` rather than at `result`.
  if (auto stored = store_.SnapShotById(packet.id)) {
    auto snapshot = PacketFromJson<SnapShot>(stored->body);
    if (snapshot) {
      snapshot.value().id = stored->id;
      answer.data.push_back(std::move(snapshot).value());
    }
  }
  ReplyPacket(res, std::move(answer));
}

namespace {

// What the level store answers for a level number nothing was saved under: the editor's new empty level.
puzzle::MapPacketData NewStoreLevel(int gid) {
  puzzle::MapPacketData packet;
  packet.id = packet.gid = gid;
  packet.difficulty = 1;
  packet.size = 13;
  packet.rewardCoin = 1000;
  packet.exp = "0,0,0";
  return packet;
}

}  // namespace

void GameServer::HandleLevelStore(const httplib::Request& req, httplib::Response& res) {
  std::string method = req.get_param_value("mathod");
  std::string badField;
  // Remembers the first field that is not an integer and goes on with 0, so that the fields can be
  // read in a row and checked once. `badField` must be tested before any of the numbers is used.
  auto number = [&](const char* name) {
    auto value = ParseInt(req.get_param_value(name));
    if (!value && badField.empty()) badField = name;
    return value.value_or(0);
  };
  if (method == "getMap") {
    int gid = number("gid");
    if (!badField.empty()) {
      ReplyStore(res, 400, false, badField + ": expected an integer");
      return;
    }
    auto level = store_.LoadLevel(gid);
    if (!level && gid > 0) {
      // A number never saved is a new empty level of that number, so that designers can start one.
      ReplyStore(res, 200, true, "", design_data::RecordToJson(NewStoreLevel(gid)));
      return;
    }
    // Only a gid of 0 or below gets here, as a missing level above 0 was answered with an empty
    // one.
    if (!level) {
      ReplyStore(res, 404, false, "no level " + std::to_string(gid));
      return;
    }
    // The stored text is read into the record and written out again, so the editor gets the
    // record's members and not the raw text. Parsing with exceptions off keeps a damaged text from
    // throwing here.
    auto packet = nlohmann::json::parse(level->packet, nullptr, false);
    auto data = design_data::RecordFromJson<puzzle::MapPacketData>(packet, "data");
    if (!data) {
      ReplyStore(res, 500, false, "the stored level cannot be read");
      return;
    }
    ReplyStore(res, 200, true, "", design_data::RecordToJson(data.value()));
    return;
  }
  if (method != "editMap") {
    ReplyStore(res, 400, false, "mathod: expected editMap or getMap");
    return;
  }
  puzzle::MapPacketData level;
  level.id = number("id");
  level.gid = number("gid");
  level.difficulty = number("difficulty");
  level.size = number("size");
  level.rewardCoin = number("rewardCoin");
  level.exp = req.get_param_value("exp");
  level.maps = req.get_param_value("maps");
  // The statistics are kept as a text of their own beside the level, so getMap does not return
  // them; gid and difficulty are repeated to let that text stand alone.
  OrderedJson stats{{"gid", level.gid}, {"difficulty", level.difficulty}};
  for (const char* name : {"use_layer", "use_group", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9",
                           "f10", "total", "start_open_tile"}) {
    stats[name] = number(name);
  }
  // Comes after the loop so that it covers the statistics too. A field missing from the form reads
  // as an empty text and is refused by name, so every number is required.
  if (!badField.empty()) {
    ReplyStore(res, 400, false, badField + ": expected an integer");
    return;
  }
  if (level.gid <= 0) {
    ReplyStore(res, 400, false, "gid: expected a level number above 0");
    return;
  }
  if (!store_.SaveLevel(level.gid, Dump(design_data::RecordToJson(level)), Dump(stats))) {
    ReplyStore(res, 500, false, "the level store failed");
    return;
  }
  ReplyStore(res, 200, true, "");
}

void GameServer::HandleCollector(const httplib::Request& req, httplib::Response& res) {
  // The event is written out again below: a tree of unbounded depth is refused before it is built.
  if (auto deep = engine::JsonNestingError(req.body); !deep.empty()) {
    Refuse(res, 400, deep);
    return;
  }
  // Parsed as ordered JSON because the members' order has to survive until the event is dumped
  // again. Without exceptions a bad text gives a discarded value, which the next check catches.
  auto body = OrderedJson::parse(req.body, nullptr, false);
  if (body.is_discarded()) {
    Refuse(res, 400, "expected one JSON object");
    return;
  }
  CollectorPost post = ReadCollectorPost(body, config_.collectorToken);
  if (!post.ok()) {
    Refuse(res, post.status, post.message);
    return;
  }
  auto added = store_.AddEvents(post.events);
  if (!added) {
    Refuse(res, 500, "the event store failed");
    return;
  }
  // The store reports how many events were new, and the rest count as duplicates: for 5 posted
  // events of which 3 are new, the answer says stored 3 and duplicates 2.
  const int total = static_cast<int>(post.events.size());
  Reply(res, 200,
        OrderedJson{{"result", true}, {"message", ""}, {"stored", *added}, {"duplicates", total - *added}}, true);
}

void GameServer::HandleAdminEvents(const httplib::Request& req, httplib::Response& res) {
  if (!RequireAdmin(req, res)) return;
  // A missing or empty parameter takes the fallback. Anything else must be a whole number of 0 or
  // more; otherwise the refusal is written here and false returned.
  auto number = [&](const char* key, std::int64_t fallback, std::int64_t& out) {
    if (!req.has_param(key) || req.get_param_value(key).empty()) {
      out = fallback;
      return true;
    }
    const std::string text = req.get_param_value(key);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc() || end != text.data() + text.size() || out < 0) {
      Refuse(res, 400, std::string(key) + ": expected seconds since 1970");
      return false;
    }
    return true;
  };
  std::int64_t from = 0, to = 0, limit = 0;
  // Stops at the first bad parameter, so only one refusal is written. Left out, `from` and `to`
  // cover all times and `limit` is the largest allowed.
  if (!number("from", 0, from) || !number("to", INT64_MAX, to) || !number("limit", kAdminEventsLimit, limit)) return;
  // Also keeps the later cast to int within range, and refuses the 0 that `number` lets through.
  if (limit < 1 || limit > kAdminEventsLimit) {
    Refuse(res, 400, "limit: expected 1 to " + std::to_string(kAdminEventsLimit));
    return;
  }
  OrderedJson events = OrderedJson::array();
  for (auto& stored : store_.Events(req.get_param_value("name"), from, to, static_cast<int>(limit))) {
    auto event = OrderedJson::parse(stored.event.body, nullptr, false);
    // A stored body that is not a JSON object is left out, so the answer may hold fewer events
    // than the query returned.
    if (!event.is_object()) continue;
    // A `time` of 0 means that the event was sent without one, while received_at comes from the
    // store. Missing parameters are shown as null, and other members of the body, such as
    // custom_user_id, are not listed.
    OrderedJson row{{"id", stored.id},
                    {"event_id", stored.event.eventId},
                    {"device_id", stored.event.deviceId},
                    {"event_name", stored.event.eventName},
                    {"time", stored.event.time},
                    {"received_at", stored.receivedAt},
                    {"event_params", event.value("event_params", OrderedJson())}};
    events.push_back(std::move(row));
  }
  Reply(res, 200, OrderedJson{{"result", true}, {"message", ""}, {"events", std::move(events)}}, true);
}

void GameServer::HandleHealth(const httplib::Request&, httplib::Response& res) {
  // For load balancers: this instance serves and its store answers a query.
  if (store_.SchemaVersion() <= 0) {
    Refuse(res, 503, "the store does not answer");
    return;
  }
  Reply(res, 200, OrderedJson{{"result", true}, {"message", "ok"}}, true);
}

// Does not touch the store, so it succeeds even while /healthz answers 503; it shows only that the
// server can be reached.
void GameServer::HandlePing(const httplib::Request&, httplib::Response& res) {
  Reply(res, 200, OrderedJson{{"result", true}, {"message", "pong"}}, true);
}

}  // namespace croptangle::server
