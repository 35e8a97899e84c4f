// The pick-game and harvest popups on a popup manager without a screen: picks, collect with its reveal and
// the grant after the popup closed, the basket of each box level, and the harvest popup's total, crops and
// hidden ad offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <cmath>
#include <string>
#include <vector>

#include "meta_popups_fixture.h"
#include "shell/services/popup_notice.h"

namespace croptangle::lobby {
namespace {

using testing::Farm;

class MetaPopupsTest : public testing::MetaPopupsFixture {
 protected:
  void Build() { BuildPopups({Farm(1, 2, 1, 5, "11", "1", 100), Farm(2, 3, 6, 12, "21", "6", 150)}, 11); }
  // A pick game of six rewards, each as likely: coins first, then the five items.
  static design_data::SpecPickGame PickRecord() {
    design_data::SpecPickGame record;
    record.id = 1;
    record.rewardType = "1,3,4,5,6,7";
    record.rewardCount = "1000,1,2,3,4,5";
    record.rewardRate = "1,1,1,1,1,1";
    return record;
  }
};

TEST_F(MetaPopupsTest, PickGameCollectsAfterTheLastPickAndGrantsOnceClosed) {
  Make();
  design.SetStarBoxes({{1, 1, 5}});
  ClearUpTo(5, 2);
  Build();
  const design_data::SpecPickGame record = PickRecord();
  bool closed = false;
  auto* game = popups.Open<PopupPickGame>(shell::E_Popup::PopupPickGame, [&] { closed = true; });
  ASSERT_NE(game, nullptr);
  game->SetData(record, CropsType::Pumpkin, 4, 1, 1);
  EXPECT_EQ(game->PickCountText(), "4");
  EXPECT_FALSE(game->CollectButton().ActiveSelf());
  EXPECT_EQ(popups.OnBackKey(), shell::PopupManager::BackKey::Blocked);
  for (int item : {0, 1, 1, 2, 3, 4}) game->TapItem(item);
  EXPECT_EQ(game->PickCountText(), "0");
  EXPECT_TRUE(game->CollectButton().ActiveSelf());
  EXPECT_FALSE(game->RewardShown(4));
  // With no pick left the hint no longer asks for a tap on the crops.
  EXPECT_EQ(game->HintText(), popups.Text("Popup_PickGame_Collect_Desc"));

  game->OnClickCollect();
  // The two rewards not picked show under a veil; the four picked ones keep their cards (no gap).
  for (int i = 0; i < PopupPickGame::kItemCount; ++i) {
    EXPECT_TRUE(game->RewardShown(i)) << i;
    EXPECT_FLOAT_EQ(game->RewardAlpha(i), 1.0f) << i;
    EXPECT_EQ(game->RewardMissed(i), i >= 4) << i;
  }
  Run(2);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(game->RewardShown(i)) << "picked card " << i << " after its flight";
  EXPECT_FALSE(manager->DidGetPickGameReward(1));  // granted only when the popup goes
  game->OnClickCollect();                          // a second click does nothing
  Run(3);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(manager->DidGetPickGameReward(1));
  EXPECT_EQ(manager->GetStarBoxStarAmount(), 0);
  ASSERT_EQ(reports.sent.size(), 1u);
  EXPECT_EQ(reports.sent[0].rewards, game->Session().Results());
  EXPECT_EQ(reports.sent[0].rewards.size(), 4u);
}

// After the pick game the rewards popup opens over it: the lobby stays dimmed once, never twice.
TEST_F(MetaPopupsTest, NoTwoDimLayersAreDrawnThroughThePickGameAndItsRewards) {
  Make();
  design.SetStarBoxes({{1, 1, 5}});
  ClearUpTo(5, 2);
  Build();
  const design_data::SpecPickGame record = PickRecord();
  // The granted rewards open a rewards popup, as the game's outlet does.
  popups.SetTemplate(shell::E_Popup::PopupRewardGet,
                     {[] { return std::make_unique<shell::PopupNotice>(); }, {900, 560}});
  screens.closeAtOnce = false;
  auto* game = popups.Open<PopupPickGame>(shell::E_Popup::PopupPickGame);
  ASSERT_NE(game, nullptr);
  game->SetData(record, CropsType::Pumpkin, 4, 1, 1);
  Run(0.5);
  for (int item : {0, 1, 2, 3}) game->TapItem(item);
  game->OnClickCollect();
  std::set<shell::PlainPopupLayer*> blocks;
  std::size_t shown = 0;
  for (int frame = 0; frame < 5 * 60; ++frame) {
    Run(1.0 / 60);
    if (screens.pendingClose.size() > shown) popups.Open(shell::E_Popup::PopupRewardGet, screens.pendingClose[shown++]);
    for (int i = 0; i < popups.BackBlockCount(); ++i)
      blocks.insert(static_cast<shell::PlainPopupLayer*>(&popups.BackBlockAt(i)));
    int dimmed = 0;
    for (auto* b : blocks) dimmed += b->active && b->color.a > 0.01f;
    ASSERT_LE(dimmed, 1) << "frame " << frame << " with " << popups.GetOpendPopupCount() << " popups";
  }
  EXPECT_GE(shown, 1u) << "the rewards were shown";
}

TEST_F(MetaPopupsTest, PickGameBasketGrowsWithTheBoxLevelOnTheSameFloor) {
  Make();
  Build();
  const design_data::SpecPickGame record = PickRecord();
  auto* game = popups.Open<PopupPickGame>(shell::E_Popup::PopupPickGame);
  ASSERT_NE(game, nullptr);
  const engine::Node& body = game->Frame().Body();
  const engine::Node* basket = body.Find("Basket");
  ASSERT_NE(basket, nullptr);
  const engine::Node* front = basket->Find("BasketFront");
  ASSERT_NE(front, nullptr);
  // The lowest edge of the cards above it (body units from the body's centre, like the basket).
  float cardsBottom = -body.Size().y;
  for (int i = 0; i < PopupPickGame::kItemCount; ++i) {
    const engine::Node* card = body.Find("Pick" + std::to_string(i));
    ASSERT_NE(card, nullptr);
    cardsBottom = std::max(cardsBottom, card->Position().y + card->Size().y / 2);
  }
  auto bottom = [&] { return basket->Position().y + basket->Size().y / 2; };
  const float floor = bottom();
  // Levels 1 to 4 each look their own; level 0 is taken as 1 and levels past 4 as 4.
  std::vector<engine::Vec2> sizes;
  for (int level : {1, 2, 3, 4, 5, 0}) {
    SCOPED_TRACE(level);
    game->SetData(record, CropsType::Pumpkin, 4, level, 1);
    sizes.push_back(basket->Size());
    EXPECT_FLOAT_EQ(bottom(), floor);
    EXPECT_EQ(front->Size(), basket->Size());
    // Clear of the cards and inside the body.
    EXPECT_GT(basket->Position().y - basket->Size().y / 2, cardsBottom);
    EXPECT_LE(std::abs(basket->Position().x) + basket->Size().x / 2, body.Size().x / 2);
    // Every slot picture stays within the basket's width, its middle over the basket's upper half.
    for (int slot = 0; slot <= kPickGameMaxPickCount; ++slot) {
      const engine::Node* picture = basket->Find("Slot" + std::to_string(slot));
      ASSERT_NE(picture, nullptr);
      EXPECT_LE(std::abs(picture->Position().x) + picture->Size().x / 2, basket->Size().x / 2);
      EXPECT_LT(picture->Position().y, 0);
      EXPECT_GE(picture->Position().y, -basket->Size().y / 2 - 0.01f);
    }
  }
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_GT(sizes[i].x, sizes[i - 1].x);
    EXPECT_GT(sizes[i].y, sizes[i - 1].y);
  }
  EXPECT_EQ(sizes[4], sizes[3]);
  EXPECT_EQ(sizes[5], sizes[0]);
}

TEST_F(MetaPopupsTest, HarvestPopupShowsTheTotalAndOwnedCropsWithoutAnAdOffer) {
  Make();
  design.SetOption("AD_HARVEST_LEVEL_START", "1");
  ClearUpTo(12);
  manager->MutableData().userAdData.adHarvestCount = 0;
  Build();
  ASSERT_TRUE(farms->IsAdHarvestOffered());
  auto* popup = popups.Open<PopupInHarvest>(shell::E_Popup::PopupInHarvest);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->RewardCoinText(), "250");
  EXPECT_EQ(popup->ShownCrops(), (std::vector<CropsType>{CropsType::Pumpkin, CropsType::Corn}));
  EXPECT_FALSE(popup->AdButtonShown());  // no ad network yet
  const int coins = manager->GetCoinAmount();
  popup->OnClickCollect();
  popup->OnClickCollect();
  EXPECT_EQ(manager->GetCoinAmount(), coins + 250);
  EXPECT_EQ(popups.GetOpendPopupCount(), 0);
  EXPECT_EQ(MoneyText(1234567), "1,234,567");
  EXPECT_EQ(MoneyText(999), "999");
}

}  // namespace
}  // namespace croptangle::lobby
