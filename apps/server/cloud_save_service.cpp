// The saved-games service of the game server: password hashing, its SQLite store (parameterised statements
// only) and the /cloud/ routes.
#include "cloud_save_service.h"

#include <chrono>
#include <cstdio>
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
constexpr std::size_t kHashBytes = 32;
constexpr std::size_t kMaxNameBytes = 32;
constexpr std::size_t kMinPasswordBytes = 6;
constexpr std::size_t kMaxPasswordBytes = 128;
constexpr std::size_t kMaxDescriptionBytes = 512;

std::int64_t CloudNowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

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

void CloudRefuse(httplib::Response& res, int status, const std::string& message) {
  CloudAnswer(res, status, {{"result", false}, {"message", message}});
}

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

// One statement with its text bound by position; finalized when it goes.
class CloudStatement {
 public:
  CloudStatement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
  ~CloudStatement() { sqlite3_finalize(stmt_); }
  CloudStatement(const CloudStatement&) = delete;
  CloudStatement& operator=(const CloudStatement&) = delete;
  CloudStatement& Bind(int i, const std::string& v) {
    ok_ = ok_ && sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    return *this;
  }
  CloudStatement& Bind(int i, std::int64_t v) {
    ok_ = ok_ && sqlite3_bind_int64(stmt_, i, v) == SQLITE_OK;
    return *this;
  }
  CloudStatement& Bind(int i, double v) {
    ok_ = ok_ && sqlite3_bind_double(stmt_, i, v) == SQLITE_OK;
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  std::int64_t Int(int i) { return sqlite3_column_int64(stmt_, i); }
  double Real(int i) { return sqlite3_column_double(stmt_, i); }
  std::string Text(int i) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = false;
};

constexpr const char* kCloudSchema = R"sql(
CREATE TABLE IF NOT EXISTS cloud_accounts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS cloud_sessions (
  token_hash TEXT PRIMARY KEY,
  account INTEGER NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS cloud_slots (
  account INTEGER NOT NULL,
  name TEXT NOT NULL,
  description TEXT NOT NULL,
  played_seconds REAL NOT NULL,
  version INTEGER NOT NULL,
  data TEXT NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (account, name)
);
)sql";

}  // namespace

std::string HashPassword(const std::string& password, int iterations) {
  std::string salt(kSaltBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1) return {};
  const std::string hash = CloudPbkdf2(password, salt, iterations);
  if (hash.empty()) return {};
  return "pbkdf2_sha256$" + std::to_string(iterations) + "$" + player::HexEncode(salt) + "$" +
         player::HexEncode(hash);
}

bool VerifyPassword(const std::string& password, const std::string& stored) {
  // pbkdf2_sha256$<iterations>$<salt>$<hash>
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = stored.find('$', start)) != std::string::npos; start = at + 1)
    parts.push_back(stored.substr(start, at - start));
  parts.push_back(stored.substr(start));
  if (parts.size() != 4 || parts[0] != "pbkdf2_sha256") return false;
  int iterations = 0;
  if (std::sscanf(parts[1].c_str(), "%d", &iterations) != 1 || iterations < 1 || iterations > 10000000)
    return false;
  auto salt = player::HexDecode(parts[2]);
  auto expected = player::HexDecode(parts[3]);
  if (!salt || !expected || expected->size() != kHashBytes) return false;
  return ConstantTimeEquals(CloudPbkdf2(password, *salt, iterations), *expected);
}

// ---- CloudSaveStore ---------------------------------------------------------------------------------------

CloudSaveStore::~CloudSaveStore() {
  if (db_) sqlite3_close(db_);
}

