// The node tree: transform, colour and alpha (inherited), children in drawing order, the active flag, the
// lifecycle calls, a lifetime token that ends the node's coroutines and tweens with it, and pointer hooks.
//
// Layout: a node's local space has its origin at its top-left corner and spans `size`. Its pivot (a fraction
// of its size) sits at anchor x parent size + position in the parent's local space; scale and rotation turn
// about the pivot. Anchor and pivot default to the centre, so a child at position (0, 0) is centred.
//
// Lifecycle (only for nodes in a tree whose root belongs to an Engine): the first time a node becomes active
// in the hierarchy it gets OnCreated, then OnEnabled; later activations give OnEnabled only. Enabling runs
// parent before children; disabling runs children before parent. Destroy() disables the subtree (children
// first), then calls OnDestroyed children first, ends every lifetime at once, and the nodes are deleted at
// the end of the frame. OnUpdate runs once per frame on every node active in the hierarchy, parents first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/ease.h"
#include "engine/base/lifetime.h"
#include "engine/base/scheduler.h"
#include "engine/base/task.h"
#include "engine/base/tween.h"
#include "engine/color.h"
#include "engine/geometry.h"

namespace croptangle::engine {

class Engine;
class Renderer;

struct PointerEvent {
  Vec2 position;  // design units
  Vec2 delta;     // since the previous pointer event of this press
  int pointerId = 0;
  std::int64_t frame = 0;
};

class Node {
 public:
  explicit Node(std::string name = {});
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // --- tree ---
  template <typename T, typename... Args>
  T* AddChild(Args&&... args) {
    return static_cast<T*>(Attach(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  // Adds `child` at `index` (-1: last, drawn on top); returns it.
  Node* Attach(std::unique_ptr<Node> child, int index = -1);
  // Moves this node under `parent` (kept alive); lifecycle calls follow from entering or leaving the tree.
  void SetParent(Node& parent, int index = -1);
  // Takes this node out of its parent and hands it to the caller.
  std::unique_ptr<Node> Detach();
  Node* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  // A direct child by name, or a path "a/b/c"; null when missing.
  Node* Find(std::string_view path) const;
  bool IsAncestorOf(const Node& other) const;

  // Ends the node and its subtree (see the lifecycle above). Outside a live tree it is deleted at once.
  void Destroy();
  bool IsDestroyed() const { return destroyed_; }

  // --- activity ---
  void SetActive(bool active);
  bool ActiveSelf() const { return active_; }
  bool ActiveInHierarchy() const;
  // True between OnEnabled and OnDisabled.
  bool Enabled() const { return enabled_; }

  // --- transform ---
  Vec2 Position() const { return position_; }
  void SetPosition(Vec2 p) { position_ = p; }
  Vec2 Size() const { return size_; }
  // An explicit size ends following the parent (see StretchToParent).
  void SetSize(Vec2 s) {
    stretched_ = false;
    Resize(s);
  }
  Vec2 Anchor() const { return anchor_; }
  void SetAnchor(Vec2 a) { anchor_ = a; }
  Vec2 Pivot() const { return pivot_; }
  void SetPivot(Vec2 p) { pivot_ = p; }
  Vec2 Scale() const { return scale_; }
  void SetScale(Vec2 s) { scale_ = s; }
  void SetScale(float s) { scale_ = {s, s}; }
  float Rotation() const { return rotation_; }  // degrees, clockwise on screen
  void SetRotation(float degrees) { rotation_ = degrees; }
  // Sets anchor and pivot together (0,0 top-left ... 1,1 bottom-right).
  void SetAlignment(Vec2 anchorAndPivot) { anchor_ = pivot_ = anchorAndPivot; }
  // Fills the parent (anchor and pivot at the top-left, size of the parent), and keeps following the
  // parent's size when it changes, until the node is given a size of its own.
  void StretchToParent();

  Rect LocalRect() const { return {0, 0, size_.x, size_.y}; }
  Affine LocalTransform() const;  // local to parent
  Affine WorldTransform() const;  // local to design units
  Vec2 LocalToWorld(Vec2 local) const { return WorldTransform().Apply(local); }
  Vec2 WorldToLocal(Vec2 world) const;

  // --- colour ---
  const Color& GetColor() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  float Alpha() const { return color_.a; }
  void SetAlpha(float a) { color_.a = a; }
  // The colour the node draws with: its own times every ancestor's.
  Color WorldColor() const;

  // --- input ---
  // A raycast target receives pointer events where HitTest holds.
  void SetRaycastTarget(bool on) { raycastTarget_ = on; }
  bool RaycastTarget() const { return raycastTarget_; }
  // Makes the whole subtree invisible to pointer hit testing (an input lock, a disabled panel).
  void SetBlocksInput(bool blocked) { inputBlocked_ = blocked; }
  bool InputBlocked() const { return inputBlocked_; }
  // Children are drawn and hit only inside this node's rectangle.
  void SetClipChildren(bool clip) { clipChildren_ = clip; }
  bool ClipChildren() const { return clipChildren_; }
  virtual bool HitTest(Vec2 local) const { return LocalRect().Contains(local); }

  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  // Down and up on this node (or its subtree) without the press turning into a drag.
  virtual void OnClick(const PointerEvent&) {}
  // The press was taken over by a drag of an ancestor (a scroll view).
  virtual void OnPointerCancel() {}
  virtual bool WantsDrag() const { return false; }
  virtual void OnBeginDrag(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnEndDrag(const PointerEvent&) {}
  virtual void OnScroll(float /*wheelSteps*/) {}
  // Keyboard focus (see Engine::SetFocus).
  virtual void OnTextInput(std::string_view /*utf8*/) {}
  virtual bool OnKeyDown(int /*sdlKey*/, int /*sdlMod*/) { return false; }
  virtual void OnFocusChanged(bool /*focused*/) {}

  // --- engine services ---
  Engine* GetEngine() const { return engine_; }
  LifetimeRef Owner() const { return lifetime_.Ref(); }
  // Runs `task` on the engine's scheduler, ended with this node. Needs a live node.
  Scheduler::Id StartCoroutine(Task task);
  Scheduler::Id After(double seconds, std::function<void()> fn, TimeKind kind = TimeKind::Scaled);

  // Tweens of this node's own properties, owned by it and tagged with it; each starts from the current value.
  Tween MoveTo(Vec2 to, double duration, Ease ease = Ease::OutQuad);
  Tween ScaleTo(Vec2 to, double duration, Ease ease = Ease::OutQuad);
  Tween RotateTo(float degrees, double duration, Ease ease = Ease::OutQuad);
  Tween FadeTo(float alpha, double duration, Ease ease = Ease::Linear);
  Tween ColorTo(const Color& to, double duration, Ease ease = Ease::Linear);
  Tween JumpTo(Vec2 to, float height, int jumps, double duration, Ease ease = Ease::Linear);
  // Along a quadratic curve through `control`.
  Tween CurveTo(Vec2 control, Vec2 to, double duration, Ease ease = Ease::Linear);
  Tween PathTo(std::vector<Vec2> points, double duration, bool smooth = true, Ease ease = Ease::Linear);
  // A number counted from `from` to `to`, handed to `set` (a label's text, for instance).
  Tween CountUp(std::int64_t from, std::int64_t to, double duration, std::function<void(std::int64_t)> set);
  // Kills the tweens tagged with this node.
  int KillTweens(bool complete = false);

  // Draws this node's own content in local units (the renderer's transform and tint are already set).
  virtual void Draw(Renderer&) {}
  // Drawn after the children (a frame over its content).
  virtual void DrawOver(Renderer&) {}
  // A canvas starts a drawing layer of its own (see Canvas).
  virtual bool IsCanvas() const { return false; }

 protected:
  virtual void OnCreated() {}
  virtual void OnEnabled() {}
  virtual void OnDisabled() {}
  virtual void OnDestroyed() {}
  virtual void OnUpdate(double /*dt*/) {}

  TweenManager& Tweens() const;

 private:
  friend class Engine;
  void SetEngineRecursive(Engine* engine);
  // Brings `enabled_` of the subtree in line with ActiveInHierarchy, calling the lifecycle hooks.
  void RefreshEnabled(bool parentActive);
  void DisableSubtree();
  void DestroySubtree();
  void UpdateTree(double dt);
  // Sets the size and hands it on to the children that stretch to this node.
  void Resize(Vec2 s);
  // Removes the destroyed children (recursively), deleting them.
  void SweepDestroyed();
  std::unique_ptr<Node> TakeChild(Node* child);

  std::string name_;
  Node* parent_ = nullptr;
  Engine* engine_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  Lifetime lifetime_;
  Vec2 position_{0, 0};
  Vec2 size_{0, 0};
  bool stretched_ = false;
  Vec2 anchor_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  Vec2 scale_{1, 1};
  float rotation_ = 0;
  Color color_ = Color::White();
  bool active_ = true;
  bool enabled_ = false;
  bool created_ = false;
  bool destroyed_ = false;
  bool raycastTarget_ = false;
  bool inputBlocked_ = false;
  bool clipChildren_ = false;
};

// A drawing layer: a canvas and its subtree (down to nested canvases) draw together at its sorting order.
// Layers draw from the lowest order up, equal orders in tree order; pointer hit testing goes the other way.
class Canvas : public Node {
 public:
  explicit Canvas(std::string name = {}, int sortingOrder = 0)
      : Node(std::move(name)), order_(sortingOrder) {}
  int SortingOrder() const { return order_; }
  void SetSortingOrder(int order) { order_ = order; }
  bool IsCanvas() const override { return true; }

 private:
  int order_;
};

}  // namespace croptangle::engine
