// What the local game server serves besides its database: the design tables, the version rules, the
// cross-promotion targets and the credentials it checks.
#pragma once

#include <string>
#include <vector>

#include "design_data/spec_data.h"
#include "server/packets.h"

namespace croptangle::server {

struct ServerConfig {
  std::vector<NetResIntroCheck::MobileVersion> mobileVersion;  // answered by "intro/check"
  std::vector<ResCrossPromotionData> xpromo;                   // answered by "xpromo"
  // Required (as "Authorization: Bearer <token>") by the admin endpoints; empty: they refuse every request.
  std::string adminToken;
  // When set, collector posts must carry this token.
  std::string collectorToken;
  // The store ("database"): an SQLite file or a postgresql:// address; --db wins, and
  // CROPTANGLE_SERVER_DATABASE wins over the file (an address may hold a password).
  std::string database;
  // The report endpoints' limit per client address: a token bucket refilled at `reportsPerSecond` and
  // holding `reportBurst` (0: no limit); a request beyond it gets 429.
  double reportsPerSecond = 0;
  double reportBurst = 0;
  // The same for /cloud/signin, on by default: `signInBurst` attempts, refilled one every five seconds.
  double signInPerSecond = 0.2;
  double signInBurst = 20;
  // A folder whose pictures are served under /xpromo-pictures/ (the cross-promotion targets' pictures);
  // empty: none. A relative path is taken from the configuration file's folder.
  std::string xpromoPictureDir;
};

// Reads the configuration file: one JSON object with the optional members "mobileVersion", "xpromo",
// "xpromoPictureDir", "adminToken" and "collectorToken". The environment variables CROPTANGLE_ADMIN_TOKEN and
// CROPTANGLE_COLLECTOR_TOKEN, when set, win over the file. An empty path reads no file. Returns an error
// text naming what was wrong, empty on success.
std::string LoadServerConfig(const std::string& path, ServerConfig& out);

// Reads the tables to serve. A path that does not exist gives an empty table set when `missingIsEmpty`.
std::string LoadServedTables(const std::string& path, bool missingIsEmpty, design_data::SpecData& out);

// "Bearer <token>" against the configured token, in time independent of where the texts differ.
bool AdminAuthorized(const std::string& authorizationHeader, const std::string& adminToken);
bool ConstantTimeEquals(const std::string& a, const std::string& b);

}  // namespace croptangle::server
