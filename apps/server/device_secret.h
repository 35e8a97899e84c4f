// Device secrets: made from the operating system's random source, stored only as hashes.
#pragma once

#include <optional>
#include <string>

namespace croptangle::server {

// 32 random bytes from the operating system, as 64 lower-case hex digits; none when the source failed.
std::optional<std::string> NewDeviceSecret();

// The SHA-256 of the secret, as 64 lower-case hex digits: what the store keeps and compares.
std::string DeviceSecretHash(const std::string& secret);

}  // namespace croptangle::server
