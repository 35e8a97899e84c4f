// Where frames go: a window on the desktop, or a software surface for headless runs (tests, tools, CI
// screenshots). Both draw through the same SdlRenderer, so they produce the same pictures.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/status.h"
#include "engine/input_event.h"
#include "engine/sdl_renderer.h"
#include "engine/texture.h"

union SDL_Event;
struct SDL_Window;

namespace croptangle::engine {

struct BackendConfig {
  std::string title = "Croptangle";
  int width = 540;  // window (or surface) pixels
  int height = 960;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual SdlRenderer& GetRenderer() = 0;
  // Output size in pixels (a window may be resized, or high-DPI).
  virtual void OutputSize(int* width, int* height) const = 0;
  // Appends the platform's events since the last call; positions in output pixels.
  virtual void PollEvents(std::vector<InputEvent>& out) = 0;
  virtual void Present() = 0;
  // The pixels drawn so far this frame (call before Present), as an RGBA32 surface.
  virtual SurfacePtr ReadPixels() = 0;
  virtual void StartTextInput() {}
  virtual void StopTextInput() {}
  virtual bool Headless() const = 0;
  // True once after something outside the frame spoiled the shown picture (the window was uncovered or
  // resized, the device lost its textures): the next frame is drawn whatever it holds.
  virtual bool TakeRedrawRequest() { return false; }
  // Changes the output to `width` x `height` pixels: the window's size, or a new frame surface (the
  // textures are made again on it, as after a device reset). Logged and ignored when it cannot.
  virtual void Resize(int width, int height) = 0;
  // The window (null when headless).
  virtual SDL_Window* Window() const { return nullptr; }
  // Sees every platform event before it is turned into input events (an immediate-mode UI feeds on them).
  std::function<void(const SDL_Event&)> rawEventObserver;
};

// The Suspend or Resume event an SDL event stands for (the window's focus, minimising and restoring, the
// application going to the background and back); false for any other event.
bool ActivityEventFrom(const SDL_Event& e, InputEvent* out);

// Creates a window with an accelerated renderer (software when none is available). Needs a display.
std::unique_ptr<Backend> CreateWindowBackend(const BackendConfig& config, Status* status);
// Draws into a software surface; needs no display and no SDL video driver.
std::unique_ptr<Backend> CreateHeadlessBackend(const BackendConfig& config, Status* status);

// True when SDL can open a window here: a DISPLAY or WAYLAND_DISPLAY is set, or SDL_VIDEODRIVER names a
// driver that needs no display (offscreen, dummy).
bool DisplayAvailable();

}  // namespace croptangle::engine
