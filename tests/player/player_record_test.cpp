// Loading and saving the player record, backups of unreadable records, login bookkeeping and the resume rule.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "player/date_time.h"
#include "player/user_data_json.h"
#include "player_fixture.h"

namespace croptangle::player {
namespace {

using testing::PlayerFixture;
using Json = nlohmann::json;

// Drives the player data manager through launches, pauses, saves and restores, using an in-memory
// preference store and a settable clock, then checks both the live record and the stored text.
// Tests that need an existing record write its text and flush it before launching, and a later
// launch reads back what an earlier one saved. Stored() sees only flushed values: after a failed
// flush it still gives the old text. It returns an empty string for an absent key and throws
// std::bad_variant_access if the value is not a string.
std::string Stored(const engine::MemoryPreferenceStore& store, const std::string& key) {
  auto it = store.Stored().find(key);
  if (it == store.Stored().end()) return {};
  return std::get<std::string>(it->second);
}

class PlayerRecordTest : public PlayerFixture {};

TEST_F(PlayerRecordTest, FirstLaunchGrantsTheStartingStock) {
  auto& m = Launch();
  const UserData& d = m.Data();
  EXPECT_TRUE(m.GetLoadReport().newRecord);
  EXPECT_EQ(d.commonData.coin, 1000);
  EXPECT_EQ(d.commonData.itemCount_undo, 3);
  EXPECT_EQ(d.commonData.itemCount_hint, 3);
  EXPECT_EQ(d.commonData.itemCount_shuffle, 3);
  EXPECT_EQ(d.commonData.itemCount_stockover, 3);
  EXPECT_EQ(d.commonData.itemCount_free_ticket, 2);
  EXPECT_EQ(d.loginData.loginDayCount, 1);
  EXPECT_EQ(d.loginData.RegisterTime(), clock.LocalNow());
  EXPECT_EQ(d.loginData.LastAccessTime(), clock.LocalNow());
  // There is no earlier access yet, so the previous time stays zero while the register and last
  // access times both take the launch time.
  EXPECT_EQ(d.loginData.PrevAccessTime(), DateTime::Zero());
  EXPECT_EQ(d.loginData.lastAccessVersion, 100203);
  EXPECT_TRUE(m.IsFirstPlay());
  // What was saved is what a fresh process reads.
  EXPECT_EQ(Stored(store, "UserData"), m.GetUserDataString());
}

TEST_F(PlayerRecordTest, GrantFollowsTheOptionTable) {
  // Values are trimmed before reading, so " 250 " gives 250. The free ticket row is matched with a
  // space after OWN_ITEM_ and the word FREE_ROUND; that spelling is part of the table's format.
  design.SetOptions({{1, "OWN_COIN", " 250 "},
                     {2, "OWN_COIN", "999"},
                     {3, "OWN_ITEM_ FREE_ROUND", "5"},
                     {4, "OWN_ITEM_HINT", "many"}});
  auto& m = Launch();
  EXPECT_EQ(m.GetCoinAmount(), 250);  // first row of a key wins
  EXPECT_EQ(m.GetItemCount(GameItemType::FREE_TICKET), 5);
  EXPECT_EQ(m.GetItemCount(GameItemType::HINT), 3);  // unreadable value: the default
}

TEST_F(PlayerRecordTest, SecondLaunchTheSameDayGrantsNothing) {
  Launch().UseCoin(400, ConsumedBy::Betting);
  // The spend has to reach the store before the next launch reads the record: 1000 - 400 = 600.
  manager->SaveData();
  clock.Advance(3 * 3600);
  auto& m = Launch();
  EXPECT_FALSE(m.GetLoadReport().newRecord);
  EXPECT_FALSE(m.IsFirstPlay());
  EXPECT_EQ(m.GetCoinAmount(), 600);
  EXPECT_EQ(m.Data().loginData.loginDayCount, 1);
  EXPECT_EQ(m.Data().loginData.prevAccessVersion, 100203);
  EXPECT_EQ(m.GetDaySincePrevAccess(), 0);
}

// Days are counted by calendar date, not by elapsed hours: 23:50 to 00:10 is only twenty minutes,
// yet it is a second login day and one day since install.
TEST_F(PlayerRecordTest, LaunchOnANewDayCountsItAndRenewsTheDailyData) {
  clock.SetLocalNow({2025, 12, 31, 23, 50, 0});
  Launch();
  DateTime registered = manager->Data().loginData.RegisterTime();
  clock.SetLocalNow({2026, 1, 1, 0, 10, 0});
  auto& m = Launch();
  EXPECT_EQ(m.Data().loginData.loginDayCount, 2);
  EXPECT_EQ(m.GetDaySincePrevAccess(), 1);
  EXPECT_EQ(m.GetDaySinceInstall(), 1);
  EXPECT_EQ(m.Data().loginData.RegisterTime(), registered);
  clock.SetLocalNow({2026, 1, 9, 8, 0, 0});
  // The login count rises by one per day with a launch, however long the gap: 3 here, while
  // December 31 to January 9 gives 9 days since install.
  EXPECT_EQ(Launch().Data().loginData.loginDayCount, 3);
  EXPECT_EQ(manager->GetDaySinceInstall(), 9);
}

TEST_F(PlayerRecordTest, ResumeAfterThirtyMinutesIsANewAccess) {
  clock.SetLocalNow({2025, 6, 1, 23, 40, 0});
  auto& m = Launch();
  // Taken after the launch, so that flushes made by the launch itself are not counted against the
  // pause.
  int flushes = store.FlushCount();
  m.OnApplicationPause(true);
  EXPECT_EQ(store.FlushCount(), flushes + 1);  // the pause saves at once

  clock.Advance(29 * 60);  // 00:09 the next day, but only 29 minutes away
  m.OnApplicationPause(false);
  EXPECT_EQ(m.Data().loginData.loginDayCount, 1);
  EXPECT_EQ(m.Data().loginData.LastAccessTime(), (DateTime{2025, 6, 1, 23, 40, 0}));

  // 29 + 1 minutes since 23:40 reaches the limit exactly, so the limit is inclusive. The short
  // resume before did not use up the pause: a second resume without a new pause still counts from
  // it.
  clock.Advance(60);  // 30 minutes
  m.OnApplicationPause(false);
  EXPECT_EQ(m.Data().loginData.loginDayCount, 2);
  EXPECT_EQ(m.Data().loginData.LastAccessTime(), (DateTime{2025, 6, 2, 0, 10, 0}));
  EXPECT_FALSE(m.IsFirstPlay());
}

TEST_F(PlayerRecordTest, ResumeWithoutPauseDoesNothing) {
  auto& m = Launch();
  // A whole day passes, yet without a recorded pause there is no absence to measure and the login
  // day stays 1.
  clock.Advance(86400);
  m.OnApplicationPause(false);
  EXPECT_EQ(m.Data().loginData.loginDayCount, 1);
}

TEST_F(PlayerRecordTest, UnreadableRecordIsKeptAsideAndANewOneMade) {
  // Cut-off JSON, two keys with one value, and the same key twice. All carry 98765 coins, so a
  // partly read record would show up in the coin check below.
  const std::string broken[] = {
      R"({"commonData":{"coin":98765)",
      R"({"commonData":{"coin":98765},"stageData":{"clearStarInfo":{"keys":[1,2],"values":[3]}}})",
      R"({"commonData":{"coin":98765},"stageData":{"clearStarInfo":{"keys":[1,1],"values":[3,2]}}})",
  };
  for (const auto& text : broken) {
    // The clock does not move between rounds, so a backup left from the previous text would push
    // this one to a key with a suffix.
    store = engine::MemoryPreferenceStore();
    store.SetString("UserData", text);
    ASSERT_TRUE(store.Flush());
    auto& m = Launch();
    const auto& report = m.GetLoadReport();
    EXPECT_TRUE(report.newRecord) << text;
    EXPECT_FALSE(report.error.empty()) << text;
    EXPECT_EQ(report.backupKey, "UserData.bad.20250601T030000Z");  // UTC time of the load
    EXPECT_EQ(Stored(store, report.backupKey), text);              // flushed, word for word
    EXPECT_EQ(m.GetCoinAmount(), 1000);                            // the new record got its grant
    EXPECT_NE(Stored(store, "UserData"), text);
  }
}

TEST_F(PlayerRecordTest, SecondBackupInTheSameSecondGetsItsOwnKey) {
  store.SetString("UserData", "garbage 1");
  store.SetString("UserData.bad.20250601T030000Z", "an earlier backup");
  ASSERT_TRUE(store.Flush());
  // Make() without a launch is enough here, because the load and its backup are already done when
  // the manager exists.
  auto& m = Make();
  EXPECT_EQ(m.GetLoadReport().backupKey, "UserData.bad.20250601T030000Z.2");
  EXPECT_EQ(Stored(store, "UserData.bad.20250601T030000Z"), "an earlier backup");
  EXPECT_EQ(Stored(store, "UserData.bad.20250601T030000Z.2"), "garbage 1");
}

// Members the old text lacks take their defaults, here the ad counts -1 and 1. The last access was
// on an earlier day, so this launch raises the login count from 8 to 9.
TEST_F(PlayerRecordTest, RecordOfAnOlderVersionLoads) {
  store.SetString("UserData", R"({"commonData":{"uid":5,"coin":321},"loginData":{"loginDayCount":8,
      "lastAccessTime":"2025-05-30 10:00:00","prevAccessTime":"2025-05-29 10:00:00"}})");
  ASSERT_TRUE(store.Flush());
  auto& m = Launch();
  EXPECT_FALSE(m.GetLoadReport().newRecord);
  EXPECT_EQ(m.GetCoinAmount(), 321);
  EXPECT_EQ(m.UID(), 5);
  EXPECT_EQ(m.Data().loginData.loginDayCount, 9);
  EXPECT_EQ(m.GetAdData().Record().remainCount, -1);
  EXPECT_EQ(m.GetAdData().Record().adHarvestCount, 1);
}

