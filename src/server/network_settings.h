// Where the game server is and what the client presents to it, as the application's configuration gives it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/base/status.h"

namespace croptangle::engine {
class Config;
}

namespace croptangle::server {

struct NetworkSettings {
  // The game server's base address ("serverUrl" in the config file, CROPTANGLE_SERVER_URL, --server).
  // Empty: no server; nothing is sent and the network never counts as verified.
  std::string serverUrl;
  // The admin service's address; carried, not used: admin requests go to serverUrl.
  std::string adminUrl;
  // Sent as "Authorization: Bearer <credential>" with admin requests only; never logged.
  std::string adminCredential;
  std::string deviceId;      // the platform's unique device identifier
  std::string buildVersion;  // the application's version text
  // Where the device secret the server issues is kept (in the data folder); empty: in memory only.
  std::filesystem::path credentialFile;
  double timeoutSeconds = 10.0;
};

// serverUrl, adminUrl and the admin credential from the configuration: the keys "serverUrl", "adminUrl" and
// "adminToken" (so also CROPTANGLE_SERVER_URL, CROPTANGLE_ADMIN_URL, CROPTANGLE_ADMIN_TOKEN). The device id
// and the build version come from the device identity and are the caller's to fill.
NetworkSettings NetworkSettingsFromConfig(const engine::Config& config);

// An https address, or an http address of this machine (127.0.0.1, localhost, [::1]) for the local server.
// Plain http to another host is refused: reports and the admin credential would cross the network in clear.
engine::Status ValidateServerUrl(std::string_view url);

// The address without trailing slashes, so that "{0}/{1}/" never doubles one.
std::string NormalizeBaseUrl(std::string_view url);

}  // namespace croptangle::server
