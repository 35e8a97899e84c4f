// The lobby's shop, package, settings, cloud-save and missions popups in Korean and Japanese: every text on
// them comes from the table in that language (no English word but the game's name and the English
// language button's own name), and no text runs out of its box.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "engine/label.h"
#include "shell/services/popup.h"
#include "shell/services/popup_manager.h"
#include "shell/services/popup_shop.h"
#include "support/headless_app.h"

namespace croptangle::shell {
namespace {

class PopupTextsTest : public testing::HeadlessAppTest,
                       public ::testing::WithParamInterface<design_data::Language> {
 protected:
  design_data::Language StartLanguage() const override { return GetParam(); }
  // A saved-games folder of its own, so that the options offer the cloud save.
  void PrepareSession() override {
    session->SetCloudSaveFolder(std::filesystem::path(::testing::TempDir()) /
                                ("popup_texts_cloud_" + std::to_string(static_cast<int>(GetParam()))));
  }
  // The built-in tables with the daily missions switched on.
  std::string TableText() const override {
    std::string text = testing::BuiltInTableText();
    const std::string options = "\"specOption\": [";
    const std::size_t at = text.find(options);
    if (at != std::string::npos) {
      text.insert(at + options.size(),
                  "\n  {\"id\": 99990, \"option_id\": \"MISSION_ENABLE\", \"value\": \"1\"},");
    }
    return text;
  }

  // The drawn labels of the popup on top.
  std::vector<const engine::Label*> TopPopupLabels() {
    std::vector<const engine::Label*> out;
    Popup* top = app->Get().popups.GetCurrentPopup();
    if (top) Collect(top->Layer().Content(), out);
    return out;
  }
  static void Collect(const engine::Node& node, std::vector<const engine::Label*>& out) {
    if (!node.ActiveSelf()) return;
    if (const auto* label = dynamic_cast<const engine::Label*>(&node); label && !label->Text().empty())
      out.push_back(label);
    for (const auto& child : node.Children()) Collect(*child, out);
  }
  // Words of Latin letters other than the game's name and the English button's own name; identifiers
  // (a device's id) are not words.
  static std::vector<std::string> EnglishWords(std::string text) {
    static const std::regex id("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    static const std::regex word("[A-Za-z]{2,}");
    text = std::regex_replace(text, id, "");
    std::vector<std::string> words;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it) {
      if (it->str() != "Croptangle" && text != "English") words.push_back(it->str());
    }
    return words;
  }
};

TEST_P(PopupTextsTest, LobbyPopupsSpeakTheLanguageAndKeepTheirTextsInside) {
  StartPackageBtn::ResetOfferState();
  session->Player().SetMaxStage(13);
  app->StartFirstLoad(*session);
  ASSERT_TRUE(ReachScene(E_SCENE::Lobby));
  Frames(30);
  PopupManager& popups = app->Get().popups;
  popups.CloseAllPopup(true, false);  // the starter package offered itself: it is opened below again
  const std::vector<E_Popup> kinds = {E_Popup::PopupShop,        E_Popup::PopupStartPackage,
                                      E_Popup::PopupCoinPackage, E_Popup::PopupLobbyOption,
                                      E_Popup::PopupGameData,    E_Popup::PopupMission};
  for (E_Popup kind : kinds) {
    SCOPED_TRACE(std::string(PopupName(kind)));
    ASSERT_TRUE(popups.HasTemplate(kind));
    ASSERT_NE(popups.Open(kind), nullptr);
    Frames(20);  // grown in, its texts drawn
    const auto labels = TopPopupLabels();
    EXPECT_GT(labels.size(), 2u);
    for (const engine::Label* label : labels) {
      EXPECT_TRUE(EnglishWords(label->Text()).empty()) << label->Name() << ": \"" << label->Text() << "\"";
      // A label that neither wraps nor shrinks draws its text at full size: it must fit its box.
      if (label->Size().x > 0 && !label->ShrinkToFit()) {
        EXPECT_LE(label->TextSize().x, label->Size().x + 1)
            << label->Name() << " overflows: \"" << label->Text() << "\"";
      }
    }
    popups.CloseAllPopup(true, false);
    Frames(2);
  }
}

INSTANTIATE_TEST_SUITE_P(KoreanAndJapanese, PopupTextsTest,
                         ::testing::Values(design_data::Language::kr, design_data::Language::ja),
                         [](const auto& info) { return info.param == design_data::Language::kr ? "kr" : "ja"; });

}  // namespace
}  // namespace croptangle::shell
