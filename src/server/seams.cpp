// The plain default implementations behind the server client's seams, and the server address rules.
#include <algorithm>
#include <cctype>

#include "engine/base/config.h"
#include "engine/base/logging.h"
#include "server/advertising_id_provider.h"
#include "server/network_settings.h"
#include "server/player_info_source.h"
#include "server/spec_data_update_handler.h"

namespace croptangle::server {

// Zero and negative numbers leave the current one in place. The log line leaves the number out.
void LocalPlayerInfo::SetUID(int value) {
  if (value <= 0) return;
  uid = value;
  engine::LogDebug("player number set (local player info)");
}

// The answer arrives before this call returns, so the caller must be ready for it beforehand.
void NoAdvertisingIdProvider::RequestAdvertisingId(Answer answer) {
  engine::LogDebug("no advertising id on this platform");
  if (answer) answer(std::nullopt);
}

void LoggingSpecDataUpdateHandler::UpdateSpecData(const SpecDataFromServer& answer) {
  engine::LogDebug("spec answer received ({} levels, {} options, {} versions); no updater to apply it",
                   answer.map.size(), answer.option.size(), answer.versions.size());
}

namespace {

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

// Accepts https with any non-empty host, but http only for loopback names, so unencrypted traffic
// stays on this machine. Scheme and host are compared in lower case.
engine::Status ValidateServerUrl(std::string_view url) {
  std::string lower = LowerAscii(url);
  // Cuts the text after the scheme at the first '/', '?' or '#'. A port or user information is
  // still part of the result.
  auto hostOf = [&](std::size_t schemeLength) {
    std::string rest = lower.substr(schemeLength);
    return rest.substr(0, rest.find_first_of("/?#"));
  };
  if (lower.rfind("https://", 0) == 0) {
    if (hostOf(8).empty()) return engine::Status::Error("the server address has no host");
    return engine::Status::Ok();
  }
  if (lower.rfind("http://", 0) == 0) {
    std::string authority = hostOf(7);
    // Must run before the cut at ':'. Otherwise "localhost:x@other" would be shortened to
    // "localhost" although the request would go to "other".
    if (authority.find('@') != std::string::npos) {
      return engine::Status::Error("the server address must not carry user information");
    }
    std::string host = authority;
    // The IPv6 loopback contains colons itself, so cutting at the first ':' would leave only "[".
    if (host.rfind("[::1]", 0) == 0) {
      host = "[::1]";
    } else {
      host = host.substr(0, host.find(':'));
    }
    if (host == "127.0.0.1" || host == "localhost" || host == "[::1]") return engine::Status::Ok();
    return engine::Status::Error("plain http is allowed only to this machine; use https");
  }
  return engine::Status::Error("the server address must start with https://");
}

namespace {

// The configuration matches keys by their underscores, so CROPTANGLE_SERVER_URL is "server_url" while the
// file's member is "serverUrl": the variable's spelling wins over the file's.
std::string ConfigValue(const engine::Config& config, std::string_view variableKey,
                        std::string_view fileKey) {
  return config.Has(variableKey) ? config.GetString(variableKey) : config.GetString(fileKey);
}

}  // namespace

NetworkSettings NetworkSettingsFromConfig(const engine::Config& config) {
  NetworkSettings settings;
  settings.serverUrl = ConfigValue(config, "server_url", "serverUrl");
  settings.adminUrl = ConfigValue(config, "admin_url", "adminUrl");
  settings.adminCredential = ConfigValue(config, "admin_token", "adminToken");
  return settings;
}

// Removes every trailing slash, so a path that begins with '/' can be appended directly; a lone
// "/" becomes empty.
std::string NormalizeBaseUrl(std::string_view url) {
  std::string out(url);
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace croptangle::server
