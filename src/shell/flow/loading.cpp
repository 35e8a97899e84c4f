// The loading overlay's fades, stepped on unscaled frame time so that they run while the game is paused.
#include "shell/flow/loading.h"

#include <algorithm>

namespace croptangle::shell {

// A fade still scheduled would resume on a destroyed object, so it is stopped first.
Loading::~Loading() {
  StopFade();
}

void Loading::StopFade() {
  if (loadingFadeCoroutine) scheduler_.Stop(loadingFadeCoroutine);
  loadingFadeCoroutine = 0;
}

void Loading::ShowLoading(std::string msg) {
  loadingText_ = std::move(msg);
  if (shown_ && !fadingOut_) return;
  StopFade();
  // Only a hidden overlay starts from 0; one caught fading out at 0.4 rises again from 0.4.
  if (!shown_) alpha_ = 0;
  shown_ = true;
  fadingOut_ = false;
  loadingFadeCoroutine = scheduler_.Start(Fade(true));
}

void Loading::HideLoading() {
  if (!shown_ || fadingOut_) return;
  StopFade();
  fadingOut_ = true;
  loadingFadeCoroutine = scheduler_.Start(Fade(false));
}

engine::Task Loading::Fade(bool in) {
  const engine::Clock& clock = scheduler_.GetClock();
  while (true) {
    co_await engine::NextFrame();
    // At a rate of 5, a 0.02 s frame moves the opacity by 0.1.
    const float step = static_cast<float>(kFadeRate * clock.UnscaledDeltaTime());
    alpha_ = std::clamp(alpha_ + (in ? step : -step), 0.0f, 1.0f);
    if (in && alpha_ >= 1.0f) break;
    if (!in && alpha_ <= 0.0f) {
      shown_ = false;
      fadingOut_ = false;
      break;
    }
  }
  // Clearing the id of the ending task keeps a later StopFade from stopping it again.
  loadingFadeCoroutine = 0;
}

}  // namespace croptangle::shell
