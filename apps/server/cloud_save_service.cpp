// The saved-games service of the game server: password hashing, the import of an earlier server's
// saved-games file into the store, and the /cloud/ routes.
#include "cloud_save_service.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include "device_secret.h"
#include "player/cloud_save.h"
#include "server_config.h"

namespace croptangle::server {
namespace {

constexpr std::size_t kSaltBytes = 16;
// The length of a SHA-256 digest. VerifyPassword refuses a stored hash of any other length, so
// changing this locks out existing accounts.
constexpr std::size_t kHashBytes = 32;
// Used for account names and slot names alike. This and the limits below are also written out in
// the refusal messages, which have to change with them.
constexpr std::size_t kMaxNameBytes = 32;
constexpr std::size_t kMinPasswordBytes = 6;
constexpr std::size_t kMaxPasswordBytes = 128;
constexpr std::size_t kMaxDescriptionBytes = 512;

// The system clock, not a steady one, because session expiry times are stored and compared after a
// restart.
std::int64_t CloudNowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Gives kHashBytes raw bytes, not text, or an empty string when the derivation failed; callers
// have to tell the two apart.
std::string CloudPbkdf2(const std::string& password, const std::string& salt, int iterations) {
  unsigned char out[kHashBytes];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), sizeof out, out) != 1)
    return {};
  return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

void CloudAnswer(httplib::Response& res, int status, nlohmann::json body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

// Every refusal has the same shape, result false and a message, so a client can read one without
// knowing the route.
void CloudRefuse(httplib::Response& res, int status, const std::string& message) {
  CloudAnswer(res, status, {{"result", false}, {"message", message}});
}

// The slot without its data: the answers to open and write carry just this, and read adds the data
// beside it.
nlohmann::json CloudSlotJson(const std::string& name, const CloudSlot& slot) {
  return {{"name", name},
          {"description", slot.description},
          {"playedSeconds", slot.playedSeconds},
          {"version", slot.version}};
}

// A slot name as the client sends it: the fixed slot names are short words.
bool CloudValidSlotName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameBytes) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

}  // namespace

// Each call draws a new salt, so the same password gives a different string every time and can
// only be checked through VerifyPassword. The iteration count is stored in the string, so a later
// change of the count leaves old hashes valid. An empty result means that the random source or the
// derivation failed.
std::string HashPassword(const std::string& password, int iterations) {
  std::string salt(kSaltBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1) return {};
  const std::string hash = CloudPbkdf2(password, salt, iterations);
  if (hash.empty()) return {};
  return "pbkdf2_sha256$" + std::to_string(iterations) + "$" + player::HexEncode(salt) + "$" +
         player::HexEncode(hash);
}

// Derives the hash again with the salt and the iteration count found in the stored string and
// compares the two. A string of any other form counts as a wrong password, not as an error.
bool VerifyPassword(const std::string& password, const std::string& stored) {
  // pbkdf2_sha256$<iterations>$<salt>$<hash>
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Cuts at each '$'; the rest after the last one is added below the loop, so even an empty string
  // gives one part and then fails the count of four.
  for (std::size_t at; (at = stored.find('$', start)) != std::string::npos; start = at + 1)
    parts.push_back(stored.substr(start, at - start));
  parts.push_back(stored.substr(start));
  if (parts.size() != 4 || parts[0] != "pbkdf2_sha256") return false;
  int iterations = 0;
  // The upper bound limits how much computing one damaged row can cause.
  if (std::sscanf(parts[1].c_str(), "%d", &iterations) != 1 || iterations < 1 || iterations > 10000000)
    return false;
  auto salt = player::HexDecode(parts[2]);
  auto expected = player::HexDecode(parts[3]);
  // The length check also covers a failed derivation: CloudPbkdf2 then returns an empty string,
  // which must not meet an equally empty stored hash.
  if (!salt || !expected || expected->size() != kHashBytes) return false;
  // The comparison takes the same time wherever the bytes differ, so the timing does not tell how
  // much of the hash matched.
  return ConstantTimeEquals(CloudPbkdf2(password, *salt, iterations), *expected);
}

// ---- import of an earlier server's file -------------------------------------------------------------------

