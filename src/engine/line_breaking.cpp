// Line-break opportunities from libunibreak, tailored for Japanese and Korean, and the line filling.
#include "engine/line_breaking.h"

#include <linebreak.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace croptangle::engine {
namespace {

// The characters of the "conditional Japanese starter" class (small kana and the long-vowel mark), which
// strict Japanese line breaking keeps off the start of a line; libunibreak breaks before them.
bool IsConditionalJapaneseStarter(char32_t cp) {
  switch (cp) {
    case 0x3041: case 0x3043: case 0x3045: case 0x3047: case 0x3049: case 0x3063: case 0x3083:
    case 0x3085: case 0x3087: case 0x308E: case 0x3095: case 0x3096: case 0x30A1: case 0x30A3:
    case 0x30A5: case 0x30A7: case 0x30A9: case 0x30C3: case 0x30E3: case 0x30E5: case 0x30E7:
    case 0x30EE: case 0x30F5: case 0x30F6: case 0x30FC:
      return true;
    default:
      return (cp >= 0x31F0 && cp <= 0x31FF) || (cp >= 0xFF67 && cp <= 0xFF70);
  }
}

bool IsHangul(char32_t cp) {
  return (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3130 && cp <= 0x318F);
}

bool IsAsciiAlnum(char32_t cp) {
  return (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
}

// Two characters of one Korean word: Hangul beside Hangul, or beside a Latin letter or digit.
bool KeepsKoreanWordWhole(char32_t a, char32_t b) {
  return (IsHangul(a) && (IsHangul(b) || IsAsciiAlnum(b))) || (IsHangul(b) && IsAsciiAlnum(a));
}

const char* LanguageTag(TextLanguage language) {
  switch (language) {
    case TextLanguage::Japanese:
      return "ja";
    case TextLanguage::Korean:
      return "ko";
    case TextLanguage::English:
      break;
  }
  return "en";
}

}  // namespace

std::vector<bool> LineBreaksAfter(std::span<const char32_t> cps, TextLanguage language) {
  static std::once_flag once;
  std::call_once(once, [] { init_linebreak(); });
  std::vector<bool> out(cps.size(), false);
  if (cps.empty()) return out;
  std::vector<utf32_t> text(cps.begin(), cps.end());
  std::vector<char> brks(cps.size());
  set_linebreaks_utf32(text.data(), text.size(), LanguageTag(language), brks.data());
  for (std::size_t i = 0; i < cps.size(); ++i) {
    bool allowed = brks[i] == LINEBREAK_ALLOWBREAK || brks[i] == LINEBREAK_MUSTBREAK;
    if (allowed && i + 1 < cps.size()) {
      const char32_t next = cps[i + 1];
      if (language == TextLanguage::Japanese && IsConditionalJapaneseStarter(next)) allowed = false;
      // Korean words stay whole in every label (a Korean text may reach a label set for another language),
      // numbers included ("5부터").
      if (KeepsKoreanWordWhole(cps[i], next)) allowed = false;
    }
    out[i] = allowed;
  }
  out.back() = true;
  return out;
}

namespace {

bool IsHiragana(char32_t cp) {
  return cp >= 0x3041 && cp <= 0x309F;
}

bool IsHan(char32_t cp) {
  return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) || cp == 0x3005;
}

// Hiragana that end a phrase: the case particles and the te-form.
bool EndsPhrase(char32_t cp) {
  switch (cp) {
    case U'を': case U'は': case U'が': case U'に': case U'で': case U'と': case U'も': case U'へ':
    case U'の': case U'や': case U'て':
      return true;
    default:
      return false;
  }
}

// Mends the phrase model's slips in short game texts: a kanji keeps the kana that follow it ("見つけよう",
// not "見|つけよう"), a run of kana breaks only after a particle or te ("選びましょう", not "選びま|しょう"),
// the polite prefix ご/お begins its phrase ("して|ごほうび", not "してご|ほうび"), and a closing quote keeps
// the particle after it.
void TailorJapanesePhrases(std::span<const char32_t> cps, std::vector<bool>& phraseEnd) {
  for (std::size_t i = 0; i + 1 < cps.size(); ++i) {
    if (!phraseEnd[i]) continue;
    const char32_t a = cps[i], b = cps[i + 1];
    if (IsHan(a) && IsHiragana(b)) phraseEnd[i] = false;
    // A quoted name keeps the particle after it ("」を").
    if ((a == U'」' || a == U'』' || a == U'）') && IsHiragana(b)) phraseEnd[i] = false;
    if (IsHiragana(a) && IsHiragana(b) && !EndsPhrase(a)) phraseEnd[i] = false;
    if ((a == U'ご' || a == U'お') && (IsHiragana(b) || IsHan(b))) {
      phraseEnd[i] = false;
      if (i > 0 && (IsHiragana(cps[i - 1]) || IsHan(cps[i - 1]))) phraseEnd[i - 1] = true;
    }
  }
}

}  // namespace

