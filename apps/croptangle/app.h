// The game application: owns the engine and the shared art (tile atlas, background recipes, sounds), runs
// the frame loop and the current scene, and switches scenes between frames.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/background_painter.h"
#include "engine/base/environment.h"
#include "engine/picture_file_cache.h"
#include "engine/base/status.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "engine/tile_atlas.h"

namespace croptangle::app {

struct AppOptions {
  std::filesystem::path dataDir;     // empty: the user's data folder
  std::filesystem::path configFile;  // empty: the user's config folder
  std::filesystem::path tableFile;   // empty: the built-in table
  std::string serverUrl;             // --server: wins over CROPTANGLE_SERVER_URL and the config file
  std::filesystem::path screenshot;  // empty: none
  std::filesystem::path frameTimes;  // --frame-times: each frame's CPU milliseconds, a line each; empty: none
  std::filesystem::path assetsDir = CROPTANGLE_ASSETS_DIR;
  std::string language;  // kr, en or ja; empty: the system language
  std::optional<std::uint64_t> seed;
  bool headless = false;
  std::int64_t frames = 0;  // 0: until the window closes
  // Headless without a frame count: run until the start-up has reached its scene and the screen has settled
  // (a second more), so a plain --screenshot shows that scene rather than the title.
  bool untilSettled = false;
  std::string scene;        // where to go after start-up (Lobby, Game, MapTool), empty: the default
  bool farmTestPanel = false;  // the designers' farm test panel over the lobby
  std::string uiScript;        // --ui-script: the script's text (checked by the caller), empty: none
  // --exit-when-interactive: quit at the first frame where the lobby takes taps, printing the timings.
  bool exitWhenInteractive = false;
  // When the process started (the timings of --exit-when-interactive count from here).
  std::chrono::steady_clock::time_point startTime = std::chrono::steady_clock::now();
};

// Where painted pictures are kept between starts: DATA_DIR/Cache for an explicit data folder, else
// $XDG_CACHE_HOME/croptangle (absolute only), else ~/.cache/croptangle.
std::filesystem::path PictureCacheFolder(const std::filesystem::path& dataDir, const engine::Environment& env);

class App {
 public:
  // Tells the headless loop when the screen has reached where the start-up sends it (see untilSettled).
  void SetSettledCheck(std::function<bool()> settled) { settled_ = std::move(settled); }
  // Called after every frame; false ends the frame loop (a script driving the game, for instance).
  void SetAfterFrame(std::function<bool()> afterFrame) { afterFrame_ = std::move(afterFrame); }
  // Makes the scene of that name, or null when there is none (yet).
  using SceneFactory = std::function<std::unique_ptr<engine::Scene>(std::string_view name, App& app)>;

  explicit App(AppOptions options);
  ~App();

  // Opens the engine and loads the shared art. A failure here ends the program with its message.
  engine::Status Start();
  void SetSceneFactory(SceneFactory factory) { factory_ = std::move(factory); }
  // Switches at the next frame boundary; false when the factory knows no such scene.
  bool ChangeScene(std::string_view name);
  // The frame loop: until the window closes or the frame count is reached; writes the screenshot at the end.
  engine::Status Run();

  engine::Engine& Engine() { return *engine_; }
  const AppOptions& Options() const { return options_; }
  // Drawn aside from the start on; its first use waits for it when it is not there yet.
  engine::TileAtlas& Atlas() { return atlas_; }
  void BuildDeferredArt();
  const std::vector<engine::BackgroundRecipe>& Backgrounds() const { return backgrounds_; }
  const engine::BackgroundRecipe& Background(std::string_view sourceName) const;
  engine::TextLanguage Language() const;
  engine::Scene* CurrentScene() const { return scene_.get(); }
  // Milliseconds from the process start to the end of the first frame (drawn and presented); none before.
  std::optional<double> FirstFrameMs() const { return firstFrameMs_; }
  double MsSinceStart() const;

 private:
  std::function<bool()> settled_;
  std::function<bool()> afterFrame_;
  void ApplyPendingScene();

  AppOptions options_;
  std::unique_ptr<engine::Engine> engine_;
  std::shared_ptr<engine::PictureFileCache> pictureFiles_;
  engine::TileAtlas atlas_;
  std::vector<engine::BackgroundRecipe> backgrounds_;
  SceneFactory factory_;
  std::unique_ptr<engine::Scene> scene_;
  engine::Node* sceneRoot_ = nullptr;
  std::unique_ptr<engine::Scene> pending_;
  std::optional<double> firstFrameMs_;
  bool atlasBuilt_ = false;
  bool atlasFinished_ = false;
  bool preparingFaces_ = true;
};

}  // namespace croptangle::app
