// Line-break opportunities by the Unicode rules with the Japanese and Korean tailoring, and the filling and
// evening out of wrapped lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/line_breaking.h"
#include "engine/text_renderer.h"

namespace croptangle::engine {
namespace {

// The text with "|" wherever a line may end inside it.
std::string Marked(const std::string& text, TextLanguage language) {
  const std::vector<char32_t> cps = DecodeUtf8(text);
  const std::vector<bool> after = LineBreaksAfter(cps, language);
  std::string out;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    AppendUtf8(cps[i], out);
    if (after[i] && i + 1 < cps.size()) out += '|';
  }
  return out;
}

TEST(LineBreakingTest, OpportunitiesFollowTheUnicodeRulesAndTheLanguage) {
  struct Case {
    const char* text;
    TextLanguage language;
    const char* marked;
  };
  const Case cases[] = {
      // Closing marks stay with the text before them, opening brackets with the text after them.
      {"失敗です。", TextLanguage::Japanese, "失|敗|で|す。"},
      {"続けますか？", TextLanguage::Japanese, "続|け|ま|す|か？"},
      {"「待って」ね", TextLanguage::Japanese, "「待っ|て」|ね"},
      // Strict Japanese: no line starts with a small kana or the long-vowel mark.
      {"ちょっとコーヒー", TextLanguage::Japanese, "ちょっ|と|コー|ヒー"},
      // Korean words stay whole; the break is at the space.
      {"코인이 부족해요.", TextLanguage::Korean, "코인이 |부족해요."},
      {"레벨 5부터 수확", TextLanguage::English, "레벨 |5부터 |수확"},
      {"Not enough coins.", TextLanguage::English, "Not |enough |coins."},
  };
  for (const Case& c : cases) EXPECT_EQ(Marked(c.text, c.language), c.marked) << c.text;
}

std::vector<FitToken> UnitTokens(const std::string& text, TextLanguage language) {
  const std::vector<char32_t> cps = DecodeUtf8(text);
  const std::vector<bool> after = LineBreaksAfter(cps, language);
  std::vector<FitToken> tokens;
  for (std::size_t i = 0; i < cps.size(); ++i) tokens.push_back({10, false, false, after[i]});
  return tokens;
}

std::vector<std::size_t> LineLengths(const std::vector<FitLine>& lines) {
  std::vector<std::size_t> out;
  for (const FitLine& l : lines) out.push_back(l.end - l.begin);
  return out;
}

TEST(LineBreakingTest, WrappedLinesAreEvenedOutAndNeverSplitAMarkFromItsText) {
  // 13 characters of width 10. In a line of 120 twelve would fit, but "。" may not start a line: the
  // break moves back before "す", and greedy filling leaves "す。" alone on the second line.
  const auto tokens = UnitTokens("トレイの7マスが失敗です。", TextLanguage::Japanese);
  ASSERT_EQ(tokens.size(), 13u);
  EXPECT_EQ(LineLengths(FitLines(tokens, 120, false)), (std::vector<std::size_t>{11, 2}));
  EXPECT_EQ(LineLengths(FitLines(tokens, 120, true)), (std::vector<std::size_t>{7, 6}));
  // One line stays one line, and hard line breaks stay where they are.
  EXPECT_EQ(FitLines(tokens, 200, true).size(), 1u);
  std::vector<FitToken> two = UnitTokens("ab", TextLanguage::English);
  two.insert(two.begin() + 1, FitToken{0, false, true, true});
  EXPECT_EQ(LineLengths(FitLines(two, 0, true)), (std::vector<std::size_t>{1, 1}));
}

// The unit tokens of a text with both kinds of break: preferred (phrases) and fallback (any opportunity).
std::vector<FitToken> PhraseTokens(const std::string& text) {
  const std::vector<char32_t> cps = DecodeUtf8(text);
  const std::vector<bool> any = LineBreaksAfter(cps, TextLanguage::Japanese);
  const std::vector<bool> phrase = PreferredLineBreaksAfter(cps, TextLanguage::Japanese);
  std::vector<FitToken> tokens;
  for (std::size_t i = 0; i < cps.size(); ++i) tokens.push_back({10, false, false, phrase[i], any[i]});
  return tokens;
}

std::string Lines(const std::string& text, float width) {
  const std::vector<char32_t> cps = DecodeUtf8(text);
  std::string out;
  for (const FitLine& l : FitLines(PhraseTokens(text), width, true)) {
    if (!out.empty()) out += '/';
    for (std::size_t i = l.begin; i < l.end; ++i) AppendUtf8(cps[i], out);
  }
  return out;
}

TEST(LineBreakingTest, JapaneseLinesBreakBetweenPhrasesAndInsideOneOnlyWhenItCannotFit) {
  struct Case {
    const char* text;
    float width;
    const char* lines;
  };
  const Case cases[] = {
      // Greedy character breaking gave "光っているタイルをタップ/してトレイに入れましょう。" and
      // "あと1つ！同じ絵が3/つそろうと消えます。".
      {"光っているタイルをタップしてトレイに入れましょう。", 200, "光っているタイルをタップして/トレイに入れましょう。"},
      {"あと1つ！同じ絵が3つそろうと消えます。", 150, "あと1つ！同じ絵が/3つそろうと消えます。"},
      {"光っているタイルをタップしてトレイに入れましょう。", 100, "光っているタイルを/タップしてトレイに/入れましょう。"},
      // The phrase model's slips are mended: a kanji keeps its kana, kana break after a particle, and
      // the prefix ご begins its phrase.
      {"作物をタップしてごほうびを見つけよう！", 100, "作物をタップして/ごほうびを/見つけよう！"},
      {"かごからごほうびを4個選びましょう。", 100, "かごからごほうびを/4個選びましょう。"},
      {"かごからごほうびを4個選びましょう。", 70, "かごから/ごほうびを4個/選びましょう。"},
      {"選び終わりました！「まとめて受け取る」をタップ！", 120, "選び終わりました！/「まとめて/受け取る」をタップ！"},
      // A phrase wider than the line breaks inside, by the character rules.
      {"クリアしました！", 50, "クリア/しました！"},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.text, c.width), c.lines) << c.text;
}

TEST(LineBreakingTest, AWrappedLineDropsTheSpaceItBrokeAt) {
  // "aaa bbb" in words of width 30 and a space of 10, wrapped at 50.
  const std::vector<FitToken> tokens = {{30, false, false, false}, {10, true, false, true}, {30, false, false, true}};
  const auto lines = FitLines(tokens, 50, true);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].end, 1u) << "the trailing space does not count";
  EXPECT_FLOAT_EQ(lines[0].width, 30);
  EXPECT_EQ(lines[1].begin, 2u);
}

}  // namespace
}  // namespace croptangle::engine
