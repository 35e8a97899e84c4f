// The lobby half of the autoplay starts the next level through the ball, the start popup and its betting.
#include <gtest/gtest.h>

#include "lobby/lobby_autoplay.h"
#include "lobby/lobby_fixture.h"

namespace croptangle::lobby {
namespace {

using testing::LobbyTest;

// Runs the autoplay on the fixture's lobby map for a few seconds and reads what it did from the
// recorded "select <level> <bet>" calls, the coins and the popups. Each test sets the cleared
// levels and the purse before it opens the map, then builds the autoplay with a predicate that
// switches it on or off.
class LobbyAutoplayTest : public LobbyTest {
 protected:
  void TearDown() override {
    // The bet is static, so without this reset a test that asks for 3 would change the ones after
    // it.
    LobbyAutoplay::ConfigureBet(1);
    LobbyTest::TearDown();
  }
};

TEST(LobbyAutoplayRuleTest, BetIsCappedByTheLevelAndThePurse) {
  EXPECT_EQ(LobbyAutoplay::ChooseBet(3, 3, 1000, 100, 0), 3);
  EXPECT_EQ(LobbyAutoplay::ChooseBet(3, 2, 1000, 100, 0), 2);
  // 250 coins pay for two levels at 100 each. With one ticket, three levels cost 200 and fit.
  EXPECT_EQ(LobbyAutoplay::ChooseBet(3, 3, 250, 100, 0), 2);
  EXPECT_EQ(LobbyAutoplay::ChooseBet(3, 3, 250, 100, 1), 3);  // a ticket takes one level off the price
  EXPECT_EQ(LobbyAutoplay::ChooseBet(2, 1, 1000, 100, 0), 1);
  // One is the lowest bet, even with an empty purse.
  EXPECT_EQ(LobbyAutoplay::ChooseBet(1, 3, 0, 100, 0), 1);
}

TEST_F(LobbyAutoplayTest, TapsTheNextBallAndStartsAtBettingLevelOne) {
  Cleared(3);
  manager->MutableData().commonData.coin = 1000;
  WorldMap& m = OpenMap();
  LobbyAutoplay autoplay(*engine, m, [] { return true; });
  Seconds(3);
  EXPECT_EQ(CountCalls("select 4 1"), 1);
  // Counts selects of any level, so a second start within the three seconds would fail here.
  EXPECT_EQ(CountCalls("select"), 1);
}

TEST_F(LobbyAutoplayTest, ChoosesTheBettingLevelAskedForWhenTheLevelAllowsIt) {
  Cleared(24);
  manager->MutableData().commonData.coin = 10000;
  // Without tickets the full price is due: 3 * 100 = 300.
  manager->MutableData().commonData.itemCount_free_ticket = 0;
  LobbyAutoplay::ConfigureBet(3);
  WorldMap& m = OpenMap();
  LobbyAutoplay autoplay(*engine, m, [] { return true; });
  Seconds(3);
  EXPECT_EQ(CountCalls("select 25 3"), 1);
  EXPECT_EQ(manager->GetCoinAmount(), 10000 - 300);
}

TEST_F(LobbyAutoplayTest, StopsOnceWhenTheNextLevelCannotBePlayed) {
  Cleared(300);  // every level of the table
  WorldMap& m = OpenMap();
  std::vector<std::string> reasons;
  LobbyAutoplay autoplay(*engine, m, [] { return true; },
                         [&reasons](const std::string& why) { reasons.push_back(why); });
  Seconds(4);
  ASSERT_EQ(reasons.size(), 1u);
  // The reason names the level after the last cleared one, 300 + 1. It is reported once, though
  // the autoplay has four seconds to repeat it.
  EXPECT_NE(reasons[0].find("301"), std::string::npos) << reasons[0];
  EXPECT_TRUE(autoplay.Stopped());
  EXPECT_EQ(CountCalls("select"), 0);
}

TEST_F(LobbyAutoplayTest, DoesNothingWhileDisabled) {
  Cleared(3);
  WorldMap& m = OpenMap();
  LobbyAutoplay autoplay(*engine, m, [] { return false; });
  Seconds(3);
  EXPECT_EQ(CountCalls("select"), 0);
  // The start popup must stay closed too, not just the level unselected.
  EXPECT_EQ(popups->GetOpendPopupCount(), 0);
}

}  // namespace
}  // namespace croptangle::lobby
