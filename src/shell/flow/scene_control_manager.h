// The scene switcher: one scene object at a time, switched with a transition (or at once), the new scene
// applied only once the old one is covered; a request while a switch runs is dropped. It also routes the
// back key: to the loading overlay (which swallows it), the top popup, or the scene.
#pragma once

#include <deque>

#include <functional>
#include <memory>

#include "engine/base/scheduler.h"
#include "engine/base/task.h"
#include "shell/flow/e_scene.h"
#include "shell/flow/loading.h"
#include "shell/flow/scene_class.h"
#include "shell/flow/scene_loading.h"
#include "shell/services/popup_manager.h"

namespace croptangle::shell {

class SceneControlManager {
 public:
  // Makes the scene object of a scene; null for a scene without one (the first-load scene).
  using SceneFactory = std::function<std::unique_ptr<SceneClass>(E_SCENE)>;

  SceneControlManager(engine::Scheduler& scheduler, PopupManager& popups, Loading& loading,
                      SceneLoading& sceneLoading, SceneFactory factory);
  ~SceneControlManager();

  // Hooks: display objects go back to their pools at each switch; memory no longer used is released after
  // a load; `onSceneActivated` runs when a scene becomes the active one (the old one is gone by then).
  std::function<void()> returnPooledObjects;
  std::function<void()> releaseUnusedMemory;
  std::function<void(E_SCENE)> onSceneActivated;

  // Makes `scene` the active one at start-up, without a transition or scene calls.
  void SetInitialScene(E_SCENE scene);
  // When a scene object is registered, shows it (the first scene is shown without a transition).
  void Start();

  // Switches with a transition after `delay` seconds, waiting `waitTime` seconds while covered. Ignored for
  // Null. Asked while a switch runs, it is queued and runs once the switches before it have ended, in the
  // order asked (a request for the scene the last switch already goes to adds nothing).
  void LoadSceneAsync(E_SCENE sceneType, LoadingType loadType = LoadingType::Fade_Default,
                      double waitTime = 0, double delay = 0);
  // Switches at once. Ignored for Null; queued like LoadSceneAsync while a switch runs.
  void LoadScene(E_SCENE sceneType);
  bool IsSwitching() const { return loadSceneCoroutine != 0 && scheduler_.IsRunning(loadSceneCoroutine); }

  // The back key went down this frame.
  void OnBackKey();

  SceneClass* CurrentScene() const { return currentScene.get(); }
  E_SCENE CurrentSceneType() const { return currentSceneType; }
  E_SCENE OldSceneType() const { return oldSceneType; }
  SceneLoading& GetSceneLoading() { return sceneLoading; }

 private:
  engine::Task Switch(E_SCENE sceneType, LoadingType loadType, double waitTime, double delay);
  void Activate(E_SCENE sceneType, std::unique_ptr<SceneClass> next);
  struct QueuedSwitch {
    E_SCENE sceneType;
    LoadingType loadType;
    double waitTime;
    double delay;
    bool immediate;
  };
  void Queue(QueuedSwitch next);
  void RunQueued();
  std::deque<QueuedSwitch> queued_;

  engine::Scheduler& scheduler_;
  PopupManager& popups_;
  Loading& loading_;
  SceneLoading& sceneLoading;
  SceneFactory factory_;
  std::unique_ptr<SceneClass> currentScene;
  E_SCENE currentSceneType = E_SCENE::Null;
  E_SCENE oldSceneType = E_SCENE::Null;
  engine::Scheduler::Id loadSceneCoroutine = 0;
  engine::Lifetime alive_;
};

}  // namespace croptangle::shell
