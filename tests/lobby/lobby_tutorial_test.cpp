// The lobby tutorial toward level 5: when it starts, what the player sees and can touch, its completion by
// the level-5 start popup, and its flag in the preference store.
#include <gtest/gtest.h>

#include "lobby/lobby_tutorial.h"
#include "lobby_fixture.h"

namespace croptangle::lobby::testing {
namespace {

constexpr const char* kLevel5Key = "TUTORIAL_CLICK_LEVEL_5";

class LobbyTutorialTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    tutorials = std::make_unique<LobbyTutorialManager>(store, *manager, [this] { return map; });
    services->tutorials = tutorials.get();
  }
  void TearDown() override {
    LobbyTest::TearDown();
    tutorials.reset();
  }
  ClickLevel5Command* Command() const {
    return dynamic_cast<ClickLevel5Command*>(tutorials->CurrentCommand());
  }

  std::unique_ptr<LobbyTutorialManager> tutorials;
};

TEST_F(LobbyTutorialTest, StartsOnlyForTheNextLevelFiveAndOnlyOnce) {
  struct Case {
    int cleared;
    bool flagSet;
    bool starts;
  };
  for (const Case c :
       {Case{3, false, false}, Case{5, false, false}, Case{4, true, false}, Case{4, false, true}}) {
    SCOPED_TRACE(::testing::Message() << "cleared " << c.cleared << " flag " << c.flagSet);
    store.DeleteKey(kLevel5Key);
    if (c.flagSet) store.SetInt(kLevel5Key, 1);
    Cleared(c.cleared);
    if (!map) OpenMap();
    EXPECT_EQ(tutorials->TutorialStart(LobbyTutorialType::TUTORIAL_CLICK_LEVEL_5), c.starts);
    EXPECT_EQ(store.GetInt(kLevel5Key).value_or(0), c.starts || c.flagSet ? 1 : 0);
    EXPECT_EQ(tutorials->CurrentTutorialType(),
              c.starts ? LobbyTutorialType::TUTORIAL_CLICK_LEVEL_5 : LobbyTutorialType::NONE);
    tutorials->TutorialComplete(LobbyTutorialType::TUTORIAL_CLICK_LEVEL_5);
  }
  // Stored: a second start (a later visit) shows nothing.
  EXPECT_FALSE(tutorials->TutorialStart(LobbyTutorialType::TUTORIAL_CLICK_LEVEL_5));
}

