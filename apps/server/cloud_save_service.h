// The game server's saved-games service: accounts with a player name and a salted password hash, session
// tokens issued at sign-in (kept only as hashes), and one slot per account and name, all in the server's
// store, so that every server process over one database serves the same saved games.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "http_service.h"
#include "rate_limiter.h"
#include "server_store.h"

namespace croptangle::server {

// "pbkdf2_sha256$<iterations>$<salt hex>$<hash hex>" of a password (PBKDF2-HMAC-SHA256, 16 random bytes of
// salt); empty when the random source failed.
std::string HashPassword(const std::string& password, int iterations = 200000);
// The password matches the stored hash (compared in constant time); false for a malformed hash.
bool VerifyPassword(const std::string& password, const std::string& stored);

// What an import of an earlier server's saved-games file brought over.
struct CloudImport {
  int accounts = 0;    // accounts made (or found already imported, with the same password hash)
  int slots = 0;       // slots written
  int sessions = 0;    // live sessions carried over
  int conflicts = 0;   // accounts left behind: the store already has that name with another password
  std::string error;   // empty on success
};

// Earlier servers kept the saved games in an SQLite file of their own; this brings its accounts, live
// sessions and slots into the store (account ids are the store's own; a slot already in the store stays).
// Taking it again is harmless: accounts are matched by name and password hash. On success the file is
// renamed to `<path>.imported`, so that the next start does not read it again. Nothing is done when the
// file does not exist.
CloudImport ImportCloudFile(const std::string& path, ServerStore& store);

// The routes under /cloud/: sign-in, and the slot's open, write and read with the session token.
class CloudSaveService {
 public:
  static constexpr std::int64_t kSessionSeconds = 24 * 60 * 60;
  // Sign-in attempts (right or wrong) are limited per client address by a token bucket of `signInBurst`
  // attempts refilled at `signInPerSecond`; a rate of 0 admits everything.
  CloudSaveService(ServerStore& store, double signInPerSecond, double signInBurst)
      : store_(store), signInLimiter_(signInPerSecond, signInBurst) {}
  void Register(HttpService& http);

 private:
  void HandleSignIn(const httplib::Request& req, httplib::Response& res);
  struct SlotCall {
    std::int64_t account = 0;
    std::string name;
    nlohmann::json body;
  };
  // The signed-in account, the slot name and the body of a slot request; none (refusal written) otherwise.
  std::optional<SlotCall> BeginSlotCall(const httplib::Request& req, httplib::Response& res);
  // Open (metadata) or read (metadata and data).
  void HandleSlot(const httplib::Request& req, httplib::Response& res, bool withData);
  void HandleWrite(const httplib::Request& req, httplib::Response& res);
  // The signed-in account of the request's "Authorization: Bearer" token; 0 (with 401 written) otherwise.
  std::int64_t RequireSession(const httplib::Request& req, httplib::Response& res);

  // Writes the slot when its version is still `baseVersion`, or when the conflict rule lets the incoming
  // copy win; the slot as it stands afterwards and whether this copy was written; none when the store failed.
  std::optional<std::pair<CloudSlot, bool>> WriteSlot(std::int64_t account, const std::string& name,
                                                      std::int64_t baseVersion, const std::string& strategy,
                                                      CloudSlot incoming);

  ServerStore& store_;
  RateLimiter signInLimiter_;
};

}  // namespace croptangle::server
