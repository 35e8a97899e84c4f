// The lobby's result sequence as the player sees it, with the real meta game: the star-box effects a ball
// makes after a clear inside the current star box (the gauge beside it, the basket under it, both gone when
// done) and the HUD's star counter counting each star that has come through the star pass gauge.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "lobby/currency_ui.h"
#include "lobby/lobby_fixture.h"
#include "lobby/spec_rows.h"

namespace croptangle::lobby {
namespace {

using testing::Box;
using testing::Farm;
using testing::LobbyMetaTest;
using testing::LobbyTest;

class ResultSequenceTest : public LobbyMetaTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    spec.specFarms.push_back(Farm(1, 1, 1, 12, "1", "1", 40));
    spec.SpecStarBoxes.push_back(Box(1, 1, 5, 12, "10,20,30"));
    spec.specStarPass.push_back(testing::CoinTier(1, 500, 100));
    MakeMetaHooks();
  }
  template <typename T>
  T* Find() const {
    for (const auto& c : map->CurrentWorldMapArea()->Track().Children())
      if (auto* n = dynamic_cast<T*>(c.get()); n && !n->IsDestroyed()) return n;
    return nullptr;
  }
};

TEST_F(ResultSequenceTest, TheGainedStarsCountIntoTheBoxBesideAndUnderTheBall) {
  struct Case {
    int level;
    bool inBox;
  };
  for (const Case c : {Case{6, true}, Case{4, false}}) {
    SCOPED_TRACE(c.level);
    Cleared(c.level - 1);
    manager->SetMaxStage(c.level);
    manager->SetClearStar(c.level, 3);
    manager->MutableData().commonData.starBoxStar = 18;  // 15 before the clear's 3
    WorldMap& m = OpenMap();
    auto* gage = Find<UILevelBallStarBoxGage>();
    auto* basket = Find<UIStarRecieveBasket>();
    if (!c.inBox) {
      EXPECT_EQ(gage, nullptr);
      EXPECT_EQ(basket, nullptr);
    } else {
      ASSERT_NE(gage, nullptr);
      ASSERT_NE(basket, nullptr);
      const LevelBall& ball = *m.GetLevelBall(c.level);
      // 18 stars reach box level 1 of thresholds 10, 20, 30; its next threshold is 20.
      EXPECT_EQ(gage->ShownBoxLevel(), 1);
      EXPECT_EQ(basket->AmountText(), "15/20");
      Seconds(0.3 + 3 * 0.1 + 0.1);
      EXPECT_EQ(gage->AmountText(), "18/20");
      EXPECT_FLOAT_EQ(gage->Scale().x, UILevelBallStarBoxGage::kScale);
      // Beside the ball, not on it.
      const engine::Vec2 g0 = gage->LocalToWorld({0, 0}), g1 = gage->LocalToWorld(gage->Size());
      const engine::Vec2 b0 = ball.LocalToWorld({0, 0}), b1 = ball.LocalToWorld(ball.Size());
      EXPECT_TRUE(g0.x >= b1.x || g1.x <= b0.x);
      EXPECT_EQ(basket->AmountText(), "15/20");  // the stars leave the ball after a second
      Seconds(1.0);
      EXPECT_GT(basket->FlyingStarCount(), 0);
      Seconds(1.0);
      EXPECT_EQ(basket->FlyingStarCount(), 0);
      EXPECT_EQ(basket->AmountText(), "18/20");
      EXPECT_EQ(Find<UILevelBallStarBoxGage>(), nullptr);  // 1.7 s after it opened
      Seconds(2.0);
      EXPECT_EQ(Find<UIStarRecieveBasket>(), nullptr);
    }
    map->Destroy();
    Frames(1);
    map = nullptr;
  }
}

