// The analytics events: common lists and their values, each event's own parameters, the play record, the
// funnel mapping, readiness and the off switch, and the records the collector sink queues.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/base/event_queue.h"
#include "engine_base/temp_dir.h"
#include "player/player_fixture.h"
#include "shell/services/app_event_manager.h"
#include "shell/services/collector_analytics.h"

namespace croptangle::shell {
namespace {

// Stands in for the real sink and keeps what it is given in order of arrival, so the tests can
// check order and repeats as well as values.
struct RecordingSink final : AnalyticsSink {
  struct Event {
    std::string name;
    AppEventParams params;
    // Gives the first match. A missing key comes back as a visible marker, so a failed comparison
    // shows that the parameter was absent rather than blank.
    std::string Get(const std::string& key) const {
      for (const auto& [k, v] : params)
        if (k == key) return v;
      return "<absent>";
    }
    // Keeps order and duplicates, which looking up single values with Get would hide.
    std::vector<std::string> Keys() const {
      std::vector<std::string> keys;
      for (const auto& p : params) keys.push_back(p.first);
      return keys;
    }
  };
  std::vector<Event> events;
  // ordered_json keeps the fields in the order they were added, so a dump can be compared as exact
  // text.
  std::vector<std::pair<std::string, nlohmann::ordered_json>> posts;
  void LogEvent(std::string_view name, const AppEventParams& params) override {
    // The name is copied into a string because a string_view may not outlive the call.
    events.push_back({std::string(name), params});
  }
  void PostCollector(std::string_view name, const nlohmann::ordered_json& params) override {
    posts.emplace_back(std::string(name), params);
  }
};

class AppEventManagerTest : public player::testing::PlayerFixture {
 protected:
  AppEventManagerTest() {
    Launch();
    // The lambdas read the fixture's fields when they are called, so a test can change `play`
    // after the manager is built and the next event shows it.
    session.sessionPlayCount = [this] { return sessionPlays; };
    session.ownedFarmCount = [] { return 2; };
    session.play = [this] { return play; };
    events = std::make_unique<AppEventManager>(*manager, clock, AppEventDevice{"Debian 12", "QEMU", "1.2.3"},
                                               session, sink);
    // Needed before any send: a manager that is not ready passes nothing to the sink.
    events->MarkReady();
  }
  // Needs at least one recorded event, since back() on an empty vector is undefined.
  const RecordingSink::Event& Last() const { return sink.events.back(); }

  RecordingSink sink;
  AppEventSessionFacts session;
  int sessionPlays = 3;
  player::PlayContext play;
  std::unique_ptr<AppEventManager> events;
};

TEST_F(AppEventManagerTest, CommonListsComeFirstInTheirOrderThenTheEventsOwn) {
  events->SendAppEventGameStart(7, 2);
  EXPECT_EQ(Last().name, "PLAYER_GAME_START");
  // The whole list is compared, so a parameter that is added, dropped or moved fails here: the
  // common ones come first and the three LEVEL_ ones belong to this event.
  EXPECT_EQ(Last().Keys(), (std::vector<std::string>{"PLATFORM", "PLAYER_TOTAL_PLAY_COUNT", "SESSION_COUNT_PLAY",
                                                     "PLAYER_ID", "PLAYER_DAYS_SINCE_INSTALL", "DID_PLAYER_EVER_PAY",
                                                     "LEVEL_NUMBER", "LEVEL_BETTING", "LEVEL_PLAY_COUNT"}));
  EXPECT_EQ(Last().Get("PLATFORM"), "Mobile Android");
  EXPECT_EQ(Last().Get("SESSION_COUNT_PLAY"), "3");
  EXPECT_EQ(Last().Get("PLAYER_ID"), "-1");  // no server identifier yet
  EXPECT_EQ(Last().Get("DID_PLAYER_EVER_PAY"), "NO");
  EXPECT_EQ(Last().Get("LEVEL_BETTING"), "NONE");  // not in the game scene

  // List C names PLAYER_TOTAL_PLAY_COUNT once though the game-start list D names it twice.
  play.inGameScene = true;
  // With `inGameScene` now true, LEVEL_BETTING names the bet instead of NONE. The defaulted
  // arguments still give phase number 1.
  events->SendAppEventGameFail(7, 3, {}, {}, true);
  const auto keys = Last().Keys();
  // Counts on the key list because Get would return the first copy and miss a second one.
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "PLAYER_TOTAL_PLAY_COUNT"), 1);
  EXPECT_EQ(Last().Get("LEVEL_BETTING"), "Betx3");
  EXPECT_EQ(Last().Get("LEVEL_FAIL_REASON"), "SlotFull");
  EXPECT_EQ(Last().Get("LEVEL_FAIL_PHASE_NUMBER"), "1");
}

