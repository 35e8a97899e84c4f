// A headless engine for tests: no window and no audio, stepped by the game's fixed frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"

namespace croptangle::engine::testing {

// A started headless engine, or null (with the test failed) when it cannot start.
inline std::unique_ptr<Engine> StartHeadlessEngine() {
  EngineConfig config;
  config.headless = true;
  config.audio = false;
  auto engine = std::make_unique<Engine>(config);
  if (Status s = engine->Start(); !s) {
    ADD_FAILURE() << "the headless engine did not start: " << s.error();
    return nullptr;
  }
  return engine;
}

// Steps `frames` frames of the fixed length.
inline void StepFrames(Engine& engine, int frames) {
  for (int i = 0; i < frames; ++i) engine.Step(Engine::kFixedStep);
}

}  // namespace croptangle::engine::testing
