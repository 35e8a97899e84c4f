// Popups on screen over a headless engine: canvases at the stack's sorting orders, the back block dimming
// and catching taps, the frame's buttons answering taps, the back key, toasts, the options popup, and the
// title through the first-load sequence to level 1 or the lobby.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "lobby/currency_ui.h"
#include "shell/services/canvas_popup_layer.h"
#include "shell/services/popup_ask.h"
#include "shell/services/popup_lobby_option.h"
#include "shell/services/popup_notice.h"
#include "shell/services/popup_shop.h"
#include "support/headless_app.h"

namespace croptangle::shell {
namespace {

class PopupViewTest : public testing::HeadlessAppTest {
 protected:
  SDL_Color PixelAt(float x, float y) {
    engine::SurfacePtr s = engine->ReadFrame();
    const int px = static_cast<int>(x * engine->PixelsPerUnit());
    const int py = static_cast<int>(y * engine->PixelsPerUnit());
    auto* p = static_cast<std::uint8_t*>(s->pixels) + py * s->pitch + px * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  // The first node of type T anywhere below `n`.
  template <typename T>
  static T* FindOfType(const engine::Node& n) {
    for (const auto& c : n.Children()) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
      if (T* t = FindOfType<T>(*c)) return t;
    }
    return nullptr;
  }
  static int Brightness(SDL_Color c) { return c.r + c.g + c.b; }
  // The centre of a node in design units.
  static engine::Vec2 Centre(const engine::Node& n) {
    return n.LocalToWorld({n.Size().x / 2, n.Size().y / 2});
  }
  // Writes the frame when CROPTANGLE_SHOT_DIR is set (for looking at the popups by eye).
  void Shot(const char* name) {
    if (const char* dir = std::getenv("CROPTANGLE_SHOT_DIR")) {
      (void)engine->SaveScreenshot(std::string(dir) + "/" + name + ".png");
    }
  }
  std::vector<int> PopupCanvasOrders() {
    std::vector<int> orders;
    for (engine::Canvas* c : engine->DrawOrder()) {
      if (c->Name() == "PopupLayer" || c->Name() == "BackBlockLayer") orders.push_back(c->SortingOrder());
    }
    return orders;
  }
};

TEST_F(PopupViewTest, NoticeDimsTheScreenShowsItsPanelAndClosesByTheBackBlock) {
  Frames(2);
  const int before = Brightness(PixelAt(40, 40));
  auto* notice = app->Get().popups.Open<PopupNotice>(E_Popup::PopupNotice);
  ASSERT_NE(notice, nullptr);
  notice->SetNoticeDescByKey("Popup_Notice_Not_Enough_Coin");
  Frames(30);
  Shot("notice");
  EXPECT_EQ(PopupCanvasOrders(), (std::vector<int>{0, 1})) << "back block at 2n, popup at 2n + 1";
  EXPECT_LT(Brightness(PixelAt(40, 40)), before / 2 + 30) << "the back block dims the screen";
  const SDL_Color face = PixelAt(540, 1000);
  EXPECT_GT(Brightness(face), 600) << "the panel's cream face is at the centre";
  EXPECT_EQ(notice->Frame().Title().Text(), session->Texts().GetLangValue("Popup_Notice_Title"));
  EXPECT_EQ(notice->Frame().BodyText().Text(), session->Texts().GetLangValue("Popup_Notice_Not_Enough_Coin"));

  engine->InjectTap({540, 1000});  // on the panel: nothing closes
  Frames(2);
  EXPECT_EQ(app->Get().popups.GetOpendPopupCount(), 1);
  engine->InjectTap({40, 40});  // on the dimmed area
  Frames(30);
  EXPECT_EQ(app->Get().popups.GetOpendPopupCount(), 0);
  EXPECT_TRUE(PopupCanvasOrders().empty()) << "closed layers leave the drawing order";
  EXPECT_GT(Brightness(PixelAt(40, 40)), before - 30);
}

TEST_F(PopupViewTest, ASaveThatCannotBeWrittenIsShownOnceNamingTheDataFolder) {
  session->dataFolder = "/home/player/.local/share/croptangle";
  store.FailNextFlushes(3);
  EXPECT_FALSE(session->Player().SaveData());
  EXPECT_FALSE(session->Player().SaveData());
  Frames(2);
  auto open = app->Get().popups.OpenPopups();
  ASSERT_EQ(open.size(), 1u);
  auto* notice = dynamic_cast<PopupNotice*>(open.front());
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->Desc(),
            "Your progress could not be saved.\nPlease check this folder:\n/home/player/.local/share/croptangle");
}

TEST_F(PopupViewTest, AskAnswersTapsOnItsButtonsAndHidesNoWhenThereIsNoCancel) {
  auto& popups = app->Get().popups;
  auto* ask = popups.Open<PopupAsk>(E_Popup::PopupAsk);
  int yes = 0, no = 0;
  ask->SetAskSetting(
      "Popup_Ask_Quit_Application", true, true, [&] { ++yes; }, [&] { ++no; }, true);
  Frames(30);
  Shot("ask");
  ASSERT_TRUE(ask->NoButton()->ActiveInHierarchy());
  EXPECT_LT(Centre(*ask->NoButton()).x, Centre(*ask->YesButton()).x) << "No on the left, Yes on the right";
  engine->InjectTap(Centre(*ask->NoButton()));
  Frames(30);
  EXPECT_EQ(no, 1);
  EXPECT_EQ(yes, 0);
  EXPECT_EQ(popups.GetOpendPopupCount(), 0);

  ask = popups.Open<PopupAsk>(E_Popup::PopupAsk);
  ask->SetAskSetting(
      "Force_Update_Desc", false, false, [&] { ++yes; }, [&] { ++no; }, false);
  Frames(30);
  EXPECT_FALSE(ask->NoButton()->ActiveInHierarchy());
  EXPECT_NEAR(Centre(*ask->YesButton()).x, 540, 2) << "a lone Yes sits in the middle";
  engine->InjectTap(Centre(*ask->YesButton()));
  Frames(10);
  EXPECT_EQ(yes, 1);
  EXPECT_EQ(popups.GetOpendPopupCount(), 1) << "closePopupWhenYes false keeps it open";
}

TEST_F(PopupViewTest, PooledAskDoesNotInheritTheUpdateQuestionsLocks) {
  auto& popups = app->Get().popups;
  auto* ask = popups.Open<PopupAsk>(E_Popup::PopupAsk);
  ask->canBackButtonClose = false;
  ask->useBackBlockClose = false;
  popups.Close(true);
  auto* again = popups.Open<PopupAsk>(E_Popup::PopupAsk);
  ASSERT_EQ(again, ask) << "the instance is pooled";
  EXPECT_TRUE(again->canBackButtonClose);
  engine->BackKeys().Dispatch();
  EXPECT_EQ(popups.GetOpendPopupCount(), 0);
}

TEST_F(PopupViewTest, StackedPopupsDrawAtTheirOrdersAndTheBackKeyClosesTheTopOnly) {
  auto& popups = app->Get().popups;
  popups.Open(E_Popup::PopupNotice);
  auto* ask = popups.Open<PopupAsk>(E_Popup::PopupAsk);
  Frames(30);
  // The notice under a non-overlapping question is hidden; its back block still dims.
  EXPECT_EQ(PopupCanvasOrders(), (std::vector<int>{0, 2, 3}));
  ask->canBackButtonClose = false;
  engine->BackKeys().Dispatch();
  EXPECT_EQ(popups.GetOpendPopupCount(), 2) << "a popup that refuses the back key stays";
  ask->canBackButtonClose = true;
  engine->BackKeys().Dispatch();
  Frames(30);
  EXPECT_EQ(popups.GetCurrentPopupType(), E_Popup::PopupNotice);
  EXPECT_EQ(PopupCanvasOrders(), (std::vector<int>{0, 1}));
}

TEST_F(PopupViewTest, ToastRisesFadesAndGoesAway) {
  auto& popups = app->Get().popups;
  popups.ShowToastMessageLocalKey({540, 1200}, "Popup_Notice_Ads_Not_Loaded");
  Frames(2);
  engine::Canvas* toast = nullptr;
  for (engine::Canvas* c : engine->DrawOrder()) {
    if (c->Name() == "ToastLayer") toast = c;
  }
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->SortingOrder(), PopupManager::kToastSortingOrder);
  engine::Node* pill = toast->Find("Toast");
  const float startY = pill->Position().y;
  Frames(48);
  EXPECT_LT(pill->Position().y, startY - 100) << "it rises";
  EXPECT_LT(pill->Alpha(), 0.6f) << "and fades";
  Frames(20);
  EXPECT_EQ(popups.ActiveToastCount(), 0);
  EXPECT_FALSE(toast->ActiveSelf());
}

