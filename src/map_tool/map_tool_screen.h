// MapToolScreen: the level editor's screen. It runs the editor's controller (MapToolManager) on the level
// kept across scenes, draws its docked panels with Dear ImGui (board with the selected art set, art and
// group panels, floors, moves, level settings, info and error texts), turns mouse and keys into edits, and
// shows notices and the loading overlay through the shell. The snapshot viewer is a second page of it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/base/preference_store.h"
#include "engine/engine.h"
#include "engine/tile_atlas.h"
#include "map_tool/editor_shortcuts.h"
#include "map_tool/model/map_tool_manager.h"

namespace croptangle::shell {
class PopupManager;
}
namespace croptangle::server {
class NetworkManager;
}

namespace croptangle::map_tool {

class ImGuiLayer;
class MapToolSnapshot;
class SnapshotSource;
struct EditorFonts;

// The editor's window: 1280 x 720 pixels, laid out on a 1920 x 1080 reference.
inline constexpr int kEditorWindowWidth = 1280;
inline constexpr int kEditorWindowHeight = 720;
inline constexpr float kEditorReferenceWidth = 1920;
inline constexpr float kEditorReferenceHeight = 1080;
// The game's: 540 x 960 on 1080 x 1920.
inline constexpr int kGameWindowWidth = 540;
inline constexpr int kGameWindowHeight = 960;
inline constexpr float kGameReferenceWidth = 1080;
inline constexpr float kGameReferenceHeight = 1920;

struct MapToolScreenServices {
  engine::Engine* engine = nullptr;
  shell::PopupManager* popups = nullptr;
  const engine::TileAtlas* atlas = nullptr;
  engine::PreferenceStore* preferences = nullptr;  // the snapshot viewer's stored fields
  // The level kept across scenes, the store and the clipboard; they outlive the screen.
  MapToolSession* session = nullptr;
  LevelStoreTransport* store = nullptr;
  MapClipboard* clipboard = nullptr;
  // The game server's connection (the snapshot viewer); null offline.
  server::NetworkManager* network = nullptr;
  // The shell's loading overlay.
  std::function<void(bool showing)> setLoading;
  std::function<bool()> isLoading;
  // Hands the level to the play controller at betting level 1 and loads the game scene with the dissolve.
  std::function<void(const puzzle::MapPacketData&)> startPlayTest;
};

class MapToolScreen : public MapToolHost {
 public:
  // Builds the editor under `root` (the scene's canvas) and sets the window to the editor's size.
  MapToolScreen(MapToolScreenServices services, engine::Node& root);
  // Takes the ImGui layer down.
  ~MapToolScreen() override;
  MapToolScreen(const MapToolScreen&) = delete;
  MapToolScreen& operator=(const MapToolScreen&) = delete;

  // Scene start: loads level 1 when the kept level has no number, else reopens it.
  void Start();
  // Leaving the scene: the window goes back to the game's size at once.
  void Hide();

  MapToolManager& Manager() { return *manager_; }
  MapToolSnapshot& Snapshots() { return *snapshot_; }
  bool ShowingSnapshots() const { return page_ == Page::Snapshots; }
  void ShowSnapshots(bool on) { page_ = on ? Page::Snapshots : Page::Editor; }
  // Runs an editor command as its shortcut would.
  void RunCommand(EditorCommand command);

  // MapToolHost.
  void ShowNotice(const std::string& text) override;
  void SetLoading(bool showing) override;
  bool StartPlayTest(const puzzle::MapPacketData& level) override;

  // Every non-Latin text the panels can show (the font atlas holds only these glyphs).
  static const std::string& GlyphText();

 private:
  enum class Page { Editor, Snapshots };
  struct FieldCache;

  void BuildFrame(const EditorFonts& fonts);
  bool Blocked() const;
  void HandleKeys();
  void DrawToolbar(const EditorFonts& fonts);
  void DrawArtPanel(const EditorFonts& fonts);
  void DrawGroupPanel(const EditorFonts& fonts);
  void DrawBoardPanel(const EditorFonts& fonts);
  void DrawSettingsPanel(const EditorFonts& fonts);
  void DrawMessagesPanel(const EditorFonts& fonts);
  void DrawSnapshotPage(const EditorFonts& fonts);
  void EditWithMouse(const std::optional<puzzle::TilePos>& pos, bool hovered);
  void RefreshErrorLines();
  void TakeDownLayer();

  MapToolScreenServices services_;
  engine::Node& root_;
  std::unique_ptr<MapToolManager> manager_;
  std::unique_ptr<SnapshotSource> snapshotSource_;
  std::unique_ptr<MapToolSnapshot> snapshot_;
  ImGuiLayer* layer_ = nullptr;
  engine::LifetimeRef layerLife_;
  std::unique_ptr<FieldCache> fields_;
  Page page_ = Page::Editor;
  bool dragging_ = false;  // a paint or erase drag is open as one undo step
  bool hidden_ = false;
  std::vector<int> listenerIds_;
};

}  // namespace croptangle::map_tool
