// Engine: the frame loop, pointer routing, layered drawing and the engine's services.
#include "engine/engine.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <future>
#include <thread>

#include "engine/base/logging.h"

namespace croptangle::engine {

// Drives a tree of nodes one frame at a time: Step advances the clock, delivers input, runs the
// updates, removes destroyed nodes and then draws. Start must succeed first, because it makes the
// backend that the view and drawing code use unchecked. Both drawing and hit testing work from one
// sorted list of canvases, walked forwards to draw and backwards to find what lies on top. Nodes
// remembered between calls for the press, the focus and the sweep are bare pointers, each kept
// with a lifetime that tells whether the node still exists.
Engine::Engine(EngineConfig config) : config_(std::move(config)) {
  root_ = std::make_unique<Canvas>("Root", 0);
  root_->SetAlignment({0, 0});
  root_->SetSize(config_.designSize);
  root_->SetEngineRecursive(this);
}

Engine::~Engine() {
  if (backend_) backend_->StopTextInput();
  // Nodes may hold textures of the renderer: they go before the backend.
  root_->DestroySubtree();
  root_.reset();
  // The cache holds textures as well, so it is emptied while their renderer still exists.
  textures_.clear();
  backend_.reset();
  if (sdlStarted_) IMG_Quit();
}

Status Engine::Start() {
  if (started_) return Status::Ok();
  IMG_Init(IMG_INIT_PNG);
  // Set before the backend is tried, so the destructor calls IMG_Quit even when Start fails.
  sdlStarted_ = true;
  BackendConfig bc{config_.title, config_.windowWidth, config_.windowHeight};
  // The fonts are found and opened while the window and its renderer open (most of the first frame's wait):
  // neither needs the other, and nothing reads the fonts before both are done.
  std::future<Status> fontsLoaded = std::async(std::launch::async, [this] {
    return fonts_.Load(config_.textFontFile, config_.emojiFontFile);
  });
  Status status;
  backend_ = config_.headless ? CreateHeadlessBackend(bc, &status) : CreateWindowBackend(bc, &status);
  // Waits for the font thread on the failing path too, since its task uses this object.
  const Status fontStatus = fontsLoaded.get();
  if (!backend_) return status;
  UpdateView();
  if (!fontStatus) LogWarn("text will not show: {}", fontStatus.error());
  audio_.Open(config_.audio && !config_.headless);
  // Headless frames are drawn only when their pixels are read (ReadFrame): screenshots, shots, tests.
  if (config_.headless) backend_->GetRenderer().SetDeferFrames(true);
  started_ = true;
  root_->RefreshEnabled(true);
  return Status::Ok();
}

Renderer& Engine::GetRenderer() {
  return backend_->GetRenderer();
}

// Step calls this every frame, so a changed output size is picked up without an event. Only a
// different scale or origin asks for a redraw.
void Engine::UpdateView() {
  int w = 0, h = 0;
  backend_->OutputSize(&w, &h);
  float sx = w / config_.designSize.x, sy = h / config_.designSize.y;
  const float oldScale = pixelsPerUnit_;
  const Vec2 oldOrigin = viewOrigin_;
  // The smaller ratio keeps the whole design visible: a 1000 x 1000 design in a 1500 x 1000 window
  // gets scale 1 and origin (250, 0).
  pixelsPerUnit_ = std::min(sx, sy);
  // Letterboxed in the middle when the window's shape differs from the design's.
  viewOrigin_ = {(w - config_.designSize.x * pixelsPerUnit_) / 2,
                 (h - config_.designSize.y * pixelsPerUnit_) / 2};
  if (pixelsPerUnit_ != oldScale || viewOrigin_.x != oldOrigin.x || viewOrigin_.y != oldOrigin.y)
    redraw_ = true;
  backend_->GetRenderer().SetView(pixelsPerUnit_, viewOrigin_);
}

void Engine::SetOutputSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  backend_->Resize(width, height);
  UpdateView();
  redraw_ = true;
}

void Engine::SetDesignSize(Vec2 size) {
  if (size.x <= 0 || size.y <= 0) return;
  config_.designSize = size;
  root_->SetSize(size);
  UpdateView();
  redraw_ = true;
}

