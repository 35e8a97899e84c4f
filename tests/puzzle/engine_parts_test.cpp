// The small parts under GameCore: the event member, the random source and the insertion-ordered map.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "puzzle/event.h"
#include "puzzle/playable_board.h"
#include "puzzle/random_source.h"
#include "puzzle/tile_map.h"

namespace croptangle::puzzle {
namespace {

TEST(EventMember, SubscribersMayLeaveAndJoinDuringARaise) {
  Event<int> event;
  std::vector<std::string> calls;
  // The first handler captures this variable by reference and runs only during Raise, so it sees
  // the token assigned further down, not this 0.
  EventToken second = 0;
  event.Subscribe([&](const int& v) {
    calls.push_back("first " + std::to_string(v));
    // This runs while the first raise is under way: the second handler loses its turn even though
    // it was subscribed when the raise began.
    event.Unsubscribe(second);
    // A handler added during a raise waits for the next one, so "late 1" must not appear. Each
    // raise adds one more late handler, which is why the checks after the second raise look only
    // at the first two calls.
    event.Subscribe([&](const int& w) { calls.push_back("late " + std::to_string(w)); });
  });
  second = event.Subscribe([&](const int& v) { calls.push_back("second " + std::to_string(v)); });
  event.Raise(1);
  EXPECT_EQ(calls, std::vector<std::string>{"first 1"});
  EXPECT_FALSE(event.Unsubscribe(second));
  calls.clear();
  event.Raise(2);
  EXPECT_EQ(calls[0], "first 2");
  EXPECT_EQ(calls[1], "late 2");
}

TEST(RandomSourceRules, SeedReproducesAndRangesHold) {
  Xoshiro256RandomSource a(99), b(99), c(100);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.NextU64(), b.NextU64());
  // By now a has moved past the 100 shared draws, so this compares its 101st number with the first
  // of c. The seeds are fixed, so the outcome is the same on every run.
  EXPECT_NE(a.NextU64(), c.NextU64());
  std::vector<int> hits(7, 0);
  for (int i = 0; i < 7000; ++i) {
    const int v = a.Below(7);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 7);
    hits[static_cast<std::size_t>(v)]++;
  }
  for (int h : hits) EXPECT_GT(h, 800);  // each value near 1000
  EXPECT_EQ(a.Below(1), 0);

  std::vector<int> v(50);
  std::iota(v.begin(), v.end(), 0);
  std::vector<int> w = v;
  a.Shuffle(w);
  EXPECT_NE(w, v);
  // Sorting the shuffled copy back to 0..49 proves that the shuffle neither lost nor repeated an
  // element.
  std::sort(w.begin(), w.end());
  EXPECT_EQ(w, v);
}

TEST(RandomSourceRules, RejectsTheBiasedTail) {
  // A scripted source: the first draw lies in the rejected tail of Below(3) (2^64 mod 3 = 1, so 0 is
  // rejected) and must be drawn again.
  struct Scripted : RandomSource {
    std::vector<std::uint64_t> draws{0, 5};
    std::size_t i = 0;
    std::uint64_t NextU64() override { return draws[i++]; }
  } s;
  // 0 is thrown away and 5 mod 3 gives 2. The draw count checked next proves there was exactly one
  // retry.
  EXPECT_EQ(s.Below(3), 2);
  EXPECT_EQ(s.i, 2u);
}

TEST(TileMapOrder, IterationKeepsInsertionOrderAcrossRemovals) {
  TileMap map;
  for (int i = 0; i < 100; ++i) map.insert(TilePos(1, i, 0), TileData(i, 0));
  for (int i = 0; i < 90; ++i) map.erase(TilePos(1, i, 0));  // forces compaction
  // Position 5 was erased above, so it comes back as a new tile at the end of the order, not in
  // its old place.
  map.insert(TilePos(1, 5, 0), TileData(5, 0));
  EXPECT_FALSE(map.insert(TilePos(1, 95, 0), TileData(0, 0)));
  std::vector<int> order;
  for (const auto& [pos, data] : map) order.push_back(pos.x);
  std::vector<int> expected = {90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 5};
  EXPECT_EQ(order, expected);
  // Looks up a tile that outlived the 90 erasures, to show that the position index still leads to
  // the right data.
  EXPECT_EQ(map.find(TilePos(1, 97, 0))->group, 97);
  EXPECT_EQ(map.size(), 11u);
}

TEST(PlayableBoard, RefusesBoardsTheRulesCannotPlay) {
  struct Case {
    const char* text;
    const char* mentions;  // nullptr: playable
  };
  // The fifth case has the right total, two sets making 6 tiles, and fails only because group 1 is
  // pre-set on 4 tiles where its one set allows 3.
  for (const Case& c :
       {Case{"1|-1|1|1|1:0:0:0,1:2:0:0,1:4:0:1", nullptr},
        Case{"1|-1|1|1|1:0:0:0,1:2:0:0", "2 tiles, but the set counts call for 3"},
        Case{"1|-1|1|1|1:0:0:0,1:2:0:0,1:4:0:2", "has group 2"},
        Case{"1|-1|1|1|1:0:0:0,1:2:0:0,1:4:0:-1", "has group -1"},
        Case{"1|-1|1,2|1,1|1:0:0:1,1:2:0:1,1:4:0:1,1:6:0:1,1:8:0:0,1:10:0:0", "pre-set on more tiles"},
        Case{"1|-1|1|1|1:0:0:0,2:2:0:0,1:4:0:0", "outside floors 1..1"},
        Case{"1|-1|1|1|1:0:0:0,1:-2:0:0,1:4:0:0", "outside the board"},
        Case{"1|-1|1|1|1:0:0:0,1:2:0:0:9999999:0,1:4:0:0", "outside the board"},
        Case{"1|-1|1|1|1:0:0:0,1:2:0:0,1:4:0:0@1|-1|1|-1|1:0:0:0",
             "phase 2: group 1 has a negative set count"}}) {
    // Every text here must parse, negative coordinates and set counts included: the refusal has to
    // come from the playability check, not from the reader.
    auto level = MapData::FromLevelText(c.text);
    ASSERT_TRUE(level.ok());
    auto error = PlayableBoardError(level.value());
    if (c.mentions == nullptr) {
      EXPECT_FALSE(error.has_value()) << c.text << ": " << *error;
    } else {
      ASSERT_TRUE(error.has_value()) << c.text;
      EXPECT_NE(error->find(c.mentions), std::string::npos) << *error;
    }
  }
}

}  // namespace
}  // namespace croptangle::puzzle
