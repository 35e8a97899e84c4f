// ScrollView: drag, inertia and spring-back.
#include "engine/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace croptangle::engine {

ScrollView::ScrollView(std::string name) : Node(std::move(name)) {
  SetRaycastTarget(true);
  SetClipChildren(true);
  content_ = AddChild<Node>("Content");
  content_->SetAlignment({0, 0});
}

// An axis where the content fits gets 0, which also keeps the upper limit in Clamp from falling
// below its lower one.
Vec2 ScrollView::MaxOffset() const {
  return {std::max(0.0f, content_->Size().x - Size().x), std::max(0.0f, content_->Size().y - Size().y)};
}

Vec2 ScrollView::Clamp(Vec2 o) const {
  Vec2 m = MaxOffset();
  return {std::clamp(o.x, 0.0f, m.x), std::clamp(o.y, 0.0f, m.y)};
}

void ScrollView::Apply() {
  content_->SetPosition({-offset_.x, -offset_.y});
}

void ScrollView::SetScrollOffset(Vec2 offset) {
  // A disabled axis goes back to 0 here rather than keeping its offset.
  offset_ = Clamp({horizontal_ ? offset.x : 0, vertical_ ? offset.y : 0});
  velocity_ = {0, 0};
  Apply();
}

float ScrollView::VerticalNormalized() const {
  float m = MaxOffset().y;
  return m > 0 ? offset_.y / m : 0;
}

void ScrollView::SetVerticalNormalized(float t) {
  SetScrollOffset({offset_.x, std::clamp(t, 0.0f, 1.0f) * MaxOffset().y});
}

void ScrollView::MoveBy(Vec2 delta) {
  Vec2 next = offset_;
  Vec2 m = MaxOffset();
  // The whole step is halved once it would land outside, not just the part beyond the edge: from
  // 10, a delta of 30 would reach -20, so the result is 10 - 15 = -5.
  auto axis = [](float v, float d, float max) {
    float n = v - d;
    bool outside = n < 0 || n > max;
    return outside ? v - d * 0.5f : n;
  };
  if (horizontal_) next.x = axis(offset_.x, delta.x, m.x);
  if (vertical_) next.y = axis(offset_.y, delta.y, m.y);
  offset_ = next;
  Apply();
}

void ScrollView::OnBeginDrag(const PointerEvent& e) {
  dragging_ = true;
  velocity_ = dragVelocity_ = {0, 0};
  lastDragTime_ = GetEngine() ? GetEngine()->GetClock().UnscaledTime() : 0;
  // The drag threshold's distance already travelled moves the content too.
  MoveBy(e.delta);
}

void ScrollView::OnDrag(const PointerEvent& e) {
  MoveBy(e.delta);
  double now = GetEngine() ? GetEngine()->GetClock().UnscaledTime() : lastDragTime_ + 1.0 / 60;
  // The floor keeps two events with the same clock time from dividing by zero.
  double dt = std::max(now - lastDragTime_, 1.0 / 240);
  lastDragTime_ = now;
  // Negated because the offset grows as the pointer moves up or left.
  Vec2 v{-e.delta.x / static_cast<float>(dt), -e.delta.y / static_cast<float>(dt)};
  // Smoothed, so that one jittery sample does not decide the fling.
  dragVelocity_ = Lerp(dragVelocity_, v, 0.6f);
}

void ScrollView::OnEndDrag(const PointerEvent&) {
  dragging_ = false;
  // Drag velocity is measured on both axes, so a disabled one is dropped here.
  velocity_ = {horizontal_ ? dragVelocity_.x : 0, vertical_ ? dragVelocity_.y : 0};
}

void ScrollView::OnScroll(float wheelSteps) {
  SetScrollOffset({offset_.x, offset_.y - wheelSteps * 120});
}

void ScrollView::OnUpdate(double) {
  if (dragging_ || !GetEngine()) return;
  float dt = static_cast<float>(GetEngine()->GetClock().UnscaledDeltaTime());
  if (dt <= 0) return;
  Vec2 target = Clamp(offset_);
  bool outside = target.x != offset_.x || target.y != offset_.y;
  if (outside) {
    // Spring back: close most of the gap within about a fifth of a second.
    float k = 1 - std::exp(-dt * 14);
    // The exponential makes the pull independent of frame rate: at 1/60 s, k is about 0.21, so a
    // gap of 100 shrinks to about 79.
    offset_ = Lerp(offset_, target, k);
    // The easing alone only approaches the bound, so the last half unit is snapped.
    if ((offset_ - target).Length() < 0.5f) offset_ = target;
    velocity_ = {0, 0};
    Apply();
    return;
  }
  if (velocity_.Length() < 5) {
    velocity_ = {0, 0};
    return;
  }
  // This step may overshoot the bounds; the next update then springs back and drops the velocity.
  offset_ += velocity_ * dt;
  velocity_ = velocity_ * std::pow(deceleration_, dt);
  Apply();
}

}  // namespace croptangle::engine
