// Pointer routing: the button's click guard, hit testing across canvases, drags taking over presses, and the
// back key stack; the window's and the application's suspend and resume events.
#include <SDL.h>
#include <SDL_keycode.h>

#include <string>
#include <vector>

#include "engine/backend.h"
#include "engine/button.h"
#include "engine/input_field.h"
#include "engine/scroll_view.h"
#include "engine_fixture.h"

namespace croptangle::engine::testing {
namespace {

class InputTest : public EngineTest {};

TEST_F(InputTest, ButtonAcceptsOnlyTheFirstClickWithinFiveFrames) {
  auto* b = Place<Button>(engine->Root(), {100, 100}, {300, 150});
  int clicks = 0;
  b->SetOnClick([&] { ++clicks; });
  // The first tap counts; taps up to four frames after an accepted one are swallowed; five frames after it
  // a tap counts again.
  struct Case {
    int framesBefore;
    int expectedTotal;
  };
  for (Case c : {Case{0, 1}, Case{1, 1}, Case{1, 1}, Case{0, 2}, Case{0, 2}, Case{4, 3}}) {
    Frames(c.framesBefore);
    engine->InjectTap({200, 170});
    Frames(1);
    EXPECT_EQ(clicks, c.expectedTotal) << "after waiting " << c.framesBefore << " frames";
  }
}

TEST_F(InputTest, SharedGuardCoversEveryButtonOfAScreen) {
  auto guard = std::make_shared<ClickGuard>();
  auto* a = Place<Button>(engine->Root(), {0, 0}, {200, 200});
  auto* b = Place<Button>(engine->Root(), {400, 0}, {200, 200});
  a->SetClickGuard(guard);
  b->SetClickGuard(guard);
  engine->InjectTap({100, 100});
  engine->InjectTap({500, 100});
  Frames(1);
  EXPECT_EQ(a->ClickCount() + b->ClickCount(), 1);
}

TEST_F(InputTest, ReleaseOutsideTheButtonIsNoClick) {
  auto* b = Place<Button>(engine->Root(), {100, 100}, {200, 200});
  engine->InjectEvent({InputEvent::Type::PointerDown, {150, 150}});
  Frames(1);
  EXPECT_TRUE(b->Pressed());
  // Up far away without moves in between: no drag, but the release is not on the button.
  engine->InjectEvent({InputEvent::Type::PointerUp, {900, 900}});
  Frames(1);
  EXPECT_FALSE(b->Pressed());
  EXPECT_EQ(b->ClickCount(), 0);
}

TEST_F(InputTest, HitTestTakesTheTopCanvasFirstThenTheTopmostNode) {
  // The high canvas is earlier in the tree, yet it lies on top.
  auto* high = engine->Root().AddChild<Canvas>("High", 5);
  high->StretchToParent();
  auto* low = engine->Root().AddChild<Canvas>("Low", 1);
  low->StretchToParent();
  auto* under = Place<Node>(*low, {0, 0}, {500, 500}, "Under");
  auto* over = Place<Node>(*high, {0, 0}, {300, 300}, "Over");
  auto* overSibling = Place<Node>(*high, {100, 100}, {100, 100}, "OverSibling");
  for (Node* n : {under, over, overSibling}) n->SetRaycastTarget(true);
  Frames(1);
  EXPECT_EQ(engine->HitTest({150, 150}), overSibling);  // drawn last within its canvas
  EXPECT_EQ(engine->HitTest({50, 50}), over);
  EXPECT_EQ(engine->HitTest({400, 400}), under);
  EXPECT_EQ(engine->HitTest({800, 800}), nullptr);

  overSibling->SetActive(false);
  EXPECT_EQ(engine->HitTest({150, 150}), over);
  high->SetActive(false);  // a whole inactive layer is skipped
  EXPECT_EQ(engine->HitTest({150, 150}), under);
  low->SetBlocksInput(true);
  EXPECT_EQ(engine->HitTest({150, 150}), nullptr);
}

TEST_F(InputTest, NestedCanvasIsHitWithItsOwnSortingOrder) {
  // A popup-like layer nested deep under a low canvas still goes first when its order is higher.
  auto* base = engine->Root().AddChild<Canvas>("Base", 0);
  base->StretchToParent();
  auto* holder = Place<Node>(*base, {0, 0}, {1080, 1920});
  auto* popup = holder->AddChild<Canvas>("Popup", 3);
  popup->StretchToParent();
  auto* popupPanel = Place<Node>(*popup, {0, 0}, {400, 400});
  auto* sceneTop = Place<Node>(engine->Root(), {0, 0}, {400, 400});
  popupPanel->SetRaycastTarget(true);
  sceneTop->SetRaycastTarget(true);
  EXPECT_EQ(engine->HitTest({200, 200}), popupPanel);
  std::vector<int> orders;
  for (Canvas* c : engine->DrawOrder()) orders.push_back(c->SortingOrder());
  EXPECT_EQ(orders, (std::vector<int>{0, 0, 3}));
}

TEST_F(InputTest, ClippedChildrenAreHitOnlyInsideTheClip) {
  auto* clip = Place<Node>(engine->Root(), {0, 0}, {200, 200});
  clip->SetClipChildren(true);
  auto* wide = Place<Node>(*clip, {0, 0}, {600, 200});
  wide->SetRaycastTarget(true);
  EXPECT_EQ(engine->HitTest({100, 100}), wide);
  EXPECT_EQ(engine->HitTest({400, 100}), nullptr);
}

TEST_F(InputTest, DragInsideScrollViewCancelsTheButtonPress) {
  auto* view = Place<ScrollView>(engine->Root(), {0, 0}, {600, 600});
  view->Content().SetSize({600, 2000});
  auto* b = Place<Button>(view->Content(), {100, 100}, {300, 200});
  Frames(1);
  engine->InjectEvent({InputEvent::Type::PointerDown, {200, 200}});
  Frames(1);
  EXPECT_TRUE(b->Pressed());
  for (int i = 1; i <= 10; ++i) {
    engine->InjectEvent({InputEvent::Type::PointerMove, {200, 200.0f - i * 20}});
    Frames(1);
  }
  EXPECT_FALSE(b->Pressed());
  EXPECT_TRUE(view->Dragging());
  engine->InjectEvent({InputEvent::Type::PointerUp, {200, 0}});
  Frames(1);
  EXPECT_EQ(b->ClickCount(), 0);
  float released = view->ScrollOffset().y;
  EXPECT_GT(released, 150);
  // Inertia keeps it sliding for a while, then it comes to rest.
  Frames(10);
  EXPECT_GT(view->ScrollOffset().y, released);
  Frames(240);
  EXPECT_EQ(view->Velocity().y, 0);
  EXPECT_LE(view->ScrollOffset().y, view->MaxOffset().y);
}

TEST_F(InputTest, ScrollViewSpringsBackPastItsBounds) {
  auto* view = Place<ScrollView>(engine->Root(), {0, 0}, {600, 600});
  view->Content().SetSize({600, 1200});
  Frames(1);
  engine->InjectEvent({InputEvent::Type::PointerDown, {300, 100}});
  for (int i = 1; i <= 10; ++i) engine->InjectEvent({InputEvent::Type::PointerMove, {300, 100.0f + i * 30}});
  Frames(1);
  EXPECT_LT(view->ScrollOffset().y, 0);  // pulled down past the top, following at half speed
  EXPECT_GT(view->ScrollOffset().y, -300);
  engine->InjectEvent({InputEvent::Type::PointerUp, {300, 400}});
  Frames(60);
  EXPECT_EQ(view->ScrollOffset().y, 0);
}

TEST_F(InputTest, BackKeyGoesToTheTopHandlerOnly) {
  BackKeyStack& keys = engine->BackKeys();
  std::vector<std::string> log;
  keys.Push([&] { log.push_back("scene"); });
  Lifetime popupLife;
  auto popup = keys.Push([&] { log.push_back("popup"); }, popupLife);
  // A handler that refuses (does nothing) still keeps the key from the scene.
  auto refusing = keys.Push([&] {});
  InputEvent esc{InputEvent::Type::KeyDown};
  esc.key = SDLK_ESCAPE;
  engine->InjectEvent(esc);
  Frames(1);
  EXPECT_TRUE(log.empty());
  keys.Remove(refusing);
  engine->InjectEvent(esc);
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"popup"}));
  popupLife.End();  // its owner ended: dropped without being removed
  engine->InjectEvent(esc);
  InputEvent held = esc;
  held.repeat = true;  // auto-repeat of a held key is not another press
  engine->InjectEvent(held);
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"popup", "scene"}));
  EXPECT_FALSE(keys.Remove(popup));
}

