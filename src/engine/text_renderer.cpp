// TextRenderer: tokenising, line breaking and compositing of text runs.
#include "engine/text_renderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/line_breaking.h"

namespace croptangle::engine {
namespace {

// Ranges may be broad, because the tokeniser also asks the emoji font for the glyph before
// treating a character as emoji. Digits lie outside them, so a digit followed by U+20E3 stays in a
// text token.
bool IsEmojiCodepoint(char32_t cp) {
  return (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x2600 && cp <= 0x27BF) ||
         (cp >= 0x2B00 && cp <= 0x2BFF) || (cp >= 0x2300 && cp <= 0x23FF) || cp == 0x2122 || cp == 0x2139 ||
         (cp >= 0x2194 && cp <= 0x21AA);
}
// Joiners and modifiers that stay with the emoji before them.
bool IsEmojiJoiner(char32_t cp) {
  // The skin tones U+1F3FB to U+1F3FF also pass IsEmojiCodepoint: after an emoji they are taken
  // into its cluster here, and on their own they start a cluster.
  return cp == 0xFE0F || cp == 0x200D || cp == 0x20E3 || (cp >= 0x1F3FB && cp <= 0x1F3FF) ||
         (cp >= 0xE0020 && cp <= 0xE007F);
}
// The smallest piece handed to line fitting, always from one span so that it has one colour.
// `breakAfter` holds the preferred break opportunities and `fallbackBreakAfter` the permitted
// ones. A newline token keeps empty text and zero width.
struct Token {
  int span = 0;
  std::string text;
  bool emoji = false;
  bool space = false;
  bool newline = false;
  bool breakAfter = true;
  bool fallbackBreakAfter = true;
  float width = 0;
};

// Takes over `s` and frees it even when the conversion fails. Null passes through, so a TTF_Render
// call can be wrapped directly and only the result tested. BlendOver needs the fixed RGBA byte
// order this gives.
SurfacePtr ToRgba(SDL_Surface* s) {
  if (!s) return nullptr;
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(s);
  return SurfacePtr(converted);
}

}  // namespace

std::vector<char32_t> DecodeUtf8(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length: 0xE4 >> 4 is 0xE, so three bytes. A stray
    // continuation byte matches none and gives 0.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > text.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Strips the length bits from the lead byte; each continuation byte then adds six bits. E4 B8
    // AD goes 0x4, 0x138, 0x4E2D.
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Only the lead byte is given up, so a good character after it survives: C3 41 decodes to
    // U+FFFD and then 'A'.
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Works on raw bytes, four per pixel with alpha last. The loops cover only the overlap of both
// surfaces, so (x, y) may be negative: at x = -2 drawing starts in column 0 with source column 2.
void BlendOver(SDL_Surface* dst, SDL_Surface* src, int x, int y) {
  if (!dst || !src) return;
  int x0 = std::max(0, x), y0 = std::max(0, y);
  int x1 = std::min(dst->w, x + src->w), y1 = std::min(dst->h, y + src->h);
  for (int py = y0; py < y1; ++py) {
    auto* d = static_cast<std::uint8_t*>(dst->pixels) + py * dst->pitch + x0 * 4;
    auto* s = static_cast<const std::uint8_t*>(src->pixels) + (py - y) * src->pitch + (x0 - x) * 4;
    for (int px = x0; px < x1; ++px, d += 4, s += 4) {
      int sa = s[3];
      if (sa == 0) continue;
      int da = d[3];
      // An empty destination takes the source unchanged, so its meaningless colour does not bleed
      // into soft glyph edges.
      if (sa == 255 || da == 0) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = static_cast<std::uint8_t>(sa);
        continue;
      }
      // Colours are weighted by alpha and divided by the result's alpha, which cannot be zero here
      // since `sa` is above 0. With both alphas 128, 200 over 100 gives alpha 192 and colour 166.
      float fsa = sa / 255.0f, fda = da / 255.0f;
      float oa = fsa + fda * (1 - fsa);
      for (int k = 0; k < 3; ++k) {
        float v = (s[k] * fsa + d[k] * fda * (1 - fsa)) / oa;
        d[k] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
      }
      d[3] = static_cast<std::uint8_t>(std::lround(oa * 255));
    }
  }
}

RenderedText TextRenderer::Render(std::span<const TextSpan> spans, const TextOptions& options) {
  FontStyle style{options.bold, 0};
  TTF_Font* face = fonts_.Face(options.language, options.pixelSize, style);
  if (!face) return {};
  // If this face is missing, the text is still drawn, without its outline. Layout is measured with
  // the plain face; the outline only adds padding.
  TTF_Font* outlineFace =
      options.outline > 0 ? fonts_.Face(options.language, options.pixelSize, {options.bold, options.outline})
                          : nullptr;
  TTF_Font* emoji = fonts_.Emoji();
  const float emojiSize = std::round(TTF_FontHeight(face) * 0.92f);
  // Emoji are rendered at their font's own size and scaled to 92% of the text height: a text
  // height of 50 gives 46, and an emoji font height of 128 then gives a scale of about 0.36.
  const float emojiScale = emoji ? emojiSize / std::max(TTF_FontHeight(emoji), 1) : 1;

  // 1. Tokens: the text between two line-break opportunities of one span (a word, one CJK character with
  // the marks that stay with it), space runs, emoji clusters, line breaks.
  std::vector<char32_t> cps;
  // Runs parallel to `cps`. Breaks are found over all spans joined, so a change of colour inside a
  // word does not by itself count as a break opportunity.
  std::vector<int> spanOf;
  for (int si = 0; si < static_cast<int>(spans.size()); ++si) {
    for (char32_t cp : DecodeUtf8(spans[si].text)) {
      // Dropping it makes CR LF a single line break.
      if (cp == '\r') continue;
      cps.push_back(cp);
      spanOf.push_back(si);
    }
  }
  // Tokens end at every break opportunity; a line prefers to end at the preferred ones.
  const std::vector<bool> breakAfter = LineBreaksAfter(cps, options.language);
  const std::vector<bool> preferredAfter = PreferredLineBreaksAfter(cps, options.language);
  auto isSpace = [](char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; };
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < cps.size();) {
    char32_t cp = cps[i];
    Token t;
    t.span = spanOf[i];
    if (cp == '\n') {
      t.newline = true;
      ++i;
    } else if (isSpace(cp)) {
      t.space = true;
      while (i < cps.size() && isSpace(cps[i]) && spanOf[i] == t.span) {
        AppendUtf8(cps[i] == '\t' ? U' ' : cps[i], t.text);
        ++i;
      }
    } else if (emoji && IsEmojiCodepoint(cp) && TTF_GlyphIsProvided32(emoji, cp)) {
      t.emoji = true;
      AppendUtf8(cp, t.text);
      ++i;
      while (i < cps.size() && IsEmojiJoiner(cps[i])) {
        bool zwj = cps[i] == 0x200D;
        AppendUtf8(cps[i], t.text);
        ++i;
        // The character after a zero-width joiner belongs to the cluster whatever it is: U+1F468
        // U+200D U+1F469 becomes one token.
        if (zwj && i < cps.size()) AppendUtf8(cps[i++], t.text);
      }
    } else {
      while (i < cps.size()) {
        char32_t c = cps[i];
        if (c == '\n' || isSpace(c) || spanOf[i] != t.span) break;
        // Must stay the same test as the emoji branch above. If it stopped on a character that
        // branch had refused, this loop would take nothing and `i` would never advance.
        if (emoji && IsEmojiCodepoint(c) && TTF_GlyphIsProvided32(emoji, c)) break;
        AppendUtf8(c, t.text);
        ++i;
        if (breakAfter[i - 1]) break;
      }
    }
    // `i` is already past the token, so `i - 1` is its last code point, whose flags tell whether a
    // line may end here.
    t.breakAfter = i == 0 || preferredAfter[i - 1];
    t.fallbackBreakAfter = i == 0 || breakAfter[i - 1];
    if (!t.newline) {
      int w = 0, h = 0;
      if (t.emoji) {
        TTF_SizeUTF8(emoji, t.text.c_str(), &w, &h);
        t.width = std::round(w * emojiScale);
      } else if (t.space) {
        // A lone space has no ink, and its measured box is narrower than the room it takes in a line.
        int advance = 0;
        for (char32_t c : DecodeUtf8(t.text)) {
          int minx, maxx, miny, maxy, adv = 0;
          if (TTF_GlyphMetrics32(face, c, &minx, &maxx, &miny, &maxy, &adv) == 0) advance += adv;
        }
        t.width = static_cast<float>(advance);
      } else {
        TTF_SizeUTF8(face, t.text.c_str(), &w, &h);
        t.width = static_cast<float>(w);
      }
    }
    tokens.push_back(std::move(t));
  }

