// The lobby tutorial toward the harvest button: when it starts and its flag, the dimmed lobby in which only
// the harvest button answers, the harvest popup it leads to, and a lobby given back when nothing can be
// harvested.
#include <gtest/gtest.h>

#include "design_data/localizing_string_manager.h"
#include "design_data/spec_data.h"
#include "lobby/lobby_tutorial.h"
#include "lobby/meta/lobby_meta_hooks.h"
#include "lobby/spec_rows.h"
#include "lobby_fixture.h"

namespace croptangle::lobby::testing {
namespace {

constexpr const char* kHarvestKey = "TUTORIAL_CLICK_HARVEST_BUTTON";
constexpr LobbyTutorialType kHarvest = LobbyTutorialType::TUTORIAL_CLICK_HARVEST_BUTTON;

class HarvestTutorialTest : public LobbyMetaTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    // One farm of levels 1 to 4: a record that cleared 4 owns it and plays level 5 next.
    spec.specFarms.push_back(Farm(1, 1, 1, 4, "1,2,3", "1,3,4", 40));
    tutorials = std::make_unique<LobbyTutorialManager>(store, *manager, [this] { return map; });
    services->tutorials = tutorials.get();
    MakeMetaHooks(/*timer=*/true, [this](LobbyMetaServices& meta) { meta.tutorials = tutorials.get(); });
  }
  void TearDown() override {
    LobbyMetaTest::TearDown();
    tutorials.reset();
  }
  // The lobby of a record that cleared `cleared` levels, its harvest ready when `ready`.
  void OpenLobby(int cleared, bool ready) {
    Cleared(cleared);
    OpenMap();
    if (ready) hooks->Farms().HarvestTimeReachImmedate();
    Seconds(1.1);  // the harvest button's next tick
  }
  ClickHarvestButtonCommand* Command() const {
    return dynamic_cast<ClickHarvestButtonCommand*>(tutorials->CurrentCommand());
  }
  UIFarmHarvestButton& Button() const { return *hooks->HarvestButton(); }
  void WaitForPlacement() {
    Seconds(ClickHarvestButtonCommand::kPrepareSeconds + ClickHarvestButtonCommand::kSlideOutSeconds + 0.1);
  }

  std::unique_ptr<LobbyTutorialManager> tutorials;
};

TEST_F(HarvestTutorialTest, StartsOnlyBeforeLevelFiveAndOnlyOnce) {
  struct Case {
    int cleared;
    bool flagSet;
    bool starts;
  };
  for (const Case c :
       {Case{5, false, false}, Case{3, false, false}, Case{4, true, false}, Case{4, false, true}}) {
    SCOPED_TRACE(::testing::Message() << "cleared " << c.cleared << " flag " << c.flagSet);
    store.DeleteKey(kHarvestKey);
    if (c.flagSet) store.SetInt(kHarvestKey, 1);
    Cleared(c.cleared);
    if (!map) OpenMap();
    EXPECT_EQ(tutorials->TutorialStart(kHarvest), c.starts);
    // Stored as it starts, and only then.
    EXPECT_EQ(store.HasKey(kHarvestKey), c.starts || c.flagSet);
    EXPECT_EQ(tutorials->CurrentTutorialType(), c.starts ? kHarvest : LobbyTutorialType::NONE);
  }
  tutorials->TutorialComplete(kHarvest);
  EXPECT_FALSE(tutorials->TutorialStart(kHarvest)) << "a later visit shows it no more";
}

// A harvest button that cannot harvest yet still answers a tap: a toast with the time left, or with the
// level harvests open at.
TEST_F(HarvestTutorialTest, AButtonWithNoHarvestReadyAnswersWithAToast) {
  struct Case {
    int cleared;
    UIFarmHarvestButton::Mode mode;
  };
  design_data::LocalizingStringManager texts(design_data::Language::en);
  design_data::SpecLocalize row;
  row.key = "Toast_Harvest_Time_Left";
  row.en = "{0} left";
  texts.InitLocalizing({row});
  popups->Services().texts = &texts;
  // The record at 5 first: the farms start once, and a start before level 5 has no harvest date to count.
  for (const Case c : {Case{5, UIFarmHarvestButton::Mode::Counting}, Case{2, UIFarmHarvestButton::Mode::NoFarm}}) {
    SCOPED_TRACE(c.cleared);
    store.SetInt(kHarvestKey, 1);
    store.SetInt("TUTORIAL_CLICK_LEVEL_5", 1);
    OpenLobby(c.cleared, false);
    ASSERT_EQ(Button().CurrentMode(), c.mode);
    std::vector<std::string> toasts;
    Button().onWaitClick = [&](const std::string& message) { toasts.push_back(message); };
    Frames(6);
    Tap(Button());
    Frames(1);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_FALSE(toasts[0].empty());
    if (c.mode == UIFarmHarvestButton::Mode::Counting) {
      EXPECT_EQ(toasts[0], FormatRemainTime(hooks->Farms().SecondsUntilHarvest()) + " left");
    } else {
      EXPECT_EQ(toasts[0], Button().TimeText());
    }
  }
  popups->Services().texts = nullptr;
}

