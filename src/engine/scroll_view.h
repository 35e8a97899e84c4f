// ScrollView: a clipped viewport over a content node that follows drags, keeps sliding with inertia after
// release, and springs back inside its bounds. Presses on buttons inside turn into scrolling once the pointer
// moves past the drag threshold.
#pragma once

#include "engine/node.h"

namespace croptangle::engine {

class ScrollView : public Node {
 public:
  explicit ScrollView(std::string name = {});

  // Lay children out in the content node (top-left origin); set its size to what it holds.
  Node& Content() { return *content_; }
  void SetDirections(bool horizontal, bool vertical) {
    horizontal_ = horizontal;
    vertical_ = vertical;
  }
  // The part of the content scrolled past the viewport's top-left corner (content units).
  Vec2 ScrollOffset() const { return offset_; }
  // Jumps there, clamped to the bounds; stops any inertia.
  void SetScrollOffset(Vec2 offset);
  Vec2 MaxOffset() const;
  // 0 at the top, 1 at the bottom (vertical); 0 when the content fits.
  float VerticalNormalized() const;
  void SetVerticalNormalized(float t);
  Vec2 Velocity() const { return velocity_; }
  bool Dragging() const { return dragging_; }
  // Velocity kept after one second of free sliding (0..1).
  void SetDecelerationRate(float rate) { deceleration_ = rate; }

  bool WantsDrag() const override { return true; }
  void OnBeginDrag(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnEndDrag(const PointerEvent& e) override;
  void OnScroll(float wheelSteps) override;

 protected:
  void OnUpdate(double dt) override;

 private:
  void Apply();
  Vec2 Clamp(Vec2 o) const;
  // The drag moved the content by `delta` screen units: past the bounds it follows at half speed.
  void MoveBy(Vec2 delta);

  Node* content_;
  Vec2 offset_{0, 0};
  Vec2 velocity_{0, 0};
  Vec2 dragVelocity_{0, 0};
  std::int64_t lastDragFrame_ = 0;
  double lastDragTime_ = 0;
  float deceleration_ = 0.135f;
  bool horizontal_ = false;
  bool vertical_ = true;
  bool dragging_ = false;
};

}  // namespace croptangle::engine