namespace {

// A read-only connection to the earlier file; closed when it goes.
class CloudFile {
 public:
  // A failed open is kept in error_ instead of thrown, and ForEach then does nothing. SQLite
  // usually gives a handle even when opening fails, which is where the message comes from; the
  // handle is null only when memory ran out.
  explicit CloudFile(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      error_ = db_ ? sqlite3_errmsg(db_) : "out of memory";
    } else {
      // Waits up to two seconds for a lock held by another process before a query fails as busy.
      sqlite3_busy_timeout(db_, 2000);
    }
  }
  // Closing a null handle does nothing, so this also fits a failed open.
  ~CloudFile() { sqlite3_close(db_); }
  CloudFile(const CloudFile&) = delete;
  CloudFile& operator=(const CloudFile&) = delete;
  const std::string& error() const { return error_; }

  // Calls `row` with each row of `sql` (a constant query); false when the query failed.
  template <class Row>
  bool ForEach(const char* sql, Row row) {
    // The first error sticks: later queries are skipped and the caller can check error() once at
    // the end.
    if (!error_.empty()) return false;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
      error_ = sqlite3_errmsg(db_);
      return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) row(stmt);
    // The message is read before the statement is finalized, while it still belongs to the failed
    // step. Any end other than SQLITE_DONE means that rows may be missing.
    if (rc != SQLITE_DONE) error_ = sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
  }

 private:
  sqlite3* db_ = nullptr;
  std::string error_;
};

std::string CloudColumnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  // A NULL column becomes an empty string. The length comes from SQLite, asked for after the text
  // was fetched, so zero bytes inside the value are kept.
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

// The store's id of an imported account: new, or the one an earlier import made (same name and password
// hash); 0 when the name is another account's, -1 when the store failed.
std::int64_t CloudImportAccount(ServerStore& store, const std::string& name, const std::string& hash) {
  auto id = store.AddCloudAccount(name, hash);
  if (!id) return -1;
  if (*id > 0) return *id;
  // The name is taken. An equal stored hash, salt included, shows that the same account was
  // imported before, which lets an interrupted import be run again.
  auto stored = store.FindCloudAccount(name);
  if (!stored) return -1;
  return stored->passwordHash == hash ? stored->id : 0;
}

}  // namespace

// Copies accounts first, then sessions and slots, since both need the new account ids. A path that
// is no regular file gives an empty result without an error. The file is renamed only after
// everything was read and stored; otherwise it stays in place and can be imported again.
CloudImport ImportCloudFile(const std::string& path, ServerStore& store) {
  CloudImport result;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return result;
  std::string readError;
  // A store failure is only noted here and the remaining rows are still tried, because a row
  // callback cannot stop the query.
  bool storeOk = true;
  {
    CloudFile file(path);
    std::map<std::int64_t, std::int64_t> accountIds;  // the file's id: the store's
    file.ForEach("SELECT id, name, password_hash FROM cloud_accounts ORDER BY id", [&](sqlite3_stmt* row) {
      const std::int64_t id = CloudImportAccount(store, CloudColumnText(row, 1), CloudColumnText(row, 2));
      if (id == 0) {
        // The account stays out of accountIds, so its sessions and slots are skipped below as
        // well. A conflict is counted but does not keep the file from being renamed.
        ++result.conflicts;
        return;
      }
      if (id < 0) {
        storeOk = false;
        return;
      }
      accountIds[sqlite3_column_int64(row, 0)] = id;
      ++result.accounts;
    });
    file.ForEach("SELECT token_hash, account, expires_at FROM cloud_sessions", [&](sqlite3_stmt* row) {
      auto account = accountIds.find(sqlite3_column_int64(row, 1));
      const std::int64_t expiresAt = sqlite3_column_int64(row, 2);
      // Drops sessions of accounts that were not imported and sessions that have already run out.
      if (account == accountIds.end() || expiresAt < CloudNowSeconds()) return;
      if (!store.AddCloudSession(CloudColumnText(row, 0), account->second, expiresAt)) storeOk = false;
      ++result.sessions;
    });
    file.ForEach("SELECT account, name, description, played_seconds, version, data FROM cloud_slots",
                 [&](sqlite3_stmt* row) {
                   auto account = accountIds.find(sqlite3_column_int64(row, 0));
                   if (account == accountIds.end()) return;
                   // The slot keeps the version it had in the old file, so a client that knows
                   // that version can still write on top of it.
                   CloudSlot slot{CloudColumnText(row, 2), sqlite3_column_double(row, 3),
                                  sqlite3_column_int64(row, 4), CloudColumnText(row, 5)};
                   // Base version 0 stands for a slot never written, so a copy already in the
                   // store is not replaced. Such a slot is neither counted nor an error.
                   auto written = store.PutCloudSlot(account->second, CloudColumnText(row, 1), 0, slot);
                   if (!written) storeOk = false;
                   if (written.value_or(false)) ++result.slots;
                 });
    // Copied out while the connection still exists, as the string belongs to it.
    readError = file.error();
  }  // closed before it is renamed
  // A read error is reported ahead of a store error, since the copy is incomplete either way.
  if (!readError.empty()) {
    result.error = "cannot read the saved games of " + path + ": " + readError;
  } else if (!storeOk) {
    result.error = "cannot store the saved games of " + path;
  } else {
    // Another server taking the same file at the same moment may have renamed it first.
    for (const char* suffix : {"", "-wal", "-shm"}) {
      // SQLite finds the side files by the database's name plus the suffix, so saves.db-wal
      // becomes saves.db.imported-wal and the renamed set still belongs together.
      const std::string from = path + suffix;
      if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, path + ".imported" + suffix, ec);
    }
  }
  return result;
}

