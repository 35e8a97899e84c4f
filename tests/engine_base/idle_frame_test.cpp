// Checks that a frame in which nothing starts or ends allocates no memory in the scheduler and tweens.
#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "engine/base/scheduler.h"
#include "engine/base/tween.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// Counting replacements of the global allocation functions for this test binary. Once inlined, GCC sees
// the malloc behind this operator new and the free behind operator delete as a mismatched pair; they are a
// matched pair by construction here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace croptangle::engine {
namespace {

Task Ticker(int& ticks) {
  for (;;) {
    co_await NextFrame();
    ++ticks;
  }
}

Task Sleeper() {
  co_await Seconds(1000);
}

TEST(IdleFrameTest, BusyButSteadyFramesDoNotAllocate) {
  Clock clock;
  Scheduler scheduler(clock);
  TweenManager tweens(clock);
  Lifetime owner;
  int ticks = 0;
  float value = 0;
  double summed = 0;
  for (int i = 0; i < 20; ++i) {
    scheduler.Start(Ticker(ticks), owner);
    scheduler.Start(Sleeper(), owner);
    scheduler.Every(
        500, [] {}, owner);
    scheduler.After(
        500, [] {}, owner, TimeKind::Unscaled);
    tweens.Float(0, 1, 1000, [&](float v) { value = v; }).SetOwner(owner).SetEase(Ease::OutBack);
    tweens.Move({0, 0}, {1, 1}, 2, [&](Vec2 p) { value = p.x; }).SetLoops(-1, LoopType::Yoyo);
  }
  scheduler.EveryFrame([&](double dt) { summed += dt; });
  for (int i = 0; i < 3; ++i) {  // warm up
    clock.Step(1.0 / 60);
    scheduler.Update();
    tweens.Update();
  }
  allocations = 0;
  counting = true;
  for (int i = 0; i < 300; ++i) {
    clock.Step(1.0 / 60);
    scheduler.Update();
    tweens.Update();
  }
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  // The counter does see allocations: starting work allocates.
  counting = true;
  scheduler.Start(Sleeper(), owner);
  counting = false;
  EXPECT_GT(allocations.load(), 0);
  EXPECT_EQ(ticks, 20 * 303);
  EXPECT_GT(value, 0);
  EXPECT_GT(summed, 5.0);
}

}  // namespace
}  // namespace croptangle::engine
