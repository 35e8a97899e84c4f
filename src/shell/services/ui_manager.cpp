// The screen service's orientation watch, notch height and subscriptions.
#include "shell/services/ui_manager.h"

namespace croptangle::shell {

// SetScreen only stores the metrics and FixedUpdate later polls them for an orientation, while a
// new reference resolution reaches its subscribers at once, even if unchanged.
void UIManager::SetResolution(engine::Vec2 resolution) {
  referenceResolution = resolution;
  resolutionSubs_.Call(resolution);
}

float UIManager::GetNotchHeight() const {
  if (screen_.height <= 0) return 0;
  const float h = static_cast<float>(screen_.height);
  // With height 2400, safe area 2280 from y 0 and reference height 1920, 120 pixels become 96
  // units.
  return (h - (screen_.safeAreaHeight + screen_.safeAreaY)) * (referenceResolution.y / h);
}

void UIManager::AddOrientationChanged(OrientationHandler handler, engine::LifetimeRef owner) {
  orientationSubs_.Add(std::move(handler), owner);
}

void UIManager::AddResolutionChanged(ResolutionHandler handler, engine::LifetimeRef owner) {
  resolutionSubs_.Add(std::move(handler), owner);
}

void UIManager::FixedUpdate() {
  // Until someone subscribes, orientation_ stays Unknown, so the first step after that reports
  // either shape.
  if (orientationSubs_.Count() == 0) return;
  if (screen_.width > screen_.height) {
    if (orientation_ != ScreenOrientation::LandscapeLeft) {
      orientation_ = ScreenOrientation::LandscapeLeft;
      orientationSubs_.Call(orientation_);
    }
  } else if (orientation_ != ScreenOrientation::Portrait) {
    // Square screens land here too; storing first lets handlers read the new value.
    orientation_ = ScreenOrientation::Portrait;
    orientationSubs_.Call(orientation_);
  }
}

}  // namespace croptangle::shell
