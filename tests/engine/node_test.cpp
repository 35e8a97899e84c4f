// The node tree: lifecycle order, coroutines and tweens ending with their node, pools, transforms.
#include <string>
#include <vector>

#include "engine/base/task.h"
#include "engine/node_pool.h"
#include "engine_fixture.h"

namespace croptangle::engine::testing {
namespace {

// Recorder's hooks append "name.event" here in the order they run, so comparing one vector checks
// the order across several nodes. The log outlives a single test: SetUp empties it, and tests
// clear it between steps so that each comparison covers one action.
std::vector<std::string> gLog;

class Recorder : public Node {
 public:
  explicit Recorder(std::string name) : Node(std::move(name)) {}
  int updates = 0;

 protected:
  void OnCreated() override { gLog.push_back(Name() + ".created"); }
  void OnEnabled() override { gLog.push_back(Name() + ".enabled"); }
  void OnDisabled() override { gLog.push_back(Name() + ".disabled"); }
  void OnDestroyed() override { gLog.push_back(Name() + ".destroyed"); }
  void OnUpdate(double) override { ++updates; }
};

class NodeTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    gLog.clear();
  }
};

TEST_F(NodeTest, LifecycleRunsParentsFirstOnTheWayInAndChildrenFirstOnTheWayOut) {
  auto parent = std::make_unique<Recorder>("p");
  // The subtree is built while detached, so no hook runs until Attach brings the whole of it into
  // the live tree.
  parent->AddChild<Recorder>("a");
  auto* b = parent->AddChild<Recorder>("b");
  EXPECT_TRUE(gLog.empty()) << "no lifecycle outside a live tree";
  auto* p = static_cast<Recorder*>(engine->Root().Attach(std::move(parent)));
  EXPECT_EQ(gLog, (std::vector<std::string>{"p.created", "p.enabled", "a.created", "a.enabled", "b.created",
                                            "b.enabled"}));
  gLog.clear();
  p->SetActive(false);
  EXPECT_EQ(gLog, (std::vector<std::string>{"b.disabled", "a.disabled", "p.disabled"}));
  gLog.clear();
  p->SetActive(true);  // created runs only once
  EXPECT_EQ(gLog, (std::vector<std::string>{"p.enabled", "a.enabled", "b.enabled"}));
  gLog.clear();
  b->SetActive(false);
  Frames(2);
  EXPECT_EQ(p->updates, 2);
  EXPECT_EQ(b->updates, 0) << "inactive nodes get no frame updates";
  gLog.clear();
  p->Destroy();
  // b was switched off earlier, so it gets no second disabled event, yet it is still destroyed.
  // The remaining nodes are all disabled before the first destroyed event.
  EXPECT_EQ(gLog, (std::vector<std::string>{"a.disabled", "p.disabled", "b.destroyed", "a.destroyed",
                                            "p.destroyed"}));
  // The lookup misses the node at once, before the frame that finally deletes it has run.
  EXPECT_EQ(engine->Root().Find("p"), nullptr);
  Frames(1);
  EXPECT_TRUE(engine->Root().Children().empty()) << "deleted at the end of the frame";
}

TEST_F(NodeTest, InactiveNodeIsCreatedOnlyWhenFirstEnabled) {
  auto n = std::make_unique<Recorder>("n");
  n->SetActive(false);
  auto* node = engine->Root().Attach(std::move(n));
  EXPECT_TRUE(gLog.empty());
  node->SetActive(true);
  EXPECT_EQ(gLog, (std::vector<std::string>{"n.created", "n.enabled"}));
}

// The loop has no exit of its own, so only the end of the owning node can stop it. The counter is
// held by reference and must outlive the coroutine.
Task CountFrames(int& counter) {
  for (;;) {
    ++counter;
    co_await NextFrame();
  }
}

TEST_F(NodeTest, CoroutinesTimersAndTweensEndWithTheirNode) {
  auto* n = engine->Root().AddChild<Node>("owner");
  int frames = 0, timers = 0;
  n->StartCoroutine(CountFrames(frames));
  n->After(0.1, [&] { ++timers; });
  Tween t = n->MoveTo({500, 0}, 1.0);
  Frames(3);
  int before = frames;
  EXPECT_GE(before, 3);
  Vec2 mid = n->Position();
  // The tween has to be under way before Destroy, or finding it inactive later would prove little.
  EXPECT_GT(mid.x, 0);
  n->Destroy();
  Frames(30);
  EXPECT_EQ(frames, before);
  EXPECT_EQ(timers, 0);
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(engine->GetScheduler().SequenceCount(), 0);
}

