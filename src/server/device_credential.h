// The device secret the game server issued at this device's first login, kept in the data folder with the
// player number it came with, and carried by every later login and report.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/status.h"

namespace croptangle::server {

struct DeviceCredential {
  int uid = 0;
  std::string secret;
};

// The file name in the data folder.
inline constexpr std::string_view kDeviceCredentialFileName = "server_credential";

// True for a secret as the server issues it: 32 to 256 printable ASCII characters, no spaces.
bool IsDeviceSecret(std::string_view secret);

// The stored credential; none when the file is missing. A file that does not read is reported in `error`
// (and also gives none: the next first login issues a new secret).
std::optional<DeviceCredential> LoadDeviceCredential(const std::filesystem::path& file, std::string* error);
// Replaces the file atomically, readable by its owner only.
engine::Status SaveDeviceCredential(const std::filesystem::path& file, const DeviceCredential& credential);

}  // namespace croptangle::server