TEST_F(PopupViewTest, OptionsSwitchTheRecordsSettingsAndTheLanguage) {
  auto* option = app->Get().popups.Open<PopupLobbyOption>(E_Popup::PopupLobbyOption);
  ASSERT_NE(option, nullptr);
  Frames(30);
  Shot("options");
  EXPECT_TRUE(option->MusicToggle()->IsOn());
  engine->InjectTap(Centre(*option->MusicToggle()));
  Frames(2);
  EXPECT_FALSE(session->Player().IsBGMOn());
  EXPECT_FALSE(session->IsBGMOn()) << "the sound manager's switch is the record's";
  engine->InjectTap(Centre(*option->EffectToggle()));
  Frames(2);
  EXPECT_FALSE(session->Player().IsSFXOn());
  EXPECT_NE(option->VersionText().find(". " CROPTANGLE_VERSION), std::string::npos);

  const std::string englishTitle = option->Frame().Title().Text();
  engine->InjectTap(Centre(*option->LanguageButton(design_data::Language::kr)));
  Frames(2);
  EXPECT_EQ(session->Texts().language(), design_data::Language::kr);
  EXPECT_EQ(option->Frame().Title().Text(), session->Texts().GetLangValue("Popup_Lobby_Option_Title"));
  EXPECT_NE(option->Frame().Title().Text(), englishTitle);
}

