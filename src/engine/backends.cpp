// The window backend (SDL window and renderer) and the headless backend (software renderer on a surface).
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/backend.h"
#include "engine/base/logging.h"

namespace croptangle::engine {
namespace {

// Opens an SDL output, a window or a surface in memory, and puts frames on it through an
// SdlRenderer. The two Create functions build the SDL objects step by step and hand them to a
// backend, whose destruction takes them down in reverse order. In the window backend, PollEvents
// scales pointer input to output pixels, sends focus and visibility changes through
// ActivityEventFrom, and notes in redraw_ when the picture must be drawn again; TakeRedrawRequest
// reads and clears that note. The headless backend yields no events.
SurfacePtr ReadRendererPixels(SDL_Renderer* renderer) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) return nullptr;
  SurfacePtr surface = MakeRgbaSurface(w, h);
  if (!surface) return nullptr;
  // The null rectangle means the whole output. The surface's own pitch is passed because its rows
  // may be padded.
  if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels, surface->pitch) != 0) {
    LogWarn("reading the frame's pixels failed: {}", SDL_GetError());
    return nullptr;
  }
  return surface;
}

// Owns the window, the SDL renderer and one use of the SDL video subsystem, all taken over from
// CreateWindowBackend.
class WindowBackend : public Backend {
 public:
  WindowBackend(SDL_Window* window, SDL_Renderer* renderer)
      : window_(window), sdlRenderer_(renderer), renderer_(renderer) {}
  ~WindowBackend() override {
    // The textures the renderer holds belong to sdlRenderer_: they go before it does.
    renderer_.ReleaseTextures();
    SDL_DestroyRenderer(sdlRenderer_);
    SDL_DestroyWindow(window_);
    // Pairs with the SDL_InitSubSystem in CreateWindowBackend; it comes last because the window
    // needs video to be running.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  SdlRenderer& GetRenderer() override { return renderer_; }
  void OutputSize(int* width, int* height) const override {
    SDL_GetRendererOutputSize(sdlRenderer_, width, height);
  }
  // Empties the SDL queue. In the switch below, break leads to the push_back at the end of the
  // loop, while continue drops the event; the raw observer has seen it either way.
  void PollEvents(std::vector<InputEvent>& out) override {
    // Sizes are read once per call and serve all events of that call. A 540-wide window with 1080
    // output pixels gives sx = 2, so a click at x = 100 is reported at 200. A zero window size
    // falls back to a scale of 1.
    int winW = 0, winH = 0, outW = 0, outH = 0;
    SDL_GetWindowSize(window_, &winW, &winH);
    OutputSize(&outW, &outH);
    // Mouse coordinates come in window points; the renderer works in output pixels (they differ on HiDPI).
    float sx = winW > 0 ? static_cast<float>(outW) / winW : 1,
          sy = winH > 0 ? static_cast<float>(outH) / winH : 1;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (rawEventObserver) rawEventObserver(e);
      InputEvent ev;
      switch (e.type) {
        case SDL_QUIT:
          ev.type = InputEvent::Type::Quit;
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          // SDL also reports touches as mouse events with this special id. They are dropped here
          // and under motion, as the finger cases below already deliver them; otherwise one tap
          // would count twice.
          if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) continue;
          ev.type =
              e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::PointerDown : InputEvent::Type::PointerUp;
          ev.position = {e.button.x * sx, e.button.y * sy};
          break;
        case SDL_MOUSEMOTION:
          if (e.motion.which == SDL_TOUCH_MOUSEID) continue;
          ev.type = InputEvent::Type::PointerMove;
          ev.position = {e.motion.x * sx, e.motion.y * sy};
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
          ev.type = e.type == SDL_FINGERDOWN ? InputEvent::Type::PointerDown
                    : e.type == SDL_FINGERUP ? InputEvent::Type::PointerUp
                                             : InputEvent::Type::PointerMove;
          // Finger positions run from 0 to 1 across the window, so they are multiplied by the
          // output size and not by sx and sy: 0.5 on a 1080-wide output is 540.
          ev.position = {e.tfinger.x * outW, e.tfinger.y * outH};
          // Gives ids from 1 to 65536, never 0: finger 3 becomes pointer 4.
          ev.pointerId = 1 + static_cast<int>(e.tfinger.fingerId & 0xffff);
          break;
        case SDL_MOUSEWHEEL:
          ev.type = InputEvent::Type::Wheel;
          ev.wheel = e.wheel.preciseY;
          {
            // The position is taken from the current mouse state, which is in window points and
            // needs the same scaling.
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            ev.position = {mx * sx, my * sy};
          }
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          ev.type = e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
          ev.key = e.key.keysym.sym;
          ev.mod = e.key.keysym.mod;
          ev.repeat = e.key.repeat != 0;
          break;
        case SDL_TEXTINPUT:
          ev.type = InputEvent::Type::Text;
          ev.text = e.text.text;
          break;
        case SDL_WINDOWEVENT:
          // Set for each window event, including those that yield no input event, such as a resize
          // or an uncovered window.
          redraw_ = true;
          if (ActivityEventFrom(e, &ev)) break;
          continue;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
          redraw_ = true;
          if (ActivityEventFrom(e, &ev)) break;
          continue;
        case SDL_RENDER_TARGETS_RESET:
          // Render targets lost what was drawn into them (plain textures stay): their owners draw them
          // again, and the next frame is drawn in full.
          renderer_.TargetsReset();
          redraw_ = true;
          continue;
        case SDL_RENDER_DEVICE_RESET:
          // Every texture of the renderer is gone: the renderer makes each one again in place (from kept
          // pixels, its owner's pixels, or empty for labels and backgrounds, which render again on their
          // next draw), and kept pictures are painted again.
          renderer_.DeviceReset();
          redraw_ = true;
          continue;
        default:
          continue;
      }
      out.push_back(std::move(ev));
    }
  }
  void Present() override { SDL_RenderPresent(sdlRenderer_); }
  SurfacePtr ReadPixels() override { return ReadRendererPixels(sdlRenderer_); }
  void StartTextInput() override { SDL_StartTextInput(); }
  void StopTextInput() override { SDL_StopTextInput(); }
  bool Headless() const override { return false; }
  bool TakeRedrawRequest() override { return std::exchange(redraw_, false); }
  void Resize(int width, int height) override {
    // A fullscreen window does not take on a new size, so it becomes a normal window first.
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, width, height);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    redraw_ = true;
  }
  SDL_Window* Window() const override { return window_; }

 private:
  // Starts true, so the first TakeRedrawRequest asks for a full draw.
  bool redraw_ = true;
  SDL_Window* window_;
  SDL_Renderer* sdlRenderer_;
  SdlRenderer renderer_;
};

