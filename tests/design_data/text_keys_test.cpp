// Every literal text key used in src/ must have its Korean, English and Japanese texts in the built-in table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "design_data/spec_data_json.h"
#include "design_data/text_key_scan.h"

namespace croptangle::design_data {
namespace {

namespace fs = std::filesystem;
using testing::FindTextKeys;
using testing::StripComments;

// Button_Ok shows that a literal inside the label argument is passed over. Inside_A_String is not
// found because a backslash stands between the bracket and the quote, Reward_ is dropped because a
// plus follows it, and SetText is no match because Text does not start a word there. After_Raw
// survives only if the slashes in the raw string before it are not taken for a comment.
TEST(TextKeyScanTest, FindsLiteralKeysAtEveryCallFormAndIgnoresComments) {
  const std::string source = R"src(
    auto a = texts.GetLangValue("Popup_Title");
    auto b = texts.GetLangValueParam( "Level_{0}_Label" , level);
    texts.SetLangValue(*view->Label("x"), "Button_Ok");
    texts.SetLangValueParam(label, "Coins_Count", std::to_string(n));
    constexpr auto kNotice = TextKey("Popup_Notice_Not_Enough_Coin");
    // texts.GetLangValue("Commented_Out");
    /* TextKey("Block_Comment") */
    auto s = "GetLangValue(\"Inside_A_String\")";
    auto r = R"raw(// not a comment)raw"; auto c = texts.GetLangValue("After_Raw");
    auto dynamic = texts.GetLangValue(key);
    texts.FillLabel(label, "Self_Filled");
    titleKey = "Popup_Frame_Title";
    frame.AddButton("UI_Common_OK", ButtonTone::Primary, close);
    frame.BindText(*fee, "Popup_Fee");
    label->SetText(Text("Popup_Body"));
    label->SetText(Text("Reward_" + name));
    label->SetText(SetText("Not_A_Key"));
  )src";
  std::vector<std::string> keys;
  for (const auto& use : FindTextKeys(StripComments(source), "f.cpp")) keys.push_back(use.key);
  // Uses come grouped by call form rather than in source order, so they are sorted before
  // comparing.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"After_Raw", "Button_Ok", "Coins_Count", "Level_{0}_Label",
                                            "Popup_Body", "Popup_Fee", "Popup_Frame_Title",
                                            "Popup_Notice_Not_Enough_Coin", "Popup_Title", "Self_Filled",
                                            "UI_Common_OK"}));
  EXPECT_EQ(FindTextKeys("\n\nGetLangValue(\"K\")", "g.h")[0].where, "g.h:3");
}

// Only the languages that are checked; Spanish texts are not carried over, so a missing one is not
// reported.
struct TextRow {
  std::string kr, en, ja;
};

// The text table of the built-in file, or of the content folder's text list while the built-in file does
// not exist yet. The first row of a key counts, as in the game.
std::optional<std::map<std::string, TextRow>> LoadTextTable(const fs::path& sourceDir, std::string& from) {
  std::vector<SpecLocalize> rows;
  fs::path builtIn = sourceDir / "assets" / "spec_data.json";
  fs::path content = sourceDir / "assets" / "content" / "localize.json";
  auto readAll = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // The built-in file wins whenever it exists. If it can't be parsed, the test fails rather than
  // falling back to the content folder.
  if (fs::exists(builtIn)) {
    from = builtIn.string();
    auto set = ParseSpecDataJson(readAll(builtIn));
    if (!set) {
      ADD_FAILURE() << from << ": " << set.error();
      return std::nullopt;
    }
    rows = set.value().specLocalize;
  } else if (fs::exists(content)) {
    from = content.string();
    // With exceptions turned off, broken JSON gives a discarded value instead of a throw, and the
    // failure message below tells that case from records of the wrong shape.
    auto json = nlohmann::json::parse(readAll(content), nullptr, false);
    auto parsed = RecordsFromJson<SpecLocalize>(json, "localize");
    if (!parsed) {
      ADD_FAILURE() << from << ": " << (json.is_discarded() ? std::string("not valid JSON") : parsed.error());
      return std::nullopt;
    }
    rows = std::move(parsed).value();
  } else {
    // No file is not a failure here. The caller decides what it means, and `from` stays untouched.
    return std::nullopt;
  }
  std::map<std::string, TextRow> table;
  // try_emplace leaves an existing entry alone, which is what makes the first row of a key count.
  for (const auto& r : rows) table.try_emplace(r.key, TextRow{r.kr, r.en, r.ja});
  return table;
}

