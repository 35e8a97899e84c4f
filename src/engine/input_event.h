// Input as the engine sees it: pointer, key, text, quit and suspend/resume events, with positions in design
// units.
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/vec2.h"

namespace croptangle::engine {

struct InputEvent {
  enum class Type { PointerDown, PointerMove, PointerUp, Wheel, KeyDown, KeyUp, Text, Quit, Suspend, Resume };
  // What a Suspend or Resume is about. The application is suspended while any of them holds.
  enum class Activity : std::uint8_t {
    Focus,       // the window lost or regained the keyboard focus
    Minimized,   // the window was minimised or hidden, or restored or shown
    Background,  // the application went to the background or came back to the foreground (phones)
  };
  Type type = Type::PointerMove;
  Vec2 position;        // design units (pointer events)
  int pointerId = 0;    // 0 for the mouse, 1 + finger index for touches
  int key = 0;          // SDL_Keycode (key events)
  int mod = 0;          // SDL_Keymod (key events)
  bool repeat = false;  // a key held down
  float wheel = 0;      // wheel steps, positive away from the user
  std::string text;     // UTF-8 (text events)
  // Suspend and resume events.
  Activity activity = Activity::Focus;
};

}  // namespace croptangle::engine
