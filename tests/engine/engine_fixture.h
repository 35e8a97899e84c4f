// A started headless engine for the engine tests, with helpers to run frames and read pixels.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>

#include "engine/engine.h"

namespace croptangle::engine::testing {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineConfig config;
    config.headless = true;
    config.audio = false;
    config.clearColor = Color::Black();
    engine = std::make_unique<Engine>(config);
    Status s = engine->Start();
    ASSERT_TRUE(s.ok()) << s.error();
  }
  void TearDown() override { engine.reset(); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Step(Engine::kFixedStep);
  }

  // The pixel at design coordinates (x, y) of the last frame.
  SDL_Color PixelAt(float x, float y) {
    SurfacePtr s = engine->ReadFrame();
    int px = static_cast<int>(x * engine->PixelsPerUnit()),
        py = static_cast<int>(y * engine->PixelsPerUnit());
    auto* p = static_cast<std::uint8_t*>(s->pixels) + py * s->pitch + px * 4;
    return {p[0], p[1], p[2], p[3]};
  }

  // A node of `size` at the top-left `pos` of the root, for layout-free tests.
  template <typename T, typename... Args>
  T* Place(Node& parent, Vec2 pos, Vec2 size, Args&&... args) {
    T* n = parent.AddChild<T>(std::forward<Args>(args)...);
    n->SetAlignment({0, 0});
    n->SetPosition(pos);
    n->SetSize(size);
    return n;
  }

  std::unique_ptr<Engine> engine;
};

inline bool Near(SDL_Color c, int r, int g, int b, int tolerance = 6) {
  return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

}  // namespace croptangle::engine::testing
