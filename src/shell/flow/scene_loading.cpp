// The fade and dissolve transitions as two-state animations.
#include "shell/flow/scene_loading.h"

namespace croptangle::shell {

// Plays each transition as a covering half and an uncovering half, driven by one per-frame
// callback on unscaled time. LoadingStart shows the cover, starts its state and waits out the
// matching length; the cover then stays up until LoadingEnd has played the second half and hidden
// it. The animation callbacks write the alpha that CoverAlpha reports, and for the dissolve they
// also take and release the screen capture.
void SceneLoading_Dissolve::SetImageByScreenShot() {
  if (captureScreen) captureScreen();
  hasImage_ = true;
}

void SceneLoading_Dissolve::EndLoading() {
  // A second call does nothing, so each capture is released once.
  if (!hasImage_) return;
  if (releaseCapture) releaseCapture();
  hasImage_ = false;
}

SceneLoading::SceneLoading(engine::Scheduler& scheduler) : scheduler_(scheduler) {
  using engine::Timeline;
  {
    // The callbacks keep this reference into the member array, so the SceneLoading object must
    // stay at its address.
    auto& fade = loadingAnimation_[0];
    Timeline in;
    in.Track(
        0, kFadeHalfSeconds, [&fade](double t) { fade.alpha = static_cast<float>(t); },
        engine::Ease::InOutQuad);
    Timeline out;
    out.Track(
        0, kFadeHalfSeconds, [&fade](double t) { fade.alpha = static_cast<float>(1 - t); },
        engine::Ease::InOutQuad);
    fade.loadingAnimation.AddState("Idle", Timeline().SetLength(0));
    fade.loadingAnimation.AddState("LoadingStart", std::move(in));
    fade.loadingAnimation.AddState("LoadingEnd", std::move(out));
  }
  {
    auto& dis = loadingAnimation_[1];
    Timeline in;
    // The cover is opaque at once, with no fade-in, because its picture is the screen just drawn.
    in.Call(0, [this, &dis] {
      dissolve_.SetImageByScreenShot();
      dis.alpha = 1;
    });
    in.SetLength(kDissolveStartSeconds);
    Timeline out;
    out.Track(
        0, kDissolveEndSeconds, [&dis](double t) { dis.alpha = static_cast<float>(1 - t); },
        engine::Ease::InQuad);
    out.Call(kDissolveEndSeconds, [this] { dissolve_.EndLoading(); });
    dis.loadingAnimation.AddState("Idle", Timeline().SetLength(0));
    dis.loadingAnimation.AddState("LoadingStart", std::move(in));
    dis.loadingAnimation.AddState("LoadingEnd", std::move(out));
  }
  scheduler_.EveryFrame(
      [this](double dt) {
        for (auto& t : loadingAnimation_) {
          if (t.shown) t.loadingAnimation.Update(dt);
        }
      },
      alive_.Ref(), engine::TimeKind::Unscaled);
}

SceneLoading::Transition* SceneLoading::Get(LoadingType type) {
  if (type == LoadingType::Fade_Default) return &loadingAnimation_[0];
  if (type == LoadingType::Dissolve) return &loadingAnimation_[1];
  return nullptr;
}

engine::AnimationStatePlayer& SceneLoading::Animation(LoadingType type) {
  // A reference cannot be null, so None falls back to the fade.
  return Get(type == LoadingType::None ? LoadingType::Fade_Default : type)->loadingAnimation;
}

double SceneLoading::StateLength(LoadingType type, const char* state) const {
  const bool fade = type == LoadingType::Fade_Default;
  if (std::string_view(state) == "LoadingStart") return fade ? kFadeHalfSeconds : kDissolveStartSeconds;
  // Any state but LoadingStart takes the ending length: 0.35 seconds for the fade, 0.6 for the
  // dissolve.
  return fade ? kFadeHalfSeconds : kDissolveEndSeconds;
}

bool SceneLoading::IsShown(LoadingType type) const {
  if (type == LoadingType::None) return false;
  // Relies on Fade_Default being 0 and Dissolve being 1, the same slots that Get uses.
  return loadingAnimation_[static_cast<std::size_t>(type)].shown;
}

float SceneLoading::CoverAlpha(LoadingType type) const {
  if (type == LoadingType::None) return 0;
  return loadingAnimation_[static_cast<std::size_t>(type)].alpha;
}

engine::Task SceneLoading::LoadingStart(LoadingType type) {
  Transition* t = Get(type);
  if (!t) co_return;
  t->shown = true;
  t->alpha = 0;
  t->loadingAnimation.Play("LoadingStart");
  co_await engine::NextFrame();
  co_await engine::Unscaled(StateLength(type, "LoadingStart"));
}

engine::Task SceneLoading::LoadingEnd(LoadingType type) {
  Transition* t = Get(type);
  if (!t) co_return;
  t->loadingAnimation.Play("LoadingEnd");
  co_await engine::NextFrame();
  co_await engine::Unscaled(StateLength(type, "LoadingEnd"));
  // The animation has played its end by now; make sure its last call ran before hiding.
  t->loadingAnimation.Update(1.0);
  t->shown = false;
  t->alpha = 0;
}

}  // namespace croptangle::shell
