// The saved-games service over croptangle-server's /cloud/ routes: sign-in with a player name and a
// password, then the slot's open, write and read with the session token. The token lives in memory only.
#pragma once

#include <functional>
#include <string>

#include "engine/base/http_client.h"
#include "player/cloud_save.h"

namespace croptangle::server {

enum class CloudSignInResult { SignedIn, Created, WrongPassword, Refused, Unreachable };

class ServerSavedGames final : public player::ISavedGamesService {
 public:
  // `baseUrl` is the game server's address ("http://127.0.0.1:7780").
  ServerSavedGames(engine::HttpClient& http, std::string baseUrl, double timeoutSeconds = 10.0);

  // Asks the player for a name and a password (the sign-in popup), which then calls SignInWithPassword;
  // `done(false)` when the player gives up. Unset, SignIn fails at once.
  std::function<void(std::function<void(bool)> done)> signInPrompt;

  // One sign-in attempt. A name not known yet makes a new account with this password.
  void SignInWithPassword(const std::string& name, const std::string& password,
                          std::function<void(CloudSignInResult)> done);
  const std::string& PlayerName() const { return playerName_; }

  bool IsSignedIn() const override { return !token_.empty(); }
  void SignIn(std::function<void(bool)> done) override;
  void SignOut() override;
  void Open(const std::string& name, player::DataSource source, player::ConflictResolutionStrategy strategy,
            std::function<void(std::optional<player::SavedGameMetadata>)> done) override;
  void Write(const player::SavedGameMetadata& opened, const std::string& description, double playedSeconds,
             std::string data, std::function<void(std::optional<player::SavedGameMetadata>)> done) override;
  void Read(const player::SavedGameMetadata& opened,
            std::function<void(std::optional<std::string>)> done) override;

 private:
  void Post(const std::string& path, std::string body, engine::HttpClient::Completion done);

  engine::HttpClient& http_;
  std::string baseUrl_;
  double timeoutSeconds_;
  std::string token_;
  std::string playerName_;
  player::ConflictResolutionStrategy strategy_ = player::ConflictResolutionStrategy::UseLongestPlaytime;
};

}  // namespace croptangle::server
