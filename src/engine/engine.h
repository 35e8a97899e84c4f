// The engine: one object per process that owns the clock, scheduler, tweens, the backend and renderer, the
// node tree of canvases, pointer routing, the back key, fonts and text, textures, audio and the clipboard.
//
// One Step(dt) is one frame, in this order: input (pointer routing, back key, text), per-frame node updates,
// the scheduler (timers, per-frame callbacks, coroutines), tweens, removal of destroyed nodes, draw. Every
// frame walks the views' Draw calls (headless runs may leave that out, see SetDrawOnDemand); a frame that comes out the same as the last one is neither drawn nor
// presented (the target keeps the last picture).
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio_player.h"
#include "engine/back_key_stack.h"
#include "engine/backend.h"
#include "engine/base/clock.h"
#include "engine/base/scheduler.h"
#include "engine/base/status.h"
#include "engine/base/tween.h"
#include "engine/font_library.h"
#include "engine/node.h"
#include "engine/text_renderer.h"

namespace croptangle::engine {

struct EngineConfig {
  std::string title = "Croptangle";
  Vec2 designSize{1080, 1920};  // all layout is in these units
  int windowWidth = 540;
  int windowHeight = 960;
  bool headless = false;
  bool audio = true;  // headless runs open no audio device
  Color clearColor = Color::Rgb(30, 36, 48);
  std::string textFontFile;  // a setting that overrides the fontconfig match
  std::string emojiFontFile;
};

class Engine {
 public:
  // The headless step: every headless frame advances exactly this much.
  static constexpr double kFixedStep = 1.0 / 60.0;
  // A press that moves further than this (design units) becomes a drag.
  static constexpr float kDragThreshold = 18;

  explicit Engine(EngineConfig config);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Opens the backend, fonts and audio. Fonts and audio failing is not fatal (logged); the backend is.
  Status Start();

  // One frame of `dt` seconds (see the order above).
  void Step(double dt);
  // Runs frames until Quit() (or `maxFrames` when > 0): the window backend steps by measured frame time,
  // the headless one by kFixedStep.
  void Run(std::int64_t maxFrames = 0);
  void Quit() { quit_ = true; }
  bool QuitRequested() const { return quit_; }

  // Events for the next Step, positions in design units (tests and tools drive the game this way).
  void InjectEvent(InputEvent event) { injected_.push_back(std::move(event)); }
  void InjectTap(Vec2 position);  // a down and an up at the same point, both in the next Step
  // Per-event hook before routing (true: consumed); the shell uses it for input locks and debug keys.
  // Suspend and Resume events reach it too (to save on the way to the background, for instance), after the
  // engine has handled them: they cannot be consumed.
  void SetEventFilter(std::function<bool(const InputEvent&)> filter) { eventFilter_ = std::move(filter); }

  const EngineConfig& Config() const { return config_; }
  Vec2 DesignSize() const { return config_.designSize; }
  bool Headless() const { return config_.headless; }
  bool Started() const { return started_; }

  Clock& GetClock() { return clock_; }
  Scheduler& GetScheduler() { return scheduler_; }
  TweenManager& GetTweens() { return tweens_; }
  std::int64_t Frame() const { return frame_; }

  // The tree: the root is the base canvas (sorting order 0) of design size.
  Canvas& Root() { return *root_; }
  BackKeyStack& BackKeys() { return backKeys_; }
  FontLibrary& Fonts() { return fonts_; }
  TextRenderer& Text() { return text_; }
  AudioPlayer& Audio() { return audio_; }
  Renderer& GetRenderer();
  Backend& GetBackend() { return *backend_; }
  // The output's size in pixels (the window, or the headless frame surface) and the design size the
  // canvases are laid out in; nodes that stretch to their parent follow the new design size. A scene with a
  // screen shape of its own (the level editor) sets both when it is shown and back when it is hidden.
  void SetOutputSize(int width, int height);
  void SetDesignSize(Vec2 size);
  void OutputSize(int* width, int* height) const { backend_->OutputSize(width, height); }
  // Sees every platform event before the engine turns it into input (null: none).
  void SetRawEventObserver(std::function<void(const SDL_Event&)> observer) {
    backend_->rawEventObserver = std::move(observer);
  }
  // Pixels per design unit on screen.
  float PixelsPerUnit() const { return pixelsPerUnit_; }
  // Frames drawn and presented so far (frames equal to the one before are skipped).
  std::int64_t DrawnFrames() const { return drawnFrames_; }
  // Draws the next frame even when it equals the last one.
  void RequestRedraw() { redraw_ = true; }
  // Headless frames nobody reads need no drawing at all: with this on (headless only), a step records its
  // drawing list only when WantFrame was called during it (a shot falls due at the next step). Nothing the
  // game does depends on drawing: hit tests, layout and animations run in the updates. ReadFrame after a
  // step that was not drawn draws the tree as it stands.
  void SetDrawOnDemand(bool on) { drawOnDemand_ = on && config_.headless; }
  bool DrawOnDemand() const { return drawOnDemand_; }
  // The frame of the step in progress (or of the next one, between steps) is going to be read.
  void WantFrame() { frameWanted_ = true; }
  // At most this many label texts are rendered in a frame (0: no limit); the others wait for the next
  // frames. The shell sets it while a scene switch runs under its cover, so that a new screen's many
  // labels spread over several frames instead of stalling one. A count, so the frames stay the same from
  // run to run.
  void SetTextRenderQuota(int perFrame) { textQuota_ = perFrame; }
  // A label asks before rendering its text; false leaves it for a later frame.
  bool TakeTextRender() { return textQuota_ <= 0 || textRendersThisFrame_++ < textQuota_; }

