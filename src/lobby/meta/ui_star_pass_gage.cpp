// The star pass gauge, its tooltip bubble, the stars flying in with their burst, and the tier reward
// animation.
#include "lobby/meta/ui_star_pass_gage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "design_data/localizing_string_manager.h"
#include "engine/engine.h"
#include "engine/renderer.h"
#include "lobby/lobby_art.h"
#include "lobby/reward_views.h"
#include "lobby/world_map.h"
#include "shell/services/popup_frame.h"

namespace croptangle::lobby {

using engine::Color;
using engine::Vec2;

namespace {

// Shows the progress towards the current star pass tier and plays what follows a level. Stars fly
// from the level ball to the gauge, and each landing lowers the number of stars held back from the
// shown value. After the last one the tier is checked: a reached tier plays the gift box animation
// and is then collected, otherwise the sequence just ends. The start call must come before the
// flight, because it records how many stars to hold back. Both outcomes end by running the
// caller's completion once. Without an engine the delays are skipped and the steps run at once.
constexpr float kGagePi = std::numbers::pi_v<float>;
const Color kGageGold = Color::Rgb(255, 213, 79), kGageAmber = Color::Rgb(255, 160, 0),
            kGageBrown = Color::Rgb(62, 39, 35), kGageCream = Color::Rgb(255, 248, 225),
            kGageText = Color::Rgb(96, 66, 40);

float GageClamp01(double v) {
  return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

// Fast at first and slow at the end: at half the time 0.875 of the way is done.
float GageOutCubic(float u) {
  const float v = 1 - u;
  return 1 - v * v * v;
}

// Starts at 0 and ends at exactly 1 but overshoots on the way, reaching about 1.1 at u = 0.6.
// Sizes and offsets scaled by it briefly exceed their final value.
float GageOutBack(float u) {
  constexpr float c1 = 1.70158f, c3 = c1 + 1;
  const float v = u - 1;
  return 1 + c3 * v * v * v + c1 * v * v;
}

// Approximates the ellipse by a polygon with 24 corners, since the shape goes through the convex
// polygon fill.
void GageEllipse(engine::Renderer& r, Vec2 c, float rx, float ry, const Color& color) {
  std::array<Vec2, 24> points;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float a = 2 * kGagePi * static_cast<float>(i) / static_cast<float>(points.size());
    points[i] = {c.x + rx * std::cos(a), c.y + ry * std::sin(a)};
  }
  r.FillConvexPolygon(points, color);
}

// A w x h rectangle centred at `c`, turned by `degrees` (clockwise on screen).
void GageTurnedRect(engine::Renderer& r, Vec2 c, float w, float h, float degrees, const Color& color) {
  const float a = degrees * kGagePi / 180, cs = std::cos(a), sn = std::sin(a);
  std::array<Vec2, 4> pts;
  // The corners go round the outline in order, as the convex fill needs; swapping two would cross
  // the edges.
  const std::array<Vec2, 4> corners = {Vec2{-w / 2, -h / 2}, Vec2{w / 2, -h / 2}, Vec2{w / 2, h / 2},
                                       Vec2{-w / 2, h / 2}};
  // With y pointing down, a positive angle turns clockwise: at 90 degrees (1, 0) becomes (0, 1),
  // which is below the centre.
  for (std::size_t i = 0; i < 4; ++i)
    pts[i] = {c.x + corners[i].x * cs - corners[i].y * sn, c.y + corners[i].x * sn + corners[i].y * cs};
  r.FillConvexPolygon(pts, color);
}

// A gold star with a rim and a soft glow, the gauge's kind of star.
void DrawGlowingStar(engine::Renderer& r, Vec2 c, float radius, float alpha) {
  // Painted from back to front: the glow, a dark star set slightly lower as the rim, the gold
  // star, then a small highlight up and to the left. The alpha scales every layer, so the star
  // fades as one piece.
  r.FillRadialGradient(c, radius * 1.9f, Color::Rgb(255, 236, 140).WithAlpha(0.65f * alpha),
                       Color::Rgb(255, 236, 140).WithAlpha(0));
  DrawStar(r, c + Vec2{0, radius * 0.08f}, radius, Color::Rgb(176, 96, 20).WithAlpha(alpha));
  DrawStar(r, c, radius * 0.9f, kGageGold.WithAlpha(alpha));
  DrawStar(r, c - Vec2{radius * 0.06f, radius * 0.1f}, radius * 0.48f,
           Color::Rgb(255, 244, 170).WithAlpha(alpha));
}

// A star flying from a level ball into the gauge.
class StarPassFlyingStar : public engine::Node {
 public:
  StarPassFlyingStar() : Node("FlyingStar") { SetSize({64, 64}); }
  void Draw(engine::Renderer& r) override { DrawGlowingStar(r, Size() * 0.5f, 30, 1); }
};

// The burst where a flying star lands: a flash, a widening ring and sparks thrown outwards.
class StarPassArriveBurst : public engine::Node {
 public:
  static constexpr double kSeconds = 0.45;
  StarPassArriveBurst() : Node("StarArriveEffect") { SetSize({220, 220}); }
  // Resetting the time lets a star that lands during a running burst start it afresh from the
  // flash.
  void Play() {
    t_ = 0;
    SetActive(true);
  }
  void Draw(engine::Renderer& r) override {
    const Vec2 c = Size() * 0.5f;
    const float u = GageClamp01(t_ / kSeconds), e = GageOutCubic(u), fade = 1 - u;
    r.FillRadialGradient(c, 50 + 30 * e, Color::Rgb(255, 250, 210).WithAlpha(0.9f * fade),
                         Color::Rgb(255, 250, 210).WithAlpha(0));
    r.StrokeCircle(c, 30 + 70 * e, 8 * fade + 1, kGageGold.WithAlpha(fade));
    constexpr int kSparks = 8;
    for (int i = 0; i < kSparks; ++i) {
      // The half step offset puts the first spark at 22.5 degrees and the others 45 degrees apart,
      // so none flies exactly sideways or straight up.
      const float a = 2 * kGagePi * static_cast<float>(i) / kSparks + kGagePi / kSparks;
      const Vec2 dir{std::cos(a), std::sin(a)};
      DrawStar(r, c + dir * (36 + 66 * e), 13 * (1 - 0.5f * u), Color::Rgb(255, 241, 118).WithAlpha(fade));
    }
  }

