// The scene base's input lock.
#include "shell/flow/scene_class.h"

#include "engine/base/logging.h"

namespace croptangle::shell {

// Keeps a count of input locks and pushes one blocked state to the registered receivers: set on
// each lock, cleared only when the count falls back to 0.
void SceneClass::LockInput() {
  ++inputLockCount;
  SetRaycastersBlocked(true);
}

void SceneClass::UnlockInput() {
  if (inputLockCount <= 0) {
    engine::LogWarn("{}: input unlocked without a lock held", SceneName(scene_));
    return;
  }
  if (--inputLockCount == 0) SetRaycastersBlocked(false);
}

void SceneClass::AddRaycaster(engine::Node* receiver) {
  if (!receiver) return;
  raycasterArray.push_back(receiver);
  // A receiver added during a lock would otherwise stay open until the next LockInput.
  if (InputLocked()) receiver->SetBlocksInput(true);
}

void SceneClass::SetRaycastersBlocked(bool blocked) {
  for (engine::Node* n : raycasterArray) n->SetBlocksInput(blocked);
}

}  // namespace croptangle::shell