TEST_F(NodeTest, NodeTweensReachTheirTargets) {
  auto* n = engine->Root().AddChild<Node>("n");
  n->SetPosition({0, 0});
  // OutBack overshoots its target on the way, so the exact comparison at the end also shows that
  // the tween settles on the end value.
  n->MoveTo({300, 60}, 0.5, Ease::OutBack);
  n->FadeTo(0.25f, 0.5);
  n->ScaleTo({2, 2}, 0.25).SetUnscaled();
  engine->GetClock().SetTimeScale(0);  // paused game: only the unscaled tween moves
  Frames(30);
  EXPECT_NEAR(n->Position().Length(), 0, 1e-3);
  EXPECT_EQ(n->Scale(), (Vec2{2, 2}));
  engine->GetClock().SetTimeScale(1);
  // The paused frames did not count towards the move and the fade; they run their full 0.5 seconds
  // from here.
  Frames(40);
  EXPECT_EQ(n->Position(), (Vec2{300, 60}));
  EXPECT_FLOAT_EQ(n->Alpha(), 0.25f);
  // The count never passes through -1, so a value above 0 shows that the callback has run.
  std::int64_t shown = -1;
  n->CountUp(0, 1000, 0.5, [&](std::int64_t v) { shown = v; });
  Frames(10);
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 1000);
  Frames(30);
  EXPECT_EQ(shown, 1000);
}

TEST_F(NodeTest, PoolReusesNodesWithoutCreatingThemAgain) {
  auto* holder = engine->Root().AddChild<Node>("pool");
  // With the holder inactive, a node parked under it cannot be enabled.
  holder->SetActive(false);
  auto* parent = engine->Root().AddChild<Node>("parent");
  int made = 0;
  NodePool<Recorder> pool(*holder,
                          [&] { return std::make_unique<Recorder>("item" + std::to_string(made++)); });
  Recorder* a = pool.Get(*parent);
  EXPECT_EQ(a->Parent(), parent);
  EXPECT_TRUE(a->Enabled());
  pool.Return(a);
  EXPECT_FALSE(a->Enabled());
  EXPECT_EQ(a->Parent(), holder);
  gLog.clear();
  // The log shows only an enabled event, so the node kept its created state while idle.
  Recorder* again = pool.Get(*parent);
  EXPECT_EQ(again, a);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(gLog, (std::vector<std::string>{"item0.enabled"}));
  Recorder* b = pool.Get(*parent);
  EXPECT_NE(b, a);
  pool.ReturnAll();
  EXPECT_EQ(pool.IdleCount(), 2);
  EXPECT_EQ(pool.InUseCount(), 0);
  // A handed-out node destroyed with its parent is forgotten, not reused.
  Recorder* c = pool.Get(*parent);
  // Two nodes were idle and c took one of them, leaving one. The count is still 1 after Return, so
  // the destroyed node did not go back.
  parent->Destroy();
  Frames(1);
  pool.Return(c);
  EXPECT_EQ(pool.IdleCount(), 1);
}

TEST_F(NodeTest, TransformsFollowAnchorPivotScaleAndRotation) {
  auto* parent = engine->Root().AddChild<Node>("parent");
  parent->SetAlignment({0, 0});
  parent->SetPosition({100, 200});
  parent->SetSize({400, 400});
  auto* child = parent->AddChild<Node>("child");
  child->SetSize({100, 50});  // centred by default
  // The parent's corner is at (100, 200) and its centre at (300, 400); half the child's size less
  // gives (250, 375).
  Vec2 topLeft = child->LocalToWorld({0, 0});
  EXPECT_FLOAT_EQ(topLeft.x, 100 + 200 - 50);
  EXPECT_FLOAT_EQ(topLeft.y, 200 + 200 - 25);
  child->SetScale(2);
  child->SetRotation(90);
  // The offset of 50 doubles to 100 with the scale, and the quarter turn moves it from x to y:
  // (300, 400) becomes (300, 500).
  Vec2 p = child->LocalToWorld({100, 25});  // the middle of the right edge, 50 right of the pivot
  EXPECT_NEAR(p.x, 300, 1e-3);
  EXPECT_NEAR(p.y, 400 + 100, 1e-3);  // turned clockwise on screen: points down
  Vec2 back = child->WorldToLocal(p);
  EXPECT_NEAR(back.x, 100, 1e-3);
  EXPECT_NEAR(back.y, 25, 1e-3);
  parent->SetAlpha(0.5f);
  child->SetColor({1, 0, 0, 0.5f});
  // The parent's alpha multiplies the child's, 0.5 * 0.5 = 0.25, and leaves its red as it was.
  EXPECT_EQ(child->WorldColor(), (Color{1, 0, 0, 0.25f}));
}

}  // namespace
}  // namespace croptangle::engine::testing
