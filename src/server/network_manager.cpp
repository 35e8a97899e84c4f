// NetworkManager: addresses, transfers and the start-up identity requests.
#include "server/network_manager.h"

#include <utility>

#include "engine/base/logging.h"
#include "server/net_requests.h"
#include "server/web_command.h"

namespace croptangle::server {

// Holds the connection state that packets are built from and decides whether a command is sent at
// all. The constructor settles the base address and loads the stored device secret, so packets
// made afterwards carry it. Start then sends the intro check and, once the platform has answered
// about the advertising id, the login, whose answer sets the player number and may replace the
// secret. Post and Get send nothing while URL is empty.
NetworkManager::NetworkManager(engine::HttpClient& http, NetworkSettings settings, PlayerInfoSource& player,
                               AdvertisingIdProvider& adIds)
    : http_(http), settings_(std::move(settings)), player_(player), adIds_(adIds) {
  engine::AddLogSecret(settings_.adminCredential);
  if (!settings_.serverUrl.empty()) {
    // A refused address leaves URL empty, so HasServer stays false and the game runs as if none
    // were configured.
    if (auto valid = ValidateServerUrl(settings_.serverUrl); valid) {
      URL = NormalizeBaseUrl(settings_.serverUrl);
    } else {
      engine::LogWarn("server address ignored: {}", valid.error());
    }
  }
  Admin_URL = NormalizeBaseUrl(settings_.adminUrl);
  if (URL.empty()) engine::LogInfo("no game server configured: playing offline");
  if (!settings_.credentialFile.empty()) {
    std::string error;
    if (auto stored = LoadDeviceCredential(settings_.credentialFile, &error)) {
      credential_ = std::move(*stored);
      engine::AddLogSecret(credential_.secret);
    } else if (!error.empty()) {
      engine::LogWarn("device credential ignored: {}", error);
    }
  }
}

// In-flight completions hold the RestApi's lifetime token and end with it.
NetworkManager::~NetworkManager() = default;

// Relies on URL having no trailing slash, which the normalising in the constructor ensures;
// "game/end" gives {URL}/game/end/.
std::string NetworkManager::GetURL(std::string_view subURL) const {
  return URL + "/" + std::string(subURL) + "/";
}

std::string NetworkManager::GetAdminURL(std::string_view subURL) const {
  return URL + "/" + std::string(subURL) + "/";
}

std::string NetworkManager::GetURL_Public(std::string_view subURL) const {
  return URL + "/" + std::string(subURL) + "/" + std::string(networkProjectKey) + "/" + kClientDeviceName;
}

// Created on the first transfer and then kept. It copies the timeout and credential at that
// moment.
RestApi& NetworkManager::Api() {
  if (!api) {
    RestApiSettings rest;
    rest.timeoutSeconds = settings_.timeoutSeconds;
    rest.adminCredential = settings_.adminCredential;
    api = std::make_unique<RestApi>(http_, std::move(rest));
  }
  return *api;
}

// True means the command was handed over, not that the server answered.
bool NetworkManager::Post(std::shared_ptr<WebCommandBase> cmd) {
  if (!cmd) return false;
  if (!HasServer()) {
    engine::LogDebug("{} not sent: no game server", cmd->subUrl);
    return false;
  }
  Api().Post(std::move(cmd));
  return true;
}

bool NetworkManager::Get(std::shared_ptr<WebCommandBase> cmd) {
  if (!cmd) return false;
  if (!HasServer()) {
    engine::LogDebug("{} not sent: no game server", cmd->subUrl);
    return false;
  }
  Api().Get(std::move(cmd));
  return true;
}

void NetworkManager::Start() {
  ReqIntroCheck();
  adIds_.RequestAdvertisingId([this, alive = lifetime_.Ref()](const std::optional<std::string>& id) {
    // The platform may answer after the manager is gone.
    if (!alive.Alive()) return;
    if (id && !id->empty()) adID = *id;
    // Sent from inside this callback because NewPacket reads adID when the packet is built. It
    // runs without an id too, so a refusal by the platform does not block the login.
    ReqLogin();
  });
}

void NetworkManager::ReqIntroCheck() {
  NetRequest_IntroCheck::Request(
      *this, [this](const NetResIntroCheck& answer) { mobileVersion = answer.mobileVersion; });
}

void NetworkManager::ReqLogin() {
  NetRequest_Login::Request(*this, [this](const NetResLogin& answer) { OnLoginAnswer(answer); });
}

void NetworkManager::OnLoginAnswer(const NetResLogin& answer) {
  if (answer.uid <= 0) {
    engine::LogWarn("login answer ignored: no valid player number in it");
    return;
  }
  uid = answer.uid;
  player_.SetUID(answer.uid);
  // An answer without a secret leaves the stored one in force.
  if (answer.deviceSecret.empty()) return;
  if (!IsDeviceSecret(answer.deviceSecret)) {
    engine::LogWarn("login answer: the device secret in it is malformed; not kept");
    return;
  }
  // Kept in memory before the file is written, so this run can report even when saving fails.
  credential_ = {answer.uid, answer.deviceSecret};
  engine::AddLogSecret(credential_.secret);
  if (settings_.credentialFile.empty()) return;
  if (auto s = SaveDeviceCredential(settings_.credentialFile, credential_); !s.ok()) {
    engine::LogWarn("the device credential could not be kept ({}); the next start cannot report", s.error());
  }
}

void NetworkManager::OnApplicationResume() {
  NetRequest_Login::Request(*this, {});
}

}  // namespace croptangle::server
