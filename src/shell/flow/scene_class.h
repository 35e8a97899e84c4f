// The base of the scene objects (lobby, game, map tool): the calls the scene switcher makes, the counted
// input lock over the scene's touch receivers, and the back key when no popup takes it.
#pragma once

#include <vector>

#include "engine/base/lifetime.h"
#include "engine/node.h"
#include "shell/flow/e_scene.h"

namespace croptangle::shell {

class SceneControlManager;

class SceneClass {
 public:
  explicit SceneClass(E_SCENE scene) : scene_(scene) {}
  virtual ~SceneClass() = default;
  SceneClass(const SceneClass&) = delete;
  SceneClass& operator=(const SceneClass&) = delete;

  E_SCENE Scene() const { return scene_; }

  // Slot order of the scene calls.
  virtual void OnCreate() {}  // the creation step, when the scene becomes active
  virtual void OnStart() {}   // the start step, right after
  virtual void OnSceneHide() {}
  virtual void OnSceneLoadComplete() {}
  virtual void SetUILayer() {}
  virtual void OnPressEscapeButton() {}
  // Shown: the base sets the UI layer.
  virtual void OnSceneShow() { SetUILayer(); }

  // Counted: two locks need two unlocks before touches reach the scene again. An unlock without a lock held
  // is ignored, so that a stray unlock cannot cancel a later lock.
  void LockInput();
  void UnlockInput();
  int InputLockCount() const { return inputLockCount; }
  bool InputLocked() const { return inputLockCount > 0; }

  // The scene's touch receivers: they stop taking touches while the input is locked.
  void AddRaycaster(engine::Node* receiver);
  const std::vector<engine::Node*>& Raycasters() const { return raycasterArray; }

  engine::LifetimeRef Owner() const { return alive_.Ref(); }

 protected:
  int inputLockCount = 0;
  std::vector<engine::Node*> raycasterArray;

 private:
  void SetRaycastersBlocked(bool blocked);
  E_SCENE scene_;
  engine::Lifetime alive_;
};

}  // namespace croptangle::shell
