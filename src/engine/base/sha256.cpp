// SHA-256 through OpenSSL's EVP interface.
#include "engine/base/sha256.h"

#include <openssl/evp.h>

namespace croptangle::engine {

// Hashes the data in one call and returns it as lowercase hex, 64 characters for the 32-byte
// digest, or an empty string on failure.
std::string Sha256Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: byte 0xA7 gives "a", then "7".
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

}  // namespace croptangle::engine