TEST_F(PlayerRecordTest, MissingOrUnreadableAccessTimeDoesNotRepeatTheFirstPlayGrant) {
  // An access time that is garbled, empty, or absent with its whole section. First play must
  // follow from whether a record existed, not from this time; otherwise these players' coins and
  // hints would be granted afresh.
  const std::string records[] = {
      R"({"commonData":{"coin":54321,"itemCount_hint":9},"loginData":{"loginDayCount":8,"lastAccessTime":"garbled"}})",
      R"({"commonData":{"coin":54321,"itemCount_hint":9},"loginData":{"loginDayCount":8,"lastAccessTime":""}})",
      R"({"commonData":{"coin":54321,"itemCount_hint":9}})",
  };
  for (const auto& text : records) {
    store = engine::MemoryPreferenceStore();
    store.SetString("UserData", text);
    ASSERT_TRUE(store.Flush());
    auto& m = Launch();
    EXPECT_FALSE(m.IsFirstPlay()) << text;
    EXPECT_EQ(m.GetCoinAmount(), 54321) << text;
    EXPECT_EQ(m.GetItemCount(GameItemType::HINT), 9) << text;
    // The times are written again: the next launch reads them as they are.
    EXPECT_TRUE(ParseLocalDateTime(m.Data().loginData.lastAccessTime)) << text;
    EXPECT_TRUE(ParseLocalDateTime(m.Data().loginData.registerTime)) << text;
  }
}

