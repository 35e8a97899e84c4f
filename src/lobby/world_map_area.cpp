// The area view: generated background and road, stages of level balls, cursor, flag and world buttons.
//
// Sections: the cursor; the generated background; the area view.
#include "lobby/world_map_area.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "design_data/text_key.h"
#include "engine/renderer.h"
#include "lobby/area_horizon.h"
#include "lobby/lobby_services.h"
#include "lobby/world_map_rules.h"

namespace croptangle::lobby {

using engine::Color;
using engine::Vec2;

// ---- the cursor -------------------------------------------------------------------------------------------

LevelBallCursor::LevelBallCursor() : Node("LevelBallCursor") {
  SetSize({96, 120});
  SetAnchor({0, 0});
  SetPivot({0.5f, 1});
  pin_ = AddChild<PinIcon>("Pin");
  pin_->SetSize({96, 120});
}

void LevelBallCursor::OnCreated() {
  // A gentle bob while it waits.
  pin_->SetPosition({0, 0});
  pin_->MoveTo({0, -kBobHeight}, 0.6, engine::Ease::InOutQuad).SetLoops(-1, engine::LoopType::Yoyo);
}

Vec2 LevelBallCursor::SpotOn(const engine::Node& target) const {
  // Raised by half the target's height, the pin stands on its top; where the winding road brings the next
  // ball close above, that spot would cover it and the pin leans on the target's upper left or right
  // shoulder, or stands beside it, so that it marks only its own ball.
  const Vec2 centre = target.Position(), half = target.Size() * 0.5f;
  const float side = half.x + Size().x / 2 + 8;
  const Vec2 spots[] = {centre - Vec2{0, half.y},
                        centre + Vec2{-half.x * 0.8f, -half.y * 0.55f},
                        centre + Vec2{half.x * 0.8f, -half.y * 0.55f},
                        centre + Vec2{-side, half.y * 0.2f},
                        centre + Vec2{side, half.y * 0.2f}};
  const engine::Node* parent = target.Parent();
  if (!parent) return spots[0];
  // Every other ball of the area, in world units (the road's stages hold them in nodes of their own).
  const engine::Node* scope = parent;
  while (scope->Parent() && !dynamic_cast<const WorldMapArea*>(scope)) scope = scope->Parent();
  struct Box {
    Vec2 a, b;
  };
  std::vector<Box> balls;
  std::function<void(const engine::Node&)> collect = [&](const engine::Node& n) {
    if (&n != &target && dynamic_cast<const LevelBall*>(&n)) {
      const Vec2 a = n.LocalToWorld({0, 0}), b = n.LocalToWorld(n.Size());
      balls.push_back({{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}});
    }
    for (const auto& child : n.Children()) collect(*child);
  };
  collect(*scope);
  auto clear = [&](Vec2 tip) {
    // The pin's box with its bob, tip at the bottom middle.
    const Vec2 a = parent->LocalToWorld({tip.x - Size().x / 2, tip.y - Size().y - kBobHeight});
    const Vec2 b = parent->LocalToWorld({tip.x + Size().x / 2, tip.y});
    for (const Box& ball : balls) {
      if (a.x < ball.b.x && ball.a.x < b.x && a.y < ball.b.y && ball.a.y < b.y) return false;
    }
    return true;
  };
  for (const Vec2& spot : spots) {
    if (clear(spot)) return spot;
  }
  return spots[0];
}

void LevelBallCursor::SetPos(engine::Node& target) {
  currentTransform = &target;
  if (target.Parent() && Parent() != target.Parent()) SetParent(*target.Parent());
  SetAsLastSibling();
  KillTweens();
  SetPosition(SpotOn(target));
}

void LevelBallCursor::MoveTo(engine::Node& target, const LobbyServices& services) {
  if (currentTransform == &target) return;
  currentTransform = &target;
  if (target.Parent() && Parent() != target.Parent()) {
    // Keep the spot on screen while changing parents, then jump from there.
    const Vec2 world = Parent() ? Parent()->LocalToWorld(Position()) : Position();
    SetParent(*target.Parent());
    SetPosition(target.Parent()->WorldToLocal(world));
  }
  SetAsLastSibling();
  services.PlaySfx(shell::E_SFX::kw_move_level_ball);
  KillTweens();
  JumpTo(SpotOn(target), 50, 1, kLevelBallCursorMoveDuration);
}

// ---- the generated background -----------------------------------------------------------------------------

namespace {

struct AreaPalette {
  Color top, bottom;     // the grass from the far end of the area to its start
  Color roadEdge, road;  // the winding road
  Color bedA, bedB;      // field beds beside the road
  Color tree, treeLight, trunk;
  Color flowerA, flowerB;
  Color water;
};

AreaPalette PaletteFor(int areaId) {
  switch ((areaId - 1) % 4) {
    case 0:  // spring meadow
      return {Color::Rgb(139, 205, 96),  Color::Rgb(104, 180, 72),  Color::Rgb(166, 124, 82),
              Color::Rgb(236, 205, 150), Color::Rgb(141, 98, 62),   Color::Rgb(120, 84, 54),
              Color::Rgb(56, 142, 60),   Color::Rgb(102, 187, 106), Color::Rgb(121, 85, 72),
              Color::Rgb(255, 238, 88),  Color::Rgb(244, 143, 177), Color::Rgb(100, 181, 246)};
    case 1:  // orchard in autumn
      return {Color::Rgb(205, 190, 92),  Color::Rgb(176, 160, 70),  Color::Rgb(150, 100, 60),
              Color::Rgb(240, 214, 160), Color::Rgb(160, 110, 60),  Color::Rgb(136, 92, 50),
              Color::Rgb(230, 110, 40),  Color::Rgb(255, 167, 38),  Color::Rgb(109, 76, 65),
              Color::Rgb(255, 87, 34),   Color::Rgb(255, 241, 118), Color::Rgb(79, 195, 247)};
    case 2:  // golden wheat fields
      return {Color::Rgb(232, 208, 120), Color::Rgb(214, 184, 96),  Color::Rgb(170, 120, 70),
              Color::Rgb(250, 232, 190), Color::Rgb(196, 150, 70),  Color::Rgb(176, 130, 56),
              Color::Rgb(104, 159, 56),  Color::Rgb(156, 204, 101), Color::Rgb(121, 85, 72),
              Color::Rgb(255, 255, 255), Color::Rgb(186, 104, 200), Color::Rgb(38, 198, 218)};
    default:  // snowy farmland
      return {Color::Rgb(225, 236, 246), Color::Rgb(200, 218, 236), Color::Rgb(140, 150, 170),
              Color::Rgb(246, 240, 230), Color::Rgb(176, 190, 212), Color::Rgb(156, 170, 196),
              Color::Rgb(46, 125, 90),   Color::Rgb(128, 203, 196), Color::Rgb(93, 64, 55),
              Color::Rgb(239, 83, 80),   Color::Rgb(255, 255, 255), Color::Rgb(129, 212, 250)};
  }
}

class AreaBackground : public engine::Node {
 public:
  explicit AreaBackground(int areaId) : Node("Background"), areaId_(areaId), palette_(PaletteFor(areaId)) {
    SetAnchor({0, 0});
    SetPivot({0, 0});
    SetSize({WorldMapArea::kWidth, WorldMapArea::ContentHeight()});
    BuildRoad();
    BuildDecorations();
  }

