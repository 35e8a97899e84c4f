// Tests of the typed message bus and of Observable.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/message_bus.h"
#include "engine/base/observable.h"
#include "engine_base/log_capture.h"

namespace croptangle::engine {
namespace {

// Publishes small message structs on a MessageBus and sets values on an Observable, then compares
// what the handlers recorded with the expected calls. Delivery happens inside Publish() and Set(),
// so results are read straight after the call. The cases cover order, the ways a subscription ends
// (by id or with its Lifetime), and handlers that change the subscriptions, publish, set or throw
// while they are being called.
struct CoinsChanged {
  int before, after;
};
struct LevelCleared {
  int level;
};

TEST(MessageBusTest, DeliversByTypeInSubscriptionOrder) {
  MessageBus bus;
  std::vector<std::string> got;
  bus.Subscribe<CoinsChanged>([&](const CoinsChanged& m) { got.push_back("a" + std::to_string(m.after)); });
  bus.Subscribe<LevelCleared>(
      [&](const LevelCleared& m) { got.push_back("level" + std::to_string(m.level)); });
  bus.Subscribe<CoinsChanged>([&](const CoinsChanged& m) { got.push_back("b" + std::to_string(m.after)); });
  bus.Publish(CoinsChanged{1, 5});
  bus.Publish(LevelCleared{3});
  EXPECT_EQ(got, (std::vector<std::string>{"a5", "b5", "level3"}));
  bus.Publish(42);  // a type nobody listens to
}

TEST(MessageBusTest, UnsubscribeAndOwnerEndStopDelivery) {
  MessageBus bus;
  int a = 0, b = 0, c = 0;
  auto id = bus.Subscribe<LevelCleared>([&](const LevelCleared&) { ++a; });
  {
    Lifetime owner;
    bus.Subscribe<LevelCleared>([&](const LevelCleared&) { ++b; }, owner);
    // Subscribed inside the owner's block but not tied to it, so it outlives the block: c counts
    // both publishes, while a and b count only the first.
    bus.Subscribe<LevelCleared>([&](const LevelCleared&) { ++c; });
    bus.Publish(LevelCleared{1});
  }
  EXPECT_TRUE(bus.Unsubscribe(id));
  EXPECT_FALSE(bus.Unsubscribe(id));
  bus.Publish(LevelCleared{2});
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(bus.SubscriberCount<LevelCleared>(), 1);
}

TEST(MessageBusTest, HandlersMayUnsubscribeSubscribeAndPublishWhileBeingCalled) {
  MessageBus bus;
  std::vector<std::string> got;
  // Declared ahead of the first handler, which captures it by reference and needs the id of a
  // subscription made after its own.
  MessageBus::Id second = 0;
  bus.Subscribe<LevelCleared>([&](const LevelCleared& m) {
    got.push_back("first" + std::to_string(m.level));
    bus.Unsubscribe(second);  // removed before its turn: skipped
    // A handler added during a publish waits for the next one. So "late1" never appears, and round
    // two yields a single "late2", from the handler added in round one.
    bus.Subscribe<LevelCleared>(
        [&](const LevelCleared& n) { got.push_back("late" + std::to_string(n.level)); });
    if (m.level == 1) bus.Publish(CoinsChanged{0, 1});
  });
  second = bus.Subscribe<LevelCleared>([&](const LevelCleared&) { got.push_back("second"); });
  bus.Subscribe<CoinsChanged>([&](const CoinsChanged&) { got.push_back("coins"); });
  bus.Publish(LevelCleared{1});
  EXPECT_EQ(got, (std::vector<std::string>{"first1", "coins"}));
  got.clear();
  bus.Publish(LevelCleared{2});
  EXPECT_EQ(got, (std::vector<std::string>{"first2", "late2"}));
}

TEST(MessageBusTest, ThrowingHandlerIsLoggedAndOthersStillRun) {
  testing::LogCapture capture;
  MessageBus bus;
  int after = 0;
  bus.Subscribe<LevelCleared>([](const LevelCleared&) { throw std::runtime_error("handler broke"); });
  bus.Subscribe<LevelCleared>([&](const LevelCleared&) { ++after; });
  EXPECT_NO_THROW(bus.Publish(LevelCleared{1}));
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(capture.Contains("handler broke"));
}

TEST(ObservableTest, NotifiesOnlyOnChangeWithBothValues) {
  Observable<int> coins(10);
  std::vector<std::pair<int, int>> changes;
  coins.SubscribeChange([&](const int& now, const int& before) { changes.push_back({now, before}); });
  coins.Set(10);
  coins.Set(25);
  coins.Set(25);
  // Notify() calls subscribers without a change, so the current value arrives as both arguments:
  // {25, 25}.
  coins.Notify();
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{25, 10}, {25, 25}}));
  EXPECT_EQ(coins.Get(), 25);
}

TEST(ObservableTest, CallNowOwnerAndNestedSet) {
  Observable<std::string> name("a");
  std::vector<std::string> seen;
  Lifetime owner;
  name.Subscribe([&](const std::string& v) { seen.push_back(v); }, owner, true);
  // The recorder subscribed first and sees "b" before this handler sets "c", which notifies both
  // again and gives a, b, c. The nested call brings "c" here, fails the comparison and so ends the
  // recursion.
  name.Subscribe([&](const std::string& v) {
    if (v == "b") name.Set("c");  // a subscriber may set again
  });
  name.Set("b");
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
  owner.End();
  name.Set("d");
  EXPECT_EQ(seen.back(), "c");
  EXPECT_EQ(name.SubscriberCount(), 1);
}

}  // namespace
}  // namespace croptangle::engine
