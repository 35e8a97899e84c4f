// The level ball's star-box gauge and star basket.
#include "lobby/level_ball_effects.h"

#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/renderer.h"
#include "lobby/lobby_art.h"

namespace croptangle::lobby {

using engine::Color;
using engine::Vec2;

namespace {

const Color kEffectBrown = Color::Rgb(78, 52, 46), kEffectCream = Color::Rgb(255, 248, 225),
            kEffectAmber = Color::Rgb(255, 179, 0);

// The value is not capped, so a count above the need reads like "12/10" while the track beside it
// is simply full.
std::string StarBoxAmount(int value, int need) {
  return std::to_string(value) + "/" + std::to_string(need);
}

// A rounded track with its rim and a fill of `fraction` (0-1).
void DrawEffectTrack(engine::Renderer& r, const engine::Rect& track, float fraction) {
  r.FillRoundedRect({track.x - 4, track.y - 4, track.w + 8, track.h + 8}, track.h / 2 + 4, kEffectCream);
  r.FillRoundedRect(track, track.h / 2, kEffectBrown);
  fraction = std::clamp(fraction, 0.0f, 1.0f);
  // An empty track gets no fill at all. Any other fill is at least as wide as the track is high,
  // which keeps its ends round: 5% of a track 400 wide and 76 high would be 20, but is drawn 76
  // wide.
  if (fraction > 0)
    r.FillRoundedRect({track.x, track.y, std::max(track.h, track.w * fraction), track.h}, track.h / 2,
                      kEffectAmber);
}

// A need of 0 or less gives an empty track instead of a division by zero. Values above 1 pass
// through and are clamped when drawn.
float Fraction(float value, int need) {
  return need > 0 ? value / static_cast<float>(need) : 0.0f;
}

// A gained star on its way into the basket.
class BasketStar : public engine::Node {
 public:
  BasketStar() : Node("BasketStar") {
    SetSize({54, 54});
    SetPivot({0.5f, 0.5f});
  }
  void Draw(engine::Renderer& r) override {
    const Vec2 c = Size() * 0.5f;
    r.FillRadialGradient(c, Size().x * 0.8f, Color::Rgb(255, 236, 140).WithAlpha(0.6f),
                         Color::Rgb(255, 236, 140).WithAlpha(0));
    DrawStar(r, {c.x, c.y + 2}, Size().x / 2, Color::Rgb(176, 96, 20));
    DrawStar(r, c, Size().x / 2 * 0.9f, Color::Rgb(255, 200, 40));
  }
};

}  // namespace

void DrawStarBoxBasket(engine::Renderer& r, const engine::Rect& area, int boxLevel) {
  // The basket grows a little with the level, inside `area`.
  const float grow = 0.05f * static_cast<float>(std::clamp(boxLevel, 1, 4) - 1);
  // Level 1 takes 82% of the width and 50% of the height, level 4 takes 97% and 65%; levels
  // outside 1 to 4 look like the nearest of these.
  const float w = area.w * (0.82f + grow), h = area.h * (0.5f + grow);
  // Centred and standing on the bottom of `area`, so a higher level grows upwards and to both
  // sides.
  const engine::Rect body{area.x + (area.w - w) / 2, area.y + area.h - h, w, h};
  const Color handle = Color::Rgb(141, 90, 50);
  const float line = std::max(3.0f, area.w * 0.045f);
  // The handle is drawn before the body, which then hides its lower ends.
  r.DrawLine({body.x + w * 0.18f, body.y + h * 0.1f}, {area.x + area.w / 2, area.y + area.h * 0.06f}, line,
             handle);
  r.DrawLine({body.x + w * 0.82f, body.y + h * 0.1f}, {area.x + area.w / 2, area.y + area.h * 0.06f}, line,
             handle);
  // A darker copy shifted down by 8% of the height shows as the basket's lower edge.
  r.FillRoundedRect({body.x, body.y + h * 0.08f, w, h}, h * 0.3f, Color::Rgb(120, 72, 36));
  r.FillRoundedRectGradient(body, h * 0.3f, Color::Rgb(215, 155, 90), Color::Rgb(160, 100, 50));
  for (int i = 1; i < 4; ++i) {
    const float x = body.x + w * static_cast<float>(i) / 4;
    r.DrawLine({x, body.y + h * 0.12f}, {x, body.y + h * 0.88f}, line * 0.5f, Color::Rgb(140, 90, 45));
  }
  // The rim, with a gold band from level 2 on.
  r.FillRoundedRect({body.x - w * 0.03f, body.y - h * 0.04f, w * 1.06f, h * 0.2f}, h * 0.1f,
                    boxLevel >= 2 ? Color::Rgb(255, 193, 7) : Color::Rgb(188, 128, 70));
}

// ---- the star-box gauge -----------------------------------------------------------------------------------

UILevelBallStarBoxGage::UILevelBallStarBoxGage(const BallStarBoxNumbers& numbers, int gainStar)
    : Node("UILevelBallStarBoxGage"),
      numbers_(numbers),
      _currentGainStar(std::max(0, gainStar)),
      shownLevel_(std::max(1, numbers.levelFromStars)) {
  // Starts with no width but its final height; OnCreated opens it. The amount label and the track
  // painted in Draw share a vertical centre at y 100 and the same width, so move them together.
  SetSize({kWidth, kHeight});
  SetScale({0, kScale});
  txtAmount = AddChild<engine::Label>("txtAmount", "", 70);
  txtAmount->SetAnchor({0, 0});
  txtAmount->SetPivot({0, 0});
  txtAmount->SetPosition({206, 52});
  txtAmount->SetSize({kWidth - 240, 96});
  txtAmount->SetBold(true);
  txtAmount->SetOutline(6, kEffectBrown);
  txtAmount->SetShrinkToFit(true);
  Show(0);
}

// Sets the number and, through shown_, the fill that Draw paints, so the two cannot drift apart.
void UILevelBallStarBoxGage::Show(int value) {
  shown_ = static_cast<float>(value);
  txtAmount->SetText(StarBoxAmount(value, numbers_.needFromStars));
}

// The opening needs the engine's tweens, hence it starts here and not in the constructor.
void UILevelBallStarBoxGage::OnCreated() {
  auto& tweens = GetEngine()->GetTweens();
  tweens.Float(0, kScale, kOpenSeconds, [this](float x) { SetScale({x, kScale}); })
      .SetEase(engine::Ease::OutBack)
      .SetOwner(Owner())
      .OnComplete([this] {
        // Counts up to the box's total, but the time depends on the gain: 8 stars with 3 gained
        // run from 0 to 8 in three stars' time. A gain of 0 still takes one star's time.
        const int to = numbers_.starBoxStar;
        CountUp(0, to, std::max(1, _currentGainStar) * kCountSecondsPerStar,
                [this](std::int64_t v) { Show(static_cast<int>(v)); });
        // Both delays run from the end of the opening, and the fade ends just as the node is
        // destroyed. Neither waits for the count, so a slower count must still fit within
        // kLifeAfterOpen.
        After(kLifeAfterOpen - 0.25, [this] { FadeTo(0, 0.25); });
        After(kLifeAfterOpen, [this] { Destroy(); });
      });
}

void UILevelBallStarBoxGage::Draw(engine::Renderer& r) {
  const Vec2 s = Size();
  r.FillRoundedRect({0, 10, s.x, s.y - 10}, 60, Color{0, 0, 0, 0.25f});
  r.FillRoundedRect({0, 0, s.x, s.y - 10}, 60, Color::Rgb(121, 85, 72));
  r.FillRoundedRectGradient({8, 8, s.x - 16, s.y - 26}, 54, kEffectCream, Color::Rgb(250, 226, 180));
  // The basket of the box level the stars reach (one picture per level).
  DrawStarBoxBasket(r, {22, 18, 170, 150}, shownLevel_);
  DrawEffectTrack(r, {206, 62, s.x - 240, 76}, Fraction(shown_, numbers_.needFromStars));
}

// ---- the star basket ----------------------------------------------------------------------------------------

UIStarRecieveBasket::UIStarRecieveBasket() : Node("UIStarRecieveBasket") {
  // The pivot is the top middle, the same point LevelBall uses when it picks the basket's place.
  SetSize({kWidth, kHeight});
  SetPivot({0.5f, 0});
  uiStarDestination = AddChild<engine::Node>("uiStarDestination");
  uiStarDestination->SetAnchor({0, 0});
  uiStarDestination->SetPivot({0.5f, 0.5f});
  uiStarDestination->SetPosition({kWidth / 2, 70});
  txtAmount = AddChild<engine::Label>("txtAmount", "", 34);
  txtAmount->SetAnchor({0, 0});
  txtAmount->SetPivot({0, 0});
  txtAmount->SetPosition({24, kHeight - 50});
  txtAmount->SetSize({kWidth - 48, 40});
  txtAmount->SetBold(true);
  txtAmount->SetOutline(4, kEffectBrown);
  txtAmount->SetShrinkToFit(true);
}

// The flying stars are children of the basket's parent, so the landing point has to be converted
// to the parent's coordinates.
Vec2 UIStarRecieveBasket::DestinationInParent() const {
  const Vec2 world = uiStarDestination->LocalToWorld({0, 0});
  return Parent() ? Parent()->WorldToLocal(world) : world;
}

// Starts the whole show, so call it once, with the basket already in the tree. It uses the stored
// level and need, whereas the gauge uses those worked out from the stars.
void UIStarRecieveBasket::SetLevelBall(Vec2 ballLocal, const BallStarBoxNumbers& numbers, int stars) {
  _levelBall = ballLocal;
  _gainStar = std::max(0, stars);
  _currentLevel = std::max(1, numbers.storedLevel);
  _targetStarAmount = numbers.storedNeed;
  // The box's total already includes the gained stars, so they are taken off and counted back as
  // they land: 7 in the box with 3 gained starts at 4. The floor of 0 covers a box holding fewer
  // than the gain.
  _beforeCount = std::max(0, numbers.starBoxStar - _gainStar);
  // The landing point sits higher in the bigger baskets.
  const float raise = _currentLevel >= 4 ? 25.0f : (_currentLevel >= 2 ? 20.0f : 0.0f);
  uiStarDestination->SetPosition({kWidth / 2, 70 - raise});
  Refresh();
  SetScale(0.2f);
  ScaleTo({1, 1}, 0.3, engine::Ease::OutBack);
  // Three stars leave at kStartDelay and then one and two intervals later.
  for (int i = 0; i < _gainStar; ++i) After(kStartDelay + kStarInterval * i, [this] { LaunchStar(); });
  // Waits for the last launch, its flight and kLifeAfterLast, less the 0.3 s of shrinking. Change
  // the launch times and this sum together. With no stars the basket still closes.
  After(kStartDelay + kStarInterval * std::max(0, _gainStar - 1) + kJumpSeconds + kLifeAfterLast - 0.3,
        [this] { ScaleTo({0, 0}, 0.3, engine::Ease::InBack).OnComplete([this] { Destroy(); }); });
}

void UIStarRecieveBasket::LaunchStar() {
  if (Parent() == nullptr) return;
  // A sibling of the basket, not a child, so the basket's scaling does not distort the star's
  // flight.
  auto* star = Parent()->AddChild<BasketStar>();
  star->SetAnchor({0, 0});
  star->SetPosition(_levelBall);
  ++flying_;
  // Arc heights are 70 at level 1, 100 at levels 2 and 3, and 120 from level 4.
  const float height = _currentLevel >= 4 ? 120.0f : (_currentLevel >= 2 ? 100.0f : 70.0f);
  star->ScaleTo({0.7f, 0.7f}, kJumpSeconds);
  // The target is read once at launch, so the flight does not follow later changes. The callback
  // writes to the basket, which must therefore outlive every flight.
  star->JumpTo(DestinationInParent(), height, 1, kJumpSeconds).OnComplete([this, star] {
    star->Destroy();
    --flying_;
    // The count rises on landing, not at launch, so number and track move with each arrival.
    ++_beforeCount;
    Refresh();
    // Jumps to 1.12 and eases back to 1, a small bump for each star caught.
    SetScale(1.12f);
    ScaleTo({1, 1}, 0.2, engine::Ease::OutBack);
  });
}

void UIStarRecieveBasket::Refresh() {
  txtAmount->SetText(StarBoxAmount(_beforeCount, _targetStarAmount));
}

void UIStarRecieveBasket::Draw(engine::Renderer& r) {
  const Vec2 s = Size();
  DrawStarBoxBasket(r, {20, 20, s.x - 40, 130}, _currentLevel);
  // The label set up in the constructor lies centred on this track; move both together.
  DrawEffectTrack(r, {20, s.y - 52, s.x - 40, 44}, Fraction(static_cast<float>(_beforeCount), _targetStarAmount));
}

}  // namespace croptangle::lobby