// ---- routes -----------------------------------------------------------------------------------------------

void CloudSaveService::Register(HttpService& http) {
  // Turns a member function into a route handler. The handlers hold this, so the service must
  // outlive the routes it registers.
  auto bind = [this](void (CloudSaveService::*handler)(const httplib::Request&, httplib::Response&)) {
    return [this, handler](const httplib::Request& req, httplib::Response& res) { (this->*handler)(req, res); };
  };
  http.Post(R"(/cloud/signin/?)", bind(&CloudSaveService::HandleSignIn));
  // Open and read share HandleSlot and differ only in the last argument, so they need lambdas of
  // their own instead of bind.
  http.Post(R"(/cloud/slot/open/?)",
            [this](const httplib::Request& req, httplib::Response& res) { HandleSlot(req, res, false); });
  http.Post(R"(/cloud/slot/write/?)", bind(&CloudSaveService::HandleWrite));
  http.Post(R"(/cloud/slot/read/?)",
            [this](const httplib::Request& req, httplib::Response& res) { HandleSlot(req, res, true); });
}

// Signs in to an existing account or, when the name is unknown, creates one with the given
// password, and answers with a new session token in both cases. The field created tells the client
// which it was.
void CloudSaveService::HandleSignIn(const httplib::Request& req, httplib::Response& res) {
  // Counted before anything is read, so that guessing passwords from one address stays slow.
  if (!signInLimiter_.Allow(req.remote_addr)) {
    res.set_header("Retry-After", "5");
    return CloudRefuse(res, 429, "too many sign-in attempts from this address; try again later");
  }
  // With exceptions turned off, broken JSON gives a value that is not an object. The is_object
  // test has to come first because value() throws on anything else; a missing key becomes null and
  // fails is_string.
  auto body = nlohmann::json::parse(req.body, nullptr, false);
  if (!body.is_object() || !body.value("name", nlohmann::json()).is_string() ||
      !body.value("password", nlohmann::json()).is_string())
    return CloudRefuse(res, 400, "expected {\"name\": text, \"password\": text}");
  const std::string name = body["name"].get<std::string>();
  const std::string password = body["password"].get<std::string>();
  // Lengths are counted in bytes, not characters: eleven Korean syllables of three bytes each make
  // 33 and are refused.
  if (name.empty() || name.size() > kMaxNameBytes || name.find('\0') != std::string::npos)
    return CloudRefuse(res, 400, "name: 1 to 32 bytes");
  // Checked before any hashing, so an overlong password costs no derivation.
  if (password.size() < kMinPasswordBytes || password.size() > kMaxPasswordBytes)
    return CloudRefuse(res, 400, "password: 6 to 128 bytes");
  auto account = store_.FindCloudAccount(name);
  // No value means the store failed; a value with id 0 means there is no account of that name.
  if (!account) return CloudRefuse(res, 500, "the account store failed");
  bool created = false;
  if (account->id == 0) {
    // A new name makes a new account with this password.
    const std::string hash = HashPassword(password);
    if (hash.empty()) return CloudRefuse(res, 500, "no random source");
    auto id = store_.AddCloudAccount(name, hash);
    if (!id) return CloudRefuse(res, 500, "the account store failed");
    // Another request created the same name after the lookup above. No session is given, because
    // the password has not been checked against that account; signing in again does so.
    if (*id == 0) return CloudRefuse(res, 409, "name: taken meanwhile, sign in again");
    account->id = *id;
    created = true;
  } else if (!VerifyPassword(password, account->passwordHash)) {
    return CloudRefuse(res, 403, "wrong password");
  }
  auto token = NewDeviceSecret();
  if (!token) return CloudRefuse(res, 500, "no random source");
  // Only the token's hash is stored, and the token itself goes out once, in the answer below.
  // RequireSession hashes what the client sends and looks that up.
  if (!store_.AddCloudSession(DeviceSecretHash(*token), account->id, CloudNowSeconds() + kSessionSeconds))
    return CloudRefuse(res, 500, "the account store failed");
  CloudAnswer(res, 200, {{"result", true}, {"message", ""}, {"token", *token}, {"created", created}});
}