std::string CloudSaveStore::Open(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
    std::string error = "cannot open " + path + ": " + sqlite3_errmsg(db_);
    sqlite3_close(db_);
    db_ = nullptr;
    return error;
  }
  sqlite3_busy_timeout(db_, 5000);
  char* message = nullptr;
  if (sqlite3_exec(db_, "PRAGMA journal_mode=WAL;", nullptr, nullptr, &message) != SQLITE_OK ||
      sqlite3_exec(db_, kCloudSchema, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string error = std::string("cloud save schema: ") + (message ? message : "failed");
    sqlite3_free(message);
    return error;
  }
  return {};
}

std::optional<std::pair<std::int64_t, std::string>> CloudSaveStore::FindAccount(const std::string& name) {
  std::lock_guard lock(mutex_);
  CloudStatement q(db_, "SELECT id, password_hash FROM cloud_accounts WHERE name = ?1");
  q.Bind(1, name);
  const int rc = q.Step();
  if (rc == SQLITE_ROW) return std::pair{q.Int(0), q.Text(1)};
  if (rc == SQLITE_DONE) return std::pair<std::int64_t, std::string>{0, {}};
  return std::nullopt;
}

std::optional<std::int64_t> CloudSaveStore::AddAccount(const std::string& name, const std::string& passwordHash) {
  std::lock_guard lock(mutex_);
  CloudStatement q(db_,
              "INSERT INTO cloud_accounts (name, password_hash, created_at) VALUES (?1, ?2, ?3) "
              "ON CONFLICT(name) DO NOTHING");
  q.Bind(1, name).Bind(2, passwordHash).Bind(3, CloudNowSeconds());
  if (q.Step() != SQLITE_DONE) return std::nullopt;
  if (sqlite3_changes(db_) == 0) return 0;
  return sqlite3_last_insert_rowid(db_);
}

bool CloudSaveStore::AddSession(const std::string& tokenHash, std::int64_t account, std::int64_t expiresAt) {
  std::lock_guard lock(mutex_);
  // Expired sessions go as new ones come.
  CloudStatement purge(db_, "DELETE FROM cloud_sessions WHERE expires_at < ?1");
  purge.Bind(1, CloudNowSeconds());
  if (purge.Step() != SQLITE_DONE) return false;
  CloudStatement q(db_, "INSERT INTO cloud_sessions (token_hash, account, expires_at) VALUES (?1, ?2, ?3)");
  q.Bind(1, tokenHash).Bind(2, account).Bind(3, expiresAt);
  return q.Step() == SQLITE_DONE;
}

std::optional<std::int64_t> CloudSaveStore::SessionAccount(const std::string& tokenHash, std::int64_t now) {
  std::lock_guard lock(mutex_);
  CloudStatement q(db_, "SELECT account FROM cloud_sessions WHERE token_hash = ?1 AND expires_at >= ?2");
  q.Bind(1, tokenHash).Bind(2, now);
  const int rc = q.Step();
  if (rc == SQLITE_ROW) return q.Int(0);
  if (rc == SQLITE_DONE) return 0;
  return std::nullopt;
}

std::optional<CloudSlot> CloudSaveStore::Slot(std::int64_t account, const std::string& name) {
  std::lock_guard lock(mutex_);
  CloudStatement q(db_,
              "SELECT description, played_seconds, version, data FROM cloud_slots WHERE account = ?1 AND name = ?2");
  q.Bind(1, account).Bind(2, name);
  const int rc = q.Step();
  if (rc == SQLITE_DONE) return CloudSlot{};
  if (rc != SQLITE_ROW) return std::nullopt;
  return CloudSlot{q.Text(0), q.Real(1), q.Int(2), q.Text(3)};
}