std::vector<bool> PreferredLineBreaksAfter(std::span<const char32_t> cps, TextLanguage language) {
  std::vector<bool> out = LineBreaksAfter(cps, language);
  if (language != TextLanguage::Japanese || cps.empty()) return out;
  // One phrase-breaking iterator for the process; the game draws its texts on one thread.
  static std::unique_ptr<icu::BreakIterator> phrases = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createLineInstance(icu::Locale("ja", "", "", "lw=phrase"), status));
    return U_SUCCESS(status) ? std::move(it) : nullptr;
  }();
  if (!phrases) return out;
  icu::UnicodeString text;
  std::vector<std::size_t> indexOf;  // UTF-16 unit -> code point index
  for (std::size_t i = 0; i < cps.size(); ++i) {
    text.append(static_cast<UChar32>(cps[i]));
    while (indexOf.size() < static_cast<std::size_t>(text.length())) indexOf.push_back(i);
  }
  std::vector<bool> phraseEnd(cps.size(), false);
  phrases->setText(text);
  for (int32_t at = phrases->next(); at != icu::BreakIterator::DONE; at = phrases->next()) {
    if (at > 0 && static_cast<std::size_t>(at) <= indexOf.size()) phraseEnd[indexOf[at - 1]] = true;
  }
  TailorJapanesePhrases(cps, phraseEnd);
  for (std::size_t i = 0; i + 1 < cps.size(); ++i) {
    // A line's own end (a newline) always stays.
    if (out[i] && !phraseEnd[i] && cps[i] != '\n') out[i] = false;
  }
  return out;
}

namespace {

// `fallbacks` counts the lines that had to end at a fallback break.
std::vector<FitLine> Fill(std::span<const FitToken> tokens, float wrapWidth, std::size_t* wrapped,
                          std::size_t* fallbacks = nullptr) {
  std::vector<FitLine> lines(1);
  if (wrapped) *wrapped = 0;
  if (fallbacks) *fallbacks = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const FitToken& t = tokens[i];
    if (t.newline) {
      lines.back().end = i;
      lines.push_back({i + 1, i + 1, 0});
      continue;
    }
    FitLine& line = lines.back();
    if (wrapWidth > 0 && line.width > 0 && !t.space && line.width + t.width > wrapWidth) {
      // Break after the last token of this line that allows it (for a run without any, overflow).
      std::size_t at = i;
      while (at > line.begin && !tokens[at - 1].breakAfter) --at;
      if (at == line.begin) {
        at = i;
        while (at > line.begin && !tokens[at - 1].fallbackBreakAfter) --at;
        if (at > line.begin && fallbacks) ++*fallbacks;
      }
      if (at > line.begin) {
        line.end = at;
        lines.push_back({at, at, 0});
        if (wrapped) ++*wrapped;
        FitLine& next = lines.back();
        while (next.begin < i && tokens[next.begin].space) ++next.begin;  // the spaces it broke at
        for (std::size_t k = next.begin; k < i; ++k) next.width += tokens[k].width;
        next.end = i;
      }
    }
    FitLine& cur = lines.back();
    if (t.space && cur.width == 0 && cur.begin == i && lines.size() > 1 && !tokens[i - 1].newline) {
      cur.begin = i + 1;  // a wrapped line does not start with the space it broke at
      continue;
    }
    cur.width += t.width;
    cur.end = i + 1;
  }
  // Trailing spaces do not count towards a line's width (alignment stays true).
  for (FitLine& line : lines) {
    while (line.end > line.begin && tokens[line.end - 1].space) {
      line.width -= tokens[line.end - 1].width;
      --line.end;
    }
  }
  return lines;
}

}  // namespace

std::vector<FitLine> FitLines(std::span<const FitToken> tokens, float wrapWidth, bool balance) {
  std::size_t wrapped = 0, fallbacks = 0;
  std::vector<FitLine> lines = Fill(tokens, wrapWidth, &wrapped, &fallbacks);
  if (!balance || wrapWidth <= 0 || wrapped == 0) return lines;
  // The narrowest width that still gives as many lines: a binary search over the widths in between.
  float widest = 0;
  for (const FitLine& l : lines) widest = std::max(widest, l.width);
  float lo = 0, hi = std::min(wrapWidth, widest);
  std::vector<FitLine> best = lines;
  for (int step = 0; step < 12 && hi - lo > 1; ++step) {
    const float mid = (lo + hi) / 2;
    std::size_t trialFallbacks = 0;
    std::vector<FitLine> trial = Fill(tokens, mid, nullptr, &trialFallbacks);
    float trialWidest = 0;
    for (const FitLine& l : trial) trialWidest = std::max(trialWidest, l.width);
    // Evening out never splits a phrase that the full width kept whole.
    if (trial.size() == lines.size() && trialWidest <= mid + 0.5f && trialFallbacks <= fallbacks) {
      best = std::move(trial);
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return best;
}

}  // namespace croptangle::engine