// Takes design units, not window pixels. Both events wait for the next Step, which delivers them
// in the same frame.
void Engine::InjectTap(Vec2 position) {
  InputEvent down;
  down.type = InputEvent::Type::PointerDown;
  down.position = position;
  InputEvent up = down;
  up.type = InputEvent::Type::PointerUp;
  injected_.push_back(down);
  injected_.push_back(up);
}

void Engine::Step(double dt) {
  assert(started_ && "Engine::Start must succeed before Step");
  // The clock moves first because the updates below read its time.
  clock_.Step(dt);
  ++frame_;
  textRendersThisFrame_ = 0;
  // 1. Input.
  events_.clear();
  backend_->PollEvents(events_);
  for (InputEvent& e : events_) {
    if (e.type == InputEvent::Type::PointerDown || e.type == InputEvent::Type::PointerUp ||
        e.type == InputEvent::Type::PointerMove || e.type == InputEvent::Type::Wheel) {
      // Window pixels become design units: with scale 2 and an origin at x = 100, pixel 300
      // becomes 100.
      e.position = {(e.position.x - viewOrigin_.x) / pixelsPerUnit_,
                    (e.position.y - viewOrigin_.y) / pixelsPerUnit_};
    }
  }
  // Injected events join after the conversion because their positions are already in design units.
  for (InputEvent& e : injected_) events_.push_back(std::move(e));
  injected_.clear();
  for (InputEvent& e : events_) Dispatch(e);
  // 2. Per-frame node updates, 3. timers and coroutines, 4. tweens.
  root_->UpdateTree(clock_.DeltaTime());
  scheduler_.Update();
  tweens_.Update();
  // 5. Destroyed nodes go.
  for (auto& [parent, life] : sweep_) {
    // The parent may itself have gone since it asked for the sweep, so its lifetime is checked
    // before the pointer is used.
    if (life.Alive()) parent->SweepDestroyed();
  }
  sweep_.clear();
  // 6. Draw, when the frame differs from the last one.
  UpdateView();
  if (backend_->TakeRedrawRequest()) redraw_ = true;
  // A skipped frame leaves redraw_ set, so a pending redraw is kept for the next frame that is
  // drawn.
  lastFrameSkipped_ = drawOnDemand_ && !frameWanted_;
  frameWanted_ = false;
  if (!lastFrameSkipped_ && Draw()) backend_->Present();
  audio_.EndFrame();
}

