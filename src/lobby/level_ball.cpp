// The level ball: state, stars, crop icon, star animation and taps.
#include "lobby/level_ball.h"

#include <algorithm>
#include <vector>

#include "engine/engine.h"
#include "engine/renderer.h"
#include "lobby/lobby_seams.h"
#include "lobby/lobby_services.h"

namespace croptangle::lobby {

using engine::Color;
using engine::Vec2;

namespace {

// A soft pulsing ring around a playable ball.
class ActiveRing : public engine::Node {
 public:
  using Node::Node;
  // The node is 1.55 times the ball, about 205 units, so the stroke's radius of 0.36 of that is
  // about 74, just outside the ball's own radius of 66.
  void Draw(engine::Renderer& r) override {
    const Vec2 c{Size().x / 2, Size().y / 2};
    r.FillRadialGradient(c, Size().x / 2, Color{1, 0.95f, 0.55f, 0.75f}, Color{1, 0.9f, 0.4f, 0});
    r.StrokeCircle(c, Size().x * 0.36f, 8, Color::Rgb(255, 255, 255, 230));
  }
};

// A laurel of three small gold bars under a finished ball.
class CompleteBadge : public engine::Node {
 public:
  using Node::Node;
  void Draw(engine::Renderer& r) override {
    const float w = Size().x, h = Size().y;
    r.FillRoundedRect({0, 0, w, h}, h / 2, Color::Rgb(255, 179, 0));
    r.FillRoundedRect({3, 3, w - 6, h / 2 - 3}, h / 3, Color::Rgb(255, 224, 130));
  }
};

}  // namespace

// The parts are built once here and afterwards only switched, moved or relabelled. No level is
// known yet, so the ball needs SetLevel before it shows a number, a farm or stars.
LevelBall::LevelBall(const LobbyServices& services) : Node("LevelBall"), services_(services) {
  SetSize({kDiameter, kDiameter});
  SetRaycastTarget(true);

  goActive = AddChild<ActiveRing>("Active");
  goActive->SetSize({kDiameter * 1.55f, kDiameter * 1.55f});

  goCompleteWith3Star = AddChild<CompleteBadge>("Complete");
  goCompleteWith3Star->SetSize({96, 26});
  goCompleteWith3Star->SetPosition({0, kDiameter / 2 + 2});

  txtLevel = AddChild<engine::Label>("Level", "", 56);
  txtLevel->SetSize({kDiameter, kDiameter * 0.7f});
  txtLevel->SetBold(true);
  txtLevel->SetOutline(4, Color::Rgb(60, 40, 20, 200));

  goLock = AddChild<LockIcon>("Lock");
  goLock->SetSize({46, 54});
  goLock->SetPosition({-kDiameter * 0.36f, kDiameter * 0.3f});

  goStarPointContainer = AddChild<engine::Node>("Stars");
  goStarPointContainer->SetSize({kDiameter, 60});
  goStarPointContainer->SetPosition({0, -kDiameter / 2 - 12});
  const Vec2 starPos[3] = {{-46, 10}, {0, -4}, {46, 10}};
  for (int i = 0; i < 3; ++i) {
    auto* star = goStarPointContainer->AddChild<StarIcon>("Star" + std::to_string(i + 1));
    star->SetSize({52, 52});
    star->SetPosition(starPos[i]);
    goStarIcons.push_back(star);
  }

  auto* crop = AddChild<engine::Label>("Crop", "", 60);
  crop->SetSize({76, 76});
  crop->SetPosition({kDiameter * 0.44f, kDiameter * 0.34f});
  iconCrops.push_back(crop);
}

// Mirrors the two lower badges by sign, so they never share a side. With `left` false both land
// where the constructor put them: crop at x +58, padlock at x -48.
void LevelBall::SetCropBadgeSide(bool left) {
  const float side = left ? -1.0f : 1.0f;
  for (auto* icon : iconCrops) icon->SetPosition({side * kDiameter * 0.44f, kDiameter * 0.34f});
  // The padlock of a locked ball takes the other lower side.
  goLock->SetPosition({-side * kDiameter * 0.36f, kDiameter * 0.3f});
}

void LevelBall::OnCreated() {
  // Loops without end and is started once; state changes only show or hide the ring, so they need
  // not restart the pulse.
  goActive->ScaleTo({1.08f, 1.08f}, 0.7, engine::Ease::InOutQuad).SetLoops(-1, engine::LoopType::Yoyo);
}

// Cancels stars that have not dropped yet as well as those in mid-drop. Without this, a late timer
// would switch a star back on after the ball had been given other stars. The engine check lets
// SetLevel run on a ball that is not attached to an engine.
void LevelBall::StopStarAnimation() {
  if (GetEngine()) {
    for (auto id : starTimers_) GetEngine()->GetScheduler().Cancel(id);
    for (auto* s : goStarIcons) s->KillTweens();
  }
  starTimers_.clear();
  animating_ = false;
}

// Order matters: the farm must be found before UnLock, because ApplyState picks the crop icon and
// its key from connectedFarm. Without the meta service the ball has no farm and its crop icon
// stays hidden.
void LevelBall::SetLevel(int newLevel) {
  level = newLevel;
  connectedFarm = services_.meta ? services_.meta->GetFarmByLevel(level) : nullptr;
  txtLevel->SetText(std::to_string(level));
  UnLock();
  ShowStarsWithoutAnimation(services_.player->GetClearStar(level));
}

// Despite the name this can also lock: the state follows from the best stars and from whether the
// player may play the level. Shown stars are not touched.
void LevelBall::UnLock() {
  const auto& p = *services_.player;
  ApplyState(EvaluateLevelBallState(p.GetClearStar(level), p.CanPlayStage(level)));
}

// Overrides only the look and the tap flags, not the player's record, so the next UnLock or
// SetLevel brings the evaluated state back.
void LevelBall::ForceLock() {
  ApplyState(LevelBallState::Lock);
}

// The one place that writes currentState and the flags derived from it, which keeps the visible
// parts, tap blocking and crop key in step. Change the state through here rather than setting a
// field alone.
void LevelBall::ApplyState(LevelBallState state) {
  currentState = state;
  goCompleteWith3Star->SetActive(state == LevelBallState::LevelClearedWith3Star);
  goActive->SetActive(state == LevelBallState::Active);
  goLock->SetActive(state == LevelBallState::Lock);
  isLock = state == LevelBallState::Lock;
  isLockBy3star = state == LevelBallState::LevelClearedWith3Star;
  cropKey_ = connectedFarm ? CropIconKey(connectedFarm->cropName, state) : std::string();
  for (auto* icon : iconCrops) {
    icon->SetActive(connectedFarm != nullptr);
    if (!connectedFarm) continue;
    icon->SetText(CropEmoji(connectedFarm->cropName));
    // Step 1 a faded seedling look, step 2 the crop, step 3 the crop grown large.
    icon->SetAlpha(state == LevelBallState::Lock ? 0.45f : 1.0f);
    // Scale carries the growth step: 0.8 locked, 1.0 playable, 1.15 with three stars.
    icon->SetScale(state == LevelBallState::LevelClearedWith3Star
                       ? 1.15f
                       : (state == LevelBallState::Lock ? 0.8f : 1.0f));
  }
}

// Stops the animation first, so that no pending drop changes the result afterwards. The scale is
// reset because a tween killed in mid-drop leaves its star somewhere between 2.4 and 1. Zero stars
// hide the whole container, and more than three show as three.
void LevelBall::ShowStarsWithoutAnimation(int stars) {
  StopStarAnimation();
  for (auto* s : goStarIcons) {
    s->SetActive(false);
    s->SetScale(1);
  }
  goStarPointContainer->SetActive(stars > 0);
  for (int i = 0; i < std::min<int>(stars, static_cast<int>(goStarIcons.size())); ++i)
    goStarIcons[static_cast<std::size_t>(i)]->SetActive(true);
}

// While the animation plays this counts only the stars that have already dropped in, so it climbs
// towards the best count.
int LevelBall::ShownStarCount() const {
  if (!goStarPointContainer->ActiveSelf()) return 0;
  return static_cast<int>(std::count_if(goStarIcons.begin(), goStarIcons.end(),
                                        [](const StarIcon* s) { return s->ActiveSelf(); }));
}

// Works from the stored best stars, not from `gainStar`, so the clear must be in the player's
// record before this call. With a best of 3 and 1 star gained now, all three stars drop in again.
void LevelBall::OnLevelSuccess(int gainStar) {
  const auto& p = *services_.player;
  const int best = p.GetClearStar(level);
  StopStarAnimation();
  for (auto* s : goStarIcons) s->SetActive(false);
  goStarPointContainer->SetActive(best > 0);
  // All conditions must hold to animate: the last play gained stars, it was this level, the ball
  // is enabled and it is in view. An unset isInViewport counts as in view.
  const bool animate = p.LastGainStar() > 0 && p.LastPlayeedLevel() == level && Enabled() &&
                       (!isInViewport || isInViewport(*this));
  (void)gainStar;
  if (!animate) {
    ShowStarsWithoutAnimation(best);
    return;
  }
  animating_ = true;
  // Capped by the number of icons, since `best` is used to index them.
  const int shown = std::min<int>(best, static_cast<int>(goStarIcons.size()));
  for (int i = 0; i < shown; ++i) {
    StarIcon* star = goStarIcons[static_cast<std::size_t>(i)];
    // Each star drops in from large, the last landing when the sound plays.
    starTimers_.push_back(After(StarSoundDelaySeconds(i + 1) - 10 / 60.0, [star] {
      // The drop lasts 10/60 s and its timer starts that much before StarSoundDelaySeconds(i + 1),
      // so star 1 reaches full size at the delay for one star, star 2 at the delay for two.
      star->SetActive(true);
      star->SetScale(2.4f);
      star->ScaleTo({1, 1}, 10 / 60.0, engine::Ease::OutBack);
    }));
  }
  // One sound plays for the whole row, chosen by the best count, at the moment the last star
  // lands. It also ends the animating state, and its id is kept with the others so that
  // StopStarAnimation cancels it too.
  starTimers_.push_back(After(StarSoundDelaySeconds(best), [this, best] {
    animating_ = false;
    switch (std::clamp(best, 1, 3)) {
      case 1:
        services_.PlaySfx(shell::E_SFX::kw_lobby_get_star_1);
        break;
      case 2:
        services_.PlaySfx(shell::E_SFX::kw_lobby_get_star_2);
        break;
      default:
        services_.PlaySfx(shell::E_SFX::kw_lobby_get_star_3);
        break;
    }
  }));
}

// Returns an index, not a box, because callers keep a parallel list of positions. Boxes must be in
// the parent's coordinates, like the balls' positions, and in order of preference. The list must
// not be empty, as callers index with the result.
std::size_t LevelBall::ClearOfBalls(const std::vector<engine::Rect>& boxes,
                                    const std::vector<engine::Rect>& taken) const {
  // Strict comparisons: boxes that only touch along an edge do not overlap.
  auto overlap = [](const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
  };
  std::vector<engine::Rect> rooms = taken;
  for (const auto& c : Parent()->Children()) {
    const auto* ball = dynamic_cast<const LevelBall*>(c.get());
    if (ball == nullptr || ball == this || !ball->ActiveSelf()) continue;  // the effects sit at this ball
    const Vec2 p = ball->Position();
    // The room reaches 86 units to either side of the ball's position, 112 above and 99 below, for
    // a diameter of 132.
    rooms.push_back({p.x - kDiameter * 0.65f, p.y - kDiameter * 0.85f, kDiameter * 1.3f, kDiameter * 1.6f});
  }
  const float width = Parent()->Size().x;
  // The first box clear of them all; where the road is crowded, the one covering the least.
  std::size_t best = 0;
  // -1 means that no box within the width has been measured yet, so the first one is taken
  // whatever it covers.
  float bestCovered = -1;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const engine::Rect& b = boxes[i];
    // Only the sides are checked, not top or bottom. If every box sticks out, the result stays 0,
    // the first choice.
    if (b.x < 0 || b.Right() > width) continue;
    float covered = 0;
    for (const engine::Rect& r : rooms) {
      if (!overlap(b, r)) continue;
      // Adds the area shared with each room: a box reaching 10 units into a room over a height of
      // 20 adds 200. Where rooms overlap each other, the shared part counts twice.
      covered += (std::min(b.Right(), r.Right()) - std::max(b.x, r.x)) *
                 (std::min(b.Bottom(), r.Bottom()) - std::max(b.y, r.y));
    }
    if (covered == 0) return i;
    // Strictly less, so on a tie the earlier, preferred box wins.
    if (bestCovered < 0 || covered < bestCovered) {
      best = i;
      bestCovered = covered;
    }
  }
  return best;
}

