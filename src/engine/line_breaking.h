// Where a line of text may break, by the Unicode line-breaking rules, and how words fill wrapped lines.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "engine/font_library.h"

namespace croptangle::engine {

// breakAfter[i] is true when a line may end after cps[i] (so it is always true for the last one). The
// rules of Unicode line breaking (UAX #14, through libunibreak) keep closing marks, "。", "！" and "？"
// with the text before them and opening brackets with the text after them. Japanese is broken strictly:
// no line starts with a small kana or the long-vowel mark. Korean words (with the digits and Latin letters
// they hold) stay whole in any language, breaking at spaces.
std::vector<bool> LineBreaksAfter(std::span<const char32_t> cps, TextLanguage language);

// The breaks a line prefers, a subset of LineBreaksAfter: in Japanese only those between phrases (ICU's
// phrase-based line breaking, so that "タップして" or "3つ" is not split); in other languages all of them.
std::vector<bool> PreferredLineBreaksAfter(std::span<const char32_t> cps, TextLanguage language);

struct FitToken {
  float width = 0;
  bool space = false;
  bool newline = false;
  bool breakAfter = true;  // a line may end after this token
  // A line may end after this token too, but only when no `breakAfter` token fits on it (a Japanese phrase
  // wider than the line breaks inside it rather than overflowing).
  bool fallbackBreakAfter = false;
};

struct FitLine {
  std::size_t begin = 0, end = 0;  // tokens [begin, end)
  float width = 0;                 // without the spaces at its end
};

// Fills lines of at most `wrapWidth` (0: only the newline tokens break), breaking only after tokens that
// allow it; a token wider than a line overflows. A wrapped line does not start with the spaces it broke
// at. With `balance`, the lines of a wrapped text are evened out: the narrowest width that keeps the line
// count is used, so that no line is left with a single mark or syllable.
std::vector<FitLine> FitLines(std::span<const FitToken> tokens, float wrapWidth, bool balance);

}  // namespace croptangle::engine