std::optional<std::pair<CloudSlot, bool>> CloudSaveStore::WriteSlot(std::int64_t account, const std::string& name,
                                                                    std::int64_t baseVersion,
                                                                    const std::string& strategy, CloudSlot incoming) {
  auto stored = Slot(account, name);
  if (!stored) return std::nullopt;
  std::lock_guard lock(mutex_);
  // The store's one mutex keeps the read and the write together against other writers of this server.
  if (stored->version != baseVersion) {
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
  CloudStatement q(db_,
              "INSERT INTO cloud_slots (account, name, description, played_seconds, version, data, updated_at) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(account, name) DO UPDATE SET "
              "description = excluded.description, played_seconds = excluded.played_seconds, "
              "version = excluded.version, data = excluded.data, updated_at = excluded.updated_at");
  q.Bind(1, account).Bind(2, name).Bind(3, incoming.description).Bind(4, incoming.playedSeconds);
  q.Bind(5, incoming.version).Bind(6, incoming.data).Bind(7, CloudNowSeconds());
  if (q.Step() != SQLITE_DONE) return std::nullopt;
  incoming.data.clear();
  return std::pair{incoming, true};
}

// ---- routes -----------------------------------------------------------------------------------------------

void CloudSaveService::Register(HttpService& http) {
  auto bind = [this](void (CloudSaveService::*handler)(const httplib::Request&, httplib::Response&)) {
    return [this, handler](const httplib::Request& req, httplib::Response& res) { (this->*handler)(req, res); };
  };
  http.Post(R"(/cloud/signin/?)", bind(&CloudSaveService::HandleSignIn));
  http.Post(R"(/cloud/slot/open/?)",
            [this](const httplib::Request& req, httplib::Response& res) { HandleSlot(req, res, false); });
  http.Post(R"(/cloud/slot/write/?)", bind(&CloudSaveService::HandleWrite));
  http.Post(R"(/cloud/slot/read/?)",
            [this](const httplib::Request& req, httplib::Response& res) { HandleSlot(req, res, true); });
}

void CloudSaveService::HandleSignIn(const httplib::Request& req, httplib::Response& res) {
  // Counted before anything is read, so that guessing passwords from one address stays slow.
  if (!signInLimiter_.Allow(req.remote_addr)) {
    res.set_header("Retry-After", "5");
    return CloudRefuse(res, 429, "too many sign-in attempts from this address; try again later");
  }
  auto body = nlohmann::json::parse(req.body, nullptr, false);
  if (!body.is_object() || !body.value("name", nlohmann::json()).is_string() ||
      !body.value("password", nlohmann::json()).is_string())
    return CloudRefuse(res, 400, "expected {\"name\": text, \"password\": text}");
  const std::string name = body["name"].get<std::string>();
  const std::string password = body["password"].get<std::string>();
  if (name.empty() || name.size() > kMaxNameBytes || name.find('\0') != std::string::npos)
    return CloudRefuse(res, 400, "name: 1 to 32 bytes");
  if (password.size() < kMinPasswordBytes || password.size() > kMaxPasswordBytes)
    return CloudRefuse(res, 400, "password: 6 to 128 bytes");
  auto account = store_.FindAccount(name);
  if (!account) return CloudRefuse(res, 500, "the account store failed");
  bool created = false;
  if (account->first == 0) {
    // A new name makes a new account with this password.
    const std::string hash = HashPassword(password);
    if (hash.empty()) return CloudRefuse(res, 500, "no random source");
    auto id = store_.AddAccount(name, hash);
    if (!id) return CloudRefuse(res, 500, "the account store failed");
    if (*id == 0) return CloudRefuse(res, 409, "name: taken meanwhile, sign in again");
    account->first = *id;
    created = true;
  } else if (!VerifyPassword(password, account->second)) {
    return CloudRefuse(res, 403, "wrong password");
  }
  auto token = NewDeviceSecret();
  if (!token) return CloudRefuse(res, 500, "no random source");
  if (!store_.AddSession(DeviceSecretHash(*token), account->first, CloudNowSeconds() + kSessionSeconds))
    return CloudRefuse(res, 500, "the account store failed");
  CloudAnswer(res, 200, {{"result", true}, {"message", ""}, {"token", *token}, {"created", created}});
}

std::int64_t CloudSaveService::RequireSession(const httplib::Request& req, httplib::Response& res) {
  const std::string header = req.get_header_value("Authorization");
  constexpr std::string_view kBearer = "Bearer ";
  if (header.compare(0, kBearer.size(), kBearer) != 0 || header.size() == kBearer.size()) {
    res.set_header("WWW-Authenticate", "Bearer");
    CloudRefuse(res, 401, "sign in first");
    return 0;
  }
  auto account = store_.SessionAccount(DeviceSecretHash(header.substr(kBearer.size())), CloudNowSeconds());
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
  if (!body.is_object() || !body.value("slot", nlohmann::json()).is_string() ||
      !CloudValidSlotName(body["slot"].get<std::string>())) {
    CloudRefuse(res, 400, "slot: expected a slot name (letters, digits and _)");
    return std::nullopt;
  }
  return body;
}

}  // namespace