 protected:
  void OnUpdate(double dt) override {
    t_ += dt;
    // The burst switches itself off when its time is over, so the gauge has only to call Play.
    if (t_ >= kSeconds) SetActive(false);
  }

 private:
  double t_ = 0;
};

// The tooltip's speech bubble under the gauge, its tail pointing up at it.
class StarPassToolTipBubble : public engine::Node {
 public:
  StarPassToolTipBubble() : Node("ToolTip") {}
  void Draw(engine::Renderer& r) override {
    const Vec2 s = Size();
    const engine::Rect box{0, 0, s.x, s.y};
    r.FillRoundedRect({box.x, box.y + 8, box.w, box.h}, 30, Color{0, 0, 0, 0.22f});
    // The order of the shapes hides the seams. The dark tail goes under the box, which covers its
    // base; the cream tail is drawn last and starts at y = 8, inside the cream area that begins at
    // 5, so it wipes out the rim between tail and bubble.
    const std::array<Vec2, 3> tailRim = {Vec2{tailX_ - 30, 4}, Vec2{tailX_ + 30, 4}, Vec2{tailX_, -28}};
    r.FillConvexPolygon(tailRim, Color::Rgb(121, 85, 72));
    r.FillRoundedRect(box, 30, Color::Rgb(121, 85, 72));
    r.FillRoundedRectGradient({box.x + 5, box.y + 5, box.w - 10, box.h - 10}, 25, kGageCream,
                              Color::Rgb(250, 232, 196));
    const std::array<Vec2, 3> tail = {Vec2{tailX_ - 22, 8}, Vec2{tailX_ + 22, 8}, Vec2{tailX_, -20}};
    r.FillConvexPolygon(tail, kGageCream);
  }
  // The tail's x in the bubble (it points at the gauge's middle when the bubble is shifted to stay inside
  // the screen).
  void SetTailX(float x) { tailX_ = x; }

 private:
  float tailX_ = 0;
};

// ---- the reward animation's three parts, each timed from when it is shown --------------------------------

class StarPassRewardPart : public engine::Node {
 public:
  using Node::Node;

