// The editor's Dear ImGui layer: a node of the scene tree that runs one ImGui frame per engine frame and
// draws it where the node stands in the drawing order (above the scene, below popups and transitions).
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "engine/node.h"

struct ImFont;
struct ImGuiContext;
struct SDL_Renderer;

namespace croptangle::map_tool {

// The fonts the editor's panels use: the CJK face (so that the designers' Korean texts show), at two sizes.
struct EditorFonts {
  ImFont* body = nullptr;
  ImFont* title = nullptr;
  // The font file in use; empty when no CJK face was found and ImGui's own font serves.
  std::string file;
};

class ImGuiLayer : public engine::Node {
 public:
  // `buildFrame` lays out the panels of one frame between ImGui::NewFrame and ImGui::Render. `glyphText`
  // holds every non-Latin text the panels show: only those glyphs go into the font atlas.
  ImGuiLayer(engine::Engine& engine, std::function<void(const EditorFonts&)> buildFrame,
             std::string glyphText);
  ~ImGuiLayer() override;

  // Headless there is no platform backend: the engine's pointer events (injected taps, UI scripts) reach
  // ImGui through this node, one press or release a frame. With a window, ImGui reads SDL's events.
  bool HitTest(engine::Vec2) const override { return !platformStarted_; }
  bool WantsDrag() const override { return true; }
  void OnPointerDown(const engine::PointerEvent& e) override { QueuePointer(e.position, true); }
  void OnPointerUp(const engine::PointerEvent& e) override { QueuePointer(e.position, false); }
  void OnDrag(const engine::PointerEvent& e) override { QueuePointer(e.position, true); }
  void OnEndDrag(const engine::PointerEvent& e) override { QueuePointer(e.position, false); }
  void OnPointerCancel() override { pointerQueue_.push_back({lastPointer_, false}); }
  void Draw(engine::Renderer& r) override;
  const EditorFonts& Fonts() const { return fonts_; }

  // The font file of the CJK face with its index in a collection, from fontconfig; false when none.
  static bool FindCjkFont(std::string* file, int* index);

 protected:
  void OnUpdate(double dt) override;

 private:
  void StartBackends(SDL_Renderer* renderer);
  void QueuePointer(engine::Vec2 designPosition, bool down);
  void StopBackends();

  engine::Engine& engine_;
  std::function<void(const EditorFonts&)> buildFrame_;
  std::string glyphText_;
  ImGuiContext* context_ = nullptr;
  SDL_Renderer* rendererInUse_ = nullptr;
  bool platformStarted_ = false;
  bool frameReady_ = false;
  EditorFonts fonts_;
  struct PointerState {
    engine::Vec2 pixels;
    bool down = false;
  };
  std::deque<PointerState> pointerQueue_;
  engine::Vec2 lastPointer_{-1, -1};
  // The window's last pointer motion since the frame began (window points).
  std::optional<engine::Vec2> motion_;
};

}  // namespace croptangle::map_tool
