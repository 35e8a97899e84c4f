// Colour helpers: mixing, shading and parsing of hexadecimal colour texts.
#include "engine/color.h"

#include <algorithm>

namespace croptangle::engine {

// Computes on colours as plain float components: blending two, darkening or lightening one, and
// reading one from text. Mix does not clamp t, so a value outside 0..1 runs past the two colours.
Color Mix(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Shade(const Color& c, float factor) {
  if (factor <= 1) return {c.r * factor, c.g * factor, c.b * factor, c.a};
  // The part above 1 is the share of the way to white: 1.25 moves 0.6 to 0.7, and 2 or more gives
  // white.
  float t = std::min(factor - 1, 1.0f);
  return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

std::optional<Color> ParseHexColor(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  // Alpha starts at 255, so six digits give an opaque colour.
  std::uint8_t bytes[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int v = 0;
    for (std::size_t k = i; k < i + 2; ++k) {
      char ch = text[k];
      int d;
      if (ch >= '0' && ch <= '9') {
        d = ch - '0';
      } else if (ch >= 'a' && ch <= 'f') {
        d = ch - 'a' + 10;
      } else if (ch >= 'A' && ch <= 'F') {
        d = ch - 'A' + 10;
      } else {
        return std::nullopt;
      }
      v = v * 16 + d;
    }
    bytes[i / 2] = static_cast<std::uint8_t>(v);
  }
  return Color::Rgb(bytes[0], bytes[1], bytes[2], bytes[3]);
}

}  // namespace croptangle::engine
