// Texts by key: the index, language and column choice, missing keys, parameters, fonts and labels.
#include <gtest/gtest.h>

#include <map>

#include "design_data/localizing_string_manager.h"

namespace croptangle::design_data {
namespace {

// Checks how a text is found by key and language, how a parameter is put into it, how the language
// is chosen from the locale, and what a label receives. Rows is the shared table, with an id, a
// key and the Korean, English, Japanese and Spanish texts; one key appears twice and one row has
// only Korean. A manager is made for a language and must be given the rows before keys can be
// found. RecordingLabel then shows which calls reached a label and in what order.
std::vector<SpecLocalize> Rows() {
  return {{1, "Popup_Ask_Load", "불러올까요?", "Load the game?", "ロードしますか?", "¿Cargar?"},
          {2, "Popup_Ask_Load", "두번째", "second", "二番目", "segundo"},
          {3, "Level_Title", "레벨 {0}", "Level {0}", "レベル{0}", "Nivel {0}"},
          {4, "Only_Korean", "한국어", "", "", ""}};
}

TEST(LocalizingStringManagerTest, PicksTheColumnOfTheLanguageAndTheFirstRowOfAKey) {
  struct Case {
    Language language;
    const char* text;
  };
  // Spanish gets the English text although its own column is filled. The second row with the same
  // key never shows up in any language.
  for (auto c : {Case{Language::kr, "불러올까요?"}, Case{Language::en, "Load the game?"},
                 Case{Language::ja, "ロードしますか?"}, Case{Language::es, "Load the game?"}}) {
    LocalizingStringManager texts(c.language);
    texts.InitLocalizing(Rows());
    EXPECT_EQ(texts.GetLangValue("Popup_Ask_Load"), c.text) << LanguageCode(c.language);
  }
}

TEST(LocalizingStringManagerTest, MissingKeysShowTheKeyAndEmptyCellsStayEmpty) {
  LocalizingStringManager texts(Language::en);
  EXPECT_EQ(texts.GetLangValue("Popup_Ask_Load"), "Key : Popup_Ask_Load");  // before any index
  texts.InitLocalizing(Rows());
  EXPECT_EQ(texts.GetLangValue("No_Such_Key"), "Key : No_Such_Key");
  // A key that exists with an empty cell gives an empty text: neither the Korean column nor the
  // "Key : " marker steps in.
  EXPECT_EQ(texts.GetLangValue("Only_Korean"), "");
  EXPECT_TRUE(texts.HasKey("Only_Korean"));
  // For a missing key the marker comes back as it is and the parameter is dropped.
  EXPECT_EQ(texts.GetLangValueParam("No_Such_Key", "5"), "Key : No_Such_Key");
}

TEST(LocalizingStringManagerTest, RefreshReplacesTheIndex) {
  LocalizingStringManager texts(Language::en);
  texts.InitLocalizing(Rows());
  // The new rows replace the old index instead of being merged into it, so keys only the old rows
  // had are gone afterwards.
  texts.RefreshLocalizingData({{1, "Level_Title", "", "Stage {0}", "", ""}});
  // The parameter may be a number as well as a string; 12 turns "Stage {0}" into "Stage 12".
  EXPECT_EQ(texts.GetLangValueParam("Level_Title", 12), "Stage 12");
  EXPECT_FALSE(texts.HasKey("Popup_Ask_Load"));
}

TEST(FormatTextParamTest, ReplacesPlaceholderZero) {
  struct Case {
    const char* format;
    const char* out;
  };
  // Doubled braces give a literal brace, so "{{0}} is {0}" becomes "{0} is 7". A format after the
  // colon has no effect on a text parameter. Placeholders other than 0 and an unclosed brace are
  // left as written, without an error.
  for (auto c : {Case{"Level {0}", "Level 7"}, Case{"{0}/{0}", "7/7"}, Case{"{{0}} is {0}", "{0} is 7"},
                 Case{"{0:#,0} coins", "7 coins"}, Case{"{1} and {0}", "{1} and 7"},
                 Case{"no param", "no param"}, Case{"open {0", "open {0"}, Case{"", ""}}) {
    EXPECT_EQ(FormatTextParam(c.format, "7"), c.out) << c.format;
  }
}

TEST(LanguageTest, LocaleChoiceFollowsLcAllLcMessagesLang) {
  struct Case {
    std::map<std::string, std::string> env;
    Language language;
  };
  // The language part is compared whole and without regard to case: KO is Korean, but jam isn't
  // taken for ja. Languages without a column of their own, and the plain C locale, end up as
  // English.
  for (const auto& c : {Case{{{"LANG", "ko_KR.UTF-8"}}, Language::kr},
                        Case{{{"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "ko_KR.UTF-8"}}, Language::ja},
                        Case{{{"LC_ALL", ""}, {"LC_MESSAGES", "es_ES"}, {"LANG", "ko_KR"}}, Language::es},
                        Case{{{"LANG", "fr_FR.UTF-8"}}, Language::en}, Case{{{"LANG", "C"}}, Language::en},
                        Case{{{"LANG", "KO"}}, Language::kr}, Case{{{"LANG", "jam_JM"}}, Language::en},
                        Case{{}, Language::en}}) {
    // The lookup is passed in as a function, so the cases don't have to change the environment of
    // the test process.
    auto language = DetectSystemLanguage([&](const char* name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    });
    // The last case has an empty map, and begin() must not be dereferenced there.
    EXPECT_EQ(language, c.language) << (c.env.empty() ? "" : c.env.begin()->second);
  }
  EXPECT_EQ(ParseLanguageCode("kr"), Language::kr);
  EXPECT_EQ(ParseLanguageCode("ja"), Language::ja);
  EXPECT_EQ(ParseLanguageCode("en"), Language::en);
  // An unknown code gives no value instead of English, which leaves the choice of a fallback to
  // the caller. Korean is kr here, while locale names use ko.
  EXPECT_EQ(ParseLanguageCode("de"), std::nullopt);
}

TEST(LanguageTest, FontByLanguage) {
  EXPECT_EQ(FontFor(Language::ja), FontKind::Japanese);
  EXPECT_EQ(FontFor(Language::kr), FontKind::Korean);
  EXPECT_EQ(FontFor(Language::en), FontKind::Default);
  EXPECT_EQ(FontFor(Language::es), FontKind::Default);
}

// Puts both kinds of call into one list, so a test can check that the font came before the text,
// which two separate fields couldn't show.
class RecordingLabel : public LocalizedLabel {
 public:
  void SetFont(FontKind font) override { calls.push_back("font:" + std::to_string(static_cast<int>(font))); }
  void SetText(std::string_view text) override { calls.push_back("text:" + std::string(text)); }
  std::vector<std::string> calls;
};

TEST(LocalizingStringManagerTest, LabelsGetTheFontFirstAndRichLabelsOnlyText) {
  LocalizingStringManager texts(Language::kr);
  texts.InitLocalizing(Rows());
  // Builds the expected entry from the enum, so the test doesn't depend on the number behind
  // FontKind::Korean.
  const std::string korean = "font:" + std::to_string(static_cast<int>(FontKind::Korean));

  RecordingLabel plain;
  texts.SetLangValue(plain, "Popup_Ask_Load");
  EXPECT_EQ(plain.calls, (std::vector<std::string>{korean, "text:불러올까요?"}));

  RecordingLabel param;
  texts.SetLangValueParam(param, "Level_Title", "3");
  EXPECT_EQ(param.calls, (std::vector<std::string>{korean, "text:레벨 3"}));

  RecordingLabel rich;
  // A rich label keeps its own font. FillLabel takes no parameter, so {0} stays in the text.
  texts.FillLabel(rich, "Level_Title", /*rich=*/true);
  EXPECT_EQ(rich.calls, (std::vector<std::string>{"text:레벨 {0}"}));

  RecordingLabel designed;
  texts.FillLabel(designed, "");
  EXPECT_TRUE(designed.calls.empty());

  // Changing the language affects what is set from here on. SetTextString takes a finished text
  // without looking up a key, yet still sets the font of the current language first.
  texts.SetLanguage(Language::ja);
  RecordingLabel ready;
  texts.SetTextString(ready, "12:00");
  EXPECT_EQ(ready.calls, (std::vector<std::string>{
                             "font:" + std::to_string(static_cast<int>(FontKind::Japanese)), "text:12:00"}));
}

}  // namespace
}  // namespace croptangle::design_data
