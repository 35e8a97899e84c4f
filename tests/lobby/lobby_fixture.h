// A headless engine with a popup manager on canvases, a player record on an in-memory store and the lobby's
// services over them, for the world map and popup tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "design_data/options/option_data_manager.h"
#include "design_data/spec_data.h"
#include "engine/base/memory_preference_store.h"
#include "engine/engine.h"
#include "lobby/level_start.h"
#include "lobby/lobby_seams.h"
#include "lobby/meta/lobby_meta_hooks.h"
#include "lobby/world_map.h"
#include "player/player_fixture.h"
#include "shell/services/canvas_popup_layer.h"
#include "shell/services/popup_notice.h"
#include "support/headless_engine.h"

namespace croptangle::lobby::testing {

// Meta hooks that record the calls and can hold a star box.
struct RecordingMetaHooks : DefaultLobbyMetaHooks {
  std::vector<std::string> calls;
  std::optional<StarBoxRange> current;
  bool allCollected = false;
  std::function<void()> pendingSuccess;  // a star box sequence left running until the test finishes it
  engine::Node* starBoxView = nullptr;

  std::optional<StarBoxRange> GetSpecByUserLevel(int level) const override {
    if (current && current->startLevel <= level && level <= current->endLevel) return current;
    return std::nullopt;
  }
  bool DidGetAllReward(int) const override { return allCollected; }
  std::optional<StarBoxRange> GetCurrentStarBox() const override { return current; }
  engine::Node* GetCurrentStarBoxView() override { return starBoxView; }
  void ExcuteFirstRunning() override { calls.push_back("first"); }
  void ExcuteLevelFail() override { calls.push_back("fail"); }
  void ExcuteLevelSuccess(std::function<void()> done) override {
    calls.push_back("success");
    pendingSuccess = std::move(done);
  }
  void StarPassOnStart(bool first) override { calls.push_back(first ? "pass first" : "pass"); }
  void PlayStarObtainEffect(LevelBall& ball, int gain, std::function<void()> complete) override {
    calls.push_back("stars " + std::to_string(ball.Level()) + " " + std::to_string(gain));
    complete();
  }
};

class LobbyTest : public player::testing::PlayerFixture {
 protected:
  void SetUp() override {
    design_data::OptionDataManager::Reset();
    engine = engine::testing::StartHeadlessEngine(engine::testing::TestDrawing::LastFrameOfEachStep);
    ASSERT_TRUE(engine);
    sceneRoot = engine->Root().AddChild<engine::Canvas>("Scene", 0);
    sceneRoot->StretchToParent();
    popupRoot = engine->Root().AddChild<engine::Node>("Popups");
    popupRoot->StretchToParent();
    popups = std::make_unique<shell::PopupManager>(
        shell::PopupServices{engine->GetScheduler(), engine->GetTweens(), nullptr, nullptr},
        shell::MakeCanvasPopupLayerFactory(*popupRoot));
    popups->SetTemplate(shell::E_Popup::PopupNotice,
                        {[] { return std::make_unique<shell::PopupNotice>(); }, {900, 560}});
    Launch();
    auto s = std::make_shared<LobbyServices>();
    s->player = manager.get();
    s->popups = popups.get();
    s->bus = &bus;
    s->prefs = &store;
    s->meta = &meta;
    services = s;
    RegisterLevelStartPopups(*popups, services);
  }
  void TearDown() override {
    popups->CloseAllPopup(true, false);
    if (map) map->Destroy();
    Frames(2);
    popups.reset();
    engine.reset();
    design_data::OptionDataManager::Reset();
  }

  // A record that cleared levels 1..n with the given best stars (3 by default).
  void Cleared(int n, int stars = 3) {
    auto& stage = manager->MutableData().stageData;
    stage.maxStage = n;
    for (int gid = 1; gid <= n; ++gid) {
      stage.clearStarInfo.Set(gid, stars);
      stage.clearedLevelPlayCount.Set(gid, 1);
    }
  }
  WorldMap& OpenMap() {
    map = sceneRoot->AddChild<WorldMap>(services);
    Frames(1);
    return *map;
  }
  void Frames(int n) { engine::testing::StepFrames(*engine, n); }
  void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
  // A tap at the centre of a node, as a player would make it.
  void Tap(const engine::Node& node) {
    engine->InjectTap(node.LocalToWorld(node.Size() * 0.5f));
    Frames(1);
  }
  int CountCalls(const std::string& prefix) const {
    int n = 0;
    for (const auto& c : out.calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  std::unique_ptr<engine::Engine> engine;
  engine::Canvas* sceneRoot = nullptr;
  engine::Node* popupRoot = nullptr;
  std::unique_ptr<shell::PopupManager> popups;
  engine::MessageBus bus;
  RecordingMetaHooks meta;
  std::shared_ptr<LobbyServices> services;
  WorldMap* map = nullptr;
};

// A lobby with the real meta game (farms, star boxes, star pass) over the tables in `spec`: fill `spec`, then
// MakeMetaHooks() before the map opens.
class LobbyMetaTest : public LobbyTest {
 protected:
  void TearDown() override {
    LobbyTest::TearDown();
    hooks.reset();
  }
  // `timer` starts the farm's one-second timer on the engine's clock; `adjust` sets optional services (the
  // tutorials, the farm test panel...) before the hooks are made.
  LobbyMetaHooks& MakeMetaHooks(bool timer = false, const std::function<void(LobbyMetaServices&)>& adjust = {}) {
    LobbyMetaServices meta{*manager, store, bus, *popups, spec};
    if (adjust) adjust(meta);
    hooks = std::make_unique<LobbyMetaHooks>(meta);
    if (timer) hooks->StartTimer(engine->GetScheduler());
    services->meta = hooks.get();
    return *hooks;
  }

  design_data::SpecData spec;
  std::unique_ptr<LobbyMetaHooks> hooks;
};

}  // namespace croptangle::lobby::testing
