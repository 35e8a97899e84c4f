// The loading overlay used by slow operations: a dimmed cover with a message that fades in and out, and
// keeps the back key from the scene while it shows.
#pragma once

#include <string>

#include "engine/base/scheduler.h"
#include "engine/base/task.h"

namespace croptangle::shell {

class Loading {
 public:
  // Opacity gained or lost per second of the fade (0 to 1 in about 0.2 s).
  static constexpr double kFadeRate = 5.0;

  explicit Loading(engine::Scheduler& scheduler) : scheduler_(scheduler) {}
  ~Loading();

  // Sets the message; fades in unless the overlay already shows (an overlay fading out turns back).
  void ShowLoading(std::string msg);
  // Fades out unless the overlay is hidden.
  void HideLoading();
  // True while the overlay shows, fades included.
  bool IsLoading() const { return shown_; }

  float Alpha() const { return alpha_; }
  const std::string& Text() const { return loadingText_; }

 private:
  engine::Task Fade(bool in);
  void StopFade();

  engine::Scheduler& scheduler_;
  engine::Scheduler::Id loadingFadeCoroutine = 0;
  std::string loadingText_;
  float alpha_ = 0;
  bool shown_ = false;
  bool fadingOut_ = false;
};

}  // namespace croptangle::shell
