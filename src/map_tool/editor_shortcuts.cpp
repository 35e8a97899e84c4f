// The editor's keyboard shortcuts.
#include "map_tool/editor_shortcuts.h"

#include <SDL_scancode.h>

namespace croptangle::map_tool {

// Turns one key press and its modifiers into at most one editor command, keeping no state. Loading
// is tested first, then Control; that branch returns for every key, so the floor letters are
// reached only without Control, Shift or text entry.
EditorCommand CommandForKey(const KeyChord& key, bool loading) {
  if (loading) return EditorCommand::None;
  if (key.ctrl) {
    switch (key.scancode) {
      case SDL_SCANCODE_S:
        // Save is the one command here that still works while a text field has the keyboard.
        return key.leftCtrl ? EditorCommand::Save : EditorCommand::None;
      case SDL_SCANCODE_C:
        return key.leftCtrl && !key.typing ? EditorCommand::Copy : EditorCommand::None;
      case SDL_SCANCODE_V:
        return key.leftCtrl && !key.typing ? EditorCommand::Paste : EditorCommand::None;
      case SDL_SCANCODE_Z:
        if (key.typing) return EditorCommand::None;
        return key.shift ? EditorCommand::Redo : EditorCommand::Undo;
      case SDL_SCANCODE_Y:
        return key.typing ? EditorCommand::None : EditorCommand::Redo;
      default:
        return EditorCommand::None;
    }
  }
  if (key.typing || key.shift) return EditorCommand::None;
  switch (key.scancode) {
    case SDL_SCANCODE_W:
      return EditorCommand::FloorUp;
    case SDL_SCANCODE_Q:
      return EditorCommand::FloorDown;
    default:
      return EditorCommand::None;
  }
}

}  // namespace croptangle::map_tool
