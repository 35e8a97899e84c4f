// Tests of the clock, the timers and the coroutine sequences of the scheduler.
#include "engine/base/scheduler.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_base/log_capture.h"

namespace croptangle::engine {
namespace {

// Drives a clock and a scheduler by hand, so seconds of game time pass without real waiting. Each
// frame first steps the clock and then calls Update, which runs whatever has come due at the new
// time; the other order would run it a frame late. Coroutines append to a shared log, whose order
// shows when each part ran, and counters and flags show what ran too often or not at all. With
// this step a wait of 0.5 s takes 30 frames.
constexpr double kFrameStep = 1.0 / 60.0;

TEST(ClockTest, KeepsScaledUnscaledAndCutsBadSteps) {
  double fakeReal = 100.0;
  Clock clock([&] { return fakeReal; });
  clock.Step(0.1);
  clock.SetTimeScale(0.5);
  // Half of this step counts as scaled time: 0.1 + 0.1 * 0.5 = 0.15, while unscaled time reaches
  // 0.2.
  clock.Step(0.1);
  EXPECT_NEAR(clock.UnscaledTime(), 0.2, 1e-12);
  EXPECT_NEAR(clock.Time(), 0.15, 1e-12);
  EXPECT_NEAR(clock.DeltaTime(), 0.05, 1e-12);
  // From here scaled time stands still, so it is still 0.15 after the long step below.
  clock.SetTimeScale(0);
  clock.Step(-1.0);
  EXPECT_EQ(clock.UnscaledDeltaTime(), 0.0);
  clock.Step(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(clock.UnscaledDeltaTime(), 0.0);
  clock.Step(5.0);  // a stalled frame is cut to the maximum step
  EXPECT_NEAR(clock.UnscaledDeltaTime(), 0.25, 1e-12);
  EXPECT_NEAR(clock.Time(), 0.15, 1e-12);
  // The negative and the NaN step move no time but still count as frames, which makes five with
  // the other three.
  EXPECT_EQ(clock.FrameCount(), 5);
  fakeReal = 103.5;  // real time follows the wall clock, not the steps
  EXPECT_NEAR(clock.RealTime(), 3.5, 1e-12);
}

class SchedulerTest : public ::testing::Test {
 protected:
  void Frame(double dt = kFrameStep) {
    clock.Step(dt);
    scheduler.Update();
  }
  void Frames(int n, double dt = kFrameStep) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }
  // Declared before the scheduler, which is built on it, so that it is constructed first and
  // destroyed last of the two.
  Clock clock;
  Scheduler scheduler{clock};
  std::vector<std::string> log;
};

TEST_F(SchedulerTest, OneShotTimerFiresAtTheFirstFramePastItsTime) {
  struct Case {
    TimeKind kind;
    double scale;
    int framesToFire;  // with 1/60 s frames and a 0.5 s timer
  };
  // At scale 0.5 a frame adds 1/120 s of scaled time, so 0.5 s takes 60 frames; at scale 2 it adds
  // 1/30 s and takes 15. The unscaled timer needs 30 whatever the scale.
  for (auto c : {Case{TimeKind::Scaled, 1.0, 30}, Case{TimeKind::Scaled, 0.5, 60},
                 Case{TimeKind::Unscaled, 0.5, 30}, Case{TimeKind::Scaled, 2.0, 15}}) {
    Clock clk;
    Scheduler sch(clk);
    clk.SetTimeScale(c.scale);
    int fired = 0;
    int firedAt = -1;
    sch.After(
        0.5, [&] { ++fired; }, {}, c.kind);
    // Runs well past the due frame to show that the timer does not fire a second time.
    for (int f = 1; f <= 200; ++f) {
      clk.Step(kFrameStep);
      sch.Update();
      if (fired && firedAt < 0) firedAt = f;
    }
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(firedAt, c.framesToFire) << "scale " << c.scale;
  }
}

TEST_F(SchedulerTest, RepeatingTimerCatchesUpAndStopsWithCancelOrOwner) {
  int a = 0, b = 0;
  Lifetime owner;
  Scheduler::Id ida = scheduler.Every(0.1, [&] { ++a; });
  scheduler.Every(
      0.1, [&] { ++b; }, owner);
  // 0.25 s holds two whole intervals of 0.1 s, and both calls are made within the one Update.
  Frame(0.25);  // two intervals passed in one long frame
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 2);
  EXPECT_TRUE(scheduler.Cancel(ida));
  EXPECT_FALSE(scheduler.Cancel(ida));
  owner.End();
  // Half a second would be enough for about five more calls of each timer. The count of 0 below
  // shows that the timers are removed and not merely silent.
  Frames(30);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(scheduler.TimerCount(), 0);
}

TEST_F(SchedulerTest, FrameTimersAndPerFrameCallbacks) {
  std::vector<double> deltas;
  int fired = 0;
  scheduler.AfterFrames(3, [&] { ++fired; });
  clock.SetTimeScale(0.5);
  auto id = scheduler.EveryFrame([&](double dt) { deltas.push_back(dt); }, {}, TimeKind::Unscaled);
  Frames(2);
  EXPECT_EQ(fired, 0);
  Frame();
  EXPECT_EQ(fired, 1);
  scheduler.Cancel(id);
  Frames(3);
  ASSERT_EQ(deltas.size(), 3u);
  // The callback asked for unscaled time, so it gets the whole step although the scale is 0.5.
  EXPECT_DOUBLE_EQ(deltas[0], kFrameStep);
  EXPECT_EQ(fired, 1);
}

TEST_F(SchedulerTest, TimerAddedByATimerRunsFromTheNextFrame) {
  int inner = 0;
  scheduler.AfterFrames(1, [&] { scheduler.AfterFrames(1, [&] { ++inner; }); });
  Frame();
  // The new timer does not count the frame it was added in. Otherwise a timer that keeps adding
  // another could run through several of its frames in one Update.
  EXPECT_EQ(inner, 0);
  Frame();
  EXPECT_EQ(inner, 1);
}

TEST_F(SchedulerTest, ExceptionInTimerIsLoggedAndRepeatingTimerGoesOn) {
  testing::LogCapture capture;
  int calls = 0;
  scheduler.Every(0.1, [&] {
    ++calls;
    throw std::runtime_error("boom in timer");
  });
  // 13 frames are about 0.217 s, so the timer is due at 0.1 and 0.2; the second call shows that
  // the first exception did not remove it.
  EXPECT_NO_THROW(Frames(13));
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(capture.Contains("boom in timer"));
}

// The name is taken by value and so lives in the coroutine frame, which outlasts the caller's
// argument. The log is a reference and has to outlive the sequence.
Task Steps(std::vector<std::string>& log, std::string name) {
  log.push_back(name + ":start");
  co_await NextFrame();
  log.push_back(name + ":frame1");
  co_await Frames(2);
  log.push_back(name + ":frame3");
}

TEST_F(SchedulerTest, SequencesRunToTheirFirstWaitAndResumeInStartOrder) {
  scheduler.Start(Steps(log, "a"));
  scheduler.Start(Steps(log, "b"));
  // No frame has run yet: Start itself runs each body up to its first wait.
  EXPECT_EQ(log, (std::vector<std::string>{"a:start", "b:start"}));
  Frame();
  EXPECT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2], "a:frame1");
  EXPECT_EQ(log[3], "b:frame1");
  Frame();
  EXPECT_EQ(log.size(), 4u);
  Frame();
  EXPECT_EQ(log.back(), "b:frame3");
  EXPECT_EQ(scheduler.SequenceCount(), 0);
}