TEST_F(PlayerRecordTest, RecordStoredAsAnotherKindOfValueIsKeptAsideAndANewOneMade) {
  store.SetInt("UserData", 1269);
  ASSERT_TRUE(store.Flush());
  auto& m = Launch();
  const auto& report = m.GetLoadReport();
  EXPECT_TRUE(report.newRecord);
  EXPECT_EQ(report.error, "the stored value is not a text");
  EXPECT_EQ(report.backupKey, "UserData.bad.20250601T030000Z");
  // The number is backed up as its decimal text; Stored() would throw if it had been kept as an
  // integer.
  EXPECT_EQ(Stored(store, report.backupKey), "1269");
}

TEST(PlayerVersionNumberTest, ReadsVersionsAsTheTablesDoAndRefusesPartsOutOfRange) {
  struct Case {
    const char* text;
    int number;
  };
  // The number is major * 100000 + minor * 100 + patch, so 1.2.3 gives 100203. Parts beyond their
  // room are refused with 0 because they would collide: 1.0.100 would equal 1.1.0 (100100), and
  // 1.1000.0 would equal 2.0.0 (200000). A text without three numeric parts gives 0 too.
  for (auto c : {Case{"1.2.3", 100203}, Case{"1.0.99", 100099}, Case{"1.0.100", 0}, Case{"1.1000.0", 0},
                 Case{"1.2", 0}, Case{"x", 0}}) {
    EXPECT_EQ(PlayerDataManager::VersionNumber(c.text), c.number) << c.text;
  }
}

