// The autoplay bot's choices: its look-ahead over what the screen shows, its use of owned items before
// bought ones, the purse it keeps for the next entry fee, and the clean end of a run that cannot pay.
#include <gtest/gtest.h>

#include <regex>

#include "play/autoplay_bot.h"
#include "play_fixture.h"
#include "player/player_outlets.h"

namespace croptangle::play::testing {
namespace {

using puzzle::TilePos;

BotView::Tile Shown(TilePos pos, int group, bool takeable) {
  return {pos, group, true, takeable};
}

TEST(AutoplayPlanTest, FinishesASetBeforeAnythingElse) {
  BotView view;
  view.tray = {4, 4, 7};
  view.board = {Shown({1, 0, 0}, 9, true), Shown({1, 4, 0}, 7, true), Shown({1, 8, 0}, 4, true)};
  auto take = AutoplayBot::PlanTake(view);
  ASSERT_TRUE(take.has_value());
  EXPECT_FALSE(take->fromRow);
  EXPECT_EQ(take->pos, TilePos(1, 8, 0));
  EXPECT_TRUE(take->completesSet);
  EXPECT_FALSE(take->doomed);
}

TEST(AutoplayPlanTest, TakesARowTileThatFinishesASet) {
  BotView view;
  view.tray = {3, 3};
  view.row = {5, 3};
  view.board = {Shown({1, 0, 0}, 8, true)};
  auto take = AutoplayBot::PlanTake(view);
  ASSERT_TRUE(take.has_value());
  EXPECT_TRUE(take->fromRow);
  EXPECT_EQ(take->rowIndex, 1);
}

// Two slots left and a tray of five pictures. A lone match (P, group 1, first in the list) would leave
// one slot and nothing to finish; Q (group 2) lies on the third tile of its set.
BotView TwoSlotsLeft(bool thirdShown) {
  BotView view;
  view.tray = {1, 2, 3, 4, 5};
  view.board = {Shown({2, 0, 0}, 1, true),
                Shown({1, 0, 0}, 7, false),
                Shown({2, 10, 0}, 2, true),
                {TilePos(1, 10, 0), thirdShown ? 2 : 0, thirdShown, false}};
  return view;
}

TEST(AutoplayPlanTest, LooksPastALoneMatchToTheTileThatUncoversASet) {
  auto take = AutoplayBot::PlanTake(TwoSlotsLeft(true));
  ASSERT_TRUE(take.has_value());
  EXPECT_EQ(take->pos, TilePos(2, 10, 0));
  EXPECT_TRUE(take->completesSet);
}

TEST(AutoplayPlanTest, DoesNotCountOnAPictureItCannotSee) {
  auto take = AutoplayBot::PlanTake(TwoSlotsLeft(false));
  ASSERT_TRUE(take.has_value());
  EXPECT_FALSE(take->completesSet);
  EXPECT_TRUE(take->doomed) << "with the third picture hidden every line fills the tray";
}

TEST(AutoplayPlanTest, NothingToTakeGivesNoPlan) {
  BotView view;
  view.tray = {1};
  view.board = {{TilePos(1, 0, 0, 0), 0, false, false}};
  EXPECT_FALSE(AutoplayBot::PlanTake(view).has_value());
}

// Start and result lines need a player whose screens take the start of a level.
class LevelStarts : public player::LoggingPlayerScreens {
 public:
  void SelectMap(int, int) override {}
  void LoadGameScene() override { ++gameLoads; }
  void OpenShop(player::Purchase_Need_Place) override { ++shops; }
  int gameLoads = 0;
  int shops = 0;
};

class AutoplayBudgetTest : public PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    player::PlayerDataManager::Services s;
    s.store = &store_;
    s.clock = &clock_;
    s.design = &design_;
    s.screens = &screens_;
    player_ = std::make_unique<player::PlayerDataManager>(s);
    player_->SetFirstOwnData();
    player_->SetMaxStage(30);
    for (auto type : {GameItemType::UNDO, GameItemType::HINT, GameItemType::SHUFFLE, GameItemType::STOCK_OVER,
                      GameItemType::FREE_TICKET}) {
      while (player_->GetItemCount(type) > 0) player_->UseItem(type);
    }
    seams_.startLevel = [this](int level) { return player_->StartStage(level, 1); };
    seams_.output = [this](const std::string& line) { lines_.push_back(line); };
    seams_.finished = [this] { finished_ = true; };
  }

  void SetCoins(int coins) {
    player_->UseCoin(player_->GetCoinAmount(), puzzle::ConsumedBy::ETC);
    player_->GainCoin(coins, player::EarnedBy::Test, true);
  }

  // Level 31 (stake 100, every item 100) of seven open sets with one tile of each of six groups in the
  // tray: one slot left and no set in sight.
  GameManager_Normal& AboutToFail() {
    auto& game = Open(SevenGroups(), 31, 1, 100);
    Seconds(1.0);
    while (Top() != shell::E_Popup::Null) {  // the first-unlock introductions
      Seconds(1.5);
      Press("Close");
      Seconds(1.0);
    }
    for (int g = 0; g < 6; ++g) TapTile(TilePos(1, 6 * g, 0, 0));
    Seconds(1.0);
    return game;
  }