// The gauge is added to the ball's parent, so it shares the ball's coordinates and does not move
// with the ball. It destroys itself after its show, so the returned pointer must not be kept
// beyond that.
UILevelBallStarBoxGage* LevelBall::ShowStarBoxGage(int gainStar) {
  if (!services_.meta || Parent() == nullptr) return nullptr;
  const auto numbers = services_.meta->CurrentStarBoxNumbers();
  if (!numbers) return nullptr;
  auto* gage = Parent()->AddChild<UILevelBallStarBoxGage>(*numbers, gainStar);
  gage->SetAnchor({0, 0});
  // Beside the ball and a little up, opening outwards from it: towards the map's middle first, else on the
  // other side or lower, wherever it covers no other ball (the road winds close by).
  const float w = UILevelBallStarBoxGage::kWidth * UILevelBallStarBoxGage::kScale;
  const float h = UILevelBallStarBoxGage::kHeight * UILevelBallStarBoxGage::kScale;
  const float side = kDiameter / 2 + 14;
  const bool rightFirst = Position().x < kEffectSideSplit;
  struct Spot {
    bool right;
    float dy;
  };
  std::vector<Spot> spots;
  // A ball at x 300 tries right then left at 40 units up, then both at 40 down, then both at 99
  // up.
  for (float dy : {-kDiameter * 0.3f, kDiameter * 0.3f, -kDiameter * 0.75f})
    for (bool right : {rightFirst, !rightFirst}) spots.push_back({right, dy});
  std::vector<engine::Rect> boxes;
  for (const Spot& sp : spots) {
    const float y = Position().y + sp.dy - h / 2;
    // Side spots start 80 units from the ball's centre: for x 300 the right box begins at 380 and
    // the left one ends at 220. The size is the scaled one, as drawn when fully open.
    boxes.push_back({sp.right ? Position().x + side : Position().x - side - w, y, w, h});
  }
  const Spot& at = spots[ClearOfBalls(boxes, {})];
  // The pivot is on the edge facing the ball, so the gauge's width grows away from the ball while
  // it opens.
  gage->SetPivot({at.right ? 0.0f : 1.0f, 0.5f});
  gage->SetPosition(Position() + Vec2{at.right ? side : -side, at.dy});
  return gage;
}

