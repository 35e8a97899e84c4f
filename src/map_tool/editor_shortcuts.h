// The editor's keyboard shortcuts as commands: left Control + S, C, V for the level store and the
// clipboard, Control + Z, Control + Shift + Z or Control + Y for undo and redo, W and Q for the floor.
// While the loading overlay shows, none of them acts.
#pragma once

namespace croptangle::map_tool {

enum class EditorCommand { None, Save, Copy, Paste, Undo, Redo, FloorUp, FloorDown };

struct KeyChord {
  int scancode = 0;       // SDL scancode of the key pressed this frame
  bool leftCtrl = false;  // left Control held
  bool ctrl = false;      // either Control held
  bool shift = false;
  bool typing = false;  // a text field has the keyboard: plain letters are typed, not commands
};

EditorCommand CommandForKey(const KeyChord& key, bool loading);

}  // namespace croptangle::map_tool
