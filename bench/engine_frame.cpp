// Benchmark: one headless frame of a busy game screen (background, a board of 150 labelled tiles, panels and
// buttons), with a few tiles flying and a counter ticking, and the same screen idle.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/background_painter.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "engine/label.h"
#include "engine/panel.h"
#include "engine/tile_atlas.h"

namespace {

using namespace croptangle::engine;

// A board tile: the atlas body and picture, with a small number label on top.
class BenchTile : public Node {
 public:
  BenchTile(const TileAtlas& atlas, int art, bool faceUp) : atlas_(atlas), art_(art), faceUp_(faceUp) {}
  void Draw(Renderer& r) override { atlas_.DrawTile(r, LocalRect(), "fruits", art_, faceUp_); }

 private:
  const TileAtlas& atlas_;
  int art_;
  bool faceUp_;
};

struct Screen {
  std::unique_ptr<Engine> engine;
  TileAtlas atlas;
  std::vector<Node*> tiles;
  Label* counter = nullptr;
  int ticks = 0;

  bool Build() {
    EngineConfig config;
    config.headless = true;
    config.audio = false;
    engine = std::make_unique<Engine>(config);
    if (!engine->Start().ok()) return false;
    if (!atlas.Build(engine->Fonts(), &engine->GetRenderer()).ok()) return false;
    Canvas& root = engine->Root();
    auto* bg = root.AddChild<BackgroundImage>(BackgroundRecipe::Fallback());
    bg->StretchToParent();

    // Top bar: a panel with a coin counter and a settings button.
    auto* bar = root.AddChild<Panel>("Bar");
    bar->SetAlignment({0.5f, 0});
    bar->SetPosition({0, 40});
    bar->SetSize({1000, 150});
    counter = bar->AddChild<Label>("Coins", "0", 56);
    counter->SetSize({400, 100});
    counter->SetOutline(3, Color::Rgb(90, 60, 30));
    auto* settings = bar->AddChild<Button>("Settings");
    settings->SetAlignment({1, 0.5f});
    settings->SetPosition({-90, -6});
    settings->SetSize({120, 110});
    settings->SetLabel("II", 48);

    // The board: 150 tiles on three floors, each with a label.
    const float tile = 120;
    for (int floor = 0; floor < 3; ++floor) {
      for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7 + (floor == 0 ? 1 : 0); ++x) {
          if (tiles.size() >= 150) break;
          auto* t = root.AddChild<BenchTile>(atlas, static_cast<int>(tiles.size() % TileAtlas::kArtCount),
                                             floor != 1 || x % 3 != 0);
          t->SetAlignment({0, 0});
          t->SetSize({tile, tile * 1.1f});
          t->SetPosition({90 + x * tile + floor * tile / 2, 330 + y * tile * 1.05f + floor * tile / 2});
          auto* l = t->AddChild<Label>("N", std::to_string(tiles.size()), 30);
          l->SetAlignment({1, 0});
          l->SetPosition({-12, 8});
          l->SetSize({60, 36});
          tiles.push_back(t);
        }
      }
    }

    // The tray panel and the item buttons.
    auto* tray = root.AddChild<Panel>("Tray");
    tray->SetAlignment({0.5f, 1});
    tray->SetPosition({0, -270});
    tray->SetSize({1000, 170});
    tray->Style().fill = Color::Rgb(120, 80, 50);
    tray->Style().fillBottom = Color::Rgb(90, 60, 38);
    for (int i = 0; i < 4; ++i) {
      auto* b = root.AddChild<Button>("Item");
      b->SetAlignment({0, 1});
      b->SetPosition({60 + i * 250.0f, -60});
      b->SetSize({210, 160});
      b->SetLabel(std::string(1, static_cast<char>('A' + i)), 60);
    }
    auto* notice = root.AddChild<Panel>("Notice");
    notice->SetPosition({0, 120});
    notice->SetSize({700, 220});
    notice->SetColor({1, 1, 1, 0.9f});
    notice->AddChild<Label>("Text", "Stage 12", 64)->SetSize({600, 120});
    // Two frames: the background, atlas-backed tiles and labels are made before measuring.
    engine->Step(Engine::kFixedStep);
    engine->Step(Engine::kFixedStep);
    // CROPTANGLE_BENCH_SHOT=FILE.png keeps a picture of the screen, to look at the look being measured.
    if (const char* shot = std::getenv("CROPTANGLE_BENCH_SHOT")) (void)engine->SaveScreenshot(shot);
    return true;
  }

  // A dozen tiles on their way to the tray and the coin counter ticking.
  void Animate() {
    ++ticks;
    for (std::size_t i = 0; i < 12; ++i) {
      Node* t = tiles[i * 11];
      Vec2 p = t->Position();
      t->SetPosition({p.x + ((ticks / 30) % 2 ? -3.0f : 3.0f), p.y + 1.5f});
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", ticks);
    counter->SetText(text);
  }
};

void BM_BusyGameFrame(benchmark::State& state) {
  Screen screen;
  if (!screen.Build()) {
    state.SkipWithError("the headless engine did not start");
    return;
  }
  for (auto _ : state) {
    screen.Animate();
    screen.engine->Step(Engine::kFixedStep);
  }
}
BENCHMARK(BM_BusyGameFrame)->Unit(benchmark::kMillisecond);

void BM_IdleGameFrame(benchmark::State& state) {
  Screen screen;
  if (!screen.Build()) {
    state.SkipWithError("the headless engine did not start");
    return;
  }
  for (auto _ : state) screen.engine->Step(Engine::kFixedStep);
}
BENCHMARK(BM_IdleGameFrame)->Unit(benchmark::kMillisecond);

// The still screen drawn again every frame: the cost of one full redraw from kept pictures.
void BM_RedrawnGameFrame(benchmark::State& state) {
  Screen screen;
  if (!screen.Build()) {
    state.SkipWithError("the headless engine did not start");
    return;
  }
  for (auto _ : state) {
    screen.engine->RequestRedraw();
    screen.engine->Step(Engine::kFixedStep);
  }
}
BENCHMARK(BM_RedrawnGameFrame)->Unit(benchmark::kMillisecond);

}  // namespace
