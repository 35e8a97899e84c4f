// Device secrets from getrandom(2), hashed with OpenSSL's SHA-256.
#include "device_secret.h"

#include <array>
#include <cerrno>
#include <cstddef>

#include <openssl/sha.h>
#include <sys/random.h>

namespace croptangle::server {

namespace {

// Writes two digits for each byte, high half first: 0xaf gives "af" and 0x05 gives "05", so
// leading zeros are kept.
std::string Hex(const unsigned char* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0xf]);
  }
  return out;
}

}  // namespace

std::optional<std::string> NewDeviceSecret() {
  std::array<unsigned char, 32> bytes{};
  std::size_t filled = 0;
  // getrandom may return fewer bytes than asked for or be interrupted by a signal; `filled` keeps
  // what has arrived, and the next call asks only for the rest.
  while (filled < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    filled += static_cast<std::size_t>(n);
  }
  return Hex(bytes.data(), bytes.size());
}

// Hashes the hex text as the client sends it back, not the 32 bytes it stands for.
std::string DeviceSecretHash(const std::string& secret) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), digest.data());
  return Hex(digest.data(), digest.size());
}

}  // namespace croptangle::server