// The software renderer draws straight into the pixels of surface_, so the surface must outlive
// the renderer. The destructor body destroys the renderer, and surface_ is freed afterwards as a
// member.
class HeadlessBackend : public Backend {
 public:
  HeadlessBackend(SurfacePtr surface, SDL_Renderer* renderer)
      : surface_(std::move(surface)), sdlRenderer_(renderer), renderer_(renderer) {}
  ~HeadlessBackend() override {
    renderer_.ReleaseTextures();  // textures of sdlRenderer_, see ~WindowBackend
    SDL_DestroyRenderer(sdlRenderer_);
  }
  SdlRenderer& GetRenderer() override { return renderer_; }
  void OutputSize(int* width, int* height) const override {
    *width = surface_->w;
    *height = surface_->h;
  }
  void PollEvents(std::vector<InputEvent>&) override {}
  void Present() override { SDL_RenderPresent(sdlRenderer_); }
  SurfacePtr ReadPixels() override { return ReadRendererPixels(sdlRenderer_); }
  bool Headless() const override { return true; }
  void Resize(int width, int height) override {
    // An unchanged size keeps the renderer and spares remaking its textures.
    if (width == surface_->w && height == surface_->h) return;
    SurfacePtr surface = MakeRgbaSurface(width, height);
    // The new pair is complete before anything old is touched, so a failure at either step leaves
    // the backend drawing at its former size.
    SDL_Renderer* fresh = surface ? SDL_CreateSoftwareRenderer(surface.get()) : nullptr;
    if (!fresh) {
      LogWarn("the frame surface could not become {}x{}: {}", width, height, SDL_GetError());
      return;
    }
    // The textures move to the new renderer while the old one still owns their old SDL textures.
    renderer_.Rebind(fresh);
    SDL_DestroyRenderer(sdlRenderer_);
    sdlRenderer_ = fresh;
    // Comes last: this assignment frees the old surface, which the old renderer was drawing into
    // until it was destroyed above.
    surface_ = std::move(surface);
  }

