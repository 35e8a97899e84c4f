// Lays out and renders text into an RGBA surface: spans of colour, line wrapping (at spaces, and between
// Han and kana characters), alignment, outlines, and emoji drawn from the colour emoji font in runs of their
// own (SDL_ttf has no font fallback).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/color.h"
#include "engine/font_library.h"
#include "engine/texture.h"

namespace croptangle::engine {

struct TextSpan {
  std::string text;
  Color color = Color::White();
};

enum class TextAlign { Left, Center, Right };

struct TextOptions {
  TextLanguage language = TextLanguage::English;
  int pixelSize = 32;   // font size in output pixels
  float wrapWidth = 0;  // pixels; 0 keeps each paragraph on one line
  TextAlign align = TextAlign::Center;
  float lineSpacing = 1;  // times the font's line height
  bool bold = false;
  int outline = 0;  // pixels
  Color outlineColor = Color::Black();
};

// The rendered text: null surface for empty text or when no font is available.
struct RenderedText {
  SurfacePtr surface;
  int lines = 0;
};

class TextRenderer {
 public:
  explicit TextRenderer(FontLibrary& fonts) : fonts_(fonts) {}

  RenderedText Render(std::span<const TextSpan> spans, const TextOptions& options);
  RenderedText Render(const std::string& text, const TextOptions& options) {
    TextSpan span{text, Color::White()};
    return Render(std::span<const TextSpan>(&span, 1), options);
  }
  // How many texts were rendered so far (labels render only when their text or size changes).
  std::int64_t RenderCount() const { return renderCount_; }
  FontLibrary& Fonts() { return fonts_; }

 private:
  FontLibrary& fonts_;
  std::int64_t renderCount_ = 0;
};

// Decodes UTF-8 into code points; malformed bytes become U+FFFD.
std::vector<char32_t> DecodeUtf8(std::string_view text);
void AppendUtf8(char32_t cp, std::string& out);

// Straight-alpha "over" compositing of `src` onto `dst` at (x, y); both RGBA32.
void BlendOver(SDL_Surface* dst, SDL_Surface* src, int x, int y);

}  // namespace croptangle::engine