// keysInUse counts places, not distinct keys: a key used in two files counts twice, and is
// reported twice if it is missing.
struct KeyCheck {
  bool haveTable = false;
  std::size_t keysInUse = 0;
  std::vector<std::string> problems;
};

// Every literal key under sourceDir/src against the text table of sourceDir/assets.
KeyCheck CheckTextKeys(const fs::path& sourceDir) {
  KeyCheck check;
  auto uses = testing::ScanSourceTree(sourceDir / "src");
  check.keysInUse = uses.size();
  std::string from;
  auto table = LoadTextTable(sourceDir, from);
  check.haveTable = table.has_value();
  // Without a table each use becomes a problem, so a source tree that uses keys can't pass by
  // having no texts.
  if (!table) {
    for (const auto& use : uses)
      check.problems.push_back(use.where + ": \"" + use.key + "\" but no text table");
    return check;
  }
  for (const auto& use : uses) {
    auto it = table->find(use.key);
    if (it == table->end()) {
      check.problems.push_back(use.where + ": \"" + use.key + "\" is not in " + from);
      continue;
    }
    // Each language is checked separately, so one use can add up to three problems.
    for (auto [lang, text] :
         {std::pair{"kr", &it->second.kr}, {"en", &it->second.en}, {"ja", &it->second.ja}}) {
      if (text->empty())
        check.problems.push_back(use.where + ": \"" + use.key + "\" has no " + lang + " text");
    }
  }
  return check;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST(TextKeysTest, TheCheckReportsMissingKeysAndMissingLanguages) {
  // The process id keeps runs at the same time apart, and the removal clears what an earlier run
  // with the same id may have left.
  fs::path root = fs::temp_directory_path() / ("croptangle_text_keys_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "src" / "lobby");
  fs::create_directories(root / "assets" / "content");
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the check reads it.
  std::ofstream(root / "src" / "lobby" / "view.cpp")
      << "void F(T& t) {\n  t.GetLangValue(\"Has_All\");\n  t.GetLangValue(\"No_Japanese\");\n"
         "  t.GetLangValueParam(\"Missing\", 3);\n}\n";
  std::ofstream(root / "assets" / "content" / "localize.json")
      << R"([{"id":1,"key":"Has_All","kr":"가","en":"a","ja":"あ","es":"a"},
             {"id":2,"key":"No_Japanese","kr":"나","en":"b","ja":"","es":"b"}])";

  KeyCheck fromContent = CheckTextKeys(root);
  // All three calls count as uses, but only two are problems: No_Japanese has an empty ja text and
  // Missing has no row.
  EXPECT_EQ(fromContent.keysInUse, 3u);
  ASSERT_EQ(fromContent.problems.size(), 2u) << Joined(fromContent.problems);
  EXPECT_NE(fromContent.problems[0].find("lobby/view.cpp:3: \"No_Japanese\" has no ja text"),
            std::string::npos);
  EXPECT_NE(fromContent.problems[1].find("lobby/view.cpp:4: \"Missing\" is not in"), std::string::npos);

  // Once the built-in file exists it is the table that counts.
  std::ofstream(root / "assets" / "spec_data.json")
      << R"({"specLocalize":[{"key":"Has_All","kr":"가","en":"a","ja":"あ"},
                             {"key":"No_Japanese","kr":"나","en":"b","ja":"い"},
                             {"key":"Missing","kr":"다","en":"c","ja":"う"}]})";
  // The content list still lacks Missing and the Japanese text, so an empty problem list shows
  // that it was no longer read.
  EXPECT_TRUE(CheckTextKeys(root).problems.empty()) << Joined(CheckTextKeys(root).problems);
  fs::remove_all(root);
}

TEST(TextKeysTest, EveryKeyUsedInTheSourcesHasTextsInKrEnJa) {
  // The source tree from the environment, else from where the build placed the assets.
  const char* dir = std::getenv("CROPTANGLE_SOURCE_DIR");
  // An empty variable counts as unset. The fallback takes the folder that holds the assets, where
  // src is expected as well.
  fs::path sourceDir = dir && *dir ? fs::path(dir) : fs::path(CROPTANGLE_ASSETS_DIR).parent_path();
  ASSERT_TRUE(fs::is_directory(sourceDir / "src")) << sourceDir << " is not the source tree";
  KeyCheck check = CheckTextKeys(sourceDir);
  // Skips only when there is neither a table nor a use. As soon as a key is used, a missing table
  // fails the test.
  if (!check.haveTable && check.keysInUse == 0) GTEST_SKIP() << "no text table and no text key in use yet";
  EXPECT_TRUE(check.problems.empty()) << Joined(check.problems);
}

}  // namespace
}  // namespace croptangle::design_data