  void Draw(engine::Renderer& r) override {
    const float h = Size().y;
    // The part of the content on screen (the map scrolls vertically only).
    const engine::Affine& t = r.GetTransform();
    float top = 0, bottom = h;
    if (t.IsAxisAligned() && t.d != 0) {
      top = std::max(0.0f, (0 - t.ty) / t.d - 200);
      bottom = std::min(h, (1920 - t.ty) / t.d + 200);
    }
    // Grass, shaded from the area's far end to its start: one gradient over the part on screen (bands would
    // leave faint seams where their smoothed edges meet).
    // Its ends snap to a coarse grid, so that scrolling redraws the same few cached pictures.
    constexpr float kGrassStep = 480;
    const float grassTop = std::floor(top / kGrassStep) * kGrassStep;
    const float grassBottom = std::min(h, std::ceil(bottom / kGrassStep) * kGrassStep);
    if (grassBottom > grassTop) {
      r.FillRoundedRectGradient({0, grassTop, Size().x, grassBottom - grassTop}, 0,
                                Mix(palette_.top, palette_.bottom, grassTop / h),
                                Mix(palette_.top, palette_.bottom, grassBottom / h));
    }
    for (const auto& d : decorations_) {
      if (d.pos.y + 140 < top || d.pos.y - 140 > bottom) continue;
      DrawDecoration(r, d);
    }
    for (const Vec2& p : road_) {
      if (p.y + 60 < top || p.y - 60 > bottom) continue;
      r.FillCircle({p.x, p.y + 6}, 50, palette_.roadEdge);
    }
    for (const Vec2& p : road_) {
      if (p.y + 60 < top || p.y - 60 > bottom) continue;
      r.FillCircle(p, 40, palette_.road);
    }
    // Stepping stones along the road's middle.
    for (std::size_t i = 0; i < road_.size(); i += 5) {
      const Vec2& p = road_[i];
      if (p.y + 60 < top || p.y - 60 > bottom) continue;
      r.FillCircle(p, 7, Mix(palette_.road, palette_.roadEdge, 0.35f));
    }
  }

