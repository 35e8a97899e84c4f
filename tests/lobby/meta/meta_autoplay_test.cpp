// The meta game's autoplay on a headless lobby: each meta popup is answered as a player would, once and only
// after it settled (crop complete, the pick game's picks then its collect, new crop, the harvest button and
// the harvest popup), and other dialogs and an idle lobby are left alone.
#include <gtest/gtest.h>

#include <functional>

#include "design_data/spec_data.h"
#include "lobby/lobby_fixture.h"
#include "lobby/meta/lobby_meta_hooks.h"
#include "lobby/meta/meta_autoplay.h"
#include "lobby/spec_rows.h"

namespace croptangle::lobby {
namespace {
using testing::Box;
using testing::Farm;

class MetaAutoplayTest : public testing::LobbyMetaTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    spec.specFarms.push_back(Farm(1, static_cast<int>(CropsType::Carrot), 1, 4, "1", "1", 40));
    box = Box(1, 1, 1, 4, "0,12", "4,4");
    spec.SpecStarBoxes.push_back(box);
    pick.id = 1;
    pick.rewardType = "1,3,4,5,6,7";
    pick.rewardCount = "100,1,1,1,1,1";
    pick.rewardRate = "1,1,1,1,1,1";
    pick.opened = 1;
    spec.SpecPickGames.push_back(pick);
    MakeMetaHooks(/*timer=*/true);
    // The star box of levels 1 to 4 is behind the player: nothing waits on the map.
    Cleared(4);
    manager->SaveGetStarBoxHarvestdHistory(box.id);
    manager->SavePickGameRewardHistory(box.id);
    OpenMap();
    Seconds(1);
    autoplay = std::make_unique<MetaAutoplay>(*engine, *map);
  }
  void TearDown() override {
    autoplay.reset();
    LobbyMetaTest::TearDown();
  }
  // Frames with the autoplay's turn in each, until `done` holds or `seconds` have passed; true when done.
  bool DriveUntil(const std::function<bool()>& done, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      if (done()) return true;
      autoplay->Frame(engine::Engine::kFixedStep);
      Frames(1);
    }
    return done();
  }
  template <typename T>
  T* Open(shell::E_Popup kind) {
    return popups->Open<T>(kind, [this] { ++closed; });
  }
  bool Closed() const { return closed > 0; }

  SpecStarBox box;
  design_data::SpecPickGame pick;
  std::unique_ptr<MetaAutoplay> autoplay;
  int closed = 0;
};

TEST_F(MetaAutoplayTest, CropCompleteIsAnsweredOnceAfterItSettled) {
  auto* popup = Open<PopupStarBoxCropComplete>(shell::E_Popup::PopupStarBoxCropComplete);
  ASSERT_NE(popup, nullptr);
  popup->SetData(box, 1, 3);
  // Still opening: the turn is the meta game's, but nothing is pressed yet.
  EXPECT_FALSE(DriveUntil([this] { return autoplay->Presses() > 0; }, MetaAutoplay::kPopupSettle * 0.5));
  EXPECT_TRUE(autoplay->Frame(engine::Engine::kFixedStep));
  ASSERT_TRUE(DriveUntil([this] { return Closed(); }, 3));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(autoplay->Presses(), 1);
}

TEST_F(MetaAutoplayTest, PickGameTapsEveryPickThenCollectsAndIsPaidOnce) {
  constexpr int kNextBox = 2;  // the pick game of a box not yet paid
  auto* game = Open<PopupPickGame>(shell::E_Popup::PopupPickGame);
  ASSERT_NE(game, nullptr);
  game->SetData(pick, CropsType::Carrot, 4, 1, kNextBox);
  ASSERT_TRUE(DriveUntil([this] { return Closed(); }, 15));
  // Four crops and one collect: no tap lost on a hidden crop, none after the last pick.
  EXPECT_EQ(autoplay->Presses(), 5);
  EXPECT_EQ(game->Session().PickCount(), 0);
  EXPECT_TRUE(manager->DidGetPickGameReward(kNextBox));
  EXPECT_EQ(CountCalls("popup"), 1) << "the rewards are granted through one reward popup";
}

TEST_F(MetaAutoplayTest, NewCropIsConfirmedAndTheReadyHarvestIsCollected) {
  const int coins = manager->GetCoinAmount();
  auto* popup = Open<PopupNewCrop>(shell::E_Popup::PopupNewCrop);
  ASSERT_NE(popup, nullptr);
  popup->SetCrop(CropsType::Carrot);
  ASSERT_TRUE(DriveUntil([this] { return Closed(); }, 3));
  EXPECT_EQ(autoplay->Presses(), 1);
  // Closing it made the harvest ready: the autoplay keeps the turn until the button shows it, presses it
  // and collects in the harvest popup.
  ASSERT_TRUE(hooks->Farms().IsHarvestReady());
  EXPECT_TRUE(autoplay->Frame(engine::Engine::kFixedStep));
  ASSERT_TRUE(DriveUntil([this, coins] { return manager->GetCoinAmount() > coins; }, 8));
  EXPECT_EQ(manager->GetCoinAmount(), coins + 40);
  EXPECT_EQ(autoplay->Presses(), 3);  // OK, the harvest button, collect
  ASSERT_TRUE(DriveUntil([this] { return popups->GetCurrentPopup() == nullptr; }, 3));
  // Nothing is left for the meta game: the lobby gets the turn back and nothing more is pressed.
  EXPECT_FALSE(DriveUntil([this] { return autoplay->Presses() > 3; }, 3));
  EXPECT_FALSE(autoplay->Frame(engine::Engine::kFixedStep));
}

TEST_F(MetaAutoplayTest, LeavesOtherDialogsAndAnIdleLobbyAlone) {
  // Cleared 4 owns the farm, but its first harvest is an interval away.
  ASSERT_FALSE(hooks->Farms().IsHarvestReady());
  EXPECT_FALSE(autoplay->Frame(engine::Engine::kFixedStep));
  ASSERT_NE(popups->Open(shell::E_Popup::PopupNotice, [this] { ++closed; }), nullptr);
  EXPECT_FALSE(DriveUntil([this] { return autoplay->Presses() > 0 || Closed(); }, 2));
  EXPECT_FALSE(autoplay->Frame(engine::Engine::kFixedStep));
}

}  // namespace
}  // namespace croptangle::lobby