 private:
  SurfacePtr surface_;
  SDL_Renderer* sdlRenderer_;
  SdlRenderer renderer_;
};

}  // namespace

// Sorts activity changes into three kinds, background, focus and minimised, so that a Resume can
// be matched with the Suspend of the same kind. Losing focus and then being minimised gives two
// Suspends of different kinds. When the result is false, *out is left untouched.
bool ActivityEventFrom(const SDL_Event& e, InputEvent* out) {
  using Type = InputEvent::Type;
  using Activity = InputEvent::Activity;
  auto set = [out](Type type, Activity activity) {
    out->type = type;
    out->activity = activity;
    return true;
  };
  switch (e.type) {
    case SDL_APP_WILLENTERBACKGROUND:
      return set(Type::Suspend, Activity::Background);
    case SDL_APP_DIDENTERFOREGROUND:
      return set(Type::Resume, Activity::Background);
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
          return set(Type::Suspend, Activity::Focus);
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          return set(Type::Resume, Activity::Focus);
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          return set(Type::Suspend, Activity::Minimized);
        // A minimised or hidden window may come back by any of these three. Maximising a window
        // that was visible also lands here, so a Resume can arrive without a Suspend before it.
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
          return set(Type::Resume, Activity::Minimized);
        default:
          return false;
      }
    default:
      return false;
  }
}

// Looks only at environment variables and opens nothing, so a true result does not promise that
// CreateWindowBackend succeeds.
bool DisplayAvailable() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return true;
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as absent.
  return (x && *x) || (wl && *wl);
}

// Writes *status on each path, so status must not be null. Each failing step undoes the ones
// before it, as no backend exists yet to do so.
std::unique_ptr<Backend> CreateWindowBackend(const BackendConfig& config, Status* status) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *status = Status::Error(std::string("could not start SDL video: ") + SDL_GetError());
    return nullptr;
  }
  // SDL reads this hint when a texture is created, so it is set before there is a renderer to
  // create any.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_Window* window =
      SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                       config.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    *status = Status::Error(std::string("could not open a window: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(
      window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer) {
    LogInfo("no accelerated renderer ({}), drawing in software", SDL_GetError());
    // The fallback does not ask for vsync, so Present may return without waiting for the display.
    // Render targets are requested in both attempts.
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  if (!renderer) {
    *status = Status::Error(std::string("could not create a renderer: ") + SDL_GetError());
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  *status = Status::Ok();
  // From here the backend owns both objects, and its destructor does the cleanup.
  return std::make_unique<WindowBackend>(window, renderer);
}

std::unique_ptr<Backend> CreateHeadlessBackend(const BackendConfig& config, Status* status) {
  SurfacePtr surface = MakeRgbaSurface(config.width, config.height);
  if (!surface) {
    *status = Status::Error(std::string("could not allocate the frame surface: ") + SDL_GetError());
    return nullptr;
  }
  // The renderer keeps using this surface, so both go into the backend together. If creation
  // fails, the SurfacePtr frees the surface on return.
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface.get());
  if (!renderer) {
    *status = Status::Error(std::string("could not create the software renderer: ") + SDL_GetError());
    return nullptr;
  }
  *status = Status::Ok();
  // Moving the SurfacePtr hands over ownership but leaves the SDL surface at its address, so the
  // renderer's target stays valid.
  return std::make_unique<HeadlessBackend>(std::move(surface), renderer);
}

}  // namespace croptangle::engine
