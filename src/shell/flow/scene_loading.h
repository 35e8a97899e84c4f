// The scene transitions: a fade through an opaque colour and a dissolve of the old scene's screen capture
// over the new one. Each transition has the states "LoadingStart" and "LoadingEnd"; the switcher waits for
// each half to play.
#pragma once

#include <array>
#include <functional>

#include "engine/base/animation_state.h"
#include "engine/base/scheduler.h"
#include "engine/base/task.h"
#include "shell/flow/e_scene.h"

namespace croptangle::shell {

// The dissolve's picture: the screen captured at the start of the animation, released at its end.
class SceneLoading_Dissolve {
 public:
  // Hooks of the renderer: take a capture of the frame just drawn, and let it go.
  std::function<void()> captureScreen;
  std::function<void()> releaseCapture;

  void SetImageByScreenShot();
  void EndLoading();
  bool HasImage() const { return hasImage_; }

 private:
  bool hasImage_ = false;
};

class SceneLoading {
 public:
  static constexpr double kFadeHalfSeconds = 0.35;
  static constexpr double kDissolveStartSeconds = 0.05;
  static constexpr double kDissolveEndSeconds = 0.6;

  // The animations advance on unscaled time: a switch runs while the game is paused.
  explicit SceneLoading(engine::Scheduler& scheduler);

  engine::Task LoadingStart(LoadingType type);
  engine::Task LoadingEnd(LoadingType type);

  // What the views draw: whether a transition shows and the opacity of its cover (the fade's colour or the
  // dissolve's picture).
  bool IsShown(LoadingType type) const;
  float CoverAlpha(LoadingType type) const;
  SceneLoading_Dissolve& Dissolve() { return dissolve_; }
  engine::AnimationStatePlayer& Animation(LoadingType type);

 private:
  struct Transition {
    engine::AnimationStatePlayer loadingAnimation;
    bool shown = false;
    float alpha = 0;
  };
  Transition* Get(LoadingType type);
  double StateLength(LoadingType type, const char* state) const;

  engine::Scheduler& scheduler_;
  std::array<Transition, 2> loadingAnimation_;
  SceneLoading_Dissolve dissolve_;
  engine::Lifetime alive_;
};

}  // namespace croptangle::shell
