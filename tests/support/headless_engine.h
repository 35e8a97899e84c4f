// A headless engine for tests: no window and no audio, stepped by the game's fixed frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"

namespace croptangle::engine::testing {

// Which headless frames are drawn.
enum class TestDrawing {
  EveryFrame,
  // Only the last frame of each StepFrames call, the one whose state the test looks at next: every view's
  // drawing still runs at each point a test checks, without the cost of the frames in between (a test of
  // seconds of animation steps hundreds of frames).
  LastFrameOfEachStep,
};

// A started headless engine, or null (with the test failed) when it cannot start.
inline std::unique_ptr<Engine> StartHeadlessEngine(TestDrawing drawing = TestDrawing::EveryFrame) {
  EngineConfig config;
  config.headless = true;
  config.audio = false;
  auto engine = std::make_unique<Engine>(config);
  if (Status s = engine->Start(); !s) {
    ADD_FAILURE() << "the headless engine did not start: " << s.error();
    return nullptr;
  }
  engine->SetDrawOnDemand(drawing == TestDrawing::LastFrameOfEachStep);
  return engine;
}

// Steps `frames` frames of the fixed length; the last one is drawn whatever the engine's drawing rule.
inline void StepFrames(Engine& engine, int frames) {
  for (int i = 0; i < frames; ++i) {
    if (i + 1 == frames) engine.WantFrame();
    engine.Step(Engine::kFixedStep);
  }
}

}  // namespace croptangle::engine::testing