 private:
  struct Decoration {
    enum Kind { Tree, Bush, Flowers, Pond, Bed, Fence } kind;
    Vec2 pos;
    float size;
    int seed;
  };

  static Color Mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  }

  void BuildRoad() {
    const int n = WorldMapArea::kStages * WorldMapArea::kBallsPerStage;
    // From below the first ball to the flag after the last, through every ball, as a Catmull-Rom curve.
    std::vector<Vec2> pts;
    pts.push_back(WorldMapArea::BallSpot(areaId_, 0) + Vec2{0, 260});
    for (int i = 0; i < n; ++i) pts.push_back(WorldMapArea::BallSpot(areaId_, i));
    pts.push_back(WorldMapArea::BallSpot(areaId_, n - 1) - Vec2{0, 230});
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      const Vec2 p0 = pts[i == 0 ? 0 : i - 1], p1 = pts[i], p2 = pts[i + 1],
                 p3 = pts[std::min(i + 2, pts.size() - 1)];
      const int steps = std::max(4, static_cast<int>((p2 - p1).Length() / 16));
      for (int s = 0; s < steps; ++s) {
        const float t = static_cast<float>(s) / static_cast<float>(steps), t2 = t * t, t3 = t2 * t;
        auto f = [&](float a, float b, float c, float d) {
          return 0.5f *
                 ((2 * b) + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
        };
        road_.push_back({f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)});
      }
    }
  }

  // Whether some point of the road (every third one) lies nearer to `p` than `within`. A point whose x or y
  // alone is that far away cannot be nearer, so most are passed over without a distance.
  bool NearRoad(Vec2 p, float within) const {
    for (std::size_t i = 0; i < road_.size(); i += 3) {
      const Vec2 d = road_[i] - p;
      if (std::abs(d.x) >= within || std::abs(d.y) >= within) continue;
      if (d.Length() < within) return true;
    }
    return false;
  }

  void BuildDecorations() {
    std::mt19937 random(static_cast<unsigned>(areaId_) * 7919u + 17u);
    std::uniform_real_distribution<float> x(30, WorldMapArea::kWidth - 30), y(0, Size().y), unit(0, 1);
    const int wanted = 230;
    for (int tries = 0; tries < 4000 && static_cast<int>(decorations_.size()) < wanted; ++tries) {
      Vec2 p{x(random), y(random)};
      const float roll = unit(random);
      Decoration::Kind kind = roll < 0.32f   ? Decoration::Tree
                              : roll < 0.52f ? Decoration::Bush
                              : roll < 0.75f ? Decoration::Flowers
                              : roll < 0.8f  ? Decoration::Pond
                              : roll < 0.93f ? Decoration::Bed
                                             : Decoration::Fence;
      const float size = kind == Decoration::Pond  ? 110 + 50 * unit(random)
                         : kind == Decoration::Bed ? 150 + 40 * unit(random)
                                                   : 46 + 40 * unit(random);
      if (NearRoad(p, size + 70)) continue;
      bool crowded = false;
      for (const auto& d : decorations_) {
        const Vec2 apart = d.pos - p;
        const float room = (d.size + size) * 0.75f;
        if (std::abs(apart.x) >= room || std::abs(apart.y) >= room) continue;
        if (apart.Length() < room) {
          crowded = true;
          break;
        }
      }
      if (crowded) continue;
      decorations_.push_back({kind, p, size, static_cast<int>(random() % 1000)});
    }
    // Far things first, so that lower (nearer) ones overlap them.
    std::sort(decorations_.begin(), decorations_.end(), [](const Decoration& a, const Decoration& b) {
      if ((a.kind == Decoration::Pond || a.kind == Decoration::Bed) !=
          (b.kind == Decoration::Pond || b.kind == Decoration::Bed))
        return a.kind == Decoration::Pond || a.kind == Decoration::Bed;
      return a.pos.y < b.pos.y;
    });
  }

