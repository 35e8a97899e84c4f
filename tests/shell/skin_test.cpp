// The skin lists and taps: star skins unlock at their star count, a coin skin is bought in one tap when the
// purse pays it, unlocked tile arts come first, and the check after a clear makes new star skins owned.
#include "shell/services/popup_skins.h"

#include <gtest/gtest.h>

#include "design_data/spec_data.h"
#include "engine/base/memory_preference_store.h"
#include "player/player_data_manager.h"
#include "player/shared_player_design_data.h"

namespace croptangle::shell {
namespace {

// The meaning of price depends on the unlock type: for type 1 it is the number of stars needed,
// for type 2 the cost in coins. The type 0 skins here start unlocked.
design_data::SpecSkin Skin(int id, int type, int price) {
  design_data::SpecSkin s;
  s.id = id;
  s.sourceName = "set" + std::to_string(id);
  s.localizeKey = "Skin_" + std::to_string(id);
  s.unlockType = type;
  s.price = price;
  s.updatedVersion = "0.0.1";
  return s;
}

class SkinTest : public ::testing::Test {
 protected:
  SkinTest() {
    // The tables are filled before the design data is built from them.
    spec_.specTileArt = {Skin(1, 0, 0), Skin(2, 1, 30), Skin(3, 2, 500), Skin(4, 1, 1000)};
    spec_.specBackground = {Skin(1, 0, 0), Skin(2, 2, 500)};
    design_ = std::make_unique<player::SharedPlayerDesignData>(spec_, CROPTANGLE_VERSION);
    player::PlayerDataManager::Services s;
    s.store = &prefs_;
    s.clock = &clock_;
    s.design = design_.get();
    player_ = std::make_unique<player::PlayerDataManager>(s);
  }
  // Each later member works with the earlier ones through references or pointers. Destruction runs
  // in reverse, so the player manager goes first and its store, clock and design data last.
  design_data::SpecData spec_;
  engine::MemoryPreferenceStore prefs_;
  player::SystemPlayerClock clock_;
  std::unique_ptr<player::SharedPlayerDesignData> design_;
  std::unique_ptr<player::PlayerDataManager> player_;
};

TEST_F(SkinTest, StarSkinsUnlockAtTheirCountAndCoinSkinsAreBoughtInOneTap) {
  player_->MutableData().commonData.star = 29;
  // 29 stars are one short of the 30 that skin 2 asks for; exactly 30 is enough.
  EXPECT_EQ(TapSkin(SkinKind::TileArt, 2, *player_), SkinTap::NeedStars);
  player_->MutableData().commonData.star = 30;
  EXPECT_EQ(TapSkin(SkinKind::TileArt, 2, *player_), SkinTap::Selected);
  EXPECT_EQ(player_->GetSelectedTileArtID(), 2);
  EXPECT_EQ(TapSkin(SkinKind::TileArt, 2, *player_), SkinTap::AlreadySelected);

  player_->MutableData().commonData.coin = 499;
  EXPECT_EQ(TapSkin(SkinKind::TileArt, 3, *player_), SkinTap::NeedCoins);
  player_->MutableData().commonData.coin = 600;
  // One tap takes 500 of the 600 coins and leaves 100, which is too little for the background at
  // 500 below.
  EXPECT_EQ(TapSkin(SkinKind::TileArt, 3, *player_), SkinTap::Bought);
  EXPECT_EQ(player_->GetCoinAmount(), 100);
  EXPECT_TRUE(player_->IsOwnedTileArt(3));
  EXPECT_EQ(TapSkin(SkinKind::Background, 2, *player_), SkinTap::NeedCoins);
  // No row has the id 9.
  EXPECT_EQ(TapSkin(SkinKind::TileArt, 9, *player_), SkinTap::Unknown);
}

TEST_F(SkinTest, ListsPutUnlockedTileArtsFirstAndKeepBackgroundsInOrder) {
  player_->MutableData().commonData.star = 30;  // 1 and 2 unlocked, 3 and 4 locked
  std::mt19937 random(7);
  // The order within each group may vary with the random source, so the checks name only the group
  // a place belongs to, over several rounds.
  for (int round = 0; round < 5; ++round) {
    auto list = ChooseList(SkinKind::TileArt, *player_, random);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_LE(list[0].id, 2);
    EXPECT_LE(list[1].id, 2);
    EXPECT_GE(list[2].id, 3);
    EXPECT_GE(list[3].id, 3);
  }
  // Background 2 is still locked here, and the list keeps the table's order.
  auto backgrounds = ChooseList(SkinKind::Background, *player_, random);
  ASSERT_EQ(backgrounds.size(), 2u);
  EXPECT_EQ(backgrounds[0].id, 1);
  EXPECT_EQ(backgrounds[1].id, 2);
}

}  // namespace
}  // namespace croptangle::shell
