// Text labels: Label draws plain text in its node colour; RichLabel understands colour tags
// "<color=#RRGGBB>...</color>" (also #RRGGBBAA and a few names). Both render only when their text, style or
// screen scale changes, so an idle frame costs one textured quad.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/font_library.h"
#include "engine/node.h"
#include "engine/text_renderer.h"
#include "engine/texture.h"

namespace croptangle::engine {

enum class VerticalAlign { Top, Middle, Bottom };

class Label : public Node {
 public:
  explicit Label(std::string name = {}, std::string text = {}, float fontSize = 48);

  void SetText(std::string text);
  const std::string& Text() const { return text_; }
  // Height of the font in design units.
  void SetFontSize(float size);
  float FontSize() const { return fontSize_; }
  void SetLanguage(TextLanguage language);
  TextLanguage Language() const { return language_; }
  void SetAlign(TextAlign horizontal, VerticalAlign vertical = VerticalAlign::Middle);
  // Wraps at the node's width.
  void SetWrap(bool wrap);
  void SetBold(bool bold);
  // An outline `width` design units thick in `color`.
  void SetOutline(float width, const Color& color);
  // Scales the text down (never up) when it is wider or taller than the node.
  void SetShrinkToFit(bool on) { shrinkToFit_ = on; }
  bool ShrinkToFit() const { return shrinkToFit_; }
  // The rendered text's size in design units (0 before the first draw or for empty text).
  Vec2 TextSize() const { return textSize_; }
  int LineCount() const { return lines_; }
  // Renders now (normally done at draw time); needs a live node.
  void Refresh(Renderer& r);

  void Draw(Renderer& r) override;

 protected:
  virtual std::vector<TextSpan> Spans() const;
  void MarkDirty() { dirty_ = true; }

 private:
  std::string text_;
  float fontSize_;
  TextLanguage language_ = TextLanguage::English;
  TextAlign align_ = TextAlign::Center;
  VerticalAlign valign_ = VerticalAlign::Middle;
  bool wrap_ = false;
  bool bold_ = false;
  float outline_ = 0;
  Color outlineColor_ = Color::Black();
  bool shrinkToFit_ = false;
  bool dirty_ = true;
  float renderedScale_ = 0;
  float renderedWidth_ = 0;
  std::uint64_t renderedGeneration_ = 0;  // the renderer's device generation the texture was made in
  TexturePtr texture_;
  Vec2 textSize_{0, 0};
  int lines_ = 0;
};

// Spans of a tagged text; unknown or malformed tags stay in the text as written.
std::vector<TextSpan> ParseRichText(std::string_view text, const Color& base = Color::White());

class RichLabel : public Label {
 public:
  using Label::Label;

 protected:
  std::vector<TextSpan> Spans() const override { return ParseRichText(Text()); }
};

}  // namespace croptangle::engine
