// SHA-256 of a text, as 64 lower-case hexadecimal characters (OpenSSL's digest).
#pragma once

#include <string>
#include <string_view>

namespace croptangle::engine {

std::string Sha256Hex(std::string_view data);

}  // namespace croptangle::engine