Task TimedWaits(std::vector<std::string>& log) {
  co_await Seconds(0.5);
  log.push_back("scaled");
  co_await Unscaled(0.5);
  log.push_back("unscaled");
}

TEST_F(SchedulerTest, ScaledWaitsStopWhileTimeIsPausedUnscaledOnesDoNot) {
  auto id = scheduler.Start(TimedWaits(log));
  clock.SetTimeScale(0);
  // Two seconds of unscaled time pass here, but none of it counts towards the scaled wait.
  Frames(120);
  EXPECT_TRUE(log.empty());
  clock.SetTimeScale(1);
  Frames(29);
  EXPECT_TRUE(log.empty());
  Frame();
  EXPECT_EQ(log, std::vector<std::string>{"scaled"});
  clock.SetTimeScale(0);
  // The unscaled wait began in the frame that ended the scaled one, so it takes 30 frames from
  // there even with time paused.
  Frames(29);
  EXPECT_EQ(log.size(), 1u);
  Frame();
  EXPECT_EQ(log.back(), "unscaled");
  EXPECT_FALSE(scheduler.IsRunning(id));
}

TEST_F(SchedulerTest, WaitUntilChecksOncePerFrame) {
  int checks = 0;
  bool open = false;
  // a capturing lambda coroutine must outlive its sequence, so it is kept in a named variable
  auto body = [&]() -> Task {
    co_await WaitUntil([&] {
      ++checks;
      return open;
    });
    log.push_back("opened");
  };
  scheduler.Start(body());
  Frames(3);
  EXPECT_EQ(checks, 4);  // once on await, once per frame
  open = true;
  Frame();
  EXPECT_EQ(log, std::vector<std::string>{"opened"});
  Frames(3);
  // The fifth check found the condition true and ended the wait, so later frames make none.
  EXPECT_EQ(checks, 5);
}

