// Scene switching with transitions, and the routing of the back key.
#include "shell/flow/scene_control_manager.h"

#include <algorithm>

#include "engine/base/logging.h"
#include "shell/services/popup.h"

namespace croptangle::shell {

SceneControlManager::SceneControlManager(engine::Scheduler& scheduler, PopupManager& popups, Loading& loading,
                                         SceneLoading& loadingAnimations, SceneFactory factory)
    : scheduler_(scheduler),
      popups_(popups),
      loading_(loading),
      sceneLoading(loadingAnimations),
      factory_(std::move(factory)) {
  popups_.SetSceneUILayerHook([this] {
    if (currentScene) currentScene->SetUILayer();
  });
}

SceneControlManager::~SceneControlManager() {
  popups_.SetSceneUILayerHook({});
  if (loadSceneCoroutine) scheduler_.Stop(loadSceneCoroutine);
}

void SceneControlManager::SetInitialScene(E_SCENE scene) {
  Activate(scene, factory_ ? factory_(scene) : nullptr);
}

void SceneControlManager::Start() {
  if (currentScene) currentScene->OnSceneShow();
  // Shown without a transition, the first scene has finished loading at once.
  if (currentScene) currentScene->OnSceneLoadComplete();
}

void SceneControlManager::LoadSceneAsync(E_SCENE sceneType, LoadingType loadType, double waitTime,
                                         double delay) {
  if (sceneType == E_SCENE::Null) return;
  if (IsSwitching()) {
    Queue({sceneType, loadType, waitTime, delay, false});
    return;
  }
  oldSceneType = currentSceneType;
  currentSceneType = sceneType;
  if (currentScene) currentScene->OnSceneHide();
  loadSceneCoroutine = scheduler_.Start(Switch(sceneType, loadType, waitTime, delay), alive_.Ref());
}

void SceneControlManager::LoadScene(E_SCENE sceneType) {
  if (sceneType == E_SCENE::Null) return;
  if (IsSwitching()) {
    Queue({sceneType, LoadingType::None, 0, 0, true});
    return;
  }
  oldSceneType = currentSceneType;
  currentSceneType = sceneType;
  if (currentScene) currentScene->OnSceneHide();
  if (returnPooledObjects) returnPooledObjects();
  Activate(sceneType, factory_ ? factory_(sceneType) : nullptr);
}

engine::Task SceneControlManager::Switch(E_SCENE sceneType, LoadingType loadType, double waitTime,
                                         double delay) {
  // Unscaled waits: a scene may be left from a paused game.
  co_await engine::Unscaled(delay);
  // The next scene is made now and applied only once the old one is covered.
  std::unique_ptr<SceneClass> next = factory_ ? factory_(sceneType) : nullptr;
  // The dissolve blends a capture of the old screen over the new scene: its popups close first, or they
  // would ghost over the next scene.
  if (loadType == LoadingType::Dissolve && popups_.GetOpendPopupCount() > 0) {
    popups_.CloseAllPopup(false, false);
    co_await engine::Unscaled(std::max(Popup::kCloseTweenSeconds, PopupManager::kBackBlockFadeSeconds));
  }
  co_await sceneLoading.LoadingStart(loadType);
  popups_.CloseAllPopup(true, false);
  if (returnPooledObjects) returnPooledObjects();
  co_await engine::Unscaled(waitTime);
  Activate(sceneType, std::move(next));
  co_await engine::NextFrame();
  if (releaseUnusedMemory) releaseUnusedMemory();
  if (currentScene) currentScene->OnSceneShow();
  co_await sceneLoading.LoadingEnd(loadType);
  if (currentScene) currentScene->OnSceneLoadComplete();
  loadSceneCoroutine = 0;
  RunQueued();
}

void SceneControlManager::Queue(QueuedSwitch next) {
  // A request for the scene already on its way (a second tap on the same exit) adds nothing.
  const E_SCENE last = queued_.empty() ? currentSceneType : queued_.back().sceneType;
  if (next.sceneType == last) return;
  queued_.push_back(next);
}

void SceneControlManager::RunQueued() {
  if (queued_.empty() || IsSwitching()) return;
  const QueuedSwitch next = queued_.front();
  queued_.pop_front();
  if (next.immediate) {
    LoadScene(next.sceneType);
    // An immediate switch ends at once: the rest of the queue follows it.
    RunQueued();
  } else {
    LoadSceneAsync(next.sceneType, next.loadType, next.waitTime, next.delay);
  }
}

void SceneControlManager::Activate(E_SCENE sceneType, std::unique_ptr<SceneClass> next) {
  currentScene.reset();
  currentScene = std::move(next);
  currentSceneType = currentScene ? currentScene->Scene() : sceneType;
  if (onSceneActivated) onSceneActivated(currentSceneType);
  if (currentScene) {
    currentScene->OnCreate();
    currentScene->OnStart();
  }
}

void SceneControlManager::OnBackKey() {
  if (loading_.IsLoading()) return;
  if (popups_.GetOpendPopupCount() == 0) {
    if (currentScene) currentScene->OnPressEscapeButton();
    return;
  }
  popups_.OnBackKey();
}

}  // namespace croptangle::shell
