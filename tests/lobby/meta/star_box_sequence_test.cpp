// The star box's current box and reward sequence, including the resume after a restart that must not pay
// the pick rewards twice.
#include <gtest/gtest.h>

#include "lobby/meta/pick_game_model.h"
#include "lobby/meta/star_box_view_manager.h"
#include "meta_fixture.h"

namespace croptangle::lobby {
namespace {

using testing::Box;
using testing::Farm;

struct FakeBoxView final : StarBoxView {
  explicit FakeBoxView(int i) : id(i) {}
  int Id() const override { return id; }
  void SetShown(bool s) override { shown = s; }
  void SetBoxLevel(int l) override { level = l; }
  void SetRewardState(bool on) override { rewardState = on; }
  int id;
  bool shown = false;
  int level = 0;
  bool rewardState = false;
};

// Records what was opened; the test closes each popup by running its close event.
struct FakePopups final : StarBoxPopups {
  std::vector<std::string> opened;
  // Holds the close event of the latest popup only; each Open call replaces it.
  std::function<void()> close;
  int pickBoxID = 0, pickCount = 0, pickRecord = 0;
  CropsType pickCrop = CropsType::None, newCrop = CropsType::None;
  // When set, an Open call is still recorded but returns false, as a popup that could not open.
  bool refuse = false;

  bool OpenCropComplete(const SpecStarBox& box, int level, std::function<void()> onClose) override {
    opened.push_back("cropcomplete " + std::to_string(box.id) + " " + std::to_string(level));
    close = std::move(onClose);
    return !refuse;
  }
  bool OpenPickGame(const design_data::SpecPickGame& record, CropsType crop, int picks, int, int boxID,
                    std::function<void()> onClose) override {
    opened.push_back("pick");
    pickRecord = record.id;
    pickCrop = crop;
    pickCount = picks;
    pickBoxID = boxID;
    close = std::move(onClose);
    return !refuse;
  }
  bool OpenNewCrop(CropsType crop, std::function<void()> onClose) override {
    opened.push_back("newcrop");
    newCrop = crop;
    close = std::move(onClose);
    return !refuse;
  }
  // Moves the event out and clears the field before running it, because the event may open the
  // next popup, which stores its own close event here. Clearing afterwards would wipe that one.
  // Fails the test if no popup is waiting.
  void Close() {
    auto c = std::move(close);
    close = nullptr;
    ASSERT_TRUE(c);
    c();
  }
};

class StarBoxSequenceTest : public testing::MetaFixture {
 protected:
  // Builds the lobby side on the current player record. Tests that need progress call Make and
  // ClearUpTo first; after another Make, Build has to run again so that the boxes, farms and view
  // manager use the new record.
  void Build() {
    if (!manager) Make();
    design.SetStarBoxes({{1, 1, 5}, {2, 6, 12}});
    boxes = std::make_unique<StarBoxDataManager>(*manager);
    boxes->Init({Box(1, 1, 1, 5), Box(2, 2, 6, 12)});
    farms = std::make_unique<FarmDataManager>(*manager, store);
    farms->Init({Farm(1, 2, 1, 5, "11", "1", 100), Farm(2, 3, 6, 12, "21", "6", 150)});
    design_data::SpecPickGame pick1, pick2;
    pick1.id = 1;
    pick1.rewardType = "1,3,4,5,6";
    pick1.rewardCount = "100,1,1,1,1";
    pick1.rewardRate = "1,1,1,1,1";
    pick2 = pick1;
    pick2.id = 2;
    pickGames = {pick1, pick2};
    views = StarBoxViewManager::kPickCount;
    vm = std::make_unique<StarBoxViewManager>(*boxes, *farms, pickGames, popups);
    // OnStart forgets the registered views, so the boxes are added after it.
    vm->OnStart();
    vm->AddUIStarBox(1, box1);
    vm->AddUIStarBox(2, box2);
  }
  // Plays the pick game as the popup does: four picks, then the grant.
  void PlayPickGame() {
    // Needs the pick popup to have been opened, since the crop, pick count and box id come from
    // what it was given. The grant is recorded under that box id. The popup stays open; the test
    // closes it afterwards.
    PickGameSession game(MakePickGameRandom(5));
    game.SetData(pickGames[0], popups.pickCrop, popups.pickCount, 1, 6, popups.pickBoxID);
    // Six taps for four picks: the last two draw nothing.
    for (int i = 0; i < 6; ++i) game.TapItem(i);
    game.Collect();
    GrantPickGameRewards(*manager, reports, game.HistoryID(), game.Results());
  }