 protected:
  // The clock restarts whenever the part is switched on, which is why Play turns the parts off
  // before it shows them again.
  void OnEnabled() override { t_ = 0; }
  void OnUpdate(double dt) override { t_ += dt; }
  double t_ = 0;
};

// The backdrop: the lobby dims, golden rays turn slowly around a glow in the middle.
class StarPassRewardBackdrop : public StarPassRewardPart {
 public:
  // The backdrop stays on through both steps, so its length is their sum. Its fade-out is counted
  // back from this value and ends as the box step does.
  static constexpr double kSeconds =
      StarPassRewardAnimation::kMoveIconSeconds + StarPassRewardAnimation::kBoxOpenSeconds;
  StarPassRewardBackdrop() : StarPassRewardPart("BGAnimator") {}
  void Draw(engine::Renderer& r) override {
    const Vec2 s = Size();
    // The smaller of two ramps wins: a fade-in over the first 0.25 s and a fade-out over the last
    // 0.3 s. At 0.1 s the strength is 0.4.
    const float a = std::min(GageClamp01(t_ / 0.25), GageClamp01((kSeconds - t_) / 0.3));
    r.FillRoundedRect({0, 0, s.x, s.y}, 0, Color::Rgb(26, 16, 40).WithAlpha(0.62f * a));
    const Vec2 c{s.x / 2, s.y * 0.46f};
    const float radius = s.x * 0.72f * (0.7f + 0.3f * GageOutCubic(GageClamp01(t_ / 0.5)));
    constexpr int kRays = 16;
    const float turn = static_cast<float>(t_) * 0.35f;
    for (int i = 0; i < kRays; ++i) {
      // The rays are 22.5 degrees apart and 11.25 degrees wide, so rays and gaps have equal width.
      // The alternating alpha below makes the turning visible.
      const float ang = turn + 2 * kGagePi * static_cast<float>(i) / kRays, half = kGagePi / kRays * 0.5f;
      const std::array<Vec2, 3> ray = {c, c + Vec2{std::cos(ang - half), std::sin(ang - half)} * radius,
                                       c + Vec2{std::cos(ang + half), std::sin(ang + half)} * radius};
      r.FillConvexPolygon(ray, Color::Rgb(255, 214, 90).WithAlpha((i % 2 == 0 ? 0.30f : 0.16f) * a));
    }
    r.FillRadialGradient(c, s.x * 0.42f, Color::Rgb(255, 240, 190).WithAlpha(0.75f * a),
                         Color::Rgb(255, 240, 190).WithAlpha(0));
  }
};

// The gauge's star flying on an arc to the middle of the screen, growing, with a trail of sparkles.
class StarPassRewardMovingIcon : public StarPassRewardPart {
 public:
  StarPassRewardMovingIcon() : StarPassRewardPart("MoveIconAnimation") {}
  void SetFrom(Vec2 world) { fromWorld_ = world; }
  void Draw(engine::Renderer& r) override {
    // The start is converted on each draw because this node is moved to cover the screen while the
    // gauge slides; a local point stored once would drift. The target is the centre of the
    // backdrop's rays.
    const Vec2 from = WorldToLocal(fromWorld_), to{Size().x / 2, Size().y * 0.46f};
    auto at = [&](float u) {
      const float e = GageOutCubic(std::clamp(u, 0.f, 1.f));
      // The sine is 0 at both ends, so the arc starts and finishes exactly on its two points and
      // is 180 units higher halfway.
      return from + (to - from) * e + Vec2{0, -std::sin(kGagePi * e) * 180};
    };
    const float u = GageClamp01(t_ / StarPassRewardAnimation::kMoveIconSeconds);
    // The trail replays the path at earlier times, the oldest sparkle first so that newer, larger
    // ones lie over it. Positions before the start are skipped: at u = 0.2 only k = 2 and k = 1
    // are drawn, at 0.06 and 0.13.
    for (int k = 5; k >= 1; --k) {
      const float back = u - 0.07f * static_cast<float>(k);
      if (back <= 0) continue;
      DrawStar(r, at(back), 16 + 4 * static_cast<float>(5 - k),
               Color::Rgb(255, 241, 118).WithAlpha(0.75f - 0.12f * static_cast<float>(k)));
    }
    DrawGlowingStar(r, at(u), 40 + 60 * GageOutCubic(u), 1);
  }

 private:
  Vec2 fromWorld_{0, 0};
};

// A gift box popping up in the middle, shaking, then its lid flying off in a burst of light and stars, a
// big star rising out of it.
class StarPassRewardBoxOpen : public StarPassRewardPart {
 public:
  // This moment splits the part's timeline: the pop and the shaking come before it, and the lid,
  // the light and both bursts are timed from it.
  static constexpr double kOpenAt = 0.5;
  StarPassRewardBoxOpen() : StarPassRewardPart("StarBoxOpenAnimator") {}
  void Draw(engine::Renderer& r) override {
    const float t = static_cast<float>(t_);
    const Vec2 c{Size().x / 2, Size().y * 0.46f + 90};
    const float pop = t < 0.28f ? GageOutBack(t / 0.28f) : 1;
    // A squash and stretch while the box shakes, stronger just before it opens.
    const float shake = t > 0.25f && t < kOpenAt ? std::sin((t - 0.25f) * 60) * (t - 0.25f) * 0.5f : 0;
    // Width and height change in opposite directions, so the box seems to keep its volume: a shake
    // of 0.1 turns 300 x 220 into 330 x 198. The shake grows with time to at most 0.125.
    const float w = 300 * pop * (1 + shake), h = 220 * pop * (1 - shake);
    const float open = GageClamp01((t - kOpenAt) / 0.28), openEase = GageOutCubic(open);
    // Taken from the current height, so the lid, the opening and the bursts follow the box while
    // it is squashed.
    const Vec2 top{c.x, c.y - h / 2};

    // The rays come before the body so that the box covers their lower ends and they seem to rise
    // from inside. The stars are drawn last, in front of the lid.
    if (t >= kOpenAt) DrawBurstBehind(r, top, t - static_cast<float>(kOpenAt));

    // The box: shadow, body, ribbon.
    GageEllipse(r, {c.x, c.y + h / 2 + 10}, w * 0.6f, 22 * pop, Color{0, 0, 0, 0.25f});
    const engine::Rect body{c.x - w / 2, c.y - h / 2, w, h};
    r.FillRoundedRect({body.x, body.y + 10, body.w, body.h}, 22 * pop, Color::Rgb(150, 30, 40));
    r.FillRoundedRectGradient(body, 22 * pop, Color::Rgb(239, 83, 80), Color::Rgb(198, 40, 40));
    r.FillRoundedRect({c.x - w * 0.11f, body.y, w * 0.22f, h}, 0, kGageAmber);
    r.FillRoundedRect({c.x - w * 0.07f, body.y, w * 0.08f, h}, 0, kGageGold);
    if (t >= kOpenAt) {
      // The dark inside, then the light pouring out of it.
      GageEllipse(r, top, w * 0.46f, 20 * pop, Color::Rgb(90, 20, 30));
      r.FillRadialGradient(top, w * 0.5f, Color::Rgb(255, 250, 200).WithAlpha(0.95f),
                           Color::Rgb(255, 250, 200).WithAlpha(0));
    }

    // The lid, flying up and tilting away once open.
    const Vec2 lid = top + Vec2{230 * openEase, -14 - 240 * openEase + 200 * open * open};
    const float lidTurn = 38 * openEase, lw = w * 1.12f, lh = 70 * pop;
    GageTurnedRect(r, lid + Vec2{0, 8}, lw, lh, lidTurn, Color::Rgb(150, 30, 40));
    GageTurnedRect(r, lid, lw, lh, lidTurn, Color::Rgb(244, 103, 100));
    GageTurnedRect(r, lid, lw * 0.2f, lh, lidTurn, kGageGold);
    // The bow on the lid: two loops and a knot.
    const float a = lidTurn * kGagePi / 180;
    // The bow is placed along the lid's own axes, so it tilts with the lid. With no turn, `up` is
    // (0, -1) and `side` is (1, 0).
    const Vec2 up{std::sin(a), -std::cos(a)}, side{std::cos(a), std::sin(a)};
    const Vec2 knot = lid + up * (lh * 0.7f);
    GageEllipse(r, knot - side * (34 * pop), 34 * pop, 22 * pop, kGageAmber);
    GageEllipse(r, knot + side * (34 * pop), 34 * pop, 22 * pop, kGageAmber);
    r.FillCircle(knot, 16 * pop, kGageGold);

    if (t >= kOpenAt) DrawBurstOver(r, top, t - static_cast<float>(kOpenAt));
  }