  // 2. Lines, evened out when the text wraps.
  std::vector<FitToken> fit;
  fit.reserve(tokens.size());
  for (const Token& t : tokens) fit.push_back({t.width, t.space, t.newline, t.breakAfter, t.fallbackBreakAfter});
  std::vector<FitLine> lines = FitLines(fit, options.wrapWidth, /*balance=*/true);
  // 3. Runs: consecutive text tokens of one span are rendered together (kerning stays right). A run is
  // measured whole: the sum of its tokens' widths can fall short of the rendered run and cut its last glyph.
  struct Run {
    std::size_t begin = 0, end = 0;
    bool emoji = false;
    std::string text;
    float width = 0;
  };
  std::vector<std::vector<Run>> lineRuns(lines.size());
  for (std::size_t li = 0; li < lines.size(); ++li) {
    FitLine& line = lines[li];
    // Replaces the fitter's width with the sum of the run widths, so that alignment and surface
    // size agree with what is drawn.
    line.width = 0;
    std::size_t i = line.begin;
    while (i < line.end) {
      Run run;
      run.begin = i;
      if (tokens[i].emoji) {
        run.emoji = true;
        run.text = tokens[i].text;
        run.width = tokens[i].width;
        run.end = ++i;
      } else {
        std::size_t j = i;
        // Spaces join the run of their span; a newline token would add nothing, its text being
        // empty.
        while (j < line.end && !tokens[j].emoji && tokens[j].span == tokens[i].span)
          run.text += tokens[j++].text;
        int w = 0, h = 0;
        TTF_SizeUTF8(face, run.text.c_str(), &w, &h);
        run.width = static_cast<float>(w);
        run.end = i = j;
      }
      line.width += run.width;
      lineRuns[li].push_back(std::move(run));
    }
  }
  float maxWidth = 0;
  for (const FitLine& line : lines) maxWidth = std::max(maxWidth, line.width);
  // Covers empty text and text of line breaks only. It also keeps `lines.size() - 1` below from
  // wrapping around when there are no lines.
  if (maxWidth <= 0) return {};