Task Child(std::vector<std::string>& log, bool fail) {
  log.push_back("child:start");
  co_await NextFrame();
  if (fail) throw std::runtime_error("child failed");
  log.push_back("child:end");
}

Task Parent(std::vector<std::string>& log, bool fail) {
  log.push_back("parent:start");
  try {
    // An exception that leaves the child is thrown again at this point, so an ordinary try block
    // catches it.
    co_await Child(log, fail);
  } catch (const std::runtime_error& e) {
    log.push_back(std::string("caught ") + e.what());
  }
  log.push_back("parent:after");
  // This wait stands after the handler because co_await is not allowed inside a catch block.
  co_await NextFrame();
  log.push_back("parent:end");
}

TEST_F(SchedulerTest, AwaitingATaskRunsItInsideTheSequence) {
  scheduler.Start(Parent(log, false));
  EXPECT_EQ(log, (std::vector<std::string>{"parent:start", "child:start"}));
  Frame();
  // The parent goes on in the same Update in which the child ends; awaiting a task costs no extra
  // frame.
  EXPECT_EQ(log, (std::vector<std::string>{"parent:start", "child:start", "child:end", "parent:after"}));
  Frame();
  EXPECT_EQ(log.back(), "parent:end");
}

TEST_F(SchedulerTest, ChildExceptionReachesTheAwaitingTask) {
  scheduler.Start(Parent(log, true));
  Frames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"parent:start", "child:start", "caught child failed",
                                           "parent:after", "parent:end"}));
}

TEST_F(SchedulerTest, UncaughtExceptionEndsOnlyThatSequenceAndIsLogged) {
  testing::LogCapture capture;
  // The failing sequence is started first, so the other one shows that Update carries on past the
  // exception.
  scheduler.Start(Child(log, true));
  scheduler.Start(Steps(log, "other"));
  EXPECT_NO_THROW(Frames(3));
  EXPECT_TRUE(capture.Contains("child failed"));
  EXPECT_EQ(log.back(), "other:frame3");
  EXPECT_EQ(scheduler.SequenceCount(), 0);
}

