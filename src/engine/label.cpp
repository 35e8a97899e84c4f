// Label and RichLabel: text rendering on change, placement by alignment, colour-tag parsing.
#include "engine/label.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/engine.h"
#include "engine/renderer.h"

namespace croptangle::engine {

// Turns styled text into a texture and draws it as one quad aligned in the node's rectangle.
// Setters that affect the texture only mark the label dirty; Draw calls Refresh, which renders
// again when the text, style, screen scale, wrapping width or device generation has changed, and
// otherwise reuses the texture. Spans is the hook by which a subclass supplies coloured pieces,
// and ParseRichText makes such pieces from tags.
Label::Label(std::string name, std::string text, float fontSize)
    : Node(std::move(name)), text_(std::move(text)), fontSize_(fontSize) {}

void Label::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  dirty_ = true;
}

void Label::SetFontSize(float size) {
  if (size == fontSize_) return;
  fontSize_ = size;
  dirty_ = true;
}

void Label::SetLanguage(TextLanguage language) {
  if (language == language_) return;
  language_ = language;
  dirty_ = true;
}

void Label::SetAlign(TextAlign horizontal, VerticalAlign vertical) {
  // Horizontal alignment is an input to the rendering; vertical alignment only moves the finished
  // quad, so it needs no new render.
  if (horizontal != align_) dirty_ = true;
  align_ = horizontal;
  valign_ = vertical;
}

void Label::SetWrap(bool wrap) {
  if (wrap == wrap_) return;
  wrap_ = wrap;
  dirty_ = true;
}

void Label::SetBold(bool bold) {
  if (bold == bold_) return;
  bold_ = bold;
  dirty_ = true;
}

void Label::SetOutline(float width, const Color& color) {
  if (width == outline_ && color == outlineColor_) return;
  outline_ = width;
  outlineColor_ = color;
  dirty_ = true;
}

std::vector<TextSpan> Label::Spans() const {
  return {TextSpan{text_, Color::White()}};
}

void Label::Refresh(Renderer& r) {
  Engine* engine = GetEngine();
  float scale = r.PixelsPerUnit();
  bool widthChanged = wrap_ && renderedWidth_ != Size().x;
  // A device reset took the texture with it.
  bool deviceLost = r.DeviceGeneration() != renderedGeneration_;
  if (!dirty_ && scale == renderedScale_ && !widthChanged && !deviceLost) return;
  // Past the frame's quota of texts the label keeps what it shows (nothing, when new) until a later frame.
  if (engine && !text_.empty() && scale > 0 && !engine->TakeTextRender()) return;
  // Cleared only once the quota check has passed, so a label turned away tries again at its next
  // draw. A render that yields no surface is not retried until something changes.
  dirty_ = false;
  renderedGeneration_ = r.DeviceGeneration();
  renderedScale_ = scale;
  renderedWidth_ = Size().x;
  texture_.reset();
  textSize_ = {0, 0};
  lines_ = 0;
  if (!engine || text_.empty() || scale <= 0) return;
  TextOptions o;
  o.language = language_;
  // The font size in screen pixels: 48 units at 0.5 pixels per unit give 24. At least 1, since
  // rounding a tiny size could give 0.
  o.pixelSize = std::max(1, static_cast<int>(std::lround(fontSize_ * scale)));
  o.wrapWidth = wrap_ ? Size().x * scale : 0;
  o.align = align_;
  o.bold = bold_;
  o.outline = outline_ > 0 ? std::max(1, static_cast<int>(std::lround(outline_ * scale))) : 0;
  o.outlineColor = outlineColor_;
  std::vector<TextSpan> spans = Spans();
  RenderedText rendered = engine->Text().Render(spans, o);
  if (!rendered.surface) return;
  texture_ = r.CreateVolatileTexture(rendered.surface.get());  // rendered again after a reset
  textSize_ = {rendered.surface->w / scale, rendered.surface->h / scale};
  lines_ = rendered.lines;
}

void Label::Draw(Renderer& r) {
  Refresh(r);
  if (!texture_) return;
  Vec2 size = textSize_;
  if (shrinkToFit_ && size.x > 0 && size.y > 0 && Size().x > 0 && Size().y > 0) {
    // The 1 in the minimum prevents enlarging: text of 400 x 50 in a 200 x 100 node gets min(1,
    // 0.5, 2) = 0.5 and is drawn 200 x 25.
    float s = std::min({1.0f, Size().x / size.x, Size().y / size.y});
    size = size * s;
  }
  float x = align_ == TextAlign::Left    ? 0
            : align_ == TextAlign::Right ? Size().x - size.x
                                         : (Size().x - size.x) / 2;
  float y = valign_ == VerticalAlign::Top      ? 0
            : valign_ == VerticalAlign::Bottom ? Size().y - size.y
                                               : (Size().y - size.y) / 2;
  r.DrawTexture(*texture_, {}, {x, y, size.x, size.y});
}

// Scans once, keeping the open colours on a stack whose bottom is `base`: "a<color=red>b</color>c"
// gives a in the base colour, b in red and c in the base colour again.
std::vector<TextSpan> ParseRichText(std::string_view text, const Color& base) {
  static const std::map<std::string_view, Color> kNames = {
      {"white", Color::White()},           {"black", Color::Black()},
      {"red", Color::Rgb(230, 57, 70)},    {"green", Color::Rgb(76, 175, 80)},
      {"blue", Color::Rgb(33, 150, 243)},  {"yellow", Color::Rgb(255, 214, 0)},
      {"orange", Color::Rgb(255, 152, 0)}, {"brown", Color::Rgb(121, 85, 72)},
  };
  std::vector<TextSpan> spans;
  std::vector<Color> stack{base};
  std::string current;
  // Closes the pending text in the colour on top of the stack, so it must run before each push or
  // pop. Neighbours of equal colour are joined into one span.
  auto flush = [&] {
    if (current.empty()) return;
    if (!spans.empty() && spans.back().color == stack.back()) {
      spans.back().text += current;
    } else {
      spans.push_back({current, stack.back()});
    }
    current.clear();
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      std::size_t close = text.find('>', i);
      if (close != std::string_view::npos) {
        std::string_view tag = text.substr(i + 1, close - i - 1);
        if (tag.starts_with("color=")) {
          std::string_view value = tag.substr(6);
          if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
              value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
          }
          std::optional<Color> c = ParseHexColor(value);
          if (!c) {
            if (auto it = kNames.find(value); it != kNames.end()) c = it->second;
          }
          if (c) {
            flush();
            // Only the base alpha is multiplied in, so a nested colour replaces the outer one
            // instead of blending with it.
            stack.push_back(*c * Color{1, 1, 1, base.a});
            i = close + 1;
            continue;
          }
        } else if (tag == "/color" && stack.size() > 1) {
          flush();
          stack.pop_back();
          i = close + 1;
          continue;
        }
      }
    }
    // Reached by plain characters and by a '<' whose tag was not taken; just that one character is
    // copied, so a real tag later in the text is still found.
    current.push_back(text[i]);
    ++i;
  }
  flush();
  return spans;
}

}  // namespace croptangle::engine
