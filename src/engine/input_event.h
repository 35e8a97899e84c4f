// Input as the engine sees it: pointer, key, text and quit events, with positions in design units.
#pragma once

#include <string>

#include "engine/base/vec2.h"

namespace croptangle::engine {

struct InputEvent {
  enum class Type { PointerDown, PointerMove, PointerUp, Wheel, KeyDown, KeyUp, Text, Quit };
  Type type = Type::PointerMove;
  Vec2 position;        // design units (pointer events)
  int pointerId = 0;    // 0 for the mouse, 1 + finger index for touches
  int key = 0;          // SDL_Keycode (key events)
  int mod = 0;          // SDL_Keymod (key events)
  bool repeat = false;  // a key held down
  float wheel = 0;      // wheel steps, positive away from the user
  std::string text;     // UTF-8 (text events)
};

}  // namespace croptangle::engine
