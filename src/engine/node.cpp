// Node: the tree, lifecycle, transform and the node-level tween helpers.
#include "engine/node.h"

#include <algorithm>
#include <cassert>

#include "engine/engine.h"

namespace croptangle::engine {

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() = default;

// Takes ownership and links the node before any lifecycle hook can run, so OnCreated and OnEnabled
// already see the parent and the engine. An index below 0 or past the last child appends. Until
// the engine has started only the links are set, and no hook is called.
Node* Node::Attach(std::unique_ptr<Node> child, int index) {
  assert(child && !child->parent_ && "a node has one parent");
  Node* raw = child.get();
  raw->parent_ = this;
  if (index < 0 || index >= static_cast<int>(children_.size())) {
    children_.push_back(std::move(child));
  } else {
    children_.insert(children_.begin() + index, std::move(child));
  }
  // The whole subtree needs the engine before RefreshEnabled, which enables nothing while engine_
  // is null.
  raw->SetEngineRecursive(engine_);
  if (engine_ && engine_->Started()) raw->RefreshEnabled(ActiveInHierarchy());
  return raw;
}

// Unlinks by pointer and hands over ownership without touching the child's parent_, enabled_ or
// engine_. Callers must bring those in line themselves, as Detach and SetParent do.
std::unique_ptr<Node> Node::TakeChild(Node* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [child](auto& c) { return c.get() == child; });
  assert(it != children_.end());
  std::unique_ptr<Node> out = std::move(*it);
  children_.erase(it);
  return out;
}

std::unique_ptr<Node> Node::Detach() {
  if (!parent_) return nullptr;
  // Hooks run first, while parent_ and engine_ are still set, so OnDisabled can use both. The
  // lifetime does not end here and created_ stays true, so attaching the node again gives
  // OnEnabled without a second OnCreated. KillTweens does nothing once engine_ is cleared, so
  // tweens have to be killed before detaching.
  if (enabled_) DisableSubtree();
  std::unique_ptr<Node> self = parent_->TakeChild(this);
  parent_ = nullptr;
  SetEngineRecursive(nullptr);
  return self;
}

void Node::SetParent(Node& parent, int index) {
  assert(&parent != this && !IsAncestorOf(parent) && "a node cannot move under itself");
  // Under the same parent only the order can change, and the default index of -1 leaves even that
  // alone.
  if (parent_ == &parent) {
    if (index >= 0) SetSiblingIndex(index);
    return;
  }
  std::unique_ptr<Node> self;
  if (parent_) {
    // Moving within one live tree keeps the node enabled when it stays active.
    bool wasEnabled = enabled_;
    self = parent_->TakeChild(this);
    // Attach asserts that the child has no parent, so the link is cleared before the handover.
    parent_ = nullptr;
    // Disables only when the new place is not live. Otherwise enabled_ stays true through the
    // move, and the RefreshEnabled in Attach just walks the children, so the node gets no
    // OnDisabled and OnEnabled pair.
    if (wasEnabled && (!parent.engine_ || !parent.ActiveInHierarchy())) DisableSubtree();
  } else {
    return;  // a root cannot be adopted this way: Attach its owner's unique_ptr instead
  }
  parent.Attach(std::move(self), index);
}

int Node::SiblingIndex() const {
  if (!parent_) return 0;
  const auto& sib = parent_->children_;
  for (std::size_t i = 0; i < sib.size(); ++i) {
    if (sib[i].get() == this) return static_cast<int>(i);
  }
  return 0;
}

// `index` is the final position, counted with this node already removed. Moving A to 2 in [A, B,
// C] erases it, giving [B, C], then inserts at 2, giving [B, C, A]. Values out of range are
// clamped to the first or last place.
void Node::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  int from = SiblingIndex();
  index = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
  if (from == index) return;
  std::unique_ptr<Node> self = std::move(sib[from]);
  sib.erase(sib.begin() + from);
  sib.insert(sib.begin() + index, std::move(self));
}

void Node::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
}

void Node::SetAsFirstSibling() {
  SetSiblingIndex(0);
}

// Walks one name per step: "a/b" looks for "a" among the children, then for "b" below it. With
// duplicate names the first child in order is followed, with no return to a later one if the rest
// of the path fails. Destroyed nodes awaiting deletion are passed over.
Node* Node::Find(std::string_view path) const {
  const Node* cur = this;
  while (!path.empty() && cur) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Node* next = nullptr;
    for (auto& c : cur->children_) {
      if (!c->destroyed_ && c->name_ == part) {
        next = c.get();
        break;
      }
    }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  // An empty path never leaves this node and gives null, not the node itself.
  return const_cast<Node*>(cur == this ? nullptr : cur);
}

// Starts from the parent of `other`, so a node is not its own ancestor. SetParent checks that case
// separately.
bool Node::IsAncestorOf(const Node& other) const {
  for (const Node* p = other.parent_; p; p = p->parent_) {
    if (p == this) return true;
  }
  return false;
}