void Engine::Run(std::int64_t maxFrames) {
  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  std::int64_t frames = 0;
  while (!quit_ && (maxFrames <= 0 || frames < maxFrames)) {
    // Headless runs use the fixed step for every frame, so their game time does not depend on the
    // machine's speed.
    double dt = kFixedStep;
    if (!config_.headless) {
      auto now = clock::now();
      dt = std::chrono::duration<double>(now - last).count();
      last = now;
    }
    Step(dt);
    ++frames;
    if (!config_.headless) {
      // Vsync paces most renderers; a software window gets a gentle cap at about 60 frames a second.
      auto spent = clock::now() - last;
      auto budget = std::chrono::microseconds(16000);
      // `last` is the start of this frame: one that took 5 ms sleeps about 11, one of 16 ms or
      // more not at all. The sleep counts in the next frame's dt.
      if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
  }
}

void Engine::OnActivity(const InputEvent& e) {
  const unsigned bit = 1u << static_cast<unsigned>(e.activity);
  const bool was = Suspended();
  // Each activity sets and clears its own bit, so one resuming does not undo another: with
  // activities 0 and 1 suspended the mask is 3, and resuming 0 leaves 2.
  suspendedBy_ = e.type == InputEvent::Type::Suspend ? suspendedBy_ | bit : suspendedBy_ & ~bit;
  if (Suspended() == was) return;
  LogInfo("application {}", was ? "resumed" : "suspended");
  if (Suspended()) {
    audio_.Pause();
  } else {
    audio_.Resume();
    redraw_ = true;
  }
}

void Engine::Dispatch(InputEvent& e) {
  // The filter hears of these two after the engine has handled them and its answer is ignored; for
  // other events, true stops them here.
  if (e.type == InputEvent::Type::Suspend || e.type == InputEvent::Type::Resume) {
    OnActivity(e);
    if (eventFilter_) eventFilter_(e);
    return;
  }
  if (eventFilter_ && eventFilter_(e)) return;
  switch (e.type) {
    case InputEvent::Type::Quit:
      quit_ = true;
      break;
    case InputEvent::Type::KeyDown: {
      Node* focus = Focus();
      // The focused node has first claim on a key. An Escape it does not take drops the focus, and
      // only an Escape with nothing focused reaches the back handlers, so leaving a screen from a
      // focused field takes two presses.
      if (focus && focus->OnKeyDown(e.key, e.mod)) break;
      if (e.key == SDLK_ESCAPE && !e.repeat) {
        if (focus) {
          SetFocus(nullptr);
          break;
        }
        backKeys_.Dispatch();
      }
      break;
    }
    case InputEvent::Type::Text:
      if (Node* focus = Focus()) focus->OnTextInput(e.text);
      break;
    case InputEvent::Type::KeyUp:
      break;
    default:
      RoutePointer(e);
      break;
  }
}

void Engine::RoutePointer(const InputEvent& e) {
  PointerEvent pe;
  pe.position = e.position;
  pe.pointerId = e.pointerId;
  pe.frame = frame_;
  switch (e.type) {
    case InputEvent::Type::PointerDown: {
      if (press_.active) break;  // one press at a time; other fingers are ignored
      Node* hit = HitTest(e.position);
      // The old focus goes before the pressed node is told, so that node can take the focus in
      // OnPointerDown and keep it.
      if (focus_ && hit != focus_) SetFocus(nullptr);
      press_ = {};
      // Active even when nothing was hit, so a second finger cannot start a press until this one
      // lifts.
      press_.active = true;
      press_.pointerId = e.pointerId;
      press_.start = press_.last = e.position;
      if (hit) {
        press_.target = hit;
        press_.targetLife = hit->Owner();
        hit->OnPointerDown(pe);
      }
      break;
    }
    case InputEvent::Type::PointerMove: {
      if (!press_.active || e.pointerId != press_.pointerId) break;
      pe.delta = e.position - press_.last;
      press_.last = e.position;
      if (!press_.dragger && press_.target && press_.targetLife.Alive() &&
          (e.position - press_.start).Length() > kDragThreshold) {
        // The nearest node from the target upwards that wants drags gets this one. While none
        // does, the walk is repeated on later moves.
        for (Node* n = press_.target; n; n = n->Parent()) {
          if (n->WantsDrag()) {
            press_.dragger = n;
            press_.draggerLife = n->Owner();
            break;
          }
        }
        if (press_.dragger) {
          // When an ancestor takes over, as a list may from a button inside it, the pressed node
          // is told to give up its press. It gets no click later.
          if (press_.dragger != press_.target) press_.target->OnPointerCancel();
          PointerEvent begin = pe;
          // The first delta covers the whole way from the press, so the distance spent reaching
          // the threshold is not lost.
          begin.delta = e.position - press_.start;
          press_.dragger->OnBeginDrag(begin);
        }
      } else if (press_.dragger && press_.draggerLife.Alive()) {
        press_.dragger->OnDrag(pe);
      }
      break;
    }
    case InputEvent::Type::PointerUp: {
      if (!press_.active || e.pointerId != press_.pointerId) break;
      pe.delta = e.position - press_.last;
      // The press is cleared before any handler runs, so handlers find none in progress; the copy
      // keeps the nodes and lifetimes needed below.
      Press p = press_;
      press_ = {};
      // A press that became a drag ends here and never counts as a click.
      if (p.dragger) {
        if (p.draggerLife.Alive()) p.dragger->OnEndDrag(pe);
        break;
      }
      if (!p.target || !p.targetLife.Alive()) break;
      p.target->OnPointerUp(pe);
      // OnPointerUp may have destroyed the target, so its lifetime is checked again.
      if (!p.targetLife.Alive()) break;
      Node* hit = HitTest(e.position);
      // Releasing over a descendant counts as well, since a child can be the topmost hit;
      // releasing elsewhere gives no click.
      if (hit && (hit == p.target || p.target->IsAncestorOf(*hit))) p.target->OnClick(pe);
      break;
    }
    case InputEvent::Type::Wheel: {
      for (Node* n = HitTest(e.position); n; n = n->Parent()) {
        if (n->WantsDrag()) {
          n->OnScroll(e.wheel);
          break;
        }
      }
      break;
    }
    default:
      break;
  }
}

void Engine::CollectCanvases(Node& node) {
  // An inactive or destroyed node hides its whole branch, nested canvases included.
  if (!node.ActiveSelf() || node.IsDestroyed()) return;
  if (node.IsCanvas()) canvases_.push_back(static_cast<Canvas*>(&node));
  for (auto& c : node.Children()) CollectCanvases(*c);
}

// Returns the shared canvases_ buffer, which each call rebuilds, so do not call this again while
// walking the result.
const std::vector<Canvas*>& Engine::DrawOrder() {
  canvases_.clear();
  CollectCanvases(*root_);
  // A stable sort keeps tree order among equal sorting orders, so the later canvas stays on top.
  std::stable_sort(canvases_.begin(), canvases_.end(),
                   [](const Canvas* a, const Canvas* b) { return a->SortingOrder() < b->SortingOrder(); });
  return canvases_;
}

Node* Engine::HitNode(Node& node, const Affine& parentWorld, Vec2 position, bool isLayerRoot) {
  if (!node.ActiveSelf() || node.IsDestroyed() || node.InputBlocked()) return nullptr;
  if (node.IsCanvas() && !isLayerRoot) return nullptr;  // hit with its own layer
  Affine world = parentWorld * node.LocalTransform();
  Affine inverse;
  // A transform without an inverse, such as a scale of zero, leaves nothing to hit.
  if (!world.Invert(&inverse)) return nullptr;
  Vec2 local = inverse.Apply(position);
  if (node.ClipChildren() && !node.LocalRect().Contains(local)) return nullptr;
  const auto& children = node.Children();
  // The reverse of the drawing order: later children lie on top, and every child lies above the
  // node itself.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (Node* hit = HitNode(**it, world, position, false)) return hit;
  }
  if (node.RaycastTarget() && node.HitTest(local)) return &node;
  return nullptr;
}