  const int pad = options.outline;
  const float lineHeight = std::round(TTF_FontLineSkip(face) * options.lineSpacing);
  // The last line counts with its full font height, not the line step, so tight spacing does not
  // cut it. Three lines with step 40, font height 38 and outline 2 make 80 + 38 + 4 = 122.
  const int height = static_cast<int>(lineHeight * (lines.size() - 1) + TTF_FontHeight(face)) + 2 * pad;
  const int width = static_cast<int>(std::ceil(maxWidth)) + 2 * pad;
  SurfacePtr out = MakeRgbaSurface(width, height);
  if (!out) return {};

  for (std::size_t li = 0; li < lines.size(); ++li) {
    const FitLine& line = lines[li];
    float x = pad;
    // Rounded so that glyphs start on whole pixels: a line of 50 in a width of 101 moves by 26.
    if (options.align == TextAlign::Center) x += std::round((maxWidth - line.width) / 2);
    if (options.align == TextAlign::Right) x += maxWidth - line.width;
    const int y = pad + static_cast<int>(lineHeight * li);
    for (const Run& run : lineRuns[li]) {
      const Color& c = spans[tokens[run.begin].span].color;
      if (run.emoji) {
        SDL_Color white{255, 255, 255, 255};
        SurfacePtr glyph = ToRgba(TTF_RenderUTF8_Blended(emoji, run.text.c_str(), white));
        if (glyph) {
          int gw = std::max(1, static_cast<int>(std::round(glyph->w * emojiScale)));
          int gh = std::max(1, static_cast<int>(std::round(glyph->h * emojiScale)));
          SurfacePtr scaled = MakeRgbaSurface(gw, gh);
          if (scaled) {
            SDL_SoftStretchLinear(glyph.get(), nullptr, scaled.get(), nullptr);
            // Emoji keep their own colours; only the span's alpha applies.
            if (c.a < 1) SDL_SetSurfaceAlphaMod(scaled.get(), c.A8());
            int gy = y + (TTF_FontHeight(face) - gh) / 2;
            BlendOver(out.get(), scaled.get(), static_cast<int>(x), gy);
          }
        }
        // Advances even when the glyph could not be drawn, so later runs keep their measured
        // places.
        x += run.width;
        continue;
      }
      if (outlineFace) {
        const Color& oc = options.outlineColor;
        // The outline's alpha is multiplied by the text's, so both fade together: 200 at half
        // alpha becomes 100.
        SDL_Color sc{oc.R8(), oc.G8(), oc.B8(), static_cast<std::uint8_t>(oc.A8() * c.a)};
        SurfacePtr o = ToRgba(TTF_RenderUTF8_Blended(outlineFace, run.text.c_str(), sc));
        // The outlined glyphs extend `pad` pixels further on each side, so they start that much
        // earlier to sit around the fill, which is drawn over them next.
        if (o) BlendOver(out.get(), o.get(), static_cast<int>(x) - pad, y - pad);
      }
      SDL_Color sc{c.R8(), c.G8(), c.B8(), c.A8()};
      SurfacePtr s = ToRgba(TTF_RenderUTF8_Blended(face, run.text.c_str(), sc));
      if (s) BlendOver(out.get(), s.get(), static_cast<int>(x), y);
      x += run.width;
    }
  }
  // Counts only texts that produced a surface; the early returns above leave it alone.
  ++renderCount_;
  return {std::move(out), static_cast<int>(lines.size())};
}

}  // namespace croptangle::engine