TEST_F(InputTest, FocusedInputFieldTakesTypingAndEscapeLeavesIt) {
  auto* field = Place<InputField>(engine->Root(), {100, 100}, {600, 120});
  field->SetCharacterLimit(5);
  int back = 0;
  engine->BackKeys().Push([&] { ++back; });
  engine->InjectTap({200, 150});
  Frames(1);
  ASSERT_TRUE(field->Focused());
  InputEvent text{InputEvent::Type::Text};
  text.text = "한글ab\ncdef";  // the line break is dropped and the limit cuts the rest
  engine->InjectEvent(text);
  InputEvent bs{InputEvent::Type::KeyDown};
  bs.key = SDLK_BACKSPACE;
  engine->InjectEvent(bs);
  Frames(1);
  EXPECT_EQ(field->Text(), "한글ab");
  engine->SetClipboardText("Z");
  InputEvent paste{InputEvent::Type::KeyDown};
  paste.key = SDLK_v;
  paste.mod = KMOD_LCTRL;
  engine->InjectEvent(paste);
  InputEvent esc{InputEvent::Type::KeyDown};
  esc.key = SDLK_ESCAPE;
  engine->InjectEvent(esc);
  Frames(1);
  EXPECT_EQ(field->Text(), "한글abZ");
  EXPECT_FALSE(field->Focused());
  EXPECT_EQ(back, 0);
}

