// The game server's saved-games service: accounts with a player name and a salted password hash, session
// tokens issued at sign-in (kept only as hashes), and one slot per account and name, kept in its own SQLite
// file beside the server's store.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "http_service.h"
#include "rate_limiter.h"

struct sqlite3;

namespace croptangle::server {

// "pbkdf2_sha256$<iterations>$<salt hex>$<hash hex>" of a password (PBKDF2-HMAC-SHA256, 16 random bytes of
// salt); empty when the random source failed.
std::string HashPassword(const std::string& password, int iterations = 200000);
// The password matches the stored hash (compared in constant time); false for a malformed hash.
bool VerifyPassword(const std::string& password, const std::string& stored);

struct CloudSlot {
  std::string description;
  double playedSeconds = 0;
  std::int64_t version = 0;
  std::string data;  // the bytes as hex
};

class CloudSaveStore {
 public:
  CloudSaveStore() = default;
  ~CloudSaveStore();
  CloudSaveStore(const CloudSaveStore&) = delete;
  CloudSaveStore& operator=(const CloudSaveStore&) = delete;

  // Opens (or creates) the file and its tables; an error text, empty on success.
  std::string Open(const std::string& path);

  // The account's id and password hash; id 0 when there is none; none when the store failed.
  std::optional<std::pair<std::int64_t, std::string>> FindAccount(const std::string& name);
  // A new account; its id, 0 when the name was taken meanwhile, none when the store failed.
  std::optional<std::int64_t> AddAccount(const std::string& name, const std::string& passwordHash);
  bool AddSession(const std::string& tokenHash, std::int64_t account, std::int64_t expiresAt);
  // The account of a live session, 0 when the token is unknown or expired; none when the store failed.
  std::optional<std::int64_t> SessionAccount(const std::string& tokenHash, std::int64_t now);
  // The slot; version 0 when never written; none when the store failed.
  std::optional<CloudSlot> Slot(std::int64_t account, const std::string& name);
  // Writes the slot when its version is still `baseVersion`, or when the conflict rule lets the incoming
  // copy win; the slot as it stands afterwards and whether this copy was written; none when the store failed.
  std::optional<std::pair<CloudSlot, bool>> WriteSlot(std::int64_t account, const std::string& name,
                                                      std::int64_t baseVersion, const std::string& strategy,
                                                      CloudSlot incoming);

 private:
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

// The routes under /cloud/: sign-in, and the slot's open, write and read with the session token.
class CloudSaveService {
 public:
  static constexpr std::int64_t kSessionSeconds = 24 * 60 * 60;
  // Sign-in attempts (right or wrong) are limited per client address by a token bucket of `signInBurst`
  // attempts refilled at `signInPerSecond`; a rate of 0 admits everything.
  CloudSaveService(CloudSaveStore& store, double signInPerSecond, double signInBurst)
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

  CloudSaveStore& store_;
  RateLimiter signInLimiter_;
};

}  // namespace croptangle::server
