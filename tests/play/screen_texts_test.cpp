// In Korean and Japanese the play screen, its praise words, its clear popup and the first tutorial show the
// built-in table's texts: no English word is left on screen except the game's name.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "design_data/spec_data_json.h"
#include "play/play_fixture.h"

namespace croptangle::play {
namespace {

using testing::PlayFixture;

// Every text of the labels under `node` that is drawn (the node and its parents active).
void CollectTexts(const engine::Node& node, std::vector<std::string>& out) {
  if (!node.ActiveSelf()) return;
  if (const auto* label = dynamic_cast<const engine::Label*>(&node)) {
    if (!label->Text().empty()) out.push_back(label->Text());
  }
  for (const auto& child : node.Children()) CollectTexts(*child, out);
}

// The words of Latin letters in `text` other than the game's name and the pause button's bars.
std::vector<std::string> EnglishWords(const std::string& text) {
  static const std::regex word("[A-Za-z]{2,}");
  std::vector<std::string> words;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
    if (it->str() != "Croptangle" && text != "II") words.push_back(it->str());
  }
  return words;
}

class ScreenTextsTest : public PlayFixture, public ::testing::WithParamInterface<design_data::Language> {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    std::ifstream in(std::string(CROPTANGLE_ASSETS_DIR) + "/spec_data.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto spec = design_data::ParseSpecDataJson(text.str());
    ASSERT_TRUE(spec) << spec.error();
    texts.InitLocalizing(spec.value().specLocalize);
    texts.SetLanguage(GetParam());
    texts_ = &texts;
    popups_.Services().texts = &texts;
  }
  void ExpectNoEnglish(const char* when) {
    std::vector<std::string> shown;
    CollectTexts(engine_.Root(), shown);
    ASSERT_FALSE(shown.empty());
    for (const auto& t : shown) EXPECT_TRUE(EnglishWords(t).empty()) << when << ": \"" << t << "\"";
  }
  design_data::LocalizingStringManager texts;
};

TEST_P(ScreenTextsTest, PlayScreenPraiseAndClearPopupShowNoEnglish) {
  // Gold group 1 (x 0, 2, 4) beside group 2 (x 6, 8, 10): taking a gold tile shows a praise word.
  auto& game = Open("1|1|0,1|1,1|1:0:0:1,1:2:0:1,1:4:0:1,1:6:0:2,1:8:0:2,1:10:0:2", 3);
  EXPECT_EQ(game.Title(), texts.GetLangValueParam("UI_Common_Level_Format", 3));
  TapTile(puzzle::TilePos(1, 0, 0, 0));
  Step(5);
  ExpectNoEnglish("with a praise word");
  for (int x : {2, 4, 6, 8, 10}) TapTile(puzzle::TilePos(1, x, 0, 0));
  Seconds(2.5);
  ASSERT_EQ(Top(), shell::E_Popup::PopupInGameClear);
  Seconds(0.5);
  ExpectNoEnglish("with the clear popup");
}

TEST_P(ScreenTextsTest, TheFirstGameTutorialSaysWhatToDoInTheLanguage) {
  Open("1|-1|0|1|1:9:7:1,1:13:7:1,1:17:7:1", 1);
  ASSERT_EQ(Top(), shell::E_Popup::PopupResponsiveTutorial);
  auto* guided = dynamic_cast<PopupResponsiveTutorial*>(popups_.GetCurrentPopup());
  Seconds(0.3);
  ASSERT_TRUE(guided->MessagePanel().ActiveInHierarchy());
  EXPECT_EQ(guided->MessageText().Text(), texts.GetLangValue("Tutorial_FirstGame_1"));
  ExpectNoEnglish("with the first tutorial step");
}

INSTANTIATE_TEST_SUITE_P(KoreanAndJapanese, ScreenTextsTest,
                         ::testing::Values(design_data::Language::kr, design_data::Language::ja),
                         [](const auto& info) { return std::string(design_data::LanguageCode(info.param)); });

}  // namespace
}  // namespace croptangle::play