TEST_F(AppEventManagerTest, AppStartCarriesListAWithThePlayersValues) {
  // Set after the manager was built and still reported below, so the identifier is read when the
  // event is sent; without it the value would be -1.
  manager->SetUID(42);
  events->SendAppEventAppStart();
  EXPECT_EQ(Last().name, "APP_START");
  // Fatal on a mismatch, so front() below is never called on an empty list.
  ASSERT_EQ(Last().params.size(), 19u);
  EXPECT_EQ(Last().params.front().first, "VERSION_MOBILE_CLIENT");
  EXPECT_EQ(Last().Get("VERSION_MOBILE_CLIENT"), "1.2.3");
  EXPECT_EQ(Last().Get("OS_VERSION"), "Debian 12");
  EXPECT_EQ(Last().Get("PLAYER_ID"), "42");
  EXPECT_EQ(Last().Get("TIME_STAMP_DAY"), "Sunday");  // 2025-06-01
  EXPECT_EQ(Last().Get("TIME_STAMP_TIME_IN_A_DAY"), "12:00");
  EXPECT_EQ(Last().Get("PLAYER_PLAYABLE_LEVEL"), "1");
  // Compared with the player manager's own count rather than a fixed number, so a different
  // starting amount does not break the test.
  EXPECT_EQ(Last().Get("PLAYER_COUNT_COIN"), std::to_string(manager->GetCoinAmount()));
  // Comes from the fixture's `ownedFarmCount`, which answers 2.
  EXPECT_EQ(Last().Get("PLAYER_TOTAL_FARM"), "2");
}

TEST(AppEventFormatsTest, TimeOfDayAndWeekdays) {
  struct Case {
    player::DateTime at;
    const char* time;
    const char* day;
  };
  // Minutes are cut down to the half hour, not rounded: 14:29 gives 14:00 and 9:45 gives 9:30.
  // Hours have no leading zero. The 1969 case lies one day before the Unix epoch, where a weekday
  // worked out from a day count meets a negative number.
  for (const auto& c : {Case{{2026, 12, 25, 14, 29, 0}, "14:00", "Friday"},
                        Case{{2026, 12, 25, 14, 30, 0}, "14:30", "Friday"},
                        Case{{2026, 12, 28, 9, 45, 0}, "9:30", "Monday"},
                        Case{{1969, 12, 31, 0, 0, 0}, "0:00", "Wednesday"}}) {
    EXPECT_EQ(TimeInADay(c.at), c.time) << c.at.hour << ":" << c.at.minute;
    EXPECT_EQ(WeekdayName(c.at), c.day) << c.at.year << "-" << c.at.month << "-" << c.at.day;
  }
}

TEST(AppEventFormatsTest, FunnelMappingOfLevelEntriesAndClears) {
  using S = Kelpwise_Funnel_Step;
  struct Case {
    int stage;
    S enter, clear;
  };
  // Some levels have a step for entering, some for clearing, and levels 1 and 2 have both. Where a
  // step is lacking the level 1 step is used: 5 enters as Lv_1_Enter but clears as Lv_5_Clear,
  // while 12 does the reverse.
  for (const auto& c : {Case{1, S::Lv_1_Enter, S::Lv_1_Clear}, Case{2, S::Lv_2_Enter, S::Lv_2_Clear},
                        Case{5, S::Lv_1_Enter, S::Lv_5_Clear}, Case{6, S::Lv_1_Enter, S::Lv_6_Clear},
                        Case{12, S::Lv_12_Enter, S::Lv_1_Clear}, Case{19, S::Lv_1_Enter, S::Lv_19_Clear},
                        Case{28, S::Lv_28_Enter, S::Lv_1_Clear}, Case{34, S::Lv_1_Enter, S::Lv_34_Clear},
                        Case{43, S::Lv_1_Enter, S::Lv_43_Clear}, Case{44, S::Lv_44_Enter, S::Lv_1_Clear}}) {
    EXPECT_EQ(StageEnterStep(c.stage), c.enter) << c.stage;
    EXPECT_EQ(StageClearStep(c.stage), c.clear) << c.stage;
  }
}

