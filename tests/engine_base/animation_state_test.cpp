// Tests of the animation-state player: transitions by trigger, integer and end, marks, and data definitions.
#include "engine/base/animation_state.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace croptangle::engine {
namespace {

// Steps an AnimationStatePlayer frame by frame and checks which state is current, which marks
// fired and what the tracks wrote. The fixture builds its states in code; its tests set a trigger
// or integer, advance through Frames() and read what the callbacks left in height and marks. The
// definition tests load states from JSON instead, valid and broken. Time is fed in as a fixed
// step, so expected values follow from counting updates.
constexpr double kStep = 1.0 / 60.0;

class AnimationStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Timeline idle;
    idle.Mark(0.5, "blink").SetLength(1.0);
    Timeline jump;
    // No SetLength here: the 0.5 s track gives jump its length, which is 30 updates of 1/60 s.
    jump.Track(0, 0.5, [this](double e) { height = static_cast<float>(e); }).Mark(0.25, "peak");
    Timeline sad;
    sad.SetLength(0.2);
    player.AddState("idle", std::move(idle), true);
    player.AddState("jump", std::move(jump));
    player.AddState("sad", std::move(sad), true);
    player.AddTransition({"*", "jump", "jump", {}, false});
    player.AddTransition({"jump", "idle", "", {}, true});
    // This rule and the next split mood at 2, so no value satisfies both and the player cannot
    // flip between idle and sad while mood stays put.
    player.AddTransition(
        {"idle", "sad", "", {{"mood", AnimationStatePlayer::Compare::GreaterOrEqual, 2}}, false});
    player.AddTransition({"sad", "idle", "", {{"mood", AnimationStatePlayer::Compare::Less, 2}}, false});
    player.OnAnyMark([this](std::string_view state, std::string_view mark) {
      marks.push_back(std::string(state) + "/" + std::string(mark));
    });
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) player.Update(kStep);
  }
  AnimationStatePlayer player;
  float height = -1;
  std::vector<std::string> marks;
};

TEST_F(AnimationStateTest, DefaultStateLoopsAndFiresItsMarkEachLoop) {
  Frames(1);
  EXPECT_EQ(player.CurrentState(), "idle");
  // The blink at 0.5 s comes round again at 1.5 and 2.5 s, hence three marks. StateEnded() holds
  // for a loop that has completed a pass, although the state stays current.
  Frames(150);  // 2.5 s of a 1 s loop
  EXPECT_EQ(marks, (std::vector<std::string>{"idle/blink", "idle/blink", "idle/blink"}));
  EXPECT_TRUE(player.StateEnded());
}

TEST_F(AnimationStateTest, TriggerIsConsumedAndEndReturnsToIdle) {
  Frames(1);
  player.SetTrigger("jump");
  Frames(1);
  EXPECT_EQ(player.CurrentState(), "jump");
  EXPECT_FALSE(player.IsTriggerSet("jump"));
  // The update that took the trigger already moved jump on by one step, so 29 more make 30 x 1/60
  // = 0.5 s, its end. The at-end rule acts only on the following update, which leaves a frame
  // showing the final height.
  Frames(29);
  EXPECT_FLOAT_EQ(height, 1);
  EXPECT_EQ(marks, std::vector<std::string>{"jump/peak"});
  EXPECT_EQ(player.CurrentState(), "jump");
  Frames(1);
  EXPECT_EQ(player.CurrentState(), "idle");
}

TEST_F(AnimationStateTest, IntegerConditionsMoveBetweenStates) {
  Frames(1);
  player.SetInteger("mood", 1);
  Frames(1);
  EXPECT_EQ(player.CurrentState(), "idle");
  player.SetInteger("mood", 3);
  Frames(1);
  EXPECT_EQ(player.CurrentState(), "sad");
  Frames(5);
  EXPECT_EQ(player.CurrentState(), "sad");  // the "*" jump rule waits for its trigger
  player.SetInteger("mood", 0);
  Frames(1);
  EXPECT_EQ(player.CurrentState(), "idle");
  EXPECT_EQ(player.GetInteger("never set"), 0);
}