// Gives the account of the request's bearer token, or 0 with the refusal already written, after
// which the caller must return without touching the response.
std::int64_t CloudSaveService::RequireSession(const httplib::Request& req, httplib::Response& res) {
  const std::string header = req.get_header_value("Authorization");
  constexpr std::string_view kBearer = "Bearer ";
  // The size check refuses a header that holds the scheme but no token after it.
  if (header.compare(0, kBearer.size(), kBearer) != 0 || header.size() == kBearer.size()) {
    res.set_header("WWW-Authenticate", "Bearer");
    CloudRefuse(res, 401, "sign in first");
    return 0;
  }
  // No value is a store failure and answers 500. An account of 0 is a session that is unknown or
  // past its expiry and answers 401, which tells the client to sign in again.
  auto account = store_.CloudSessionAccount(DeviceSecretHash(header.substr(kBearer.size())), CloudNowSeconds());
  if (!account) {
    CloudRefuse(res, 500, "the account store failed");
    return 0;
  }
  if (*account == 0) {
    res.set_header("WWW-Authenticate", "Bearer");
    CloudRefuse(res, 401, "session unknown or expired, sign in again");
  }
  return *account;
}

namespace {

// The request's JSON object with a valid "slot" name; none (with the refusal written) otherwise.
std::optional<nlohmann::json> CloudSlotRequest(const httplib::Request& req, httplib::Response& res) {
  auto body = nlohmann::json::parse(req.body, nullptr, false);
  // The order matters: the name is read as a string only after the tests for an object and for a
  // string have passed.
  if (!body.is_object() || !body.value("slot", nlohmann::json()).is_string() ||
      !CloudValidSlotName(body["slot"].get<std::string>())) {
    CloudRefuse(res, 400, "slot: expected a slot name (letters, digits and _)");
    return std::nullopt;
  }
  return body;
}

}  // namespace

// The session is checked before the body, so a client that is not signed in gets 401 whatever it
// sent. As in the helpers it calls, no value means that the refusal is written.
std::optional<CloudSaveService::SlotCall> CloudSaveService::BeginSlotCall(const httplib::Request& req,
                                                                          httplib::Response& res) {
  const std::int64_t account = RequireSession(req, res);
  if (account == 0) return std::nullopt;
  auto body = CloudSlotRequest(req, res);
  if (!body) return std::nullopt;
  // Copied out first, because the body is moved into the result on the next line.
  std::string name = (*body)["slot"];
  return SlotCall{account, std::move(name), std::move(*body)};
}

// Opening a slot that was never written succeeds and reports version 0, the baseVersion for its
// first write. Reading the same slot answers 404, as there is no data to give.
void CloudSaveService::HandleSlot(const httplib::Request& req, httplib::Response& res, bool withData) {
  auto call = BeginSlotCall(req, res);
  if (!call) return;
  auto slot = store_.FindCloudSlot(call->account, call->name);
  if (!slot) return CloudRefuse(res, 500, "the slot store failed");
  nlohmann::json answer{{"result", true}, {"message", ""}, {"slot", CloudSlotJson(call->name, *slot)}};
  if (withData) {
    if (slot->version == 0) return CloudRefuse(res, 404, "the slot was never written");
    answer["data"] = slot->data;
  }
  CloudAnswer(res, 200, std::move(answer));
}

