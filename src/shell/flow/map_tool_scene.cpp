// The level editor's scene, its module kept across scenes (level, store, play-test), and the play-test's
// way back to the editor.
#include "shell/flow/map_tool_scene.h"

#include "engine/base/config.h"
#include "engine/base/curl_http_client.h"
#include "engine/base/logging.h"
#include "engine/button.h"
#include "map_tool/map_tool_screen.h"
#include "map_tool/model/embedded_level_store.h"
#include "map_tool/model/http_level_store.h"
#include "shell/flow/application.h"

namespace croptangle::shell {

// Keeps one editing session alive across several scene objects: the module holds the level session
// and the store, while each editor scene builds a fresh screen that borrows them. OnCreate wires
// up the screen's services and switches to the editor's window size, OnStart starts the screen,
// and OnSceneHide puts the game's size back. The screen's play callback marks a play-test, hands
// over the level and asks for the game scene; creating the editor again clears the mark. The
// module and the application must outlive the scenes, which hold plain pointers and references to
// them.
bool EngineClipboard::SetText(const std::string& text) {
  engine_.SetClipboardText(text);
  // Reading the text back turns a silent failure into false: only an exact match counts as copied.
  return engine_.GetClipboardText() == text;
}

std::optional<std::string> EngineClipboard::GetText() {
  std::string text = engine_.GetClipboardText();
  // An empty text and no text look the same to the caller: both come back as nullopt.
  if (text.empty()) return std::nullopt;
  return text;
}

MapToolModule::MapToolModule(const engine::Config& config, std::filesystem::path dataFolder,
                             std::function<std::vector<puzzle::MapPacketData>()> builtInLevels)
    // CROPTANGLE_LEVEL_STORE_URL ("level_store_url") wins over the file's member "levelStoreUrl".
    : storeUrl_(config.Has("level_store_url") ? config.GetString("level_store_url")
                                              : config.GetString("levelStoreUrl")),
      dataFolder_(std::move(dataFolder)),
      builtInLevels_(std::move(builtInLevels)) {}

MapToolModule::~MapToolModule() {
  // The store's transfers point at the client: the store goes first.
  store_.reset();
  http_.reset();
}

map_tool::LevelStoreTransport* MapToolModule::Store() {
  // One attempt per module: after a failed open, or with no data folder, later calls return null
  // without trying again, so the warning is logged at most once.
  if (store_ || storeTried_) return store_.get();
  storeTried_ = true;
  if (!storeUrl_.empty()) {
    http_ = std::make_unique<engine::CurlHttpClient>();
    store_ = std::make_unique<map_tool::HttpLevelStore>(*http_, storeUrl_);
    return store_.get();
  }
  if (dataFolder_.empty()) return nullptr;
  std::string error;
  // The lambda below borrows this local copy by reference, so it can be called only while Store
  // runs; with no callback the seed is an empty list.
  const auto seed = builtInLevels_;
  store_ = map_tool::EmbeddedLevelStore::Open(
      dataFolder_ / map_tool::EmbeddedLevelStore::kFileName,
      [&seed] { return seed ? seed() : std::vector<puzzle::MapPacketData>{}; }, &error);
  if (!store_) engine::LogWarn("the editor's level store could not be opened: {}", error);
  return store_.get();
}

SceneMapToolEditor::SceneMapToolEditor(SceneServices services, MapToolSceneOptions options, Application& app)
    : SceneMapTool(std::move(services)), options_(std::move(options)), app_(app) {}

// Defined here, where MapToolScreen is a complete type: the header only forward-declares it, and
// unique_ptr cannot delete an incomplete type.
SceneMapToolEditor::~SceneMapToolEditor() = default;

void SceneMapToolEditor::OnCreate() {
  // If one of these is missing, screen_ stays null, and OnStart and OnSceneHide then leave the
  // window size alone.
  if (!services_.engine || !services_.root || !options_.module) return;
  MapToolModule& module = *options_.module;
  module.SetPlayTestActive(false);
  clipboard_ = std::make_unique<EngineClipboard>(*services_.engine);
  map_tool::MapToolScreenServices s;
  s.engine = services_.engine;
  s.popups = services_.popups;
  s.atlas = services_.atlas;
  s.preferences = options_.preferences;
  s.session = &module.Session();
  s.store = module.Store();
  s.clipboard = clipboard_.get();
  s.network = options_.network ? options_.network() : nullptr;
  Loading* loading = &app_.Get().loading;
  s.setLoading = [loading](bool on) {
    if (on) {
      loading->ShowLoading("");
    } else if (loading->IsLoading()) {
      loading->HideLoading();
    }
  };
  s.isLoading = [loading] { return loading->IsLoading(); };
  Application* app = &app_;
  MapToolModule* modulePtr = &module;
  auto selectMap = options_.selectMap;
  // The flag and the level are set before the switch is requested, since LoadSceneAsync hides this
  // scene inside the call when no other switch runs. The captures are two pointers and a copy,
  // none of them to the scene itself.
  s.startPlayTest = [app, modulePtr, selectMap](const puzzle::MapPacketData& level) {
    modulePtr->SetPlayTestActive(true);
    if (selectMap) selectMap(level);
    app->Get().scenes.LoadSceneAsync(E_SCENE::Game, LoadingType::Dissolve, 0, 0);
  };
  screen_ = std::make_unique<map_tool::MapToolScreen>(std::move(s), *services_.root);
  // The screen service follows the editor's window and reference resolution.
  UIManager& ui = app_.Get().ui;
  ui.SetScreen({map_tool::kEditorWindowWidth, map_tool::kEditorWindowHeight, 0,
                static_cast<float>(map_tool::kEditorWindowHeight)});
  ui.SetResolution({map_tool::kEditorReferenceWidth, map_tool::kEditorReferenceHeight});
}

void SceneMapToolEditor::OnStart() {
  if (screen_) screen_->Start();
}

void SceneMapToolEditor::OnSceneHide() {
  SceneMapTool::OnSceneHide();
  if (!screen_) return;
  screen_->Hide();
  UIManager& ui = app_.Get().ui;
  ui.SetScreen({map_tool::kGameWindowWidth, map_tool::kGameWindowHeight, 0,
                static_cast<float>(map_tool::kGameWindowHeight)});
  ui.SetResolution({map_tool::kGameReferenceWidth, map_tool::kGameReferenceHeight});
}

void SceneGamePlayTest::OnStart() {
  SceneGame::OnStart();
  if (services_.root && backToEditor_) AddBackToEditorButton(*services_.root, backToEditor_);
}

void RegisterMapTool(Application& app, MapToolSceneOptions options) {
  // The options are captured by value: each scene gets its own copy, but all copies point at the
  // same module.
  app.RegisterScene(E_SCENE::MapTool, [&app, options](const SceneServices& services) {
    return std::make_unique<SceneMapToolEditor>(services, options, app);
  });
}

namespace {
constexpr int kPlayTestLayerOrder = 20000;
// Stops the build if the button's layer would reach the order of the transition overlay.
static_assert(kPlayTestLayerOrder < TransitionOverlay::kSortingOrder);
}  // namespace

void AddBackToEditorButton(engine::Node& root, std::function<void()> onClick) {
  // Over the game screen and its popups (a start popup may be open), below the scene transitions: the
  // designer can leave the play-test at any moment.
  auto* layer = root.AddChild<engine::Canvas>("PlayTestLayer", kPlayTestLayerOrder);
  layer->StretchToParent();
  auto* button = layer->AddChild<engine::Button>("BackToEditor");
  button->SetAlignment({0, 1});
  button->SetSize({300, 96});
  button->SetPosition({24, -24});
  button->SetLabel("◀ 에디터로", 44);
  button->SetOnClick(std::move(onClick));
}

}  // namespace croptangle::shell
