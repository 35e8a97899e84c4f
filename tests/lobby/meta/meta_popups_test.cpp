// The pick-game and harvest popups on a popup manager without a screen: picks, collect with its reveal and
// the grant after the popup closed, and the harvest popup's total, crops and hidden ad offer.
#include <gtest/gtest.h>

#include "meta_popups_fixture.h"

namespace croptangle::lobby {
namespace {

using testing::Farm;

class MetaPopupsTest : public testing::MetaPopupsFixture {
 protected:
  void Build() { BuildPopups({Farm(1, 2, 1, 5, "11", "1", 100), Farm(2, 3, 6, 12, "21", "6", 150)}, 11); }
};

TEST_F(MetaPopupsTest, PickGameCollectsAfterTheLastPickAndGrantsOnceClosed) {
  Make();
  design.SetStarBoxes({{1, 1, 5}});
  ClearUpTo(5, 2);
  Build();
  design_data::SpecPickGame record;
  record.id = 1;
  record.rewardType = "1,3,4,5,6,7";
  record.rewardCount = "1000,1,2,3,4,5";
  record.rewardRate = "1,1,1,1,1,1";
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

  game->OnClickCollect();
  EXPECT_TRUE(game->RewardShown(4));
  EXPECT_TRUE(game->RewardShown(5));
  EXPECT_FLOAT_EQ(game->RewardAlpha(4), 0.5f);
  EXPECT_FLOAT_EQ(game->RewardAlpha(0), 1.0f);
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
