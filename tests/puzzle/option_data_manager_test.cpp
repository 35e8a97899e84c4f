// The option map: first row wins, tolerant parsing, and each accessor's key and default.
#include <gtest/gtest.h>

#include "design_data/options/option_data_manager.h"

namespace croptangle::design_data {
namespace {

using puzzle::GameItemType;

// The options live in static state shared by every test in the program. Clearing them before and
// after each test keeps rows from leaking in either direction.
class OptionDataManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { OptionDataManager::Reset(); }
  void TearDown() override { OptionDataManager::Reset(); }
  // Takes a list of pairs rather than a map so that a key can occur twice and the order of the
  // rows is kept, which the first-row rule depends on. Ids are numbered from 1, and each call
  // rebuilds the options.
  static void Rows(std::vector<std::pair<std::string, std::string>> rows) {
    std::vector<SpecOption> spec;
    int id = 1;
    for (auto& [key, value] : rows) spec.push_back(SpecOption{id++, key, value});
    OptionDataManager::InitOption(spec);
  }
};

TEST_F(OptionDataManagerTest, DefaultsWithoutRows) {
  EXPECT_EQ(OptionDataManager::GetFirstOwnCoin(), 1000);
  EXPECT_EQ(OptionDataManager::GetMAXLEVEL(), 200);
  EXPECT_EQ(OptionDataManager::GetItemReleaseLevel(GameItemType::UNDO), 4);
  EXPECT_EQ(OptionDataManager::GetItemReleaseLevel(GameItemType::HINT), 13);
  EXPECT_EQ(OptionDataManager::GetItemReleaseLevel(GameItemType::SHUFFLE), 10);
  EXPECT_EQ(OptionDataManager::GetItemReleaseLevel(GameItemType::STOCK_OVER), 7);
  EXPECT_EQ(OptionDataManager::GetItemReleaseLevel(GameItemType::FREE_TICKET), 0);
  EXPECT_EQ(OptionDataManager::GetItemCostRate(GameItemType::SHUFFLE), 100);
  EXPECT_EQ(OptionDataManager::GetItemCostRate(GameItemType::NULL_), 9999999);
  EXPECT_EQ(OptionDataManager::GetStarGradeRate(1), 0);
  EXPECT_EQ(OptionDataManager::GetStarGradeRate(2), 40);
  EXPECT_EQ(OptionDataManager::GetStarGradeRate(3), 80);
  // Grade 4 lies past the last threshold and yields 0, the same value as the default of grade 1,
  // so a caller cannot tell the two apart by the result.
  EXPECT_EQ(OptionDataManager::GetStarGradeRate(4), 0);
  EXPECT_EQ(OptionDataManager::GetCoinMatchDefault(), 2);
  // Returned as a factor, while the rows hold percent: 1.0 corresponds to a row of 100.
  EXPECT_FLOAT_EQ(OptionDataManager::GetStarBonusRate(3), 1.0f);
  EXPECT_EQ(OptionDataManager::GetFirstOwnItem_FreeRound(), 2);
  EXPECT_EQ(OptionDataManager::GetReviveMaxCount(ReviveType::Coin), 99);
  EXPECT_EQ(OptionDataManager::GetReviveMaxCount(ReviveType::Ads), 1);
  EXPECT_EQ(OptionDataManager::GetMatchBonusExp(2), 15);
  EXPECT_EQ(OptionDataManager::GetForceUpdateVersion(), "0.0.0");
  EXPECT_TRUE(OptionDataManager::IsApiRateOn());
  EXPECT_EQ(OptionDataManager::GetCSEmail(), "");
}

TEST_F(OptionDataManagerTest, FirstRowWinsAndUnparsableFallsBack) {
  // With a repeated key the later row is ignored, so 300 never takes effect.
  Rows({{"MAX_LEVEL", "150"}, {"MAX_LEVEL", "300"}});
  EXPECT_EQ(OptionDataManager::GetMAXLEVEL(), 150);
  // Text without a number falls back to the default, here 200. Surrounding blanks and a leading
  // plus sign are accepted, and a fraction is cut rather than rounded: 3.5 gives 3.
  Rows({{"MAX_LEVEL", "abc"}, {"OWN_COIN", " -25 "}, {"OWN_ITEM_HINT", "+7"}, {"OWN_ITEM_UNDO", "3.5"}});
  EXPECT_EQ(OptionDataManager::GetMAXLEVEL(), 200);
  EXPECT_EQ(OptionDataManager::GetFirstOwnCoin(), -25);
  EXPECT_EQ(OptionDataManager::GetFirstOwnItem_Hint(), 7);
  EXPECT_EQ(OptionDataManager::GetFirstOwnItem_Undo(), 3);
  // A rebuild replaces the earlier rows entirely.
  Rows({});
  EXPECT_EQ(OptionDataManager::GetFirstOwnCoin(), 1000);
}

TEST_F(OptionDataManagerTest, BooleansAcceptOnlyTrueAndFalse) {
  struct Case {
    const char* value;
    bool expected;  // the default of RATE_API_ON is true
  };
  // Numbers and words such as "0" and "no" are not read as false; they fall back to the default.
  // Since both options default to true, only the rows expecting false prove that a value was
  // really parsed, in any letter case and with blanks around it.
  for (const Case& c : {Case{"false", false}, Case{"FALSE", false}, Case{" False ", false}, Case{"0", true},
                        Case{"no", true}, Case{"TRUE", true}}) {
    Rows({{"RATE_API_ON", c.value}, {"FIRST_GAME_TUTORIAL_POPUP", c.value}});
    EXPECT_EQ(OptionDataManager::IsApiRateOn(), c.expected) << c.value;
    EXPECT_EQ(OptionDataManager::IsFirstGameTutorialPopup(), c.expected) << c.value;
  }
}

TEST_F(OptionDataManagerTest, KeysFormedFromArguments) {
  // Keys are matched exactly as spelled here: the blank before FREE_ROUND, the spelling REALEASE
  // and the missing underscore before the 3 all belong to them. A key written differently in the
  // accessor would miss its row and silently return the default.
  Rows({{"STAR_BONUS_RATE_2", "150"},
        {"REWARD_CLEAR_3", "9"},
        {"OWN_ITEM_ FREE_ROUND", "6"},
        {"COST_ITEM_STOCK_OVER_BET", "250"},
        {"REALEASE_ITEM_HINT", "2"},
        {"STAR_GRADE_COUNT3", "90"}});
  // 150 percent becomes the factor 1.5, while star 1 has no row and keeps 1.0.
  EXPECT_FLOAT_EQ(OptionDataManager::GetStarBonusRate(2), 1.5f);
  EXPECT_FLOAT_EQ(OptionDataManager::GetStarBonusRate(1), 1.0f);
  EXPECT_EQ(OptionDataManager::GetResultCoin(3), 9);
  // No row exists for 0, so the default of 5 applies beside the 9 read for 3.
  EXPECT_EQ(OptionDataManager::GetResultCoin(0), 5);
  EXPECT_EQ(OptionDataManager::GetFirstOwnItem_FreeRound(), 6);
  EXPECT_EQ(OptionDataManager::GetItemCostRate(GameItemType::STOCK_OVER), 250);
  // The rate set for STOCK_OVER does not spill over to other items; UNDO stays at its default of
  // 100.
  EXPECT_EQ(OptionDataManager::GetItemCostRate(GameItemType::UNDO), 100);
  EXPECT_EQ(OptionDataManager::GetItemReleaseLevel(GameItemType::HINT), 2);
  EXPECT_EQ(OptionDataManager::GetStarGradeRate(3), 90);
}

TEST_F(OptionDataManagerTest, BettingLevelGates) {
  // The gates include their own level: 20 opens level 3 by default, and 9 is still closed where 10
  // opens level 2.
  EXPECT_FALSE(OptionDataManager::IsOpenedBettingLevel3(15));
  EXPECT_EQ(OptionDataManager::GetLevelBettingLevel3(), 20);
  EXPECT_TRUE(OptionDataManager::IsOpenedBettingLevel3(20));
  EXPECT_FALSE(OptionDataManager::IsOpenedBettingLevel2(9));
  EXPECT_TRUE(OptionDataManager::IsOpenedBettingLevel2(10));
  // Level 15 was refused above with the default gate of 20; the row lowers the gate to 15 and the
  // same level passes.
  Rows({{"BETTING_LEVEL_3_OPEN_LEVEL", "15"}});
  EXPECT_TRUE(OptionDataManager::IsOpenedBettingLevel3(15));
}

TEST_F(OptionDataManagerTest, StringOptions) {
  // A missing row would give "0.0.0" instead, so presence and content are told apart.
  Rows({{"FORCE_UPDATE_VERSION", ""}});
  EXPECT_EQ(OptionDataManager::GetForceUpdateVersion(), "");  // present but empty stays empty
  // The address set in code is a fallback for a table without the e-mail row; the row added below
  // takes precedence over it.
  OptionDataManager::SetCustomerServiceAddress("help@example.org");
  EXPECT_EQ(OptionDataManager::GetCSEmail(), "help@example.org");
  Rows({{"EMAIL_CUSTOMER_SERVICE", "desk@example.org"}});
  EXPECT_EQ(OptionDataManager::GetCSEmail(), "desk@example.org");
}

}  // namespace
}  // namespace croptangle::design_data