  LevelStarts screens_;
  AutoplayBot::Seams seams_;
  std::vector<std::string> lines_;
  bool finished_ = false;
};

TEST_F(AutoplayBudgetTest, TheReserveIsTheHigherOfTheNextTwoEntryFees) {
  design_.SetLevel(31, 100);
  design_.SetLevel(32, 140);
  EXPECT_EQ(AutoplayBot::EntryReserve(*player_), 140);
  player_->AddItem(GameItemType::FREE_TICKET, player::EarnedBy::Test, 1);
  EXPECT_EQ(AutoplayBot::EntryReserve(*player_), 0) << "a free ticket pays betting level 1";
}

// With the tray about to fail: what the bot does first for a purse and an owned item.
struct RescueCase {
  const char* name;
  int coins;
  GameItemType owned;  // FREE_TICKET: none owned
  int coinsAfter;
  GameItemType used;  // NULL_: none
};

class AutoplayRescueTest : public AutoplayBudgetTest, public ::testing::WithParamInterface<RescueCase> {};

TEST_P(AutoplayRescueTest, BuysOnlyWhenAboutToFailAndThePurseKeepsTheNextEntryFee) {
  const RescueCase& c = GetParam();
  SetCoins(c.coins);
  if (c.owned != GameItemType::FREE_TICKET) player_->AddItem(c.owned, player::EarnedBy::Test, 1);
  auto& game = AboutToFail();
  analytics_.consumed.clear();
  AutoplayBot bot(engine_, popups_, *player_, AutoplayConfig{1, {}, 0}, seams_);
  Seconds(1.1);  // the bot's first look, after its start-up pause
  EXPECT_EQ(player_->GetCoinAmount(), c.coinsAfter);
  if (c.used == GameItemType::NULL_) {
    EXPECT_TRUE(analytics_.consumed.empty());
    EXPECT_EQ(game.Core().GetStockedTileCount(), 7) << "without an item it took a tile";
  } else {
    ASSERT_EQ(analytics_.consumed.size(), 1u);
    EXPECT_EQ(analytics_.consumed[0], c.used);
  }
}

INSTANTIATE_TEST_SUITE_P(Purses, AutoplayRescueTest,
                         ::testing::Values(RescueCase{"OneCoinShortOfPricePlusReserve", 199,
                                                      GameItemType::FREE_TICKET, 199, GameItemType::NULL_},
                                           RescueCase{"PricePlusReserve", 200, GameItemType::FREE_TICKET, 100,
                                                      GameItemType::STOCK_OVER},
                                           RescueCase{"AnOwnedShuffleServesBeforeBuying", 5000,
                                                      GameItemType::SHUFFLE, 5000, GameItemType::SHUFFLE}),
                         [](const ::testing::TestParamInfo<RescueCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(AutoplayBudgetTest, ClearsAPlayableLevelWithoutItems) {
  SetCoins(5000);
  auto& game = Open(SevenGroups(), 31, 1, 100);
  AutoplayBot bot(engine_, popups_, *player_, AutoplayConfig{1, {}, 0}, seams_);
  for (int frame = 0; frame < 90 * 60 && lines_.empty(); ++frame) Step();
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_NE(lines_[0].find(R"("result":"clear")"), std::string::npos) << lines_[0];
  EXPECT_TRUE(analytics_.consumed.empty());
  EXPECT_EQ(game.GetUsedItemCount(GameItemType::STOCK_OVER), 0);
  EXPECT_EQ(player_->GetCoinAmount(), 5000 + game.GetAchiveCoin()) << "only the reward changed the purse";
}

TEST_F(AutoplayBudgetTest, ARunThatCannotPayTheNextEntryFeeEndsWithAStoppedLine) {
  SetCoins(99);  // level 31 costs 100
  AutoplayBot bot(engine_, popups_, *player_, AutoplayConfig{3, {}, 0}, seams_);
  for (int frame = 0; frame < 10 * 60 && !finished_; ++frame) Step();
  ASSERT_TRUE(finished_);
  ASSERT_EQ(lines_.size(), 1u);
  const std::regex shape(
      R"(\{"autoplay":"stopped","reason":"not enough coins for the entry fee","level":31,"price":100,"coin":99,"finished":0\})");
  EXPECT_TRUE(std::regex_match(lines_[0], shape)) << lines_[0];
  EXPECT_EQ(screens_.gameLoads, 0);
  EXPECT_EQ(screens_.shops, 0) << "the run ends instead of opening the shop";
  EXPECT_EQ(player_->GetCoinAmount(), 99);
}

TEST_F(AutoplayBudgetTest, AFreeTicketLetsTheRunGoOnWithAnEmptyPurse) {
  SetCoins(0);
  player_->AddItem(GameItemType::FREE_TICKET, player::EarnedBy::Test, 1);
  AutoplayBot bot(engine_, popups_, *player_, AutoplayConfig{3, {}, 0}, seams_);
  for (int frame = 0; frame < 3 * 60 && screens_.gameLoads == 0; ++frame) Step();
  EXPECT_EQ(screens_.gameLoads, 1);
  EXPECT_TRUE(lines_.empty());
  EXPECT_EQ(player_->GetItemCount(GameItemType::FREE_TICKET), 0);
}

}  // namespace
}  // namespace croptangle::play::testing