  std::unique_ptr<StarBoxDataManager> boxes;
  std::unique_ptr<FarmDataManager> farms;
  std::vector<design_data::SpecPickGame> pickGames;
  std::unique_ptr<StarBoxViewManager> vm;
  FakePopups popups;
  FakeBoxView box1{1}, box2{2};
  int views = 0;
  int done = 0;
};

TEST_F(StarBoxSequenceTest, ClearingTheLastLevelRunsTheWholeSequenceOnce) {
  Make();
  ClearUpTo(4, 3);
  Build();
  ASSERT_EQ(vm->GetCurrentStarBox(), 1);
  // Box 1 ends at level 5 and only 4 levels are cleared, so the callback runs at once and no popup
  // opens.
  vm->ExcuteLevelSuccess([&] { ++done; });  // not the box's last level yet
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(popups.opened.empty());

  ClearUpTo(5, 3);
  vm->ExcuteLevelSuccess([&] { ++done; });
  EXPECT_EQ(popups.opened, (std::vector<std::string>{"cropcomplete 1 1"}));
  // This callback is dropped, not queued: done is still 1 before the last popup closes and 2 after
  // it, where a queued one would make it 3.
  vm->ExcuteLevelSuccess([&] { ++done; });  // ignored while running
  popups.Close();
  ASSERT_EQ(popups.opened.back(), "pick");
  EXPECT_EQ(popups.pickRecord, 1);
  EXPECT_EQ(popups.pickCrop, CropsType::Pumpkin);
  EXPECT_EQ(popups.pickCount, 4);
  PlayPickGame();
  popups.Close();
  EXPECT_FALSE(box1.shown);
  ASSERT_EQ(popups.opened.back(), "newcrop");
  EXPECT_EQ(popups.newCrop, CropsType::Pumpkin);
  EXPECT_EQ(done, 1);
  // The new crop is not ready for harvest until its popup has closed.
  EXPECT_FALSE(farms->IsHarvestReady());
  popups.Close();

  EXPECT_EQ(done, 2);
  EXPECT_TRUE(farms->IsHarvestReady());
  EXPECT_TRUE(boxes->DidGetAllReward(1));
  EXPECT_EQ(manager->GetStarBoxStarAmount(), 0);
  EXPECT_EQ(vm->GetCurrentStarBox(), 2);
  EXPECT_FALSE(store.HasPendingChanges());
}

TEST_F(StarBoxSequenceTest, ResumeAfterTheRewardsWerePaidSkipsThePickGame) {
  Make();
  ClearUpTo(5, 3);
  Build();
  vm->ExcuteLevelSuccess([&] { ++done; });
  popups.Close();
  // The grant saves the pick reward, but the popup is never closed, so the harvest step has not
  // run and the box is only half collected.
  PlayPickGame();
  const int coinsAfterPick = manager->GetCoinAmount();
  ASSERT_EQ(reports.sent.size(), 1u);
  // The app stops here; the next run loads the saved record.
  popups = FakePopups{};
  Make();
  Build();
  ASSERT_TRUE(manager->DidGetPickGameReward(1));
  // The first run only puts the box into its reward state; the rest of the sequence waits for a
  // tap.
  vm->ExcuteFirstRunning();
  EXPECT_TRUE(box1.shown);
  EXPECT_TRUE(box1.rewardState);
  // The pick reward is already in the record, so the tap goes straight to the new-crop popup, with
  // no second payment or report.
  EXPECT_TRUE(vm->OnClickBox(1, [&] { ++done; }));
  EXPECT_EQ(popups.opened, (std::vector<std::string>{"newcrop"}));
  popups.Close();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(manager->GetCoinAmount(), coinsAfterPick);
  EXPECT_EQ(reports.sent.size(), 1u);
  EXPECT_TRUE(boxes->DidGetAllReward(1));
  EXPECT_FALSE(box1.rewardState);
  // With both rewards recorded, another tap starts nothing.
  EXPECT_FALSE(vm->OnClickBox(1, [&] { ++done; }));
}

TEST_F(StarBoxSequenceTest, ResumeBeforeThePickGameRunsItFromTheStart) {
  Make();
  ClearUpTo(5, 3);
  // No grant runs in this test to save the record, so without this call the next Make would not
  // find the cleared levels.
  manager->SaveData();  // the clear was saved
  Build();
  vm->ExcuteLevelSuccess([&] { ++done; });  // the app stops at the crop-complete popup
  popups = FakePopups{};
  Make();
  Build();
  vm->ExcuteFirstRunning();
  ASSERT_TRUE(box1.rewardState);
  vm->OnClickBox(1, [&] { ++done; });
  // Nothing was recorded for the box before the stop, so the sequence begins again at its first
  // popup.
  EXPECT_EQ(popups.opened, (std::vector<std::string>{"cropcomplete 1 1"}));
}

TEST_F(StarBoxSequenceTest, PopupsThatCannotOpenOrMissingRecordsNeverHangTheSequence) {
  Make();
  ClearUpTo(5);
  Build();
  popups.refuse = true;
  // The view manager reads this vector rather than a copy, so clearing it after Build leaves no
  // pick record to find. The pick step is skipped, which is why no "pick" entry appears below.
  pickGames.clear();
  vm->ExcuteLevelSuccess([&] { ++done; });
  // Both popups refuse to open, and the sequence moves on without any close event and still calls
  // back once.
  EXPECT_EQ(popups.opened, (std::vector<std::string>{"cropcomplete 1 1", "newcrop"}));
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(manager->DidGetStarBoxHarvest(1));
  // Without the pick reward the box is not fully collected and stays current.
  EXPECT_EQ(vm->GetCurrentStarBox(), 1);
}

TEST_F(StarBoxSequenceTest, NoCurrentBoxWithoutAViewOrForABoxNotInUse) {
  Make();
  ClearUpTo(5);
  Build();
  vm->OnStart();  // a new lobby: no views registered yet
  EXPECT_FALSE(vm->GetCurrentStarBox());
  // With no current box there is no sequence to run, so the callback comes at once and the caller
  // is not left waiting.
  vm->ExcuteLevelSuccess([&] { ++done; });
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(popups.opened.empty());
  // The final 0 takes box 1 out of use: it is neither current nor shown, even with its view
  // registered again. Box 2 keeps the default and should be shown although it has no view, so
  // ShouldShow goes by the record alone.
  boxes->Init({Box(1, 1, 1, 5, "10", "4", 0), Box(2, 2, 6, 12)});
  vm->AddUIStarBox(1, box1);
  EXPECT_FALSE(vm->GetCurrentStarBox());
  EXPECT_FALSE(vm->ShouldShow(1));
  EXPECT_TRUE(vm->ShouldShow(2));
}

}  // namespace
}  // namespace croptangle::lobby