// A run that starts before level 5 has no harvest date (a year away stands in for it). The first farm owned
// in that run (its last level cleared, the star box's new-crop popup still to come) shows no countdown of
// that year: the button stays where harvests open until the popup makes the harvest ready.
TEST_F(HarvestTutorialTest, AFarmOwnedInARunThatStartedWithoutOneCountsNoYearDown) {
  store.SetInt(kHarvestKey, 1);
  OpenLobby(2, false);
  ASSERT_EQ(Button().CurrentMode(), UIFarmHarvestButton::Mode::NoFarm);
  const std::string before = Button().TimeText();
  Cleared(4);
  Seconds(1.1);
  EXPECT_EQ(Button().CurrentMode(), UIFarmHarvestButton::Mode::NoFarm) << Button().TimeText();
  EXPECT_EQ(Button().TimeText(), before);
  hooks->Farms().HarvestTimeReachImmedate();  // what the new-crop popup's closing does
  Seconds(1.1);
  EXPECT_EQ(Button().CurrentMode(), UIFarmHarvestButton::Mode::Ready);
  EXPECT_TRUE(Button().CanHarvest());
}

TEST_F(HarvestTutorialTest, OnlyTheHarvestButtonAnswersAndItLeadsToTheHarvestPopup) {
  OpenLobby(4, true);
  ASSERT_TRUE(Button().CanHarvest());
  const float topY = map->TopUI().Position().y, coinY = map->CoinUI().Position().y;
  const int coins = manager->GetCoinAmount();
  ASSERT_TRUE(tutorials->TutorialStart(kHarvest));
  ClickHarvestButtonCommand* command = Command();
  ASSERT_NE(command, nullptr);

  // While it prepares the lobby is dimmed and nothing answers, the button neither.
  ASSERT_NE(command->Blocker(), nullptr);
  EXPECT_TRUE(command->Blocker()->ActiveInHierarchy());
  Tap(Button());
  EXPECT_EQ(popups->GetCurrentPopup(), nullptr);
  EXPECT_FALSE(command->Placed());

  WaitForPlacement();
  ASSERT_TRUE(command->Placed());
  TutorialBlocker* blocker = command->Blocker();
  ASSERT_NE(blocker, nullptr);
  // Beside the button, below it, drawn in the bottom UI's layer and covering the whole lobby.
  EXPECT_EQ(blocker->Parent(), Button().Parent());
  EXPECT_LT(blocker->SiblingIndex(), Button().SiblingIndex());
  EXPECT_EQ(Button().Parent()->Children().back().get(), &Button());
  EXPECT_FALSE(blocker->CanvasOn());
  EXPECT_TRUE(blocker->ActiveInHierarchy());
  EXPECT_EQ(blocker->Size(), map->BottomUI().Size());
  EXPECT_FALSE(blocker->Finger().ActiveSelf());
  // The button's own finger touches the button, and neither it nor the text covers a level ball.
  const TutorialFinger& finger = Button().Finger();
  EXPECT_TRUE(finger.ActiveInHierarchy());
  const engine::Vec2 tip = finger.Position();
  EXPECT_GT(tip.x, 0);
  EXPECT_LT(tip.x, Button().Size().x);
  EXPECT_GT(tip.y, 0);
  EXPECT_LT(tip.y, Button().Size().y);
  const engine::Rect hand = engine::TransformBounds(finger.WorldTransform(), {-30, 0, 78, 162});
  ASSERT_NE(blocker->Message(), nullptr);
  EXPECT_EQ(blocker->Message()->Text(), "Key : Tutorial_Lobby_Harvest");
  const engine::Node& note = *blocker->Message()->Parent();
  const engine::Vec2 n0 = note.LocalToWorld({0, 0}), n1 = note.LocalToWorld(note.Size());
  for (int level = 1; level <= 5; ++level) {
    const LevelBall* ball = map->GetLevelBall(level);
    ASSERT_NE(ball, nullptr);
    const engine::Vec2 b0 = ball->LocalToWorld({0, 0}), b1 = ball->LocalToWorld(ball->Size());
    const bool underHand = b0.x < hand.x + hand.w && hand.x < b1.x && b0.y < hand.y + hand.h && hand.y < b1.y;
    const bool underText = b0.x < n1.x && n0.x < b1.x && b0.y < n1.y && n0.y < b1.y;
    EXPECT_FALSE(underHand) << "ball " << level;
    EXPECT_FALSE(underText) << "ball " << level;
  }
  EXPECT_LT(map->TopUI().Position().y, topY - 100);
  EXPECT_LT(map->CoinUI().Position().y, coinY - 100);

  // Quick play, a level ball and a field are under the dimming; the map does not scroll.
  auto* quick = map->BottomUI().Find("UIQuickPlayButton");
  ASSERT_NE(quick, nullptr);
  Tap(*quick);
  ASSERT_NE(map->GetLevelBall(5), nullptr);
  Tap(*map->GetLevelBall(5));
  EXPECT_EQ(popups->GetCurrentPopup(), nullptr);
  const float scrolled = map->Scroller().ScrollRect().VerticalNormalized();
  engine::InputEvent wheel;
  wheel.type = engine::InputEvent::Type::Wheel;
  wheel.position = {540, 900};
  wheel.wheel = 5;
  engine->InjectEvent(wheel);
  Frames(10);
  EXPECT_FLOAT_EQ(map->Scroller().ScrollRect().VerticalNormalized(), scrolled);

  // The button opens the harvest popup in its tutorial form; the dimming and the finger go.
  Tap(Button());
  auto* harvest = dynamic_cast<PopupInHarvest*>(popups->GetCurrentPopup());
  ASSERT_NE(harvest, nullptr);
  EXPECT_FALSE(blocker->ActiveInHierarchy());
  EXPECT_FALSE(finger.ActiveInHierarchy());
  ASSERT_NE(harvest->Frame().CloseButton(), nullptr);
  EXPECT_FALSE(harvest->Frame().CloseButton()->ActiveSelf());
  EXPECT_EQ(popups->OnBackKey(), shell::PopupManager::BackKey::Blocked);
  EXPECT_EQ(tutorials->CurrentTutorialType(), kHarvest);

  // Collecting completes it: the blocker is gone, the top comes back, and the level-5 tutorial follows
  // when the popup has closed.
  Seconds(0.5);
  Tap(harvest->CollectButton());
  Seconds(ClickHarvestButtonCommand::kSlideInSeconds + 0.2);
  EXPECT_EQ(Button().Parent()->Find("TutorialBlocker"), nullptr);
  EXPECT_FLOAT_EQ(map->TopUI().Position().y, topY);
  EXPECT_FLOAT_EQ(map->CoinUI().Position().y, coinY);
  EXPECT_EQ(tutorials->CurrentTutorialType(), LobbyTutorialType::TUTORIAL_CLICK_LEVEL_5);
  auto* level5 = dynamic_cast<ClickLevel5Command*>(tutorials->CurrentCommand());
  ASSERT_NE(level5, nullptr);
  EXPECT_EQ(map->Find("TutorialBlocker"), level5->Blocker()) << "only the level-5 tutorial's blocker is left";
  EXPECT_EQ(manager->GetCoinAmount(), coins + 40);
}

