// The start-up screen shown while the game's own scenes are not wired in: the title over the farm
// background, the tile pictures as a row of tiles in a tray, and a loading bar.
#pragma once

#include "app.h"
#include "engine/scene.h"

namespace croptangle::app {

class StartupScene : public engine::Scene {
 public:
  explicit StartupScene(App& app) : app_(app) {}
  std::string_view Name() const override { return "StartUp"; }
  void Load(engine::Engine& engine, engine::Node& root) override;

 private:
  App& app_;
};

}  // namespace croptangle::app