 private:
  // Light rays fanning up out of the box.
  static void DrawBurstBehind(engine::Renderer& r, Vec2 top, float since) {
    // The rays reach full length after 0.35 s. From 0.6 s on they dim, but not below half
    // strength, so the light remains until the part is hidden.
    const float grow = GageOutCubic(GageClamp01(since / 0.35)),
                a = 1 - 0.5f * GageClamp01((since - 0.6) / 0.7);
    constexpr int kRays = 9;
    for (int i = 0; i < kRays; ++i) {
      // The middle ray, i = 4, points straight up and the others fan out in steps of 0.24, to
      // about 55 degrees on either side.
      const float ang = -kGagePi / 2 + (static_cast<float>(i) - (kRays - 1) / 2.0f) * 0.24f, half = 0.06f;
      const float len = (380 + 60 * static_cast<float>(i % 2)) * grow;
      const std::array<Vec2, 3> ray = {top, top + Vec2{std::cos(ang - half), std::sin(ang - half)} * len,
                                       top + Vec2{std::cos(ang + half), std::sin(ang + half)} * len};
      r.FillConvexPolygon(ray, Color::Rgb(255, 236, 140).WithAlpha(0.55f * a));
    }
  }
  // Stars thrown out of the box, falling back as they fade, and the big star rising over it.
  static void DrawBurstOver(engine::Renderer& r, Vec2 top, float since) {
    constexpr int kStars = 10;
    for (int i = 0; i < kStars; ++i) {
      const float ang = -kGagePi / 2 + (static_cast<float>(i) - (kStars - 1) / 2.0f) * 0.3f;
      // The cap on the time is not visible, as the stars have faded out after 1.05 s.
      const float speed = 620 + 90 * static_cast<float>(i % 3), tt = std::min(since, 1.1f);
      // A throw in a straight line plus a fall that grows with the square of the time, which bends
      // the path downwards.
      const Vec2 p = top + Vec2{std::cos(ang), std::sin(ang)} * (speed * tt) + Vec2{0, 520 * tt * tt};
      const float fade = 1 - GageClamp01((since - 0.55) / 0.5);
      if (fade > 0) DrawStar(r, p, 20 + 6 * static_cast<float>(i % 2), kGageGold.WithAlpha(fade));
    }
    // The overshoot of this easing carries the big star above its final height of 150 before it
    // settles there.
    const float rise = GageOutBack(GageClamp01(since / 0.45));
    const float pulse = 1 + 0.05f * std::sin(since * 9);
    r.StrokeCircle(top - Vec2{0, 150 * rise}, 110 * rise + 60 * GageClamp01(since / 1.2), 6,
                   Color::Rgb(255, 250, 210).WithAlpha(0.7f * (1 - GageClamp01(since / 1.2))));
    DrawGlowingStar(r, top - Vec2{0, 150 * rise}, 96 * rise * pulse, 1);
  }
};

}  // namespace

// ---- the reward animation
// -----------------------------------------------------------------------------------

StarPassRewardAnimation::StarPassRewardAnimation() : Canvas("RewardAnimation", 0) {
  SetAlignment({0, 0});
  // The backdrop is added first so that the flying star and the box appear over its dimming.
  BGAnimator = AddChild<StarPassRewardBackdrop>();
  moveIconAnimation = AddChild<StarPassRewardMovingIcon>();
  starBoxOpenAnimator = AddChild<StarPassRewardBoxOpen>();
}

void StarPassRewardAnimation::CoverScreen() {
  if (GetEngine() == nullptr || Parent() == nullptr) return;
  SetSize(GetEngine()->DesignSize());
  // The animation is a child of the gauge, so the screen's origin has to be expressed in the
  // gauge's own space. This cancels the gauge's position and has to be repeated whenever the gauge
  // moves.
  SetPosition(Parent()->WorldToLocal({0, 0}));
  for (engine::Node* part : {BGAnimator, moveIconAnimation, starBoxOpenAnimator}) part->StretchToParent();
}

void StarPassRewardAnimation::OnUpdate(double) {
  // The gauge slides with the top of the lobby; the animation stays put over the whole screen.
  CoverScreen();
}

void StarPassRewardAnimation::FadeOut() {
  if (!ActiveSelf()) return;
  const int id = ++playID_;  // the steps of the running play end here
  // With no engine there is nothing to run the fade, so the animation is hidden directly.
  if (GetEngine() == nullptr) {
    SetActive(false);
    return;
  }
  KillTweens();
  FadeTo(0, kFadeOutSeconds).OnComplete([this, id] {
    // If Play has started again during the fade, the number has changed and the new play is left
    // visible.
    if (playID_ == id) SetActive(false);
  });
}

void StarPassRewardAnimation::Play(Vec2 iconFromWorld) {
  const int id = ++playID_;
  KillTweens();
  // A finished fade leaves the alpha at 0, so a replay would be invisible without this.
  SetAlpha(1);
  SetActive(true);
  CoverScreen();
  static_cast<StarPassRewardMovingIcon*>(moveIconAnimation)->SetFrom(iconFromWorld);
  // Switched off here so that switching them on later resets their clocks.
  moveIconAnimation->SetActive(false);
  BGAnimator->SetActive(false);
  starBoxOpenAnimator->SetActive(false);
  if (GetEngine() == nullptr) {
    SetActive(false);
    return;
  }
  auto live = [this, id] { return playID_ == id; };
  // A chain of steps: the backdrop and the flying star start one frame later, the box takes the
  // star's place after kMoveIconSeconds, and everything is hidden after kBoxOpenSeconds. Each step
  // first compares the play number, so a newer Play or a FadeOut makes the rest of an old chain do
  // nothing.
  GetEngine()->GetScheduler().AfterFrames(
      1,
      [this, live] {
        if (!live()) return;
        BGAnimator->SetActive(true);
        moveIconAnimation->SetActive(true);
        After(kMoveIconSeconds, [this, live] {
          if (!live()) return;
          moveIconAnimation->SetActive(false);
          starBoxOpenAnimator->SetActive(true);
          After(kBoxOpenSeconds, [this, live] {
            if (live()) SetActive(false);
          });
        });
      },
      Owner());
}

// ---- the gauge ------------------------------------------------------------------------------------------

UIStarPassGageLobbyTop::UIStarPassGageLobbyTop(StarPassServices services)
    : Button("StarPassGage"), services_(std::move(services)) {
  SetSize({560, 110});
  // The button's own fill is clear because Draw paints the track and the badge itself.
  Style().fill = Color::Clear();
  txtStarAmount = AddChild<engine::Label>("Amount", "", 44);
  txtStarAmount->StretchToParent();
  txtStarAmount->SetOutline(4, kGageBrown);
  // The star at the gauge's right end, where the flying stars land.
  starIconDest = AddChild<StarIcon>("StarIconDest");
  starIconDest->SetAnchor({0, 0});
  starIconDest->SetSize({72, 72});
  starIconDest->SetPosition({Size().x - 10, Size().y / 2});
  starArriveEffect = AddChild<StarPassArriveBurst>();
  starArriveEffect->SetAnchor({0, 0});
  starArriveEffect->SetPosition(starIconDest->Position());

  auto* bubble = AddChild<StarPassToolTipBubble>();
  bubble->SetAnchor({0.5f, 1});
  bubble->SetPivot({0.5f, 0});
  bubble->SetSize({Size().x - 20, kToolTipTextHeight});
  // The gap of 34 leaves room for the tail, whose tip reaches 28 units above the bubble's top
  // edge.
  bubble->SetPosition({0, 34});
  toolTip = bubble;
  toolTipText_ = toolTip->AddChild<engine::Label>("Text", "", 38);
  toolTipText_->SetSize({bubble->Size().x - 48, bubble->Size().y - 28});
  toolTipText_->SetWrap(true);
  toolTipText_->SetShrinkToFit(true);
  toolTipText_->SetColor(kGageText);

  // This node has no picture of its own; Draw reads its active state to decide on the bright
  // outline around the track.
  goRewardAlertEffect = AddChild<engine::Node>("RewardAlert");
  starPassRewardAnimation = AddChild<StarPassRewardAnimation>();
  toolTip->SetActive(false);
  starArriveEffect->SetActive(false);
  goRewardAlertEffect->SetActive(false);
  starPassRewardAnimation->SetActive(false);
  SetOnClick([this] {
    const SpecStarPass* tier = CurrentStarPassTier(services_.tiers, services_.player);
    // With no current tier, or once its goal is reached, a tap does nothing and the tooltip stays
    // as it is.
    if (tier == nullptr || services_.player.GetStarAmount() >= tier->goalAmount) return;
    if (services_.playSfx) services_.playSfx(shell::E_SFX::kw_ui_click);
    SetToolTipShown(!toolTip->ActiveSelf());
  });
}

void UIStarPassGageLobbyTop::SetToolTipShown(bool shown) {
  // Leaving early when nothing changes keeps one back key entry for one opening. The content is
  // rebuilt on each opening, so it shows the current tier and stars.
  if (shown == toolTip->ActiveSelf()) return;
  if (shown) FillToolTip();
  toolTip->SetActive(shown);
  if (GetEngine() == nullptr) return;
  engine::BackKeyStack& keys = GetEngine()->BackKeys();
  if (toolTipBackKey_ != 0) keys.Remove(toolTipBackKey_);
  // 0 stands for no entry on the back key stack. While the tooltip is open its entry closes it,
  // and closing it in another way removes the entry too.
  toolTipBackKey_ = shown ? keys.Push([this] { SetToolTipShown(false); }, Owner()) : 0;
}

const design_data::LocalizingStringManager* UIStarPassGageLobbyTop::Texts() const {
  if (services_.texts) return services_.texts;
  // Without texts of its own the gauge climbs its parents to the nearest world map and uses that
  // map's texts. The result can be null, and the tooltip then shows the bare key.
  for (const engine::Node* n = Parent(); n != nullptr; n = n->Parent())
    if (const auto* map = dynamic_cast<const WorldMap*>(n)) return map->Services().texts;
  return nullptr;
}

void UIStarPassGageLobbyTop::FillToolTip() {
  static constexpr std::string_view kKey = "UI_Lobby_StarPass_ToolTip";
  const design_data::LocalizingStringManager* texts = Texts();
  toolTipText_->SetLanguage(shell::LabelLanguage(texts));
  toolTipText_->SetText(texts ? texts->GetLangValue(kKey) : std::string(kKey));
  // Under the text: the player's stars, then what the tier gives, one card a reward.
  for (RewardUI* view : toolTipRewards_) view->Destroy();
  // The views have just been destroyed, so their pointers are dropped before new ones are added.
  toolTipRewards_.clear();
  if (toolTipStars_ != nullptr) toolTipStars_->Destroy();
  toolTipStars_ = nullptr;
  const SpecStarPass* tier = CurrentStarPassTier(services_.tiers, services_.player);
  const std::vector<RewardData> rewards = tier ? tier->GetRewardDatas() : std::vector<RewardData>{};
  const float width = toolTip->Size().x;
  toolTip->SetSize({width, kToolTipTextHeight + (rewards.empty() ? 0 : kToolTipRewardsHeight)});
  // The label's position is counted from the bubble's middle, so it moves up when the reward row
  // makes the bubble taller. Without rewards the offset is 0.
  toolTipText_->SetPosition({0, -toolTip->Size().y / 2 + kToolTipTextHeight / 2});
  if (!rewards.empty()) {
    toolTipStars_ = toolTip->AddChild<UIUserStar>(services_.player);
    toolTipStars_->SetAnchor({0, 0});
    toolTipStars_->SetPivot({0, 0.5f});
    toolTipStars_->SetPosition({28, kToolTipTextHeight + RewardUI::kHeight / 2 - 6});
    const float gap = 12, cards = static_cast<float>(rewards.size());
    // The row is aligned to the right: n cards and n - 1 gaps end 24 units before the bubble's
    // edge, leaving the left side to the player's stars.
    const float left = width - 24 - cards * RewardUI::kWidth - (cards - 1) * gap;
    for (std::size_t i = 0; i < rewards.size(); ++i) {
      auto* view = toolTip->AddChild<RewardUI>(texts);
      view->SetAnchor({0, 0});
      view->SetPivot({0, 0});
      view->SetPosition({left + static_cast<float>(i) * (RewardUI::kWidth + gap), kToolTipTextHeight - 6});
      view->SetData(rewards[i], true);
      toolTipRewards_.push_back(view);
    }
  }
  // Shifted sideways to stay inside the screen, its tail still pointing at the gauge.
  auto* bubble = static_cast<StarPassToolTipBubble*>(toolTip);
  bubble->SetPosition({0, 34});
  float shift = 0;
  if (GetEngine() != nullptr) {
    constexpr float kMargin = 16;
    const float screen = GetEngine()->DesignSize().x;
    // Measured from the gauge and not from the bubble, so a shift from an earlier opening cannot
    // enter the result.
    const float left = LocalToWorld({Size().x / 2 - bubble->Size().x / 2, 0}).x;
    const float right = left + bubble->Size().x;
    if (left < kMargin) shift = kMargin - left;
    // This test runs second, so the right edge wins if both edges are outside the margins.
    if (right > screen - kMargin) shift = screen - kMargin - right;
  }
  bubble->SetPosition({shift, 34});
  // The tail moves against the shift. With the left edge at -4 the 540 wide bubble shifts by 20
  // and the tail goes from 270 to 250, which is still the gauge's middle on the screen.
  bubble->SetTailX(bubble->Size().x / 2 - shift);
}

void UIStarPassGageLobbyTop::OnCreated() {
  SetData();
}

void UIStarPassGageLobbyTop::OnUpdate(double dt) {
  Button::OnUpdate(dt);
  // A popup over the lobby takes the tooltip away (and with it the back key's first press).
  if (toolTip->ActiveSelf() && services_.popupOpen && services_.popupOpen()) SetToolTipShown(false);
  // The first frame: the gauge has been placed by now.
  if (!landingRemembered_) RememberLandingPoint();
}

// Stars are aimed at this stored point even if the gauge is sliding when they set off; LaunchStar
// compares it with the real place when they arrive.
void UIStarPassGageLobbyTop::RememberLandingPoint() {
  _desiredStarIconDestPos = StarIconDestWorld();
  landingRemembered_ = true;
}

Vec2 UIStarPassGageLobbyTop::StarIconDestWorld() const {
  return starIconDest->LocalToWorld(starIconDest->Size() * 0.5f);
}

void UIStarPassGageLobbyTop::SetData() {
  ShowGauge(MakeStarPassGauge(services_.tiers, services_.player));
}

// All changes to the shown value go through here. Draw and CheckSuccess read the stored gauge and
// not the player data, so it has to be refreshed before the tier is checked.
void UIStarPassGageLobbyTop::ShowGauge(const StarPassGauge& g) {
  gauge_ = g;
  SetActive(!g.hidden);
  txtStarAmount->SetText(StarPassGaugeText(g));
  goRewardAlertEffect->SetActive(g.value >= g.maximum);
}

void UIStarPassGageLobbyTop::OnStart(bool isFirstSession) {
  // The stars of the last level are noted here for PlayStarObtainEffect to hold back. If no level
  // has been played the count is 0.
  _farkGainStartCountForEffect =
      services_.player.LastPlayeedLevel() > 0 ? services_.player.LastGainStar() : 0;
  SetData();
  if (isFirstSession && !gauge_.hidden) CheckSuccess();
}

void UIStarPassGageLobbyTop::PlayStarObtainEffect(Vec2 ballWorld, int gainStar,
                                                  std::function<void()> complete) {
  // Kept until Continue runs it. A hidden gauge does so at once, since there is nowhere to fly to.
  _onComplete = std::move(complete);
  if (gauge_.hidden || GetEngine() == nullptr) {
    _farkGainStartCountForEffect = 0;
    if (gauge_.hidden) {
      Continue();
      return;
    }
    SetData();
    CheckSuccess();
    return;
  }
  // The effect may be asked for before the first update has stored the landing point.
  if (!landingRemembered_) RememberLandingPoint();
  if (services_.starsHeld) services_.starsHeld(_farkGainStartCountForEffect);
  ShowGauge(MakeStarPassGauge(services_.tiers, services_.player, _farkGainStartCountForEffect));
  const int stars = std::max(0, gainStar);
  starsToLand_ = stars;
  // Star i sets off at kStartDelay + i * kStarMoveInterval, so the stars leave one after another.
  // The number launched comes from the caller, separately from the number held back.
  for (int i = 0; i < stars; ++i)
    After(kStartDelay + kStarMoveInterval * i, [this, ballWorld] { LaunchStar(ballWorld); });
  // With no star to land, StarArrived would not run and the sequence would stall, so the tier
  // check is scheduled here.
  if (stars == 0) {
    After(kStartDelay, [this] {
      SetData();
      CheckSuccess();
    });
  }
}

engine::Node& UIStarPassGageLobbyTop::FlightLayer() {
  // A layer of its own over the whole screen, in design units, after the lobby's layers in drawing order
  // (under the popups): the stars fly across the map below and over the gauge.
  if (flightLayer_ == nullptr || !flightLife_.Alive()) {
    flightLayer_ = GetEngine()->Root().AddChild<engine::Canvas>("StarPassFlight", 0);
    flightLayer_->StretchToParent();
    // The layer belongs to the root and can be destroyed apart from the gauge. This handle tells
    // whether the plain pointer may still be used.
    flightLife_ = flightLayer_->Owner();
  }
  return *flightLayer_;
}

std::vector<engine::Node*> UIStarPassGageLobbyTop::FlyingStars() const {
  std::vector<engine::Node*> out;
  if (flightLayer_ == nullptr || !flightLife_.Alive()) return out;
  // Children already marked as destroyed can still be in the list, so they are left out.
  for (const auto& c : flightLayer_->Children())
    if (!c->IsDestroyed()) out.push_back(c.get());
  return out;
}

void UIStarPassGageLobbyTop::OnDestroyed() {
  // The entry's handler captures this gauge, so it must not stay on the stack after it.
  if (toolTipBackKey_ != 0 && GetEngine() != nullptr) GetEngine()->BackKeys().Remove(toolTipBackKey_);
  toolTipBackKey_ = 0;
  // The stars still in the air go with the gauge.
  if (flightLayer_ != nullptr && flightLife_.Alive()) flightLayer_->Destroy();
  flightLayer_ = nullptr;
  Button::OnDestroyed();
}

void UIStarPassGageLobbyTop::LaunchStar(Vec2 ballWorld) {
  auto* star = FlightLayer().AddChild<StarPassFlyingStar>();
  star->SetAnchor({0, 0});
  star->SetPosition(ballWorld);
  star->ScaleTo({1.5f, 1.5f}, kStarMoveTweenDuration);
  const Vec2 landing = _desiredStarIconDestPos;
  // The middle point lies 100 left of the ball and 250 below the landing point, which makes the
  // star swing out and come up into the gauge.
  star->PathTo({ballWorld, {ballWorld.x - 100, landing.y + 250}, landing}, kStarMoveTweenDuration, true,
               engine::Ease::OutSine)
      .OnComplete([this, star] {
        const Vec2 dest = StarIconDestWorld();
        const Vec2 off = dest - _desiredStarIconDestPos;
        // Differences under half a unit count as being in place and spare the star a second move.
        if (std::abs(off.x) + std::abs(off.y) < 0.5f) {
          StarArrived(*star);
          return;
        }
        // The gauge has slid since it started: fly on to where its star is now.
        star->MoveTo(dest, kStarReaimDuration, engine::Ease::InSine).OnComplete([this, star] {
          star->After(kStarReaimDuration, [this, star] { StarArrived(*star); });
        });
      });
}

void UIStarPassGageLobbyTop::StarArrived(engine::Node& star) {
  star.Destroy();
  ++arrivedStars_;
  static_cast<StarPassArriveBurst*>(starArriveEffect)->Play();
  // Stars can land close together. Ending the running tween first lets each landing start its pop
  // from 1.3 without two tweens competing for the scale.
  starIconDest->KillTweens();
  starIconDest->SetScale(1.3f);
  starIconDest->ScaleTo({1, 1}, 0.25, engine::Ease::OutBack);
  // With three stars held the count goes 2, 1, 0 as they land. It stops at 0 even if more stars
  // fly than were held back.
  _farkGainStartCountForEffect = std::max(0, _farkGainStartCountForEffect - 1);
  if (services_.starsHeld) services_.starsHeld(_farkGainStartCountForEffect);
  ShowGauge(MakeStarPassGauge(services_.tiers, services_.player, _farkGainStartCountForEffect));
  if (--starsToLand_ > 0) return;
  // The last star is in: a breath, then the tier is checked.
  After(kStarMoveInterval, [this] {
    // Cleared outright in case fewer stars flew than were held, so that the check sees the full
    // amount.
    _farkGainStartCountForEffect = 0;
    SetData();
    CheckSuccess();
  });
}

void UIStarPassGageLobbyTop::CheckSuccess() {
  const SpecStarPass* tier = CurrentStarPassTier(services_.tiers, services_.player);
  const bool reached = tier != nullptr && !gauge_.hidden && gauge_.value >= gauge_.maximum;
  // Without an engine the step runs immediately, which lets the whole chain finish within one
  // call.
  auto later = [this](double seconds, std::function<void()> fn) {
    if (GetEngine() != nullptr) {
      After(seconds, std::move(fn));
    } else {
      fn();
    }
  };
  if (!reached) {
    goRewardAlertEffect->SetActive(false);
    later(0.8, [this] { Continue(); });
    return;
  }
  goRewardAlertEffect->SetActive(true);
  // The id is kept across the delays instead of the pointer, and the tier is looked up again when
  // it is collected.
  const int tierID = tier->id;
  later(kAlertDelay, [this, tierID, later] {
    if (services_.playSfx) services_.playSfx(shell::E_SFX::kw_lobby_harvest_new_crop_popup);
    // The animation runs on by itself (hiding when done) while the reward popup opens over it.
    starPassRewardAnimation->Play(StarIconDestWorld());
    later(kRewardAnimationToCollect, [this, tierID] {
      if (services_.playSfx) services_.playSfx(shell::E_SFX::sk_crt_roulette_get_star);
      // The reward popup opens now with its own dimming: one dim layer at a time.
      starPassRewardAnimation->FadeOut();
      const SpecStarPass* t = nullptr;
      for (const auto& candidate : services_.tiers)
        if (candidate.id == tierID) t = &candidate;
      // When collecting starts, its callback continues the sequence. If the tier is gone or
      // collecting is refused, Continue is called directly, so the waiting caller is released
      // either way.
      const bool collected =
          t && CollectStarPassTier(*t, services_.player, services_.server, services_.analytics, [this] {
            Continue();
            SetData();
          });
      if (!collected) Continue();
    });
  });
}

void UIStarPassGageLobbyTop::Continue() {
  // The completion is taken out and cleared before it runs. It therefore runs once, and it may
  // start a new effect whose own completion is not wiped afterwards.
  auto done = std::move(_onComplete);
  _onComplete = nullptr;
  if (done) done();
}

void UIStarPassGageLobbyTop::Draw(engine::Renderer& r) {
  const Vec2 s = Size();
  const engine::Rect track{0, 20, s.x, s.y - 40};
  r.FillRoundedRect(track, track.h / 2, kGageBrown);
  // A maximum of 0 gives an empty bar instead of a division by zero. 30 of 40 fills 420 of the 560
  // units, and values above the maximum stop at the full width.
  const float fill =
      gauge_.maximum > 0
          ? std::clamp(static_cast<float>(gauge_.value) / static_cast<float>(gauge_.maximum), 0.f, 1.f)
          : 0.f;
  if (fill > 0)
    r.FillRoundedRect({track.x, track.y, track.w * fill, track.h}, track.h / 2, Color::Rgb(255, 193, 7));
  if (goRewardAlertEffect->ActiveSelf())
    r.StrokeRoundedRect(track, track.h / 2, 8, Color::Rgb(255, 241, 118));
  // The round badge the landing star sits on.
  const Vec2 badge = starIconDest->Position();
  r.FillCircle(badge + Vec2{0, 4}, 48, Color::Rgb(176, 96, 20));
  r.FillCircle(badge, 46, Color::Rgb(255, 236, 179));
  r.StrokeCircle(badge, 46, 5, kGageAmber);
}

}  // namespace croptangle::lobby
