// The screen service: the reference resolution of the layouts, the orientation of the screen and the height
// of the notch band, with subscriptions to orientation and resolution changes.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/base/lifetime.h"
#include "engine/base/subscriber_list.h"
#include "engine/base/vec2.h"

namespace croptangle::shell {

// The platform's screen orientation values.
enum class ScreenOrientation { Unknown = 0, Portrait = 1, LandscapeLeft = 3 };

// The screen in pixels, and its safe area (the part not covered by a notch), y measured from the bottom.
struct ScreenMetrics {
  int width = 540;
  int height = 960;
  float safeAreaY = 0;
  float safeAreaHeight = 960;
};

class UIManager {
 public:
  using OrientationHandler = std::function<void(ScreenOrientation)>;
  using ResolutionHandler = std::function<void(engine::Vec2)>;

  engine::Vec2 referenceResolution{1080, 1920};

  void SetScreen(const ScreenMetrics& screen) { screen_ = screen; }
  const ScreenMetrics& Screen() const { return screen_; }

  // Stores the reference resolution and tells the resolution subscribers.
  void SetResolution(engine::Vec2 resolution);
  ScreenOrientation CurrentOrientationLandscapeOrPortrait() const { return orientation_; }
  // The unsafe band at the top of the screen in reference units.
  float GetNotchHeight() const;

  // Subscriptions end with their owner.
  void AddOrientationChanged(OrientationHandler handler, engine::LifetimeRef owner = {});
  void AddResolutionChanged(ResolutionHandler handler, engine::LifetimeRef owner = {});

  // One physics step: looks at the screen's shape only while someone listens to orientation changes.
  void FixedUpdate();

 private:
  ScreenMetrics screen_;
  ScreenOrientation orientation_ = ScreenOrientation::Unknown;
  engine::SubscriberList<ScreenOrientation> orientationSubs_;
  engine::SubscriberList<engine::Vec2> resolutionSubs_;
};

}  // namespace croptangle::shell