// Call it after ShowStarBoxGage when both are wanted: the basket finds the gauge among the
// parent's children and keeps clear of it. Like the gauge, the basket destroys itself.
UIStarRecieveBasket* LevelBall::PlayStarIntoBasket(int star) {
  if (!services_.meta || Parent() == nullptr) return nullptr;
  const auto numbers = services_.meta->CurrentStarBoxNumbers();
  if (!numbers) return nullptr;
  auto* basket = Parent()->AddChild<UIStarRecieveBasket>();
  basket->SetAnchor({0, 0});
  // Below the gauge, towards the middle of the map first; else on the other side, beside the ball or
  // farther out: the basket hides no other ball, nor the gauge beside this one.
  const float w = UIStarRecieveBasket::kWidth, h = UIStarRecieveBasket::kHeight;
  // Flips the sign of the horizontal offsets: a ball at x 300 first tries a basket centred at 425,
  // one at 700 first tries 575.
  const float toMiddle = Position().x < kEffectSideSplit ? 1.0f : -1.0f;
  std::vector<Vec2> tops;  // the basket's top middle
  for (float dx : {0.95f, -0.95f, 1.45f, -1.45f, 2.0f, -2.0f, 2.6f, -2.6f})
    for (float dy : {0.25f, -0.6f, 0.9f, -1.3f})
      tops.push_back(Position() + Vec2{toMiddle * dx * kDiameter, dy * kDiameter});
  std::vector<engine::Rect> boxes;
  for (const Vec2& t : tops) boxes.push_back({t.x - w / 2, t.y, w, h});
  std::vector<engine::Rect> taken;
  for (const auto& c : Parent()->Children()) {
    if (const auto* gage = dynamic_cast<const UILevelBallStarBoxGage*>(c.get())) {
      const float gw = UILevelBallStarBoxGage::kWidth * UILevelBallStarBoxGage::kScale;
      const float gh = UILevelBallStarBoxGage::kHeight * UILevelBallStarBoxGage::kScale;
      const Vec2 p = gage->Position();
      // Uses the gauge's full open size, since its horizontal scale may still be growing from 0.
      // The pivot's x turns its position into its left edge: 0 keeps it, 1 moves it back by the
      // whole width.
      taken.push_back({p.x - gage->Pivot().x * gw, p.y - gh / 2, gw, gh});
    }
  }
  const Vec2 at = tops[ClearOfBalls(boxes, taken)];
  basket->SetPosition(at);
  // Must follow AddChild, because it starts timers and tweens on the basket.
  basket->SetLevelBall(Position(), *numbers, star);
  return basket;
}

