// The nesting limit for JSON texts from outside (server answers, requests, table files): a cheap scan that
// refuses a too deeply nested text before any tree is built from it.
#pragma once

#include <string>
#include <string_view>

namespace croptangle::engine {

// Arrays and objects deeper than this are refused; no record we read comes near it.
inline constexpr int kMaxJsonNesting = 64;

// An error text when arrays and objects in `text` nest deeper than `limit`, else empty. Brackets inside
// strings do not count; the text need not be valid JSON (the parser judges that).
std::string JsonNestingError(std::string_view text, int limit = kMaxJsonNesting);

}  // namespace croptangle::engine