// As a local of a coroutine it is destroyed with the coroutine's frame, so the flag shows that a
// suspended frame was really freed. The bool it points to has to outlive the sequence.
struct Guard {
  bool* destroyed;
  ~Guard() { *destroyed = true; }
};

Task Guarded(bool& destroyed, int& resumed) {
  Guard g{&destroyed};
  co_await Seconds(1.0);
  // Reached only if the wait ends normally; destroyed set with resumed still 0 means that the
  // sequence was ended while suspended.
  ++resumed;
}

TEST_F(SchedulerTest, SequenceEndsWithItsOwnerWithoutResuming) {
  bool destroyed = false, childDestroyed = false;
  int resumed = 0, childResumed = 0;
  {
    Lifetime owner;
    scheduler.Start(Guarded(destroyed, resumed), owner);
    // the owner's end must also reach a Task the sequence is awaiting
    scheduler.Start([](bool& d, int& r) -> Task { co_await Guarded(d, r); }(childDestroyed, childResumed),
                    owner);
    Frames(10);
    EXPECT_EQ(scheduler.SequenceCount(), 2);
  }
  // The owner went out of scope above, and one Update is enough to destroy both sequences.
  Frame();
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(childDestroyed);
  // Two seconds, twice the wait in Guarded, so a sequence still alive would have resumed by now.
  Frames(120);
  EXPECT_EQ(resumed, 0);
  EXPECT_EQ(childResumed, 0);
}

TEST_F(SchedulerTest, StopFromInsideAndOutside) {
  Scheduler::Id self = 0;
  int after = 0;
  auto body = [&]() -> Task {
    // Lets Start return and store the id in self before the body uses it; without this wait Stop
    // would get 0.
    co_await NextFrame();
    scheduler.Stop(self);
    // The body is still running after Stop, so it is here, at its next wait, that the sequence has
    // to end.
    co_await NextFrame();
    ++after;
  };
  self = scheduler.Start(body());
  bool destroyed = false;
  int resumed = 0;
  auto other = scheduler.Start(Guarded(destroyed, resumed));
  EXPECT_TRUE(scheduler.Stop(other));
  EXPECT_FALSE(scheduler.Stop(other));
  Frames(100);
  EXPECT_EQ(after, 0);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(resumed, 0);
}

TEST_F(SchedulerTest, StartWithEndedOwnerOrFinishedTaskRunsNothing) {
  Lifetime owner;
  owner.End();
  // With an ended owner not even the part before the first wait runs, and the id of 0 says that
  // nothing was started.
  EXPECT_EQ(scheduler.Start(Steps(log, "x"), owner), 0u);
  EXPECT_TRUE(log.empty());
  // This body ends during Start, so no sequence is left to refer to and the id is 0 as well.
  EXPECT_EQ(scheduler.Start([]() -> Task { co_return; }()), 0u);
  EXPECT_EQ(scheduler.Start(Task{}), 0u);
}

TEST_F(SchedulerTest, SchedulerDestructionDestroysSuspendedSequences) {
  bool destroyed = false;
  int resumed = 0;
  {
    // The scheduler is destroyed at the end of this block, before its clock, while the sequence is
    // still waiting.
    Clock c;
    Scheduler s(c);
    s.Start(Guarded(destroyed, resumed));
  }
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(resumed, 0);
}

TEST(LifetimeTest, MoveHandsTheTokenOverAndRenewEndsOldRefs) {
  Lifetime a;
  LifetimeRef r = a;
  // The reference follows the token and not the object it was taken from, so it stays alive when a
  // is moved from and ends when b renews.
  Lifetime b = std::move(a);
  EXPECT_TRUE(r.Alive());
  b.Renew();
  EXPECT_FALSE(r.Alive());
  // A reference made without an owner counts as alive, so having no owner is not the same as
  // having one that has ended.
  EXPECT_TRUE(LifetimeRef().Alive());
}

}  // namespace
}  // namespace croptangle::engine