Node* Engine::HitTest(Vec2 position) {
  const auto& layers = DrawOrder();
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    Canvas* c = *it;
    // A blocked ancestor blocks the nested layer too.
    bool blocked = false;
    for (Node* p = c->Parent(); p; p = p->Parent()) blocked = blocked || p->InputBlocked();
    if (blocked) continue;
    Affine parentWorld = c->Parent() ? c->Parent()->WorldTransform() : Affine{};
    if (Node* hit = HitNode(*c, parentWorld, position, true)) return hit;
  }
  return nullptr;
}

void Engine::DrawNode(Node& node, const Affine& parentWorld, const Color& parentColor, bool isLayerRoot) {
  if (!node.ActiveSelf() || node.IsDestroyed()) return;
  if (node.IsCanvas() && !isLayerRoot) return;
  Affine world = parentWorld * node.LocalTransform();
  Color color = parentColor * node.GetColor();
  // Colours multiply down the tree, so 0.5 inside 0.5 gives an alpha of 0.25. Children of a node
  // this faint could hardly show either, and the whole branch is left out.
  if (color.a <= 0.001f) return;
  Renderer& r = backend_->GetRenderer();
  r.SetTransform(world);
  r.SetTint(color);
  node.Draw(r);
  bool clip = node.ClipChildren();
  if (clip) r.PushClip(node.LocalRect());
  for (std::size_t i = 0; i < node.Children().size(); ++i) {
    DrawNode(*node.Children()[i], world, color, false);
  }
  if (clip) r.PopClip();
  // The children left their own transform and tint in the renderer, so this node's are set again
  // for DrawOver.
  r.SetTransform(world);
  r.SetTint(color);
  node.DrawOver(r);
}

bool Engine::Draw(bool force) {
  SdlRenderer& r = backend_->GetRenderer();
  r.BeginFrame();
  r.Clear(config_.clearColor);
  for (Canvas* c : DrawOrder()) {
    Affine parentWorld = c->Parent() ? c->Parent()->WorldTransform() : Affine{};
    Color parentColor = c->Parent() ? c->Parent()->WorldColor() : Color::White();
    DrawNode(*c, parentWorld, parentColor, true);
  }
  r.SetTransform({});
  r.SetTint(Color::White());
  const bool drawn = r.EndFrame(force || redraw_);
  redraw_ = false;
  if (drawn) ++drawnFrames_;
  return drawn;
}