TEST_F(PlayerRecordTest, FailedFlushKeepsTheSavePending) {
  auto& m = Launch();
  m.GainCoin(5, EarnedBy::Test, true);
  store.FailNextFlushes(1);
  EXPECT_FALSE(m.SaveData());
  EXPECT_TRUE(m.LastSaveFailed());
  EXPECT_EQ(Json::parse(Stored(store, "UserData"))["commonData"]["coin"], 1000);
  // The failed save left the new value waiting in the store, so a plain flush writes 1005 without
  // another SaveData().
  EXPECT_TRUE(store.Flush());
  EXPECT_EQ(Json::parse(Stored(store, "UserData"))["commonData"]["coin"], 1005);
}

TEST_F(PlayerRecordTest, TheFirstFailedSaveOfARunIsShownOnceAndASaveThatWorksClearsTheFailure) {
  auto& m = Launch();
  // One failure is spent by each SaveData() in the loop. GainCoin() must not flush by itself, or
  // it would use up failures and a later save would succeed too early.
  store.FailNextFlushes(3);
  for (int i = 0; i < 3; ++i) {
    m.GainCoin(1, EarnedBy::Test, true);
    EXPECT_FALSE(m.SaveData());
  }
  EXPECT_EQ(std::count(out.calls.begin(), out.calls.end(), "savefailure"), 1);
  EXPECT_TRUE(m.LastSaveFailed());
  // Nothing was gained since the last failure, but the unsaved change is still there and this save
  // writes it.
  EXPECT_TRUE(m.SaveData());
  EXPECT_FALSE(m.LastSaveFailed());
}

TEST_F(PlayerRecordTest, CloudRestoreReplacesTheRecordAndAnnouncesIt) {
  auto& m = Launch();
  UserData other;
  other.commonData.coin = 4242;
  other.loginData.lastAccessTime = "2025-05-01 08:00:00";
  other.loginData.loginDayCount = 20;
  std::vector<int> fired;
  for (int i = 0; i < PlayerDataManager::kEventTypeCount; ++i) {
    // The index is captured by value because the callbacks run after the loop variable is gone;
    // the list is captured by reference so that all of them append to one record of the firing
    // order.
    m.AddEvent(static_cast<PlayerDataManager::EventType>(i), [&fired, i] { fired.push_back(i); });
  }
  ASSERT_TRUE(m.ChageGameData(UserDataToJson(other)));
  EXPECT_EQ(m.GetCoinAmount(), 4242);
  EXPECT_EQ(m.Data().loginData.loginDayCount, 21);  // the restore is an access on a new day
  // Every event type fires exactly once, in ascending order, since the whole record was replaced.
  EXPECT_EQ(fired, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Json::parse(Stored(store, "UserData"))["commonData"]["coin"], 4242);

  fired.clear();
  // A coin given as text makes the record unreadable. The refusal must come before anything is
  // replaced or announced, so the purse keeps 4242 and no event fires.
  EXPECT_FALSE(m.ChageGameData(R"({"commonData":{"coin":"x"}})"));
  EXPECT_EQ(m.GetCoinAmount(), 4242);
  EXPECT_TRUE(fired.empty());
}

}  // namespace
}  // namespace croptangle::player
