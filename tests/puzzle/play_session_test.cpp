// PlaySession: flights that a wait of the same length completes, tuning snapshots taken at each start,
// the revive owned by its play, spending, and replaying a record to the same state.
#include <gtest/gtest.h>

#include <map>

#include "design_data/options/option_data_manager.h"
#include "play_fixture.h"
#include "puzzle/play_session.h"

namespace croptangle::puzzle {
namespace {

using testing::Level;
using testing::Row;
using testing::RowPhase;

// A purse that counts what the session spends.
class CountingWallet final : public PlayWallet {
 public:
  int coins = 0;
  std::map<GameItemType, int> items;
  int bought = 0, spent = 0;
  // Looks the type up without inserting it, which operator[] would do and a const method cannot.
  int ItemCount(GameItemType type) const override {
    auto it = items.find(type);
    return it == items.end() ? 0 : it->second;
  }
  int Coins() const override { return coins; }
  // A bought item first joins the owned ones and is then spent like them, so a purchase for
  // immediate use raises both `bought` and `spent`. No balance is checked here; coins would simply
  // go negative if the session bought without asking first.
  void BuyItem(GameItemType type, int price) override {
    ++items[type];
    coins -= price;
    ++bought;
  }
  void SpendOwnedItem(GameItemType type) override {
    --items[type];
    ++spent;
  }
};

void StartSession(PlaySession& session, const std::string& text, std::uint64_t seed = 1) {
  // The stake of 100 is the base of the item prices: at a rate of 100 % one item costs 100 coins.
  // The default-built tuning keeps these plays independent of the option table.
  session.Start(Level(text), 100, 1, seed, std::make_shared<const PlayTuning>());
}

// Seven different groups: seven takes fill the tray without a match.
const std::string kSevenGroups = RowPhase({1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7});

TEST(PlaySessionTest, AWaitAsLongAsTheFlightCompletesTheCheck) {
  struct Case {
    double flight;
    std::vector<double> waits;  // frames of 1/60 s are stepped as seconds, as the game does
  };
  // Each list of waits adds up to its flight: 48 / 60 = 0.8, 0.3 + 0.5 = 0.8, 50 * 0.0168 = 0.84.
  // Summed as doubles such values can end a hair short of the flight, and the check must still run
  // in the last step rather than one step late.
  for (const Case& c : {Case{0.8, std::vector<double>(48, 1.0 / 60)}, Case{0.8, {0.3, 0.5}},
                        Case{0.84, std::vector<double>(50, 0.0168)}, Case{1.0 / 3, {1.0 / 3}}}) {
    PlaySession session(TrayFlightRule::Fixed(c.flight));
    StartSession(session, kSevenGroups);
    ASSERT_TRUE(session.Tap(Row(0)));
    double total = 0;
    // Steps everything but the last wait; with a single wait the loop does nothing and the check
    // below runs right after the tap.
    for (std::size_t i = 0; i + 1 < c.waits.size(); ++i) {
      session.Step(c.waits[i]);
      total += c.waits[i];
    }
    EXPECT_EQ(session.Core().GetStockingTileCount(), 1)
        << c.flight << ": not yet due after " << total << " s";
    session.Step(c.waits.back());
    EXPECT_EQ(session.Core().GetStockingTileCount(), 0) << c.flight << ": the check ran when the wait ended";
  }
}

TEST(PlaySessionTest, TheLayoutFlightIsTheCheckDelayAndGrowsWithTheDistance) {
  PlaySession session(TrayFlightRule::Layout());
  // A tall board: tiles far up the screen fly longer than the fixed 0.8 s.
  StartSession(session, "1|-1|101,102|1,1|1:0:0:1,1:2:0:1,1:4:0:1,1:0:40:2,1:2:40:2,1:4:40:2");
  // The far tile is tapped first, and no time passes between the two taps, so both flights start
  // together and the later assertions depend on the flight lengths alone.
  ASSERT_TRUE(session.Tap(TilePos(1, 0, 40, 0)));
  const double far = session.FlightSeconds(0);
  ASSERT_TRUE(session.Tap(TilePos(1, 0, 0, 0)));
  const double near = session.FlightSeconds(1);
  EXPECT_GE(near, 0.8);
  EXPECT_GT(far, near);
  // The longest flight is 1.2 times the base, 0.96 s; the tiny margin absorbs rounding.
  EXPECT_LE(far, 0.8 * 1.2 + 1e-9);
  // One tick before the near tile lands both are still in flight. The next tick completes just
  // that one, although the far tile was tapped earlier.
  session.StepTicks(SecondsToTicks(near) - 1);
  EXPECT_EQ(session.Core().GetStockingTileCount(), 2);
  session.StepTicks(1);
  EXPECT_EQ(session.Core().GetStockingTileCount(), 1) << "the near tile's check runs at its own flight's end";
}

TEST(PlaySessionTest, EachStartTakesTheOptionTableAsItIsThen) {
  design_data::OptionDataManager::Reset();
  // Nine of 23 obtainable: 39.1 % rounds up to 40 %.
  PlaySession session(TrayFlightRule::Fixed(0.8));
  auto grade = [&] {
    // The option table is read when the snapshot is built, so each call restarts the play with the
    // values valid at that moment.
    session.Start(Level(RowPhase({1, 1, 1})), 100, 1, 1,
                  std::make_shared<const PlayTuning>(PlayTuning::FromOptions()));
    return session.Tuning().StarGrade(9, 23);
  };
  EXPECT_EQ(grade(), 2);
  // With the second threshold raised to 50 the same 40 % no longer reaches two stars. The first
  // threshold has no row and keeps its 0, as the core's rates show.
  design_data::OptionDataManager::InitOption(
      {{1, "STAR_GRADE_COUNT2", "50"}, {2, "STAR_GRADE_COUNT3", "90"}});
  EXPECT_EQ(grade(), 1) << "the updated table counts from the next start";
  EXPECT_EQ(session.Core().Tuning().starRates, (std::array<int, 3>{0, 50, 90})) << "the core grades with it";
  // The table is shared by the whole program, so the changed thresholds must not stay behind for
  // other tests.
  design_data::OptionDataManager::Reset();
}

// Fills the tray of a fresh play until it fails.
void FailTheTray(PlaySession& session) {
  // The seven takes hold seven different groups, so nothing matches, and one second outlasts the
  // 0.8 s flights, after which the full tray counts as failed. A failed ASSERT here leaves just
  // this helper, not the calling test.
  StartSession(session, kSevenGroups);
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(session.Tap(Row(i)));
  session.Step(1.0);
  ASSERT_EQ(session.Result(), "fail");
}

TEST(PlaySessionTest, TheReviveBelongsToItsPlay) {
  enum class Then { Wait, Restart, Leave };
  for (Then then : {Then::Wait, Then::Restart, Then::Leave}) {
    CountingWallet wallet;
    wallet.coins = 500;  // no stock-over owned: the revive buys one for 100
    auto session = std::make_unique<PlaySession>(TrayFlightRule::Fixed(0.8));
    FailTheTray(*session);
    int revived = 0;
    ASSERT_TRUE(session->RequestRevive(&wallet, [&] { ++revived; }));
    // Stops one tick short of the delay, so the revive is still pending when the play goes on,
    // restarts or ends.
    session->StepTicks(PlaySession::kReviveDelayTicks - 1);
    EXPECT_EQ(wallet.coins, 500) << "nothing is spent before the revive runs";
    if (then == Then::Restart) StartSession(*session, kSevenGroups);
    if (then == Then::Leave) session.reset();
    if (session) session->Step(1.0);
    if (then == Then::Wait) {
      EXPECT_EQ(revived, 1);
      EXPECT_EQ(wallet.coins, 400);
      // The bought item is added to the wallet and spent at once, hence one spent though none was
      // owned at the start.
      EXPECT_EQ(wallet.spent, 1);
      EXPECT_FALSE(session->Core().IsGameEnd());
      EXPECT_EQ(session->Core().GetStockedTileCount(), 4) << "three tray tiles set aside";
    } else {
      EXPECT_EQ(revived, 0) << "a restart or the play's end drops the revive";
      EXPECT_EQ(wallet.coins, 500) << "and nothing is spent";
      EXPECT_EQ(wallet.bought + wallet.spent, 0);
      if (session) {
        EXPECT_EQ(session->Core().GetStockedTileCount(), 0) << "the new play is not touched";
      }
    }
  }
}

TEST(PlaySessionTest, ItemsSpendOwnedOnesFirstThenBuyAndNeverWhenUnusable) {
  CountingWallet wallet;
  wallet.coins = 150;
  wallet.items[GameItemType::SHUFFLE] = 1;
  PlaySession session(TrayFlightRule::Fixed(0.8));
  StartSession(session, kSevenGroups);
  // The refusal comes before payment: 150 coins would have covered the price, yet they stay
  // untouched.
  EXPECT_EQ(session.UseItem(GameItemType::STOCK_OVER, &wallet), ItemUse::NotUsable) << "empty tray";
  EXPECT_EQ(wallet.coins, 150);
  EXPECT_EQ(session.UseItem(GameItemType::SHUFFLE, &wallet), ItemUse::Used);
  EXPECT_EQ(wallet.coins, 150) << "the owned one went first";
  EXPECT_EQ(session.UseItem(GameItemType::SHUFFLE, &wallet), ItemUse::Used);
  EXPECT_EQ(wallet.coins, 50) << "then one bought for the stake's 100 %";
  // The 50 coins left do not cover the price of 100. The refused use is not counted either, so the
  // count below stays at 2.
  EXPECT_EQ(session.UseItem(GameItemType::SHUFFLE, &wallet), ItemUse::NotEnoughCoins);
  EXPECT_EQ(session.UsedItemCount(GameItemType::SHUFFLE), 2);
}

}  // namespace
}  // namespace croptangle::puzzle
