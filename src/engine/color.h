// RGBA colours in 0..1 floats, with the "#RRGGBB[AA]" form used by the art files and rich-text tags.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace croptangle::engine {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;

  static constexpr Color Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
  constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
  // Component-wise product: how an inherited tint applies to a child's own colour.
  constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr bool operator==(const Color&) const = default;

  std::uint8_t R8() const { return To8(r); }
  std::uint8_t G8() const { return To8(g); }
  std::uint8_t B8() const { return To8(b); }
  std::uint8_t A8() const { return To8(a); }

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }

 private:
  static std::uint8_t To8(float v) {
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
  }
};

// Linear mix: t = 0 gives a, t = 1 gives b.
Color Mix(const Color& a, const Color& b, float t);
// Scales r, g and b by `factor` (below 1 darkens, above 1 lightens towards white), alpha unchanged.
Color Shade(const Color& c, float factor);

// "#RRGGBB" or "#RRGGBBAA" (the leading '#' is optional); nothing for any other text.
std::optional<Color> ParseHexColor(std::string_view text);

}  // namespace croptangle::engine