void Node::SetEngineRecursive(Engine* engine) {
  engine_ = engine;
  for (auto& c : children_) c->SetEngineRecursive(engine);
}

// Walks to the root on each call, and a destroyed node anywhere on the way counts as inactive.
bool Node::ActiveInHierarchy() const {
  for (const Node* n = this; n; n = n->parent_) {
    if (!n->active_ || n->destroyed_) return false;
  }
  return true;
}

// `parentActive` stands for all the ancestors, which saves each node a walk to the root. A node
// that is already enabled still passes the call on, because children below it may have been added
// or may differ.
void Node::RefreshEnabled(bool parentActive) {
  if (destroyed_) return;
  bool shouldEnable = engine_ && parentActive && active_;
  if (shouldEnable && !enabled_) {
    if (!created_) {
      // Set before the hook, so a RefreshEnabled caused from inside OnCreated does not call it a
      // second time.
      created_ = true;
      OnCreated();
      if (destroyed_ || !active_) return;  // OnCreated may end or hide the node
    }
    enabled_ = true;
    OnEnabled();
    // Indexed, with the size read again at each step, because hooks may add children and
    // reallocate the vector, which would invalidate iterators.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshEnabled(true);
  } else if (!shouldEnable && enabled_) {
    DisableSubtree();
  } else if (shouldEnable) {
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshEnabled(true);
  }
}

// Goes from the last child to the first and finishes each child before this node, the reverse of
// enabling. Branches that are already disabled are skipped, so no node gets OnDisabled twice.
void Node::DisableSubtree() {
  for (std::size_t i = children_.size(); i-- > 0;) {
    if (children_[i]->enabled_) children_[i]->DisableSubtree();
  }
  if (enabled_) {
    enabled_ = false;
    OnDisabled();
  }
}

void Node::DestroySubtree() {
  for (std::size_t i = children_.size(); i-- > 0;) children_[i]->DestroySubtree();
  if (destroyed_) return;
  // Set before the hooks, so a Destroy call from inside one of them returns at once.
  destroyed_ = true;
  if (enabled_) {
    enabled_ = false;
    OnDisabled();
  }
  // Only nodes that once had OnCreated get OnDestroyed. The lifetime ends after the hook and
  // without waiting for deletion, so its holders see the node as ended while the object still
  // exists.
  if (created_) OnDestroyed();
  lifetime_.End();
}

void Node::Destroy() {
  if (destroyed_) return;
  if (!engine_) {
    // Outside a live tree there is no frame to wait for: no lifecycle, the node goes now.
    DestroySubtree();
    if (parent_) parent_->TakeChild(this);  // deletes this
    return;
  }
  assert(parent_ && "the root canvas is not destroyed");
  // Disabling the whole subtree first means that every OnDisabled in it comes before the first
  // OnDestroyed. DestroySubtree alone would mix the two from node to node.
  if (enabled_) DisableSubtree();
  DestroySubtree();
  // The parent owns the node, so the parent is the one to sweep. Deletion waits because this call
  // may come from one of the node's own hooks.
  engine_->RequestSweep(*parent_);
}

// Tests direct children only. Erasing one deletes its whole subtree through the owning pointers.
void Node::SweepDestroyed() {
  std::erase_if(children_, [](const std::unique_ptr<Node>& c) { return c->destroyed_; });
}

void Node::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  // Before the engine starts, only the flag is recorded.
  if (engine_ && engine_->Started() && !destroyed_)
    RefreshEnabled(parent_ ? parent_->ActiveInHierarchy() : true);
}

// A child added and enabled during OnUpdate is reached in this same pass, since the size is read
// afresh. Children are checked one by one, so those disabled or destroyed by the hook are skipped.
void Node::UpdateTree(double dt) {
  if (!enabled_ || destroyed_) return;
  OnUpdate(dt);
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateTree(dt);
}

void Node::StretchToParent() {
  anchor_ = pivot_ = {0, 0};
  position_ = {0, 0};
  stretched_ = true;
  // Without a parent the size stays as it is. Later changes arrive through the parent's Resize.
  if (parent_) Resize(parent_->size_);
}

// Leaves stretched_ alone, unlike SetSize, so a size handed down does not stop a child from
// following. The recursion ends at children that do not stretch.
void Node::Resize(Vec2 s) {
  size_ = s;
  for (auto& child : children_) {
    if (child->stretched_) child->Resize(s);
  }
}

// Applied right to left: the pivot moves to the origin, then scale, rotation, and the move to the
// anchor point plus position. With the defaults, a 40x20 child in a 200x100 parent has its pivot
// at (20, 10) and its anchor at (100, 50), so its top-left corner lands on (80, 40).
Affine Node::LocalTransform() const {
  Vec2 anchorPoint = parent_ ? Vec2{anchor_.x * parent_->size_.x, anchor_.y * parent_->size_.y} : Vec2{0, 0};
  Vec2 pivotPoint{pivot_.x * size_.x, pivot_.y * size_.y};
  return Affine::Translate(anchorPoint + position_) * Affine::Rotate(rotation_) * Affine::Scale(scale_) *
         Affine::Translate({-pivotPoint.x, -pivotPoint.y});
}

