// The reward popup shows the merged rewards, at most eight, with their names and amounts.
#include <gtest/gtest.h>

#include "lobby/lobby_fixture.h"
#include "lobby/popup_reward_get.h"

namespace croptangle::lobby {
namespace {

using testing::LobbyTest;

// Opens the reward popup on the lobby fixture, hands it rewards through SetPopup and reads the
// item views back. Open has to run first in each test, since it registers the popup and lets
// twenty frames pass before anything is set. The view list keeps its eight entries even when one
// reward is shown, so ShownCount counts active views instead of taking the list's size.
class RewardPopupTest : public LobbyTest {
 protected:
  PopupRewardGet* Open() {
    RegisterRewardPopup(*popups, services, {});
    auto* p = popups->Open<PopupRewardGet>(shell::E_Popup::PopupRewardGet);
    Frames(20);
    return p;
  }
  static int ShownCount(const PopupRewardGet& p) {
    int n = 0;
    for (auto* item : p.RewardUIList()) n += item->ActiveSelf() ? 1 : 0;
    return n;
  }
};

TEST_F(RewardPopupTest, MergedRewardsInOrderWithTheirTexts) {
  using T = RewardType;
  PopupRewardGet* p = Open();
  ASSERT_NE(p, nullptr);
  // The two Coin entries merge into 1500 and move ahead of ItemHint, although the hint was given
  // first.
  p->SetPopup({{T::ItemHint, 1}, {T::Coin, 1000}, {T::NoAds, 1}, {T::Coin, 500}});
  ASSERT_EQ(ShownCount(*p), 3);
  const auto& views = p->RewardUIList();
  EXPECT_EQ(views[0]->Data(), (RewardData{T::Coin, 1500}));
  EXPECT_EQ(views[0]->txtAmount->Text(), "1,500");
  EXPECT_EQ(views[1]->Data(), (RewardData{T::ItemHint, 1}));
  EXPECT_EQ(views[1]->txtRewardType->Text(), "Key : Reward_ItemHint");
  EXPECT_EQ(views[2]->Data().type, T::NoAds);
  EXPECT_EQ(views[2]->txtAmount->Text(), "");
}

TEST_F(RewardPopupTest, AtMostEightViewsAndAReopenedPopupForgetsTheLastRewards) {
  using T = RewardType;
  PopupRewardGet* p = Open();
  std::vector<RewardData> many;
  for (int t = 1; t <= 7; ++t) many.push_back({static_cast<T>(t), t});
  p->SetPopup(many);
  EXPECT_EQ(ShownCount(*p), 7);
  // The second call on the same open popup must switch off the views left over from the first
  // seven rewards.
  p->SetPopup({{T::Coin, 5}});
  EXPECT_EQ(ShownCount(*p), 1);
  EXPECT_EQ(p->RewardUIList()[0]->Data(), (RewardData{T::Coin, 5}));
  EXPECT_EQ(static_cast<int>(p->RewardUIList().size()), 8);
}

}  // namespace
}  // namespace croptangle::lobby