TEST_F(AppEventManagerTest, ClearReportsFirstClearItemsAndCounts) {
  play.inGameScene = true;
  AppEventGamePlayParameter parameter;
  // Four different items are used, one more than the event has room to report.
  for (auto type : {GameItemType::HINT, GameItemType::UNDO, GameItemType::STOCK_OVER, GameItemType::SHUFFLE})
    parameter.UseItem(type);
  parameter.GainGoldTile();
  AppEventPlayCounts counts;
  counts.useCountHint = 1;
  counts.clearCoin = 55;
  counts.continueCount = 1;
  // The player has cleared nothing yet, so level 1 is a first clear. The second argument, 3, comes
  // back as LEVEL_CLEAR_COUNT_STAR.
  events->SendAppEventGameClear(1, 3, 1, parameter, counts);
  EXPECT_EQ(Last().name, "PLAYER_GAME_CLEAR");
  EXPECT_EQ(Last().Get("IS_FIRST_CLEAR"), "YES");
  EXPECT_EQ(Last().Get("LEVEL_BETTING"), "Standard");
  EXPECT_EQ(Last().Get("LEVEL_USED_ITEM_1"), "HINT");
  EXPECT_EQ(Last().Get("LEVEL_USED_ITEM_3"), "STOCK_OVER");  // underscores kept here; the fourth item is lost
  EXPECT_EQ(Last().Get("GOLDENTILE_GET_COUNT"), "1");
  EXPECT_EQ(Last().Get("LEVEL_CLEAR_COUNT_COIN"), "55");
  EXPECT_EQ(Last().Get("LEVEL_CLEAR_COUNT_STAR"), "3");
  EXPECT_EQ(Last().Get("LEVEL_CONTINUED_COUNT"), "1");
  // Checked on an event with items, gold tile and counts filled in, where the parameter list is
  // long.
  EXPECT_LE(Last().params.size(), AppEventManager::kMaxParameters);

  // A level below the highest cleared one is no first clear.
  manager->SetMaxStage(4);
  events->SendAppEventGameClear(2, 3, 1, {}, {});
  EXPECT_EQ(Last().Get("IS_FIRST_CLEAR"), "NO");
  // Level 4 equals the highest cleared level and still counts as a first clear, so the comparison
  // must let equality through; level 2 above is below it and gives NO.
  events->SendAppEventGameClear(4, 3, 1, {}, {});
  EXPECT_EQ(Last().Get("IS_FIRST_CLEAR"), "YES");
}

TEST_F(AppEventManagerTest, EnumeratorValuesHaveBlanksAndLobbyItemsNoLevel) {
  events->SendAppEventCoinConsumed(puzzle::ConsumedBy::Item_Undo, 30);
  EXPECT_EQ(Last().Get("COIN_CONSUMED_BY"), "Item Undo");
  // Sent with `inGameScene` still false, so level and bet come out as -1 and NONE despite the
  // numbers passed. The item's underscore turns into a blank here, unlike in the clear event.
  events->SendAppEventItemEarned(GameItemType::STOCK_OVER, player::EarnedBy::PickGame, 2, 9, 2);
  EXPECT_EQ(Last().Get("ITEM_TYPE"), "STOCK OVER");
  EXPECT_EQ(Last().Get("LEVEL_NUMBER"), "-1");
  EXPECT_EQ(Last().Get("LEVEL_BETTING"), "NONE");
  // The place keeps its underscores, so the change to blanks does not apply to all enumerators.
  events->SendAppEventPurchase("Coin_Pack_1", player::Purchase_Need_Place::Lobby_UI_Button, "4.99");
  EXPECT_EQ(Last().Get("NEEDED_PRODUCT_FOR_WHAT"), "Lobby_UI_Button");
  events->SendAppEventStarBonus(4);
  // List H is list G followed by the playable level, then the event's own count.
  ASSERT_EQ(Last().params.size(), 7u);
  EXPECT_EQ(Last().params[5], (std::pair<std::string, std::string>{"PLAYER_PLAYABLE_LEVEL", "1"}));
  EXPECT_EQ(Last().params[6], (std::pair<std::string, std::string>{"STARBONUS_COUNT", "4"}));
}