std::optional<CloudSaveService::SlotCall> CloudSaveService::BeginSlotCall(const httplib::Request& req,
                                                                          httplib::Response& res) {
  const std::int64_t account = RequireSession(req, res);
  if (account == 0) return std::nullopt;
  auto body = CloudSlotRequest(req, res);
  if (!body) return std::nullopt;
  std::string name = (*body)["slot"];
  return SlotCall{account, std::move(name), std::move(*body)};
}

void CloudSaveService::HandleSlot(const httplib::Request& req, httplib::Response& res, bool withData) {
  auto call = BeginSlotCall(req, res);
  if (!call) return;
  auto slot = store_.Slot(call->account, call->name);
  if (!slot) return CloudRefuse(res, 500, "the slot store failed");
  nlohmann::json answer{{"result", true}, {"message", ""}, {"slot", CloudSlotJson(call->name, *slot)}};
  if (withData) {
    if (slot->version == 0) return CloudRefuse(res, 404, "the slot was never written");
    answer["data"] = slot->data;
  }
  CloudAnswer(res, 200, std::move(answer));
}

void CloudSaveService::HandleWrite(const httplib::Request& req, httplib::Response& res) {
  auto call = BeginSlotCall(req, res);
  if (!call) return;
  const std::int64_t account = call->account;
  const std::string& name = call->name;
  const auto& b = call->body;
  if (!b.value("description", nlohmann::json()).is_string() ||
      b["description"].get<std::string>().size() > kMaxDescriptionBytes)
    return CloudRefuse(res, 400, "description: expected a text of at most 512 bytes");
  if (!b.value("playedSeconds", nlohmann::json()).is_number() || b["playedSeconds"].get<double>() < 0)
    return CloudRefuse(res, 400, "playedSeconds: expected a number of 0 or more");
  if (!b.value("baseVersion", nlohmann::json()).is_number_integer())
    return CloudRefuse(res, 400, "baseVersion: expected the version the slot was opened at");
  if (!b.value("data", nlohmann::json()).is_string() || !player::HexDecode(b["data"].get<std::string>()))
    return CloudRefuse(res, 400, "data: expected hex digits");
  const std::string strategy = b.value("conflict", std::string("UseLongestPlaytime"));
  if (!player::ParseConflictStrategy(strategy)) return CloudRefuse(res, 400, "conflict: unknown rule");
  CloudSlot incoming{b["description"], b["playedSeconds"], 0, b["data"]};
  auto written = store_.WriteSlot(account, name, b["baseVersion"].get<std::int64_t>(), strategy, std::move(incoming));
  if (!written) return CloudRefuse(res, 500, "the slot store failed");
  if (!written->second) {
    CloudAnswer(res, 409, {{"result", false},
                      {"message", "the slot holds a copy that wins by the conflict rule"},
                      {"slot", CloudSlotJson(name, written->first)}});
    return;
  }
  CloudAnswer(res, 200, {{"result", true}, {"message", ""}, {"slot", CloudSlotJson(name, written->first)}});
}

}  // namespace croptangle::server