  void DrawDecoration(engine::Renderer& r, const Decoration& d) const {
    const Vec2 p = d.pos;
    const float s = d.size;
    switch (d.kind) {
      case Decoration::Tree:
        r.FillCircle({p.x, p.y + s * 0.95f}, s * 0.55f, Color{0, 0, 0, 0.12f});
        r.FillRoundedRect({p.x - s * 0.12f, p.y + s * 0.2f, s * 0.24f, s * 0.75f}, s * 0.08f, palette_.trunk);
        r.FillCircle({p.x - s * 0.32f, p.y + s * 0.1f}, s * 0.45f, palette_.tree);
        r.FillCircle({p.x + s * 0.32f, p.y + s * 0.1f}, s * 0.45f, palette_.tree);
        r.FillCircle({p.x, p.y - s * 0.25f}, s * 0.55f, palette_.tree);
        r.FillCircle({p.x - s * 0.15f, p.y - s * 0.38f}, s * 0.28f, palette_.treeLight);
        if (d.seed % 3 == 0) {
          r.FillCircle({p.x + s * 0.2f, p.y}, s * 0.09f, palette_.flowerA);
          r.FillCircle({p.x - s * 0.28f, p.y + s * 0.12f}, s * 0.09f, palette_.flowerA);
        }
        break;
      case Decoration::Bush:
        r.FillCircle({p.x, p.y + s * 0.35f}, s * 0.5f, Color{0, 0, 0, 0.1f});
        r.FillCircle({p.x - s * 0.3f, p.y}, s * 0.32f, palette_.tree);
        r.FillCircle({p.x + s * 0.3f, p.y}, s * 0.32f, palette_.tree);
        r.FillCircle({p.x, p.y - s * 0.12f}, s * 0.38f, palette_.treeLight);
        break;
      case Decoration::Flowers:
        for (int i = 0; i < 5; ++i) {
          const float a = static_cast<float>(d.seed % 7 + i * 73);
          const Vec2 q{p.x + std::cos(a) * s * 0.45f, p.y + std::sin(a) * s * 0.3f};
          const Color& c = (i + d.seed) % 2 ? palette_.flowerA : palette_.flowerB;
          r.DrawLine({q.x, q.y}, {q.x, q.y + s * 0.22f}, 3, palette_.tree);
          r.FillCircle(q, s * 0.1f, c);
          r.FillCircle(q, s * 0.04f, Color::Rgb(255, 213, 79));
        }
        break;
      case Decoration::Pond:
        r.FillCircle({p.x, p.y + 8}, s * 0.6f, Mix(palette_.water, Color::Black(), 0.25f));
        r.FillCircle(p, s * 0.6f, palette_.water);
        r.FillCircle({p.x + s * 0.35f, p.y - s * 0.1f}, s * 0.35f, palette_.water);
        r.FillCircle({p.x - s * 0.2f, p.y - s * 0.22f}, s * 0.12f, Color{1, 1, 1, 0.45f});
        break;
      case Decoration::Bed: {
        const engine::Rect bed{p.x - s * 0.6f, p.y - s * 0.32f, s * 1.2f, s * 0.64f};
        r.FillRoundedRect({bed.x, bed.y + 8, bed.w, bed.h}, 22, Mix(palette_.bedB, Color::Black(), 0.2f));
        r.FillRoundedRect(bed, 22, palette_.bedA);
        for (int row = 0; row < 3; ++row) {
          const float ry = bed.y + bed.h * (0.22f + 0.28f * static_cast<float>(row));
          r.FillRoundedRect({bed.x + 14, ry, bed.w - 28, 12}, 6, palette_.bedB);
          for (int k = 0; k < 5; ++k)
            r.FillCircle({bed.x + 30 + (bed.w - 60) * static_cast<float>(k) / 4.0f, ry}, 9,
                         palette_.treeLight);
        }
        break;
      }
      case Decoration::Fence:
        for (int k = 0; k < 4; ++k)
          r.FillRoundedRect({p.x - s + static_cast<float>(k) * s * 0.62f, p.y - s * 0.35f, 12, s * 0.7f}, 4,
                            palette_.trunk);
        r.FillRoundedRect({p.x - s, p.y - s * 0.2f, s * 2, 9}, 4, palette_.trunk);
        r.FillRoundedRect({p.x - s, p.y + s * 0.1f, s * 2, 9}, 4, palette_.trunk);
        break;
    }
  }