TEST_F(PopupViewTest, TitleShowsTheDotsThenANewPlayerGoesToLevelOne) {
  app->StartFirstLoad(*session);
  // The title holds no minimum time: it shows the progress text for the few frames of the start-up.
  for (int i = 0; i < 10 && app->Title() && app->Title()->Progress().Text().empty(); ++i) Frames(1);
  ASSERT_NE(app->Title(), nullptr);
  EXPECT_EQ(app->Title()->Progress().Text().rfind("Checking Version", 0), 0u);
  Shot("title");
  ASSERT_TRUE(ReachScene(E_SCENE::Game));
  EXPECT_EQ(session->SelectedLevel(), 1);
  EXPECT_EQ(session->SelectedBettingLevel(), 1);
  EXPECT_EQ(app->Title(), nullptr) << "the title goes with its scene";
  ASSERT_NE(app->SceneRoot(), nullptr);
  EXPECT_NE(app->SceneRoot()->Find("GameScreen"), nullptr) << "the game scene shows the play screen";
}

TEST_F(PopupViewTest, APlayerWhoClearedALevelGoesToTheLobby) {
  session->Player().SetMaxStage(3);
  app->StartFirstLoad(*session);
  ASSERT_TRUE(ReachScene(E_SCENE::Lobby));
  EXPECT_EQ(session->SelectedLevel(), 0);

  // Coins earned with an effect while the lobby is up fly into the lobby's counter, which then counts up.
  Frames(120);
  auto* coins = FindOfType<lobby::CoinMainUI>(engine->Root());
  ASSERT_NE(coins, nullptr);
  const long long before = coins->ShownCoins();
  session->Player().GainCoin(50, true, player::EarnedBy::Level, 0.5f, 0.5f, 0.0f);
  Frames(5);
  EXPECT_TRUE(coins->IsPlayingAnimation());
  EXPECT_GT(coins->FlyingCoinCount(), 0);
  EXPECT_EQ(coins->ShownCoins(), before);
  Frames(240);
  EXPECT_FALSE(coins->IsPlayingAnimation());
  EXPECT_EQ(coins->ShownCoins(), before + 50);
}

// No frame of a scene change shows a popup: the popups of the screen being left close before its picture
// is taken, and the starter package, which offers itself when the lobby comes, waits until the dissolve
// from the screen before has ended (it showed through the old screen, its labels still blank). Both ways:
// from the title to the lobby, and from a level back to the lobby.
TEST_F(PopupViewTest, NoPopupShowsWhileTheScreenChangesAndTheStarterPackageWaitsForTheLobby) {
  StartPackageBtn::ResetOfferState();
  // Past the offer's level, and past the end of a star box (whose reward sequence would come first).
  session->Player().SetMaxStage(13);
  auto& scenes = app->Get().scenes;
  auto& popups = app->Get().popups;
  // Runs frames through a change to `scene`; false when a popup was up in any frame of it.
  auto changeWithoutPopups = [&](E_SCENE scene) {
    bool clean = true;
    for (int i = 0; i < 600 && !(scenes.CurrentSceneType() == scene && !scenes.IsSwitching()); ++i) {
      Frames(1);
      if (clean && scenes.IsSwitching() && popups.GetOpendPopupCount() > 0) {
        ADD_FAILURE() << "frame " << i << " of the change shows " << PopupName(popups.GetCurrentPopupType());
        clean = false;
      }
    }
    return clean && scenes.CurrentSceneType() == scene;
  };
  auto offerOpens = [&] {
    for (int i = 0; i < 120 && popups.GetCurrentPopupType() != E_Popup::PopupStartPackage; ++i) Frames(1);
    return popups.GetCurrentPopupType() == E_Popup::PopupStartPackage;
  };
  app->StartFirstLoad(*session);
  ASSERT_TRUE(changeWithoutPopups(E_SCENE::Lobby));
  ASSERT_TRUE(offerOpens()) << "the starter package offers itself once the lobby is in";
  Shot("start_package");

  // To a level with the offer still open, and back with the offer due again.
  session->StartStage(14, 1);
  ASSERT_TRUE(changeWithoutPopups(E_SCENE::Game));
  StartPackageBtn::ResetOfferState();
  scenes.LoadSceneAsync(E_SCENE::Lobby, LoadingType::Dissolve, 0, 0);
  ASSERT_TRUE(changeWithoutPopups(E_SCENE::Lobby));
  EXPECT_TRUE(offerOpens());

  // A level that opens with a tutorial (level 2's first play): the tutorial waits for the dissolve to end.
  ASSERT_EQ(session->Player().GetStagePlayCount(2), 0);
  session->StartStage(2, 1);
  ASSERT_TRUE(changeWithoutPopups(E_SCENE::Game));
  for (int i = 0; i < 120 && popups.GetCurrentPopupType() != E_Popup::PopupTutorialGameOver; ++i) Frames(1);
  EXPECT_EQ(popups.GetCurrentPopupType(), E_Popup::PopupTutorialGameOver) << "the level's tutorial opens";
}

}  // namespace
}  // namespace croptangle::shell
