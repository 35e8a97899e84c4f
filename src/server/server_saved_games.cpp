// The saved-games client of croptangle-server's /cloud/ routes.
#include "server/server_saved_games.h"

#include <nlohmann/json.hpp>

#include "engine/base/logging.h"

namespace croptangle::server {
namespace {

// The slot's metadata of an answer; none when the answer lacks it.
std::optional<player::SavedGameMetadata> SlotOf(const nlohmann::json& answer) {
  if (!answer.is_object() || !answer.contains("slot") || !answer["slot"].is_object()) return std::nullopt;
  const auto& s = answer["slot"];
  player::SavedGameMetadata meta;
  // value() supplies the default for a missing member, so an empty slot object gives empty
  // strings, 0 seconds and version 0, not none.
  meta.name = s.value("name", std::string());
  meta.description = s.value("description", std::string());
  meta.playedSeconds = s.value("playedSeconds", 0.0);
  meta.version = s.value("version", std::int64_t{0});
  return meta;
}

// Gives a null value when the transfer failed and a discarded one when the body is not JSON.
// Neither is an object, so a caller's is_object() test covers both cases.
nlohmann::json AnswerOf(const engine::HttpResponse& res) {
  if (!res.ok) return nlohmann::json();
  return nlohmann::json::parse(res.body, nullptr, false);
}

}  // namespace

// Trailing slashes go because the request paths begin with one.
ServerSavedGames::ServerSavedGames(engine::HttpClient& http, std::string baseUrl, double timeoutSeconds)
    : http_(http), baseUrl_(std::move(baseUrl)), timeoutSeconds_(timeoutSeconds) {
  while (!baseUrl_.empty() && baseUrl_.back() == '/') baseUrl_.pop_back();
}

// Shared by the sign-in and slot requests. Their completions use this object, so it must still
// exist when an answer arrives.
void ServerSavedGames::Post(const std::string& path, std::string body, engine::HttpClient::Completion done) {
  engine::HttpRequest req;
  req.method = engine::HttpRequest::Method::POST;
  req.url = baseUrl_ + path;
  req.headers["Content-Type"] = "application/json";
  // No header is sent until a sign-in has stored a token; later requests carry it until SignOut()
  // clears it.
  if (!token_.empty()) req.headers["Authorization"] = "Bearer " + token_;
  req.body = std::move(body);
  req.timeoutSeconds = timeoutSeconds_;
  http_.Send(std::move(req), std::move(done));
}

// The outcome is settled in order: no answer, then status 403, then any other status or an answer
// without a usable token. Only an answer that passes all three changes the stored session.
void ServerSavedGames::SignInWithPassword(const std::string& name, const std::string& password,
                                          std::function<void(CloudSignInResult)> done) {
  // The password goes only into this one request body; it is neither kept nor logged.
  Post("/cloud/signin", nlohmann::json{{"name", name}, {"password", password}}.dump(),
       [this, name, done = std::move(done)](const engine::HttpResponse& res) {
         const nlohmann::json answer = AnswerOf(res);
         if (!res.ok) {
           engine::LogWarn("cloud save: the server did not answer the sign-in ({})", res.error);
           return done(CloudSignInResult::Unreachable);
         }
         if (res.status == 403) return done(CloudSignInResult::WrongPassword);
         // is_object() has to come first because value() throws on anything but an object. A
         // missing token yields null, which fails the string test.
         if (res.status != 200 || !answer.is_object() || !answer.value("token", nlohmann::json()).is_string()) {
           engine::LogWarn("cloud save: sign-in refused (status {})", res.status);
           return done(CloudSignInResult::Refused);
         }
         // Token and name are stored before done runs, so the callback can already open a slot in
         // the new session.
         token_ = answer["token"].get<std::string>();
         playerName_ = name;
         done(answer.value("created", false) ? CloudSignInResult::Created : CloudSignInResult::SignedIn);
       });
}

// Answers at once when already signed in or when no prompt is set; otherwise the prompt takes over
// done and has to call it.
void ServerSavedGames::SignIn(std::function<void(bool)> done) {
  if (IsSignedIn()) return done(true);
  if (!signInPrompt) return done(false);
  signInPrompt(std::move(done));
}

// Forgets the session on this side only; no request goes to the server.
void ServerSavedGames::SignOut() {
  token_.clear();
  playerName_.clear();
}

void ServerSavedGames::Open(const std::string& name, player::DataSource,
                            player::ConflictResolutionStrategy strategy,
                            std::function<void(std::optional<player::SavedGameMetadata>)> done) {
  // Kept for Write(), which sends it as the "conflict" member, so the strategy of the latest
  // Open() applies to whichever slot is written next.
  strategy_ = strategy;
  Post("/cloud/slot/open", nlohmann::json{{"slot", name}}.dump(),
       [this, done = std::move(done)](const engine::HttpResponse& res) {
         // A session the server no longer knows signs out here, so that the next step signs in again.
         if (res.ok && res.status == 401) SignOut();
         // A failed transfer and any status but 200 give none; so does a 200 answer that carries
         // no slot object.
         if (!res.ok || res.status != 200) return done(std::nullopt);
         done(SlotOf(AnswerOf(res)));
       });
}

// Sends the version of the opened metadata as "baseVersion", which tells the server which copy
// this save is based on. The data is hex-encoded because a JSON string must be valid UTF-8 and
// saved bytes need not be.
void ServerSavedGames::Write(const player::SavedGameMetadata& opened, const std::string& description,
                             double playedSeconds, std::string data,
                             std::function<void(std::optional<player::SavedGameMetadata>)> done) {
  nlohmann::json body{{"slot", opened.name},
                      {"description", description},
                      {"playedSeconds", playedSeconds},
                      {"baseVersion", opened.version},
                      {"conflict", std::string(player::ConflictStrategyName(strategy_))},
                      {"data", player::HexEncode(data)}};
  Post("/cloud/slot/write", body.dump(), [this, done = std::move(done)](const engine::HttpResponse& res) {
    // Only 401 ends the session. After a 409 the player stays signed in, and done gets none as for
    // other failures.
    if (res.ok && res.status == 401) SignOut();
    if (res.ok && res.status == 409)
      engine::LogWarn("cloud save: the slot holds a copy with a longer play time; this one was not written");
    if (!res.ok || res.status != 200) return done(std::nullopt);
    done(SlotOf(AnswerOf(res)));
  });
}

// Only the slot's name is sent, not the version in the opened metadata.
void ServerSavedGames::Read(const player::SavedGameMetadata& opened,
                            std::function<void(std::optional<std::string>)> done) {
  Post("/cloud/slot/read", nlohmann::json{{"slot", opened.name}}.dump(),
       [this, done = std::move(done)](const engine::HttpResponse& res) {
         if (res.ok && res.status == 401) SignOut();
         const nlohmann::json answer = AnswerOf(res);
         // Checks the form of the answer before the data is fetched as a string, since get() would
         // throw on another type. Text that passes goes through HexDecode, reversing the encoding
         // done in Write().
         if (!res.ok || res.status != 200 || !answer.is_object() || !answer.value("data", nlohmann::json()).is_string())
           return done(std::nullopt);
         done(player::HexDecode(answer["data"].get<std::string>()));
       });
}

}  // namespace croptangle::server