TEST_F(HarvestTutorialTest, TheStarBoxsNewCropLeadsToTheHarvestButtonAfterItsSequence) {
  OpenLobby(4, false);
  // The star box's sequence opens the new-crop popup; its own continuation runs first.
  StarBoxPopups& sequence = *hooks;
  LobbyTutorialType whenSequenceWentOn = kHarvest;
  ASSERT_TRUE(sequence.OpenNewCrop(CropsType::Carrot,
                                   [&] { whenSequenceWentOn = tutorials->CurrentTutorialType(); }));
  Seconds(0.5);  // it opens once the lobby has settled
  auto* popup = dynamic_cast<PopupNewCrop*>(popups->GetCurrentPopup());
  ASSERT_NE(popup, nullptr);
  Seconds(0.5);
  popup->OnPopupClose();
  Frames(2);
  EXPECT_EQ(whenSequenceWentOn, LobbyTutorialType::NONE);
  EXPECT_EQ(tutorials->CurrentTutorialType(), kHarvest);
  // Closing the popup made the harvest ready: the button is lit once the tutorial is placed.
  WaitForPlacement();
  ASSERT_NE(Command(), nullptr);
  EXPECT_TRUE(Command()->Placed());
  EXPECT_TRUE(Button().CanHarvest());
}

TEST_F(HarvestTutorialTest, ALobbyWithNothingToHarvestIsGivenBack) {
  OpenLobby(4, false);
  ASSERT_FALSE(Button().CanHarvest());
  ASSERT_TRUE(tutorials->TutorialStart(kHarvest));
  WaitForPlacement();
  // The button would never answer: the dimming goes and the lobby answers again.
  EXPECT_EQ(map->Find("TutorialBlocker"), nullptr);
  EXPECT_EQ(map->BottomUI().Find("TutorialBlocker"), nullptr);
  EXPECT_FALSE(Button().Finger().ActiveSelf());
  auto* quick = map->BottomUI().Find("UIQuickPlayButton");
  ASSERT_NE(quick, nullptr);
  Tap(*quick);
  EXPECT_NE(popups->GetCurrentPopup(), nullptr);
  EXPECT_EQ(store.GetInt(kHarvestKey).value_or(0), 1) << "it does not come back";
}

TEST_F(HarvestTutorialTest, ALobbyLeftWhileItPreparesEndsIt) {
  OpenLobby(4, true);
  ASSERT_TRUE(tutorials->TutorialStart(kHarvest));
  map->Destroy();
  map = nullptr;
  Frames(2);
  EXPECT_EQ(tutorials->CurrentTutorialType(), LobbyTutorialType::NONE);
  // The pending placement must not reach the ended lobby (the sanitizer build checks it).
  WaitForPlacement();
  tutorials->TutorialHide(kHarvest);
  tutorials->TutorialComplete(kHarvest);
  EXPECT_EQ(tutorials->CurrentTutorialType(), LobbyTutorialType::NONE);
}

}  // namespace
}  // namespace croptangle::lobby::testing