  int areaId_;
  AreaPalette palette_;
  std::vector<Vec2> road_;
  std::vector<Decoration> decorations_;
};

// A sign on a post: the coming-soon flag's banner.
class SignBoard : public engine::Node {
 public:
  using Node::Node;
  void Draw(engine::Renderer& r) override {
    const float w = Size().x, h = Size().y;
    r.FillRoundedRect({w * 0.46f, h * 0.5f, w * 0.08f, h * 0.5f}, 6, Color::Rgb(121, 85, 72));
    r.FillRoundedRect({0, 8, w, h * 0.58f}, 22, Color::Rgb(93, 64, 55));
    r.FillRoundedRect({0, 0, w, h * 0.58f}, 22, Color::Rgb(141, 110, 99));
    r.StrokeRoundedRect({6, 6, w - 12, h * 0.58f - 12}, 18, 4, Color::Rgb(188, 170, 164));
  }
};

}  // namespace

// ---- the area view ----------------------------------------------------------------------------------------

float WorldMapArea::ContentHeight() {
  return kBottomMargin + (kStages * kBallsPerStage - 1) * kBallSpacing + kTopMargin;
}

Vec2 WorldMapArea::BallSpot(int areaId, int index) {
  const float y = ContentHeight() - kBottomMargin - static_cast<float>(index) * kBallSpacing;
  const float phase = static_cast<float>(areaId) * 1.3f;
  const float x = kWidth / 2 + 290 * std::sin(static_cast<float>(index) * 0.5f + phase) +
                  40 * std::sin(static_cast<float>(index) * 1.7f + phase);
  return {x, y};
}

WorldMapArea::WorldMapArea(int areaId, const LobbyServices& services)
    : Node("WorldMapArea" + std::to_string(areaId)), services_(services), areaID(areaId) {
  assert(areaId > 0);
  SetAnchor({0, 0});
  SetPivot({0, 0});
  SetSize({kWidth, ContentHeight()});
  AddChild<AreaBackground>(areaId);
  if (services_.selectedBackground) {
    auto* horizon = AddChild<AreaHorizon>(services_.selectedBackground, services_.player, PaletteFor(areaId).top);
    horizon->SetSize({kWidth, AreaHorizon::kHeight});
  }

  track_ = AddChild<engine::Node>("Track");
  track_->SetAnchor({0, 0});
  track_->SetPivot({0, 0});
  track_->SetSize(Size());

  // Previous-world sign below the first ball, the flag and next-world sign after the last.
  uiBtnPrevWorld = track_->AddChild<engine::Button>("PrevWorld");
  uiBtnPrevWorld->SetAnchor({0, 0});
  uiBtnPrevWorld->SetSize({360, 120});
  uiBtnPrevWorld->SetPosition(BallSpot(areaId, 0) + Vec2{0, 230});
  uiBtnPrevWorld->Style().fill = Color::Rgb(66, 165, 245);
  uiBtnPrevWorld->Style().fillBottom = Color::Rgb(30, 136, 229);
  uiBtnPrevWorld->SetLabel(services_.Text(design_data::TextKey("UI_Lobby_Prev_Area")), 46)
      ->SetLanguage(services_.Language());

  const int n = kStages * kBallsPerStage;
  // The sign stands high enough over the last ball that the next-area button under it keeps clear of that
  // ball's stars; the flag (where the pin points) stands beside the sign, on the side with room (below, once
  // the sign has found its place).
  const Vec2 flagSpot = BallSpot(areaId, n - 1) - Vec2{0, 310};

  auto* sign = track_->AddChild<SignBoard>("Sign");
  comingSoonSign_ = sign;
  sign->SetAnchor({0, 0});
  sign->SetSize({440, 200});
  sign->SetPosition(flagSpot + Vec2{0, -30});
  auto* signText =
      sign->AddChild<engine::Label>("Text", services_.Text(design_data::TextKey("UI_Lobby_Coming_Soon")), 48);
  signText->SetLanguage(services_.Language());
  signText->SetBold(true);
  signText->SetSize({400, 100});
  signText->SetPosition({0, -40});
  uiComingSoonFlag = track_->AddChild<FlagIcon>("ComingSoonFlag", Color::Rgb(255, 202, 40));
  uiComingSoonFlag->SetAnchor({0, 0});
  uiComingSoonFlag->SetSize({120, 150});
  uiComingSoonFlag->SetPosition(flagSpot + Vec2{290, 40});

  uiBtnNextWorld = track_->AddChild<engine::Button>("NextWorld");
  uiBtnNextWorld->SetAnchor({0, 0});
  uiBtnNextWorld->SetSize({380, 124});
  uiBtnNextWorld->SetPosition(flagSpot + Vec2{0, 120});
  uiBtnNextWorld->Style().fill = Color::Rgb(102, 187, 106);
  uiBtnNextWorld->Style().fillBottom = Color::Rgb(56, 142, 60);
  uiBtnNextWorld->SetLabel(services_.Text(design_data::TextKey("UI_Lobby_Next_Area")), 46)
      ->SetLanguage(services_.Language());

  for (int s = 0; s < kStages; ++s) {
    Stage stage;
    stage.startLevel = AreaFirstLevel(areaId) + s * kBallsPerStage;
    for (int i = 0; i < kBallsPerStage; ++i) {
      auto* ball = track_->AddChild<LevelBall>(services_);
      ball->SetAnchor({0, 0});
      const int index = s * kBallsPerStage + i;
      ball->SetPosition(BallSpot(areaId, index));
      // The crop badge at the lower side away from the ball below, whose stars reach up towards this one.
      if (index > 0) ball->SetCropBadgeSide(BallSpot(areaId, index - 1).x > BallSpot(areaId, index).x);
      stage.levelBalls.push_back(ball);
    }
    stages.push_back(std::move(stage));
  }
  levelBallCursor = track_->AddChild<LevelBallCursor>();
}