  // The node with keyboard focus (an input field), or null. Focus starts and stops SDL text input.
  void SetFocus(Node* node);
  Node* Focus() const;

  // The topmost raycast node under `position`: canvases from the highest sorting order down, in each canvas
  // the node drawn last first; inactive and input-blocked subtrees are skipped.
  Node* HitTest(Vec2 position);
  // The canvases active in the tree in drawing order (lowest sorting order first).
  const std::vector<Canvas*>& DrawOrder();

  // Textures from image files (SDL_image), cached by path; null (logged) when unreadable.
  TexturePtr LoadTexture(const std::filesystem::path& file);
  // The current stage drawn into a new texture of screen size (the dissolve transition's picture). Its pixels
  // are those of the stage now, drawn into it when a drawn frame first shows it (see PushKeptTarget).
  TexturePtr CaptureScreen();
  // Writes the last drawn frame as PNG.
  Status SaveScreenshot(const std::filesystem::path& file);
  // The last drawn frame's pixels (RGBA32, output pixels).
  SurfacePtr ReadFrame();

  // True while the application is suspended for any reason (see InputEvent::Activity): the window lost
  // its focus or was minimised, or the application is in the background. Music is paused meanwhile and
  // effects are stopped; both carry on when the last reason ends.
  bool Suspended() const { return suspendedBy_ != 0; }

  // The system clipboard (an in-process one when headless).
  std::string GetClipboardText() const;
  void SetClipboardText(const std::string& text);

  // Internal: destroyed nodes ask for their parent to be swept at the end of the frame.
  void RequestSweep(Node& parent);

 private:
  void UpdateView();
  void Dispatch(InputEvent& event);
  void OnActivity(const InputEvent& event);
  void RoutePointer(const InputEvent& event);
  // Draws the tree; false when the frame equals the last one and was not drawn.
  bool Draw(bool force = false);
  void DrawNode(Node& node, const Affine& parentWorld, const Color& parentColor, bool isLayerRoot);
  Node* HitNode(Node& node, const Affine& parentWorld, Vec2 position, bool isLayerRoot);
  void CollectCanvases(Node& node);

  EngineConfig config_;
  Clock clock_;
  Scheduler scheduler_{clock_};
  TweenManager tweens_{clock_};
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<Canvas> root_;
  BackKeyStack backKeys_;
  FontLibrary fonts_;
  TextRenderer text_{fonts_};
  AudioPlayer audio_;
  std::map<std::string, TexturePtr> textures_;
  std::vector<InputEvent> injected_;
  std::vector<InputEvent> events_;
  std::function<bool(const InputEvent&)> eventFilter_;
  std::vector<Canvas*> canvases_;
  std::vector<std::pair<Node*, LifetimeRef>> sweep_;
  float pixelsPerUnit_ = 0.5f;
  Vec2 viewOrigin_{0, 0};
  std::int64_t frame_ = 0;
  int textQuota_ = 0;
  int textRendersThisFrame_ = 0;
  std::int64_t drawnFrames_ = 0;
  bool redraw_ = true;
  bool drawOnDemand_ = false;
  bool frameWanted_ = false;
  bool lastFrameSkipped_ = false;  // the last step drew nothing (see SetDrawOnDemand)
  bool quit_ = false;
  unsigned suspendedBy_ = 0;  // one bit per InputEvent::Activity that holds
  bool started_ = false;
  bool sdlStarted_ = false;
  mutable std::string memoryClipboard_;

  // Pointer state of the press in progress.
  struct Press {
    Node* target = nullptr;
    LifetimeRef targetLife;
    Node* dragger = nullptr;
    LifetimeRef draggerLife;
    Vec2 start, last;
    int pointerId = -1;
    bool active = false;
  } press_;
  Node* focus_ = nullptr;
  LifetimeRef focusLife_;
};

}  // namespace croptangle::engine
