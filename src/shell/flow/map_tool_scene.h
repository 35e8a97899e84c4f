// The level editor's scene and what it keeps between scenes: the level being edited (a play-test leaves
// the scene and comes back to it), the level store from the configuration (an HTTP store, or the embedded
// SQLite store in the data folder), the system clipboard, and whether a play-test is running.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/preference_store.h"
#include "map_tool/model/map_clipboard.h"
#include "map_tool/model/map_tool_manager.h"
#include "puzzle/map_packet_data.h"
#include "shell/flow/scenes.h"

namespace croptangle::engine {
class Config;
class CurlHttpClient;
}  // namespace croptangle::engine
namespace croptangle::server {
class NetworkManager;
}
namespace croptangle::map_tool {
class MapToolScreen;
}

namespace croptangle::shell {

class Application;

// The clipboard of the engine (the system's; an in-process one headless).
class EngineClipboard : public map_tool::MapClipboard {
 public:
  explicit EngineClipboard(engine::Engine& engine) : engine_(engine) {}
  bool SetText(const std::string& text) override;
  std::optional<std::string> GetText() override;

 private:
  engine::Engine& engine_;
};

class MapToolModule {
 public:
  // The store: "levelStoreUrl" of the configuration (CROPTANGLE_LEVEL_STORE_URL) when set (croptangle-server answers "editMap" and
  // "getMap" there), else the embedded store file in the data folder, seeded from `builtInLevels` on first
  // use. It opens when the editor first needs it.
  MapToolModule(const engine::Config& config, std::filesystem::path dataFolder,
                std::function<std::vector<puzzle::MapPacketData>()> builtInLevels);
  ~MapToolModule();

  map_tool::MapToolSession& Session() { return session_; }
  map_tool::LevelStoreTransport* Store();
  // True from the editor's play button until the editor shows again: the play's way out goes back to it.
  bool PlayTestActive() const { return playTest_; }
  void SetPlayTestActive(bool on) { playTest_ = on; }

 private:
  map_tool::MapToolSession session_;
  std::string storeUrl_;
  std::filesystem::path dataFolder_;
  std::function<std::vector<puzzle::MapPacketData>()> builtInLevels_;
  std::unique_ptr<engine::CurlHttpClient> http_;
  std::unique_ptr<map_tool::LevelStoreTransport> store_;
  bool storeTried_ = false;
  bool playTest_ = false;
};

struct MapToolSceneOptions {
  MapToolModule* module = nullptr;
  engine::PreferenceStore* preferences = nullptr;
  std::function<server::NetworkManager*()> network;
  // Hands the level to the play controller at betting level 1 (GameManager::SelectMap).
  std::function<void(const puzzle::MapPacketData&)> selectMap;
};

// The editor's scene: the editor screen while it is shown, the game's window size again when it is hidden.
class SceneMapToolEditor : public SceneMapTool {
 public:
  SceneMapToolEditor(SceneServices services, MapToolSceneOptions options, Application& app);
  ~SceneMapToolEditor() override;
  void OnCreate() override;
  void OnStart() override;
  void OnSceneHide() override;
  map_tool::MapToolScreen* Screen() const { return screen_.get(); }

 private:
  MapToolSceneOptions options_;
  Application& app_;
  std::unique_ptr<EngineClipboard> clipboard_;
  std::unique_ptr<map_tool::MapToolScreen> screen_;
};

// The game scene of a play-test: the game screen with the way back to the editor over it.
class SceneGamePlayTest : public SceneGame {
 public:
  SceneGamePlayTest(SceneServices services, std::function<void()> backToEditor)
      : SceneGame(std::move(services)), backToEditor_(std::move(backToEditor)) {}
  void OnStart() override;

 private:
  std::function<void()> backToEditor_;
};

// Registers the editor's scene with the application.
void RegisterMapTool(Application& app, MapToolSceneOptions options);

// The play-test's way back: a button over the game screen that returns to the editor.
void AddBackToEditorButton(engine::Node& root, std::function<void()> onClick);

}  // namespace croptangle::shell