TEST_F(LobbyTutorialTest, PointsAtACopyOfBallFiveAndOnlyThatCanBeTouched) {
  Cleared(4);
  OpenMap();
  Seconds(2);
  const float topY = map->TopUI().Position().y, coinY = map->CoinUI().Position().y;
  ASSERT_TRUE(tutorials->TutorialStart(LobbyTutorialType::TUTORIAL_CLICK_LEVEL_5));
  ClickLevel5Command* command = Command();
  ASSERT_NE(command, nullptr);
  LevelBall* ball = map->GetLevelBall(5);
  ASSERT_NE(ball, nullptr);

  // While it prepares, nothing in the lobby answers and the map does not scroll.
  Tap(*ball);
  EXPECT_EQ(popups->GetCurrentPopup(), nullptr);
  EXPECT_EQ(command->BallCopy(), nullptr);

  Seconds(ClickLevel5Command::kPrepareSeconds + ClickLevel5Command::kSlideOutSeconds + 0.1);
  TutorialBlocker* blocker = command->Blocker();
  ASSERT_NE(blocker, nullptr);
  EXPECT_TRUE(blocker->ActiveInHierarchy());
  EXPECT_TRUE(blocker->CanvasOn());
  EXPECT_EQ(blocker->LayerName(), "Effect");
  EXPECT_EQ(blocker->Parent(), ball->Parent());
  LevelBall* copy = command->BallCopy();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(blocker->Children().front().get(), copy);
  EXPECT_EQ(copy->Level(), 5);
  EXPECT_EQ(copy->txtLevel->Text(), ball->txtLevel->Text());
  EXPECT_FLOAT_EQ(copy->Scale().x, ClickLevel5Command::kCopyScale);
  EXPECT_EQ(copy->Position(), ball->Position());
  // The finger is 20 left and 50 above the copy's centre, turned over.
  const engine::Vec2 centre = blocker->WorldToLocal(copy->LocalToWorld(copy->Size() * 0.5f));
  EXPECT_NEAR(blocker->Finger().Position().x, centre.x - 20, 0.01);
  EXPECT_NEAR(blocker->Finger().Position().y, centre.y - 50, 0.01);
  EXPECT_FLOAT_EQ(blocker->Finger().Rotation(), 180);
  // The top and the coin display are off the screen; the map still does not scroll.
  EXPECT_LT(map->TopUI().Position().y, topY - 100);
  EXPECT_LT(map->CoinUI().Position().y, coinY - 100);
  const float scrolled = map->Scroller().ScrollRect().VerticalNormalized();
  engine::InputEvent wheel;
  wheel.type = engine::InputEvent::Type::Wheel;
  wheel.position = {540, 900};
  wheel.wheel = 5;
  engine->InjectEvent(wheel);
  Frames(10);
  EXPECT_FLOAT_EQ(map->Scroller().ScrollRect().VerticalNormalized(), scrolled);

  // A touch beside the copy (on the quick-play button) is swallowed.
  auto* quick = map->BottomUI().Find("UIQuickPlayButton");
  ASSERT_NE(quick, nullptr);
  Tap(*quick);
  EXPECT_EQ(popups->GetCurrentPopup(), nullptr);

  // The copy opens level 5's start popup, which ends the tutorial and gives the lobby back.
  Tap(*copy);
  auto* popup = dynamic_cast<PopupLevelNormalStart*>(popups->GetCurrentPopup());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->Level(), 5);
  EXPECT_EQ(tutorials->CurrentTutorialType(), LobbyTutorialType::NONE);
  Frames(2);
  EXPECT_EQ(map->Find("TutorialBlocker"), nullptr);
  EXPECT_EQ(ball->Parent()->Find("TutorialBlocker"), nullptr);
  Seconds(ClickLevel5Command::kSlideInSeconds + 0.1);
  EXPECT_FLOAT_EQ(map->TopUI().Position().y, topY);
  EXPECT_FLOAT_EQ(map->CoinUI().Position().y, coinY);
  popups->CloseAllPopup(true, false);
  Frames(2);
  Tap(*ball);
  EXPECT_NE(popups->GetCurrentPopup(), nullptr) << "the lobby answers touches again";
}

TEST_F(LobbyTutorialTest, OnlyTheCurrentKindCompletesOrHides) {
  Cleared(4);
  OpenMap();
  ASSERT_TRUE(tutorials->TutorialStart(LobbyTutorialType::TUTORIAL_CLICK_LEVEL_5));
  tutorials->TutorialComplete(LobbyTutorialType::TUTORIAL_CLICK_HARVEST_BUTTON);
  tutorials->TutorialHide(LobbyTutorialType::TUTORIAL_CLICK_HARVEST_BUTTON);
  EXPECT_EQ(tutorials->CurrentTutorialType(), LobbyTutorialType::TUTORIAL_CLICK_LEVEL_5);
  // No second tutorial while one runs: the harvest tutorial is refused and leaves no flag.
  EXPECT_FALSE(tutorials->TutorialStart(LobbyTutorialType::TUTORIAL_CLICK_HARVEST_BUTTON));
  EXPECT_FALSE(store.HasKey("TUTORIAL_CLICK_HARVEST_BUTTON"));
  // Completed before its pause ended: the delayed placement never comes.
  tutorials->TutorialComplete(LobbyTutorialType::TUTORIAL_CLICK_LEVEL_5);
  Seconds(ClickLevel5Command::kPrepareSeconds + 0.5);
  EXPECT_EQ(map->GetLevelBall(5)->Parent()->Find("TutorialBlocker"), nullptr);
  EXPECT_EQ(map->Find("TutorialBlocker"), nullptr);
}

TEST_F(LobbyTutorialTest, ALobbyLeftMidwayEndsTheTutorial) {
  Cleared(4);
  OpenMap();
  ASSERT_TRUE(tutorials->TutorialStart(LobbyTutorialType::TUTORIAL_CLICK_LEVEL_5));
  map->Destroy();
  map = nullptr;
  Frames(2);
  EXPECT_EQ(tutorials->CurrentTutorialType(), LobbyTutorialType::NONE);
  Seconds(ClickLevel5Command::kPrepareSeconds + 0.5);  // the pending placement must not touch the dead map
  tutorials->TutorialComplete(LobbyTutorialType::TUTORIAL_CLICK_LEVEL_5);
}

}  // namespace
}  // namespace croptangle::lobby::testing
