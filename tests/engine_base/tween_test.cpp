// Tests of the eases, the value tweens and timeline playback.
#include "engine/base/tween.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_base/log_capture.h"

namespace croptangle::engine {
namespace {

// Checks easing, Bezier points and the tween manager without real time: tests step a Clock by hand
// and then update the manager, so progress depends on the number and length of frames. The
// fixture's setters and callbacks write into captured variables, which are compared with values
// worked out from the frame count. Sixty default frames make one second, up to rounding, so values
// read partway through a tween are compared with a tolerance.
constexpr double kStep = 1.0 / 60.0;

TEST(EaseTest, StandardValuesAtStartMiddleAndEnd) {
  struct Case {
    Ease ease;
    double mid;
  };
  // Every InOut ease passes through 0.5, and each Out value is one minus its In value: InQuad
  // gives 0.5 * 0.5 = 0.25, OutQuad 0.75. Back and Elastic overshoot, so their midpoints lie below
  // 0 or above 1.
  const Case cases[] = {
      {Ease::Linear, 0.5},       {Ease::InQuad, 0.25},         {Ease::OutQuad, 0.75},
      {Ease::InOutQuad, 0.5},    {Ease::InCubic, 0.125},       {Ease::OutCubic, 0.875},
      {Ease::InOutCubic, 0.5},   {Ease::InQuart, 0.0625},      {Ease::OutQuart, 0.9375},
      {Ease::InOutQuart, 0.5},   {Ease::InQuint, 0.03125},     {Ease::OutQuint, 0.96875},
      {Ease::InOutQuint, 0.5},   {Ease::InSine, 0.2928932},    {Ease::OutSine, 0.7071068},
      {Ease::InOutSine, 0.5},    {Ease::InExpo, 0.03125},      {Ease::OutExpo, 0.96875},
      {Ease::InOutExpo, 0.5},    {Ease::InCirc, 0.1339746},    {Ease::OutCirc, 0.8660254},
      {Ease::InOutCirc, 0.5},    {Ease::InBack, -0.0876975},   {Ease::OutBack, 1.0876975},
      {Ease::InOutBack, 0.5},    {Ease::InElastic, -0.015625}, {Ease::OutElastic, 1.015625},
      {Ease::InOutElastic, 0.5}, {Ease::InBounce, 0.234375},   {Ease::OutBounce, 0.765625},
      {Ease::InOutBounce, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(EaseName(c.ease)));
    EXPECT_NEAR(EaseValue(c.ease, 0.0), 0.0, 1e-9);
    // Wider than the tolerance at the ends, because the table rounds irrational midpoints to seven
    // places.
    EXPECT_NEAR(EaseValue(c.ease, 0.5), c.mid, 1e-6);
    EXPECT_NEAR(EaseValue(c.ease, 1.0), 1.0, 1e-9);
    // The name must lead back to the same ease, so an ease without a matching name fails here.
    EXPECT_EQ(EaseFromName(EaseName(c.ease)), c.ease);
  }
  EXPECT_NEAR(EaseValue(Ease::InQuad, 2.0), 1.0, 1e-12);  // clamped
}

// Case of the first letter, an "ease" prefix and hyphens make no difference. Unknown or empty
// names give an empty optional, not a default ease.
TEST(EaseTest, NamesInTheUsualSpellings) {
  EXPECT_EQ(EaseFromName("outBack"), Ease::OutBack);
  EXPECT_EQ(EaseFromName("easeInOutQuad"), Ease::InOutQuad);
  EXPECT_EQ(EaseFromName("in-out-sine"), Ease::InOutSine);
  EXPECT_EQ(EaseFromName("linear"), Ease::Linear);
  EXPECT_FALSE(EaseFromName("wobble").has_value());
  EXPECT_FALSE(EaseFromName("").has_value());
}

TEST(BezierTest, CurvePoints) {
  // The weights at 0.5 are 1/4, 1/2, 1/4, so x = 1/2 * 1 + 1/4 * 2 = 1.
  Vec2 q = QuadBezierPoint({0, 0}, {1, 2}, {2, 0}, 0.5f);
  EXPECT_FLOAT_EQ(q.x, 1.0f);
  EXPECT_FLOAT_EQ(q.y, 1.0f);
  // The weights at 0.5 are 1/8, 3/8, 3/8, 1/8, so y = 3/8 * 4 + 3/8 * 4 = 3.
  Vec2 c = CubicBezierPoint({0, 0}, {0, 4}, {4, 4}, {4, 0}, 0.5f);
  EXPECT_FLOAT_EQ(c.x, 2.0f);
  EXPECT_FLOAT_EQ(c.y, 3.0f);
  EXPECT_EQ(CubicBezierPoint({1, 2}, {0, 4}, {4, 4}, {7, 9}, 1.0f), (Vec2{7, 9}));
}

class TweenTest : public ::testing::Test {
 protected:
  // The clock must move before the update, or the tweens would not see this frame's time.
  void Frames(int n, double dt = kStep) {
    for (int i = 0; i < n; ++i) {
      clock.Step(dt);
      tweens.Update();
    }
  }
  Clock clock;
  // Declared after the clock, since members are built in declaration order and this one is built
  // from it.
  TweenManager tweens{clock};
  // Outside the ranges tweened here, so an untouched value differs from a start value of 0.
  float value = -1;
  int completes = 0;
};

TEST_F(TweenTest, FloatTweenReachesItsEndOnceAndCompletes) {
  Tween t = tweens.Float(10, 20, 1.0, [&](float v) { value = v; }).OnComplete([&] { ++completes; });
  EXPECT_EQ(value, -1);  // nothing is applied before the first update
  Frames(30);
  EXPECT_NEAR(value, 15, 1e-3);
  EXPECT_TRUE(t.IsActive());
  Frames(30);
  EXPECT_FLOAT_EQ(value, 20);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(t.IsActive());
  Frames(10);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, DelayHoldsTheValueBack) {
  int starts = 0;
  tweens.Float(0, 1, 0.5, [&](float v) { value = v; }).SetDelay(0.5).OnStart([&] { ++starts; });
  // 29 frames are 0.483 s, just short of the delay. The next 16 reach 0.75 s, which is 0.25 s into
  // a 0.5 s tween.
  Frames(29);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(starts, 0);
  Frames(16);
  EXPECT_EQ(starts, 1);
  EXPECT_NEAR(value, 0.5, 1e-3);
}

// OnComplete fires once for the whole run, not once per loop.
TEST_F(TweenTest, YoyoLoopsMirrorAndEndWhereTheyStarted) {
  tweens.Float(0, 1, 0.5, [&](float v) { value = v; }).SetLoops(2, LoopType::Yoyo).OnComplete([&] {
    ++completes;
  });
  Frames(45);  // a quarter into the second, backward loop
  EXPECT_NEAR(value, 0.5, 1e-3);
  Frames(15);
  EXPECT_FLOAT_EQ(value, 0);
  EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, EndlessRestartLoopRunsUntilKilled) {
  Tween t =
      tweens.Float(0, 1, 0.5, [&](float v) { value = v; }).SetLoops(-1).OnComplete([&] { ++completes; });
  // 10.25 s is twenty full loops of 0.5 s and half of the next.
  Frames(60 * 10 + 15);
  EXPECT_NEAR(value, 0.5, 1e-3);
  EXPECT_TRUE(t.IsActive());
  t.Kill();
  Frames(5);
  EXPECT_NEAR(value, 0.5, 1e-3);
  EXPECT_EQ(completes, 0);
}

TEST_F(TweenTest, PauseFreezesAndResumeContinues) {
  Tween t = tweens.Float(0, 1, 1.0, [&](float v) { value = v; });
  Frames(15);
  t.Pause();
  // Long enough to finish the tween if paused time counted; after the resume it goes on from 0.25.
  Frames(60);
  EXPECT_NEAR(value, 0.25, 1e-3);
  EXPECT_TRUE(t.IsPaused());
  t.Resume();
  Frames(15);
  EXPECT_NEAR(value, 0.5, 1e-3);
}

TEST_F(TweenTest, KillWithAndWithoutCompleting) {
  float other = -1;
  int otherCompletes = 0;
  Tween a = tweens.Float(0, 1, 1.0, [&](float v) { value = v; }).OnComplete([&] { ++completes; });
  Tween b = tweens.Float(0, 1, 1.0, [&](float v) { other = v; }).OnComplete([&] { ++otherCompletes; });
  Frames(6);
  // Kill(true) applies the end value and fires OnComplete at once, with no further update. A plain
  // Kill leaves the value near 6/60 = 0.1 and stays silent.
  a.Kill(true);
  b.Kill();
  EXPECT_FLOAT_EQ(value, 1);
  EXPECT_EQ(completes, 1);
  EXPECT_LT(other, 0.2f);
  EXPECT_EQ(otherCompletes, 0);
  a.Kill(true);  // a second kill does nothing
  EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, OwnerEndDropsTheTweenQuietly) {
  auto owner = std::make_unique<Lifetime>();
  tweens.Float(0, 1, 1.0, [&](float v) { value = v; }).SetOwner(*owner).OnComplete([&] { ++completes; });
  Frames(30);
  owner.reset();
  // Read after the owner has gone, so a later setter call would show up as a change.
  const float frozen = value;
  Frames(60);
  EXPECT_EQ(value, frozen);
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, UnscaledTweenRunsWhileTimeIsStopped) {
  float scaled = -1;
  tweens.Float(0, 1, 0.5, [&](float v) { scaled = v; });
  tweens.Float(0, 1, 0.5, [&](float v) { value = v; }).SetUnscaled();
  clock.SetTimeScale(0);
  Frames(30);
  EXPECT_FLOAT_EQ(value, 1);
  // Zero rather than -1: a tween on stopped time is still updated and applies its start value.
  EXPECT_FLOAT_EQ(scaled, 0);
}

TEST_F(TweenTest, KillTargetKillsOnlyThatTarget) {
  // Only the addresses of a and b matter, as identities to kill by; their values are not used.
  int a = 0, b = 0;
  float va = 0, vb = 0;
  tweens.Float(0, 1, 1, [&](float v) { va = v; }).SetTarget(&a);
  tweens.Float(0, 1, 1, [&](float v) { va = v; }).SetTarget(&a);
  tweens.Float(0, 1, 1, [&](float v) { vb = v; }).SetTarget(&b);
  EXPECT_EQ(tweens.KillTarget(&a, true), 2);
  EXPECT_FLOAT_EQ(va, 1);
  Frames(30);
  EXPECT_NEAR(vb, 0.5, 1e-3);
  EXPECT_EQ(tweens.ActiveCount(), 1);
}

TEST_F(TweenTest, CountUpRoundsAndReportsEachValueOnce) {
  std::vector<std::int64_t> seen;
  tweens.CountUp(0, 10, 1.0, [&](std::int64_t v) { seen.push_back(v); });
  Frames(70);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 10);
  // A strict rise means that a number unchanged from one frame to the next is not reported again.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_EQ(seen.size(), 11u);  // 0..10, one frame each at least
}

TEST_F(TweenTest, JumpArcAndPathAtEvenSpeed) {
  Vec2 jump{}, path{}, smooth{};
  tweens.Jump({0, 0}, {10, 0}, -5, 1, 1.0, [&](Vec2 p) { jump = p; });
  // The legs are 10 and 30 long. Half of 40 is 20: 10 use up the first leg and 10 go down the
  // second, giving (10, 10). Equal time per leg would give the corner (10, 0) instead.
  tweens.Path({{0, 0}, {10, 0}, {10, 30}}, 1.0, [&](Vec2 p) { path = p; });
  tweens.Path(
      {{0, 0}, {10, 0}, {10, 30}}, 1.0, [&](Vec2 p) { smooth = p; }, true);
  Frames(30);
  EXPECT_NEAR(jump.x, 5, 1e-3);
  EXPECT_NEAR(jump.y, -5, 1e-3);  // the top of the arc
  EXPECT_NEAR(path.x, 10, 1e-3);  // 20 of 40 units along
  EXPECT_NEAR(path.y, 10, 1e-3);
  Frames(30);
  EXPECT_NEAR(jump.y, 0, 1e-6);
  EXPECT_NEAR(smooth.x, 10, 1e-4);
  EXPECT_NEAR(smooth.y, 30, 1e-4);
}

TEST_F(TweenTest, FloatsTweenElementWise) {
  std::vector<float> got;
  tweens.Floats({0, 10, 100}, {1, 20, 0}, 1.0,
                [&](std::span<const float> v) { got.assign(v.begin(), v.end()); });
  Frames(30);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_NEAR(got[0], 0.5, 1e-3);
  EXPECT_NEAR(got[1], 15, 1e-3);
  // A looser tolerance, because this element covers a range of 100 and its timing error grows with
  // it.
  EXPECT_NEAR(got[2], 50, 1e-2);
}

TEST_F(TweenTest, TimelinePlaybackFiresEachKeyOncePerLoop) {
  std::vector<std::string> marks;
  int calls = 0;
  float track = -1;
  Timeline tl;
  // The track sets the loop length of 0.5 s, so the "end" mark sits exactly on the loop boundary.
  tl.Track(0, 0.5, [&](double e) { track = static_cast<float>(e); });
  tl.Call(0, [&] { ++calls; });
  tl.Mark(0.25, "hit");
  tl.Mark(0.5, "end");
  tweens.Play(std::move(tl), [&](std::string_view m) { marks.emplace_back(m); }).SetLoops(3);
  Frames(10);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(marks.empty());
  Frames(20);
  EXPECT_EQ(marks, (std::vector<std::string>{"hit", "end"}));
  Frames(1, 0.25);  // a long frame over a loop boundary still fires the keys it passes
  Frames(200);
  // Three loops give one call and two marks each. The extra frames after the end must add none.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(marks.size(), 6u);
  EXPECT_FLOAT_EQ(track, 1);
}

TEST_F(TweenTest, ThrowingSetterKillsOnlyItsTween) {
  testing::LogCapture capture;
  // Added before the healthy tween, so an exception that escaped the update would keep that one
  // from running.
  tweens.Float(0, 1, 1, [](float) { throw std::runtime_error("setter broke"); });
  tweens.Float(0, 1, 1, [&](float v) { value = v; });
  EXPECT_NO_THROW(Frames(60));
  EXPECT_FLOAT_EQ(value, 1);
  EXPECT_TRUE(capture.Contains("setter broke"));
}

TEST_F(TweenTest, TweenStartedFromACallbackRunsFromTheNextUpdate) {
  float second = -1;
  tweens.Interval(0.1).OnComplete([&] { tweens.Float(0, 1, 0.1, [&](float v) { second = v; }); });
  // The interval ends on the sixth frame. The new tween must not be applied within that same
  // update, so second is still -1.
  Frames(6);
  EXPECT_EQ(second, -1);
  Frames(6);
  EXPECT_FLOAT_EQ(second, 1);
}

}  // namespace
}  // namespace croptangle::engine