void WorldMapArea::OnCreated() {
  balls_.clear();
  for (Stage& stage : stages) {
    for (std::size_t i = 0; i < stage.levelBalls.size(); ++i) {
      LevelBall* ball = stage.levelBalls[i];
      ball->SetLevel(stage.startLevel + static_cast<int>(i));
      ball->onTap = [this](LevelBall& b) {
        if (onBallTap) onBallTap(b);
      };
      ball->isInViewport = [this](const engine::Node& n) { return !isInViewport || isInViewport(n); };
      // Levels past the last existing one are not on the road: the flag follows the last ball. A level the
      // index left out (a gap, or a row that cannot be played) shows no ball either.
      const bool exists = services_.player->Design().GetLevelRewardCoin(ball->Level()).has_value();
      ball->SetActive(exists);
      if (exists) balls_[ball->Level()] = ball;
    }
  }
  if (!balls_.empty() && balls_.rbegin()->first < AreaLastLevel(areaID)) {
    const int lastIndex = balls_.rbegin()->first - AreaFirstLevel(areaID);
    const Vec2 shift = BallSpot(areaID, lastIndex) - BallSpot(areaID, kStages * kBallsPerStage - 1);
    for (engine::Node* n : {static_cast<engine::Node*>(uiComingSoonFlag),
                            static_cast<engine::Node*>(uiBtnNextWorld), comingSoonSign_})
      n->SetPosition(n->Position() + shift);
  }
  if (comingSoonSign_->Position().x > kWidth / 2) {
    const Vec2 flag = uiComingSoonFlag->Position();
    uiComingSoonFlag->SetPosition({2 * comingSoonSign_->Position().x - flag.x, flag.y});
  }
  // The "coming soon" sign belongs to the end of the road only; earlier areas go on to the next one.
  comingSoonSign_->SetActive(AreaLastLevel(areaID) >= services_.player->Design().GetLastGID());
  uiBtnPrevWorld->SetActive(areaID > 1);
  uiBtnNextWorld->SetOnClick([this] {
    if (onNextWorld) onNextWorld(areaID + 1);
  });
  uiBtnPrevWorld->SetOnClick([this] {
    if (onPrevWorld) onPrevWorld(areaID - 1);
  });
}

LevelBall* WorldMapArea::GetLevelBall(int level) const {
  auto it = balls_.find(level);
  return it == balls_.end() ? nullptr : it->second;
}

}  // namespace croptangle::lobby
