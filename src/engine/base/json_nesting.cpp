// The JSON nesting scan.
#include "engine/base/json_nesting.h"

namespace croptangle::engine {

// Tracks bracket depth in one pass without building anything, skipping strings and their escaped
// characters.
std::string JsonNestingError(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // The limit itself is allowed: with limit 2, "[[]]" passes and "[[[" fails at its third
      // bracket.
      if (++depth > limit) return "JSON nested deeper than " + std::to_string(limit) + " levels";
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return {};
}

}  // namespace croptangle::engine