TEST(ActivityEventTest, WindowAndApplicationEventsBecomeSuspendAndResume) {
  using Type = InputEvent::Type;
  using Activity = InputEvent::Activity;
  struct Case {
    std::uint32_t type;
    std::uint8_t windowEvent;
    Type expected;
    Activity activity;
  };
  const Case cases[] = {
      {SDL_APP_WILLENTERBACKGROUND, 0, Type::Suspend, Activity::Background},
      {SDL_APP_DIDENTERFOREGROUND, 0, Type::Resume, Activity::Background},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST, Type::Suspend, Activity::Focus},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED, Type::Resume, Activity::Focus},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED, Type::Suspend, Activity::Minimized},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_HIDDEN, Type::Suspend, Activity::Minimized},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED, Type::Resume, Activity::Minimized},
      {SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN, Type::Resume, Activity::Minimized},
  };
  for (const Case& c : cases) {
    SDL_Event e{};
    e.type = c.type;
    e.window.event = c.windowEvent;
    InputEvent out;
    ASSERT_TRUE(ActivityEventFrom(e, &out)) << c.type << "/" << int(c.windowEvent);
    EXPECT_EQ(out.type, c.expected) << c.type << "/" << int(c.windowEvent);
    EXPECT_EQ(out.activity, c.activity) << c.type << "/" << int(c.windowEvent);
  }
  for (std::uint8_t other : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_RESIZED, SDL_WINDOWEVENT_ENTER}) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = other;
    InputEvent out;
    EXPECT_FALSE(ActivityEventFrom(e, &out)) << int(other);
  }
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  InputEvent out;
  EXPECT_FALSE(ActivityEventFrom(key, &out));
}

TEST_F(InputTest, TheEngineStaysSuspendedWhileAnyReasonHoldsAndTheAudioFollows) {
  using Type = InputEvent::Type;
  using Activity = InputEvent::Activity;
  std::vector<Type> seen;
  // A filter that swallows everything still sees the events but cannot keep the engine from handling them.
  engine->SetEventFilter([&](const InputEvent& e) {
    if (e.type == Type::Suspend || e.type == Type::Resume) seen.push_back(e.type);
    return true;
  });
  auto send = [&](Type type, Activity activity) {
    InputEvent e{type};
    e.activity = activity;
    engine->InjectEvent(e);
    Frames(1);
  };
  struct Step {
    Type type;
    Activity activity;
    bool suspended;
  };
  const Step steps[] = {
      {Type::Resume, Activity::Focus, false},  // a resume with nothing suspended changes nothing
      {Type::Suspend, Activity::Focus, true},      {Type::Suspend, Activity::Minimized, true},
      {Type::Resume, Activity::Focus, true},       {Type::Suspend, Activity::Minimized, true},
      {Type::Resume, Activity::Minimized, false},  {Type::Suspend, Activity::Background, true},
      {Type::Resume, Activity::Background, false},
  };
  int i = 0;
  for (const Step& s : steps) {
    send(s.type, s.activity);
    EXPECT_EQ(engine->Suspended(), s.suspended) << "step " << i;
    EXPECT_EQ(engine->Audio().Paused(), s.suspended) << "step " << i;
    ++i;
  }
  EXPECT_EQ(seen.size(), std::size(steps));
}

}  // namespace
}  // namespace croptangle::engine::testing