// A circle of radius 79, a little more than the drawn 66, so near misses count but the corners of
// the square do not.
bool LevelBall::HitTest(Vec2 local) const {
  const Vec2 d = local - Vec2{Size().x / 2, Size().y / 2};
  return d.Length() <= Size().x * 0.6f;
}

void LevelBall::OnClick(const engine::PointerEvent& e) {
  // The click guard is asked first, so a click on a locked ball goes through it as well.
  if (!guard_.Accept(e.frame)) return;
  // The two flags cover the locked and three-star states, so only a playable ball reaches onTap.
  if (isLock || isLockBy3star) return;
  if (onTap) onTap(*this);
}

void LevelBall::Draw(engine::Renderer& r) {
  DrawLevelBallFace(r, {Size().x / 2, Size().y / 2}, Size().x / 2, currentState);
}

void DrawLevelBallFace(engine::Renderer& r, Vec2 c, float radius, LevelBallState state) {
  Color face, faceLight, rim;
  // There is no default case: a new state needs its own colours here, or the face is drawn with
  // Color's default values.
  switch (state) {
    case LevelBallState::Lock:
      face = Color::Rgb(144, 164, 174);
      faceLight = Color::Rgb(207, 216, 220);
      rim = Color::Rgb(96, 125, 139);
      break;
    case LevelBallState::Active:
      face = Color::Rgb(255, 112, 67);
      faceLight = Color::Rgb(255, 183, 77);
      rim = Color::Rgb(216, 67, 21);
      break;
    case LevelBallState::LevelClearedWith3Star:
      face = Color::Rgb(102, 187, 106);
      faceLight = Color::Rgb(174, 234, 142);
      rim = Color::Rgb(46, 125, 50);
      break;
  }
  // Painted back to front: shadow and rim are shifted down, so the rim shows below the face as
  // thickness.
  r.FillCircle({c.x, c.y + 12}, radius, Color{0, 0, 0, 0.22f});
  r.FillCircle({c.x, c.y + 6}, radius, rim);
  r.FillCircle(c, radius, face);
  r.FillCircle({c.x, c.y - radius * 0.12f}, radius * 0.8f, faceLight);
  // Covers most of the light disc and leaves a crescent at the top. At radius 66 the light reaches
  // 61 above the centre and this disc 46, while at the bottom this disc reaches farther, 49
  // against 45.
  r.FillCircle({c.x, c.y + radius * 0.02f}, radius * 0.72f, face);
  r.FillCircle({c.x - radius * 0.34f, c.y - radius * 0.42f}, radius * 0.2f, Color{1, 1, 1, 0.55f});
  r.StrokeCircle(c, radius, 6, Color{1, 1, 1, 0.9f});
}

}  // namespace croptangle::lobby