Affine Node::WorldTransform() const {
  Affine m = LocalTransform();
  for (const Node* p = parent_; p; p = p->parent_) m = p->LocalTransform() * m;
  return m;
}

Vec2 Node::WorldToLocal(Vec2 world) const {
  Affine inv;
  // A node or ancestor scaled to zero has no inverse, and the origin is returned then.
  if (!WorldTransform().Invert(&inv)) return {0, 0};
  return inv.Apply(world);
}

Color Node::WorldColor() const {
  Color c = color_;
  for (const Node* p = parent_; p; p = p->parent_) c = p->color_ * c;
  return c;
}

TweenManager& Node::Tweens() const {
  assert(engine_ && "tweens need a node in the engine's tree");
  return engine_->GetTweens();
}

Scheduler::Id Node::StartCoroutine(Task task) {
  assert(engine_ && "coroutines need a node in the engine's tree");
  return engine_->GetScheduler().Start(std::move(task), lifetime_.Ref());
}

Scheduler::Id Node::After(double seconds, std::function<void()> fn, TimeKind kind) {
  assert(engine_ && "timers need a node in the engine's tree");
  return engine_->GetScheduler().After(seconds, std::move(fn), lifetime_.Ref(), kind);
}

// The start is position_ at the time of the call. The setter captures `this`, which is why the
// tween is owned by the node's lifetime, and the target tag is what KillTweens looks for. JumpTo,
// CurveTo and PathTo write position_ too, so two of these running together would compete.
Tween Node::MoveTo(Vec2 to, double duration, Ease ease) {
  return Tweens()
      .Move(position_, to, duration, [this](Vec2 p) { position_ = p; })
      .SetEase(ease)
      .SetOwner(lifetime_.Ref())
      .SetTarget(this);
}

Tween Node::ScaleTo(Vec2 to, double duration, Ease ease) {
  return Tweens()
      .Scale(scale_, to, duration, [this](Vec2 s) { scale_ = s; })
      .SetEase(ease)
      .SetOwner(lifetime_.Ref())
      .SetTarget(this);
}

Tween Node::RotateTo(float degrees, double duration, Ease ease) {
  return Tweens()
      .Rotate(rotation_, degrees, duration, [this](float r) { rotation_ = r; })
      .SetEase(ease)
      .SetOwner(lifetime_.Ref())
      .SetTarget(this);
}

Tween Node::FadeTo(float alpha, double duration, Ease ease) {
  return Tweens()
      .Fade(color_.a, alpha, duration, [this](float a) { color_.a = a; })
      .SetEase(ease)
      .SetOwner(lifetime_.Ref())
      .SetTarget(this);
}

// Animates alpha along with the colour, so it overlaps with FadeTo. The components go in and come
// back in the order r, g, b, a.
Tween Node::ColorTo(const Color& to, double duration, Ease ease) {
  return Tweens()
      .Floats({color_.r, color_.g, color_.b, color_.a}, {to.r, to.g, to.b, to.a}, duration,
              [this](std::span<const float> v) {
                color_ = {v[0], v[1], v[2], v[3]};
              })
      .SetEase(ease)
      .SetOwner(lifetime_.Ref())
      .SetTarget(this);
}

Tween Node::JumpTo(Vec2 to, float height, int jumps, double duration, Ease ease) {
  // y grows downwards on screen: a jump rises towards smaller y.
  return Tweens()
      .Jump(position_, to, -height, jumps, duration, [this](Vec2 p) { position_ = p; })
      .SetEase(ease)
      .SetOwner(lifetime_.Ref())
      .SetTarget(this);
}

Tween Node::CurveTo(Vec2 control, Vec2 to, double duration, Ease ease) {
  return Tweens()
      .QuadBezier(position_, control, to, duration, [this](Vec2 p) { position_ = p; })
      .SetEase(ease)
      .SetOwner(lifetime_.Ref())
      .SetTarget(this);
}

Tween Node::PathTo(std::vector<Vec2> points, double duration, bool smooth, Ease ease) {
  // Callers list only the points still to be visited. From (0, 0), the points (10, 0) and (20, 0)
  // make a path of three.
  points.insert(points.begin(), position_);
  return Tweens()
      .Path(
          std::move(points), duration, [this](Vec2 p) { position_ = p; }, smooth)
      .SetEase(ease)
      .SetOwner(lifetime_.Ref())
      .SetTarget(this);
}

// `set` runs under this node's lifetime, so anything else it captures must live at least as long
// as the node.
Tween Node::CountUp(std::int64_t from, std::int64_t to, double duration,
                    std::function<void(std::int64_t)> set) {
  return Tweens().CountUp(from, to, duration, std::move(set)).SetOwner(lifetime_.Ref()).SetTarget(this);
}

int Node::KillTweens(bool complete) {
  return engine_ ? engine_->GetTweens().KillTarget(this, complete) : 0;
}

}  // namespace croptangle::engine