TEST_F(AnimationStateTest, MarkHandlerThatChangesStateStopsTheOldStatesMarks) {
  Timeline burst;
  // Both marks fall due in the same update. The handler of "a" switches to "sad" first, so "b"
  // belongs to a state already left and must stay silent.
  burst.Mark(0, "a").Mark(0, "b");
  player.AddState("burst", std::move(burst));
  std::vector<std::string> byName;
  player.OnMark("a", [&] {
    byName.push_back("a");
    player.Play("sad");
  });
  player.OnMark("b", [&] { byName.push_back("b"); });
  player.Play("burst");
  Frames(1);
  EXPECT_EQ(byName, std::vector<std::string>{"a"});
  EXPECT_EQ(player.CurrentState(), "sad");
}

TEST(AnimationDefinitionTest, DataDefinedStatesDriveBoundProperties) {
  AnimationStatePlayer player;
  std::vector<float> scale;
  player.BindProperty("scale", [&](std::span<const float> v) { scale.assign(v.begin(), v.end()); });
  std::vector<std::string> seen;
  // The mark sits at the very end of "grow"; recording the state from inside the handler shows
  // that it fires before the at-end transition.
  player.OnMark("pop", [&] { seen.push_back(player.CurrentState()); });
  ASSERT_TRUE(player
                  .LoadDefinition(R"({
    "default": "rest",
    "states": [
      {"name": "grow", "tracks": [{"property": "scale", "start": 0, "duration": 0.5,
                                    "from": [1, 1], "to": [2, 3], "ease": "linear"}],
       "marks": [{"time": 0.5, "name": "pop"}]},
      {"name": "rest", "loop": true, "length": 1}],
    "transitions": [{"from": "rest", "to": "grow", "conditions": [{"param": "level", "op": ">", "value": 4}]},
                    {"from": "grow", "to": "rest", "atEnd": true}]})")
                  .ok());
  player.Update(kStep);
  EXPECT_EQ(player.CurrentState(), "rest");
  player.SetInteger("level", 5);
  for (int i = 0; i < 15; ++i) player.Update(kStep);  // the first update enters "grow": 0.25 s into it
  EXPECT_EQ(player.CurrentState(), "grow");
  ASSERT_EQ(scale.size(), 2u);
  // 0.25 s of 0.5 s is half way on a linear ease: 1 + 0.5 x (2 - 1) = 1.5, and 1 + 0.5 x (3 - 1) =
  // 2 below.
  EXPECT_NEAR(scale[0], 1.5, 1e-3);
  EXPECT_NEAR(scale[1], 2.0, 1e-3);
  // Left at 5, level would still satisfy "> 4" and send the player back into "grow" once "rest" is
  // current.
  player.SetInteger("level", 0);
  for (int i = 0; i < 16; ++i) player.Update(kStep);
  EXPECT_EQ(seen, std::vector<std::string>{"grow"});
  EXPECT_FLOAT_EQ(scale[1], 3);
  player.Update(kStep);
  EXPECT_EQ(player.CurrentState(), "rest");
}

TEST(AnimationDefinitionTest, InvalidDefinitionsAreRefusedAndKeepTheOldStates) {
  AnimationStatePlayer player;
  player.AddState("keep", Timeline{});
  const char* bad[] = {
      "not json",
      R"({"states": []})",
      R"({"states": [{"name": "a"}, {"name": "a"}]})",
      R"({"states": [{"name": "a"}], "transitions": [{"from": "a", "to": "b"}]})",
      R"({"states": [{"name": "a"}], "transitions": [{"from": "x", "to": "a"}]})",
      R"({"states": [{"name": "a", "tracks": [{"property": "p", "from": [1], "to": [1, 2]}]}]})",
      R"({"states": [{"name": "a", "tracks": [{"property": "p", "from": [1], "to": [2], "ease": "wobble"}]}]})",
      R"({"states": [{"name": "a"}], "transitions": [{"from": "a", "to": "a",
          "conditions": [{"param": "n", "op": "~", "value": 1}]}]})",
      R"({"states": [{"name": "a"}], "default": "zzz"})",
      R"({"states": [{"name": 5}]})",
  };
  // One player takes all the entries, so a load that cleared the states before finding its error
  // would lose "keep" here.
  for (const char* def : bad) {
    Status s = player.LoadDefinition(def);
    EXPECT_FALSE(s.ok()) << def;
    EXPECT_FALSE(s.error().empty());
    EXPECT_TRUE(player.HasState("keep")) << def;
  }
}

}  // namespace
}  // namespace croptangle::engine
