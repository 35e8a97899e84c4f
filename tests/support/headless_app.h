// A test fixture that runs the whole application on a headless engine (support/headless_engine.h): the game session on the built-in
// tables and an in-memory store, stepped frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/base/memory_preference_store.h"
#include "engine/engine.h"
#include "shell/flow/application.h"
#include "shell/flow/e_scene.h"
#include "shell/flow/game_session.h"
#include "support/headless_engine.h"

namespace croptangle::shell::testing {

// The built-in table file the game ships with, as text.
inline std::string BuiltInTableText() {
  std::ifstream in(std::string(CROPTANGLE_ASSETS_DIR) + "/spec_data.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class HeadlessAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = engine::testing::StartHeadlessEngine(engine::testing::TestDrawing::LastFrameOfEachStep);
    ASSERT_TRUE(engine);
    session = std::make_unique<GameSession>(store, TableText(), StartLanguage());
    session->InitOption();
    session->InitLocalizing();
    PrepareSession();
    app = std::make_unique<Application>(*engine, *session, &session->Texts());
    session->Attach(*app);
  }
  void TearDown() override {
    app.reset();
    session.reset();
    engine.reset();
  }
  // What a test adds to the session before the application is made over it.
  virtual void PrepareSession() {}
  // The language and the table file the session starts with.
  virtual design_data::Language StartLanguage() const { return design_data::Language::en; }
  virtual std::string TableText() const { return BuiltInTableText(); }

  void Frames(int n) { engine::testing::StepFrames(*engine, n); }
  // Runs frames until the switch to `scene` has finished; false when it has not after 600 frames. They are
  // not drawn (the frames a test then steps are, and a frame read is drawn as it stands).
  bool ReachScene(E_SCENE scene) {
    auto& scenes = app->Get().scenes;
    for (int i = 0; i < 600; ++i) {
      if (scenes.CurrentSceneType() == scene && !scenes.IsSwitching()) return true;
      engine->Step(engine::Engine::kFixedStep);
    }
    return scenes.CurrentSceneType() == scene && !scenes.IsSwitching();
  }

  engine::MemoryPreferenceStore store;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<GameSession> session;
  std::unique_ptr<Application> app;
};

}  // namespace croptangle::shell::testing