// Wherever the road winds, the gauge and the basket of a clear hide no other ball, its number or its stars,
// and not each other.
TEST_F(ResultSequenceTest, TheStarBoxEffectsCoverNoOtherBall) {
  struct Rect {
    std::string name;
    engine::Vec2 a, b;
  };
  auto rectOf = [](const engine::Node& n, std::string name) {
    const engine::Vec2 p = n.LocalToWorld({0, 0}), q = n.LocalToWorld(n.Size());
    return Rect{std::move(name), {std::min(p.x, q.x), std::min(p.y, q.y)}, {std::max(p.x, q.x), std::max(p.y, q.y)}};
  };
  auto overlap = [](const Rect& r, const Rect& s) {
    return r.a.x < s.b.x && s.a.x < r.b.x && r.a.y < s.b.y && s.a.y < r.b.y;
  };
  for (int level = 5; level <= 12; ++level) {
    SCOPED_TRACE(level);
    Cleared(level - 1);
    manager->SetMaxStage(level);
    manager->SetClearStar(level, 3);
    WorldMap& m = OpenMap();
    Seconds(0.5);  // the gauge has opened to its full width
    auto* gage = Find<UILevelBallStarBoxGage>();
    auto* basket = Find<UIStarRecieveBasket>();
    ASSERT_NE(gage, nullptr);
    ASSERT_NE(basket, nullptr);
    const Rect effects[] = {rectOf(*gage, "the gauge"), rectOf(*basket, "the basket")};
    EXPECT_FALSE(overlap(effects[0], effects[1]));
    for (int other = level - 4; other <= level + 4; ++other) {
      const LevelBall* ball = m.GetLevelBall(other);
      if (ball == nullptr || other == level) continue;
      std::vector<Rect> parts = {rectOf(*ball, "ball"), rectOf(*ball->txtLevel, "number")};
      for (const StarIcon* star : ball->goStarIcons)
        if (star->ActiveInHierarchy()) parts.push_back(rectOf(*star, "a star"));
      for (const Rect& e : effects)
        for (const Rect& p : parts) EXPECT_FALSE(overlap(e, p)) << e.name << " covers " << p.name << " of " << other;
    }
    map->Destroy();
    Frames(1);
    map = nullptr;
  }
}

// With the gauge on screen the stars reach the counter through it; with every tier collected (no gauge)
// they fly from the ball straight into it. Either way the counter counts them one by one.
TEST_F(ResultSequenceTest, TheStarCounterCountsEachStarAsItArrives) {
  for (const bool gaugeShown : {true, false}) {
    SCOPED_TRACE(gaugeShown);
    const int level = gaugeShown ? 31 : 32;
    Cleared(level - 1);
    if (!gaugeShown) manager->SaveGetStarPassReward(1);
    manager->SetMaxStage(level);
    manager->SetClearStar(level, 2);
    const int total = manager->GetStarAmount();
    WorldMap& m = OpenMap();
    auto* stars = dynamic_cast<StarText*>(m.TopUI().Find("StarText"));
    ASSERT_NE(stars, nullptr);
    std::vector<std::string> shown;
    for (int i = 0; i < 80; ++i) {
      const std::string& text = stars->TextLabel().Text();
      if (shown.empty() || shown.back() != text) shown.push_back(text);
      Seconds(0.05);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{std::to_string(total - 2), std::to_string(total - 1),
                                               std::to_string(total)}));
    EXPECT_EQ(m.Find("UIFxIconStar"), nullptr);  // every flight has ended
    map->Destroy();
    Frames(1);
    map = nullptr;
  }
}

// One thing at a time: a new-crop notice asked for while reward coins still fly waits until they landed.
// The popups that follow a reward open once its coins have landed: the new crop, and the next level's start
// popup that a clear's next-level button asked for.
TEST_F(ResultSequenceTest, TheNextPopupWaitsForTheFlyingCoins) {
  Cleared(30);
  WorldMap& m = OpenMap();
  Seconds(1);
  auto* coins = dynamic_cast<CoinMainUI*>(m.CoinUI().Find("CoinMainUI"));
  ASSERT_NE(coins, nullptr);
  struct Case {
    const char* name;
    std::function<bool()> ask;
    shell::E_Popup opens;
  };
  bool closed = false;
  const Case cases[] = {
      {"new crop", [&] { return hooks->OpenNewCropPopup(1, [&closed] { closed = true; }); },
       shell::E_Popup::PopupNewCrop},
      {"next level",
       [&] {
         manager->NeedNextLevelAutoPopUp = true;
         m.CheckAutoNextLevelPopUp();
         return true;
       },
       shell::E_Popup::PopupLevelBetStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Asked for in the same frame as the coins set off (the rewards popup's Collect pressed at once).
    coins->PlayEffect(50, {0.5f, 0.5f}, 0);
    ASSERT_TRUE(c.ask());
    Frames(1);
    ASSERT_GT(coins->FlyingCoinCount(), 0);
    int framesWhileFlying = 0;
    while ((coins->FlyingCoinCount() > 0 || coins->IsPlayingAnimation()) && framesWhileFlying < 600) {
      EXPECT_EQ(popups->GetOpendPopupCount(), 0) << "frame " << framesWhileFlying;
      Frames(1);
      ++framesWhileFlying;
    }
    Frames(2);
    EXPECT_EQ(popups->GetCurrentPopupType(), c.opens);
    EXPECT_FALSE(closed);
    popups->CloseAllPopup(true, false);
    Frames(2);
  }
}

}  // namespace
}  // namespace croptangle::lobby