TEST_F(AppEventManagerTest, NothingBeforeReadyOrWhenTurnedOff) {
  // Shares the sink with the fixture's manager but is never marked ready, so anything it let
  // through would show in `sink.events`.
  AppEventManager early(*manager, clock, {}, session, sink);
  early.SendAppEventAppStart();
  EXPECT_TRUE(sink.events.empty());
  // This manager is ready, so the switch alone accounts for the silence.
  events->SetEnabled(false);
  events->SendAppEventAppStart();
  EXPECT_TRUE(sink.events.empty());
}

TEST(VAppEventTest, ReportsOnlyAfterInitializeWithAToken) {
  RecordingSink sink;
  VAppEvent client(sink);
  client.StageEnter(5);
  EXPECT_TRUE(sink.posts.empty());
  client.Initialize("", "");
  client.StageEnter(5);
  EXPECT_TRUE(sink.posts.empty());
  // From here on the client reports. The earlier StageEnter calls are not made up for, which is
  // why two posts are expected below and not more.
  client.Initialize("0123456789abcdef0123456789abcdef", "");
  client.StageEnter(5);  // every other level enters as level 1
  // Initialize posts the user_engagement record by itself and StageEnter adds the progress record.
  // Level 5 has no entry step, so it reports step 1.
  ASSERT_EQ(sink.posts.size(), 2u);
  EXPECT_EQ(sink.posts[0].first, "user_engagement");
  EXPECT_EQ(sink.posts[0].second, "");
  EXPECT_EQ(sink.posts[1].first, "progress");
  EXPECT_EQ(sink.posts[1].second.dump(), R"({"step":1})");
}

TEST(CollectorSinkTest, QueuesRecordsWithoutTheTokenAndEmptiesTheQueueWhenTurnedOff) {
  engine::testing::TempDir dir;
  // `dir` is declared before the queue and so destroyed after it, which keeps the folder in place
  // while the database is open.
  auto queue = engine::DurableEventQueue::Open(dir / "events.db");
  ASSERT_TRUE(queue);
  // A fixed clock, so the time in the expected record below can be written out.
  CollectorAnalyticsSink sink(*queue, "device-1", [] { return std::int64_t{1766620800}; });
  VAppEvent client(sink);
  client.Initialize("0123456789abcdef0123456789abcdef", "");
  sink.LogEvent("APP_START", {{"PLATFORM", "Mobile Android"}, {"PLAYER_ID", "-1"}});
  auto entries = queue->Peek(10);
  // One record comes from Initialize and one from LogEvent, in that order.
  ASSERT_EQ(entries.size(), 2u);
  // Searching for the first half of the token is enough, since the whole token contains it.
  EXPECT_EQ(entries[0].body.find("0123456789abcdef"), std::string::npos);
  // Compared as exact text, so the order of the fields counts as well as their values.
  EXPECT_EQ(entries[1].body,
            R"({"device_id":"device-1","custom_user_id":"","event_name":"APP_START",)"
            R"("event_params":{"PLATFORM":"Mobile Android","PLAYER_ID":"-1"},"time":1766620800})");
  // Turning the sink off drops the two records already waiting, and the report below must not add
  // a new one even though the client was initialized earlier.
  sink.SetEnabled(false);
  EXPECT_EQ(queue->Size(), 0u);
  client.ReportProgress(Kelpwise_Funnel_Step::Lobby_Enter);
  EXPECT_EQ(queue->Size(), 0u);
}

}  // namespace
}  // namespace croptangle::shell