void Engine::SetFocus(Node* node) {
  Node* old = Focus();
  if (old == node) return;
  // Stored before the callbacks run, so Focus() already gives the new node while the old one is
  // being told.
  focus_ = node;
  focusLife_ = node ? node->Owner() : LifetimeRef{};
  if (old) old->OnFocusChanged(false);
  if (node) {
    backend_->StartTextInput();
    node->OnFocusChanged(true);
  } else {
    backend_->StopTextInput();
  }
}

Node* Engine::Focus() const {
  return focus_ && focusLife_.Alive() ? focus_ : nullptr;
}

TexturePtr Engine::LoadTexture(const std::filesystem::path& file) {
  std::string key = file.string();
  if (auto it = textures_.find(key); it != textures_.end()) return it->second;
  SDL_Surface* s = IMG_Load(key.c_str());
  if (!s) {
    LogWarn("could not load the picture {}: {}", key, IMG_GetError());
    return nullptr;
  }
  // The file is read again when the device loses the texture, rather than its pixels kept meanwhile.
  TexturePtr t = GetRenderer().CreateLastingTexture(s, [key] {
    SurfacePtr again(IMG_Load(key.c_str()));
    if (!again) LogWarn("could not read the picture {} again: {}", key, IMG_GetError());
    return again;
  });
  SDL_FreeSurface(s);
  // Failures are not cached, so a missing picture is tried again on the next call.
  if (t) textures_[key] = t;
  return t;
}

TexturePtr Engine::CaptureScreen() {
  int w = 0, h = 0;
  backend_->OutputSize(&w, &h);
  SdlRenderer& r = backend_->GetRenderer();
  TexturePtr target = r.CreateTarget(w, h);
  if (!target) return nullptr;
  // Recorded now, drawn into the picture only when a frame that shows it is drawn: a headless run that
  // reads no frame never rasterises it.
  r.PushKeptTarget(target, pixelsPerUnit_);
  // The target has the output's pixel size and gets the same view, so the picture lines up with
  // the screen, letterbox included.
  r.SetView(pixelsPerUnit_, viewOrigin_);
  r.Clear(config_.clearColor);
  for (Canvas* c : DrawOrder()) {
    Affine parentWorld = c->Parent() ? c->Parent()->WorldTransform() : Affine{};
    Color parentColor = c->Parent() ? c->Parent()->WorldColor() : Color::White();
    DrawNode(*c, parentWorld, parentColor, true);
  }
  r.PopTarget();
  return target;
}

SurfacePtr Engine::ReadFrame() {
  // The software renderer keeps the frame after Present; a window renderer may not, so draw it again.
  if (!backend_->Headless() || lastFrameSkipped_) Draw(true);
  lastFrameSkipped_ = false;
  // Start makes headless frames wait until they are read, so the flush has to come before the
  // pixels are taken.
  backend_->GetRenderer().FlushFrame();
  return backend_->ReadPixels();
}

Status Engine::SaveScreenshot(const std::filesystem::path& file) {
  SurfacePtr s = ReadFrame();
  if (!s) return Status::Error(std::string("could not read the frame: ") + SDL_GetError());
  if (IMG_SavePNG(s.get(), file.string().c_str()) != 0) {
    return Status::Error("could not write " + file.string() + ": " + IMG_GetError());
  }
  return Status::Ok();
}

std::string Engine::GetClipboardText() const {
  // A headless run, or a system clipboard without text, falls through to the text kept in memory.
  if (backend_ && !backend_->Headless() && SDL_HasClipboardText()) {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
  }
  return memoryClipboard_;
}

void Engine::SetClipboardText(const std::string& text) {
  if (backend_ && !backend_->Headless()) {
    if (SDL_SetClipboardText(text.c_str()) == 0) return;
    LogWarn("could not set the clipboard: {}", SDL_GetError());
  }
  memoryClipboard_ = text;
}

// Only queues the parent. Its children are removed later in Step, after the updates that walk the
// tree.
void Engine::RequestSweep(Node& parent) {
  sweep_.emplace_back(&parent, parent.Owner());
}

}  // namespace croptangle::engine