// Gives the new slot and true when the incoming copy was written, the stored slot and false when
// that one wins, and no value when the store failed or every attempt lost its race. The slots come
// back without data, since the answers carry only their description, played time and version.
std::optional<std::pair<CloudSlot, bool>> CloudSaveService::WriteSlot(std::int64_t account,
                                                                      const std::string& name,
                                                                      std::int64_t baseVersion,
                                                                      const std::string& strategy,
                                                                      CloudSlot incoming) {
  // Read, decide, and write only at the version read: a write of another server in between makes the
  // store refuse this one, and the decision is taken again against the newer copy.
  constexpr int kAttempts = 8;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto stored = store_.FindCloudSlot(account, name);
    if (!stored) return std::nullopt;
    // The rule is asked only when the slot has moved on since the client opened it. With version 5
    // stored, a write based on 5 goes straight in as 6; one based on 3 must first win by the rule,
    // and then also becomes 6.
    if (stored->version != baseVersion) {
      // HandleWrite has already refused unknown names, so the fallback matters only to a caller
      // that skips that check.
      const auto rule = player::ParseConflictStrategy(strategy).value_or(
          player::ConflictResolutionStrategy::UseLongestPlaytime);
      player::SavedGameMetadata kept{name, stored->description, stored->playedSeconds, stored->version};
      player::SavedGameMetadata offered{name, incoming.description, incoming.playedSeconds, 0};
      if (!player::IncomingCopyWins(rule, kept, offered)) {
        stored->data.clear();
        return std::pair{*stored, false};
      }
    }
    incoming.version = stored->version + 1;
    // Passes the version just read as the condition. A result of false means that another write
    // came first, and the loop reads and decides anew.
    auto written = store_.PutCloudSlot(account, name, stored->version, incoming);
    if (!written) return std::nullopt;
    if (*written) {
      incoming.data.clear();
      return std::pair{incoming, true};
    }
  }
  return std::nullopt;  // other writers kept winning the race
}

// Checks every field before the store is touched, so a refused request changes nothing.
void CloudSaveService::HandleWrite(const httplib::Request& req, httplib::Response& res) {
  auto call = BeginSlotCall(req, res);
  if (!call) return;
  const std::int64_t account = call->account;
  const std::string& name = call->name;
  // Indexing a const JSON object with a missing key is undefined, so each field is first tested
  // through value(), which gives null for a missing one, and only then read with [].
  const auto& b = call->body;
  if (!b.value("description", nlohmann::json()).is_string() ||
      b["description"].get<std::string>().size() > kMaxDescriptionBytes)
    return CloudRefuse(res, 400, "description: expected a text of at most 512 bytes");
  if (!b.value("playedSeconds", nlohmann::json()).is_number() || b["playedSeconds"].get<double>() < 0)
    return CloudRefuse(res, 400, "playedSeconds: expected a number of 0 or more");
  // Integers only: 3 is accepted, 3.0 is not.
  if (!b.value("baseVersion", nlohmann::json()).is_number_integer())
    return CloudRefuse(res, 400, "baseVersion: expected the version the slot was opened at");
  // The decoded bytes are thrown away; decoding only proves that the text is hex, and the text
  // itself is what gets stored and later returned by read.
  if (!b.value("data", nlohmann::json()).is_string() || !player::HexDecode(b["data"].get<std::string>()))
    return CloudRefuse(res, 400, "data: expected hex digits");
  const std::string strategy = b.value("conflict", std::string("UseLongestPlaytime"));
  if (!player::ParseConflictStrategy(strategy)) return CloudRefuse(res, 400, "conflict: unknown rule");
  // The version 0 is a placeholder that WriteSlot replaces with the stored version plus one.
  CloudSlot incoming{b["description"], b["playedSeconds"], 0, b["data"]};
  auto written = WriteSlot(account, name, b["baseVersion"].get<std::int64_t>(), strategy, std::move(incoming));
  // Also the answer when WriteSlot gave up after its eight attempts; the client cannot tell that
  // from a store failure.
  if (!written) return CloudRefuse(res, 500, "the slot store failed");
  if (!written->second) {
    // Sends the winning copy's details along, so the client learns the version to use as its next
    // baseVersion without opening the slot again.
    CloudAnswer(res, 409, {{"result", false},
                      {"message", "the slot holds a copy that wins by the conflict rule"},
                      {"slot", CloudSlotJson(name, written->first)}});
    return;
  }
  CloudAnswer(res, 200, {{"result", true}, {"message", ""}, {"slot", CloudSlotJson(name, written->first)}});
}

}  // namespace croptangle::server
