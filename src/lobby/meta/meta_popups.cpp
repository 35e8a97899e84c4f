// The crop-complete, pick-game, new-crop and harvest popups, and the pictures they draw: woven baskets, the
// turning cards of the pick game, sunbursts behind what was won.
#include "lobby/meta/meta_popups.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>

#include "design_data/localizing_string_manager.h"
#include "engine/renderer.h"
#include "lobby/lobby_art.h"
#include "lobby/meta/meta_messages.h"
#include "lobby/reward_rules.h"

namespace croptangle::lobby {

using engine::Color;
using engine::Vec2;

namespace {

// Texts on the frame's cream body use the frame's own body-text brown; amounts a darker one, headings an
// orange brown.
const Color kBodyText = Color::Rgb(96, 66, 40);
const Color kAmountText = Color::Rgb(93, 64, 55);
const Color kHeadingText = Color::Rgb(200, 90, 30);
const Color kNameText = Color::Rgb(121, 85, 72);

// A text line across the whole body, its top edge `top` units below the body's top, `height` high.
engine::Label* BodyLabel(shell::PopupFrame& frame, const char* name, float size, float top, float height) {
  auto* label = frame.Body().AddChild<engine::Label>(name, "", size);
  label->SetAlignment({0, 0});
  label->SetSize({frame.BodySize().x, height});
  label->SetPosition({0, top});
  label->SetColor(kBodyText);
  label->SetShrinkToFit(true);
  label->SetLanguage(frame.Language());
  return label;
}

// A position in the body for a centre-anchored child whose centre lies at `at` (body units from the
// top-left).
Vec2 BodyPoint(const shell::PopupFrame& frame, Vec2 at) {
  return at - frame.BodySize() * 0.5f;
}

// The gold pill a count sits in (the star count, the harvest's coins).
engine::PanelStyle PillStyle(float height) {
  engine::PanelStyle s;
  s.fill = Color::Rgb(255, 240, 196);
  s.fillBottom = Color::Rgb(255, 214, 130);
  s.radius = height / 2;
  s.border = Color::White();
  s.borderWidth = 6;
  s.depth = 8;
  s.depthColor = Color::Rgb(214, 150, 60);
  s.shadowOffset = {0, 8};
  return s;
}

// A round cream plate a picture sits on.
engine::PanelStyle PlateStyle(float size, Color rim) {
  engine::PanelStyle s;
  s.fill = Color::Rgb(255, 252, 242);
  s.fillBottom = Color::Rgb(250, 234, 204);
  s.radius = size / 2;
  s.border = rim;
  s.borderWidth = 6;
  s.depth = 6;
  s.depthColor = Color::Rgb(214, 170, 110);
  s.shadowOffset = {0, 6};
  s.shadowSpread = 6;
  return s;
}

// An emoji picture (a crop, a reward); emoji keep their own colours under the label's white.
engine::Label* AddPicture(engine::Node& parent, const char* name, float size) {
  auto* picture = parent.AddChild<engine::Label>(name, "", size);
  picture->SetSize({size * 1.3f, size * 1.2f});
  return picture;
}

void FillEllipse(engine::Renderer& r, Vec2 c, float rx, float ry, const Color& color) {
  std::array<Vec2, 28> points;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(points.size());
    points[i] = {c.x + rx * std::cos(a), c.y + ry * std::sin(a)};
  }
  r.FillConvexPolygon(points, color);
}

// A woven basket filling a w x h box, in two halves: the back (shadow, handle, the dark inside) is drawn
// before what lies in the basket, the front (the woven side and the rim) after it.
constexpr float kBasketRim = 0.42f;  // the rim's height, as a share of the box

// The colours of a basket's weave: the strands, the shadowed strands and the lit ones.
struct BasketWeave {
  Color wicker, dark, light;
};
constexpr BasketWeave kHoneyWeave{Color::Rgb(205, 142, 74), Color::Rgb(150, 94, 44),
                                  Color::Rgb(236, 186, 116)};

void DrawBasketBack(engine::Renderer& r, Vec2 size, const BasketWeave& weave = kHoneyWeave) {
  const float w = size.x, h = size.y, rim = h * kBasketRim;
  FillEllipse(r, {w / 2, h * 0.97f}, w * 0.36f, h * 0.05f, Color{0, 0, 0, 0.18f});
  const Vec2 c{w / 2, rim};
  const float rx = w * 0.34f, ry = rim * 0.92f;
  constexpr int kSteps = 18;
  for (int i = 0; i < kSteps; ++i) {
    const float a0 = std::numbers::pi_v<float> * (1 + static_cast<float>(i) / kSteps);
    const float a1 = std::numbers::pi_v<float> * (1 + static_cast<float>(i + 1) / kSteps);
    const Vec2 p0{c.x + rx * std::cos(a0), c.y + ry * std::sin(a0)};
    const Vec2 p1{c.x + rx * std::cos(a1), c.y + ry * std::sin(a1)};
    r.DrawLine(p0, p1, w * 0.05f, weave.dark);
    r.DrawLine(p0 + Vec2{0, -1}, p1 + Vec2{0, -1}, w * 0.025f, weave.light);
  }
  FillEllipse(r, c, w * 0.46f, h * 0.09f, Color::Rgb(110, 66, 30));
}

void DrawBasketFront(engine::Renderer& r, Vec2 size, const BasketWeave& weave = kHoneyWeave) {
  const float w = size.x, h = size.y, rim = h * kBasketRim, bottom = h * 0.95f;
  auto left = [&](float y) { return w * (0.05f + 0.11f * (y - rim) / (bottom - rim)); };
  const std::array<Vec2, 4> side = {Vec2{left(rim), rim}, Vec2{w - left(rim), rim},
                                    Vec2{w - left(bottom), bottom}, Vec2{left(bottom), bottom}};
  r.FillConvexPolygon(side, weave.wicker);
  // The weave: bands with short upright strokes, every other band shifted by half a stroke.
  constexpr int kBands = 4;
  const float band = (bottom - rim) / kBands, step = w * 0.07f;
  for (int b = 0; b < kBands; ++b) {
    const float y0 = rim + band * static_cast<float>(b), y1 = y0 + band;
    r.DrawLine({left(y1), y1}, {w - left(y1), y1}, std::max(2.0f, h * 0.012f), weave.dark);
    const float from = left(y1) + step * (b % 2 == 0 ? 0.5f : 1.0f);
    for (float x = from; x < w - left(y1) - step * 0.4f; x += step)
      r.DrawLine({x, y0 + band * 0.22f}, {x, y1 - band * 0.22f}, step * 0.4f, weave.light);
  }
  const engine::Rect rimBar{w * 0.02f, rim - h * 0.055f, w * 0.96f, h * 0.11f};
  r.FillRoundedRect({rimBar.x, rimBar.y + 4, rimBar.w, rimBar.h}, rimBar.h / 2, weave.dark);
  r.FillRoundedRect(rimBar, rimBar.h / 2, weave.light);
  r.StrokeRoundedRect(rimBar, rimBar.h / 2, 3, weave.dark);
}

// Rays turning slowly around a soft glow, behind something won.
class Sunburst : public engine::Node {
 public:
  explicit Sunburst(std::string name, Color ray = Color::Rgb(255, 214, 90, 120))
      : Node(std::move(name)), ray_(ray) {}
  void Draw(engine::Renderer& r) override {
    const Vec2 c = Size() * 0.5f;
    const float radius = std::min(Size().x, Size().y) / 2;
    constexpr int kRays = 12;
    for (int i = 0; i < kRays; ++i) {
      const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / kRays;
      const float half = std::numbers::pi_v<float> / kRays * 0.55f;
      const std::array<Vec2, 3> ray = {c, c + Vec2{std::cos(a - half), std::sin(a - half)} * radius,
                                       c + Vec2{std::cos(a + half), std::sin(a + half)} * radius};
      r.FillConvexPolygon(ray, ray_);
    }
    r.FillRadialGradient(c, radius * 0.75f, Color::Rgb(255, 246, 200, 230), Color::Rgb(255, 246, 200, 0));
  }

 protected:
  void OnUpdate(double dt) override { SetRotation(Rotation() + static_cast<float>(dt * 18)); }

 private:
  Color ray_;
};

// The crop-complete popup's basket for one box level: a heap of stars, higher for higher levels.
class StarBasket : public engine::Node {
 public:
  StarBasket(std::string name, int level) : Node(std::move(name)), level_(level) {}
  void Draw(engine::Renderer& r) override {
    const Vec2 size = Size();
    DrawBasketBack(r, size);
    // Rows of stars from the rim up: 4, 3, 2, 1, as many as the level fills (5, 7, 9, 10 stars).
    const int stars = std::min(10, 3 + 2 * level_);
    const float radius = size.x * 0.085f, rim = size.y * kBasketRim;
    int drawn = 0;
    for (int row = 0, inRow = 4; inRow > 0 && drawn < stars; ++row, --inRow) {
      const int n = std::min(inRow, stars - drawn);
      for (int i = 0; i < n; ++i) {
        const float x =
            size.x / 2 + (static_cast<float>(i) - (static_cast<float>(n) - 1) / 2) * radius * 1.9f;
        const Vec2 at{x, rim - radius * 0.7f - static_cast<float>(row) * radius * 1.35f};
        DrawStar(r, at + Vec2{0, radius * 0.1f}, radius, Color::Rgb(176, 96, 20));
        DrawStar(r, at, radius * 0.9f, Color::Rgb(255, 200, 40));
        DrawStar(r, at - Vec2{radius * 0.06f, radius * 0.1f}, radius * 0.5f, Color::Rgb(255, 236, 130));
      }
      drawn += n;
    }
    DrawBasketFront(r, size);
  }

 private:
  int level_;
};

// Where slot i of the pick basket lies, from the basket's centre: the bottom row fills from the middle
// out, then a row above it, then the top.
Vec2 BasketSlotPosition(int slot, Vec2 basket) {
  static constexpr std::array<Vec2, kPickGameMaxPickCount + 1> kSlots = {{{0, 0},
                                                                          {-0.16f, 0},
                                                                          {0.16f, 0},
                                                                          {-0.32f, 0.01f},
                                                                          {0.32f, 0.01f},
                                                                          {0, -0.18f},
                                                                          {-0.18f, -0.15f},
                                                                          {0.18f, -0.15f},
                                                                          {0, -0.34f}}};
  // Each picture's middle a little over the rim, so that the front hides only its lower part.
  const float rim = basket.y * (kBasketRim - 0.5f - 0.08f);
  const Vec2 at = kSlots[static_cast<std::size_t>(std::clamp(slot, 0, kPickGameMaxPickCount))];
  return {at.x * basket.x, rim + at.y * basket.y};
}

// The pick basket of each box level (1 first; higher levels look like the last): larger with each level, the
// weave from pale willow through honey and red-brown to gold, a ribbon round it from level 2 on, and a star
// on the top level's bow.
struct PickBasketLook {
  Vec2 size;
  BasketWeave weave;
  Color ribbon;  // clear: no ribbon
  bool star;
};
constexpr std::array<PickBasketLook, 4> kPickBasketLooks = {{
    {{440, 228},
     {Color::Rgb(222, 184, 128), Color::Rgb(163, 124, 74), Color::Rgb(246, 222, 176)},
     Color::Clear(),
     false},
    {{500, 250}, kHoneyWeave, Color::Rgb(76, 175, 80), false},
    {{560, 258},
     {Color::Rgb(178, 100, 58), Color::Rgb(118, 58, 30), Color::Rgb(220, 150, 100)},
     Color::Rgb(229, 57, 53),
     false},
    {{620, 266},
     {Color::Rgb(232, 176, 58), Color::Rgb(168, 112, 28), Color::Rgb(255, 222, 128)},
     Color::Rgb(142, 36, 170),
     true},
}};

const PickBasketLook& PickBasketLookOf(int boxLevel) {
  const int last = static_cast<int>(kPickBasketLooks.size());
  return kPickBasketLooks[static_cast<std::size_t>(std::clamp(boxLevel, 1, last) - 1)];
}

// A ribbon round the basket's side with a bow at the front left (and a star on it for the top level).
void DrawBasketRibbon(engine::Renderer& r, Vec2 size, const PickBasketLook& look) {
  if (look.ribbon.a <= 0) return;
  const float w = size.x, h = size.y, rim = h * kBasketRim, bottom = h * 0.95f;
  const float y = rim + (bottom - rim) * 0.42f, band = h * 0.085f;
  auto left = [&](float at) { return w * (0.05f + 0.11f * (at - rim) / (bottom - rim)); };
  const Color shade{look.ribbon.r * 0.7f, look.ribbon.g * 0.7f, look.ribbon.b * 0.7f, 1};
  const float top = y - band / 2, low = y + band / 2;
  const std::array<Vec2, 4> strip = {Vec2{left(top), top}, Vec2{w - left(top), top}, Vec2{w - left(low), low},
                                     Vec2{left(low), low}};
  r.FillConvexPolygon(strip, look.ribbon);
  r.DrawLine(strip[3], strip[2], 3, shade);
  const Vec2 knot{w * 0.3f, y};
  const float loop = h * 0.1f;
  const std::array<Vec2, 3> tailLeft = {knot, knot + Vec2{-loop * 0.9f, loop * 1.6f},
                                        knot + Vec2{-loop * 0.2f, loop * 1.7f}};
  const std::array<Vec2, 3> tailRight = {knot, knot + Vec2{loop * 0.3f, loop * 1.7f},
                                         knot + Vec2{loop * 1.0f, loop * 1.5f}};
  r.FillConvexPolygon(tailLeft, shade);
  r.FillConvexPolygon(tailRight, shade);
  for (float side : {-1.0f, 1.0f}) {
    const Vec2 c = knot + Vec2{side * loop * 0.95f, -loop * 0.15f};
    FillEllipse(r, c, loop, loop * 0.62f, look.ribbon);
    FillEllipse(r, c, loop * 0.45f, loop * 0.25f, shade);
  }
  r.FillCircle(knot, loop * 0.45f, shade);
  r.FillCircle(knot, loop * 0.36f, look.ribbon);
  if (look.star) {
    DrawStar(r, knot + Vec2{0, loop * 0.06f}, loop * 0.75f, Color::Rgb(176, 96, 20));
    DrawStar(r, knot, loop * 0.68f, Color::Rgb(255, 210, 60));
  }
}

// The pick game's basket: its back under the slot pictures, its front over them. SetLevel gives it the box
// level's look, keeping its bottom edge where it is and laying the slots out again.
class PickBasket : public engine::Node {
 public:
  class Front : public engine::Node {
   public:
    explicit Front(const PickBasket& basket) : Node("BasketFront"), basket_(basket) {}
    void Draw(engine::Renderer& r) override {
      DrawBasketFront(r, Size(), basket_.Look().weave);
      DrawBasketRibbon(r, Size(), basket_.Look());
    }

   private:
    const PickBasket& basket_;
  };
  PickBasket() : Node("Basket") {}
  void Draw(engine::Renderer& r) override { DrawBasketBack(r, Size(), Look().weave); }

  const PickBasketLook& Look() const { return PickBasketLookOf(level_); }
  void SetLevel(int boxLevel) {
    level_ = boxLevel;
    const Vec2 size = Look().size;
    const float bottom = Position().y + Size().y * (1 - Pivot().y);
    SetSize(size);
    SetPosition({Position().x, bottom - size.y * (1 - Pivot().y)});
    for (int i = 0; i <= kPickGameMaxPickCount; ++i)
      if (engine::Node* slot = Find("Slot" + std::to_string(i)))
        slot->SetPosition(BasketSlotPosition(i, size));
    if (engine::Node* front = Find("BasketFront")) front->SetSize(size);
  }

 private:
  int level_ = 2;
};

// The face-down card's look.
engine::PanelStyle CardBackStyle() {
  engine::PanelStyle s;
  s.fill = Color::Rgb(139, 208, 92);
  s.fillBottom = Color::Rgb(86, 170, 58);
  s.radius = 34;
  s.border = Color::White();
  s.borderWidth = 6;
  s.depth = 12;
  s.depthColor = Color::Rgb(52, 124, 30);
  s.gloss = 0.22f;
  return s;
}

// A face-down card's decoration: an inner line and the crop on a cream plate. Returns the crop picture.
engine::Label* DecorateCardBack(engine::Node& card, Vec2 size) {
  engine::PanelStyle line;
  line.fill = Color::Clear();
  line.border = Color::Rgb(255, 255, 255, 120);
  line.borderWidth = 4;
  line.radius = 26;
  line.shadow = Color::Clear();
  line.gloss = 0;
  auto* inner = card.AddChild<engine::Panel>("Line", line);
  inner->SetSize({size.x - 30, size.y - 42});
  inner->SetPosition({0, -6});
  const float plate = std::min(size.x, size.y) * 0.62f;
  auto* disc = card.AddChild<engine::Panel>("Plate", PlateStyle(plate, Color::Rgb(255, 255, 255)));
  disc->SetSize({plate, plate});
  disc->SetPosition({0, -8});
  return AddPicture(*disc, "Crop", plate * 0.62f);
}

constexpr Vec2 kCardSize{256, 250};

}  // namespace

// One reward view of the pick game: a card face with the reward's picture, name and amount, over a
// sunburst while it is a picked one.
// A white tick, drawn in its node's box.
class TickMark : public engine::Node {
 public:
  TickMark() : Node("Tick") {}
  void Draw(engine::Renderer& r) override {
    const Vec2 s = Size();
    const Vec2 a{s.x * 0.27f, s.y * 0.52f}, b{s.x * 0.44f, s.y * 0.68f}, c{s.x * 0.74f, s.y * 0.34f};
    r.DrawLine(a, b, 8, Color::White());
    r.DrawLine(b, c, 8, Color::White());
    r.FillCircle(b, 4, Color::White());
  }
};

class UIPickGameRewardItem : public engine::Node {
 public:
  explicit UIPickGameRewardItem(std::string name) : Node(std::move(name)) {
    SetSize(kCardSize);
    goEffect = AddChild<Sunburst>("Effect");
    goEffect->SetSize({300, 300});
    engine::PanelStyle face;
    face.fill = Color::Rgb(255, 253, 245);
    face.fillBottom = Color::Rgb(255, 238, 204);
    face.radius = 34;
    face.border = Color::Rgb(255, 196, 64);
    face.borderWidth = 6;
    face.depth = 10;
    face.depthColor = Color::Rgb(214, 150, 60);
    auto* card = AddChild<engine::Panel>("Face", face);
    card->SetSize(kCardSize);
    iconReward = AddPicture(*card, "Icon", 96);
    iconReward->SetPosition({0, -42});
    txtName = card->AddChild<engine::Label>("Name", "", 30);
    txtName->SetSize({kCardSize.x - 28, 40});
    txtName->SetPosition({0, 36});
    txtName->SetColor(kNameText);
    txtName->SetShrinkToFit(true);
    txtAmount = card->AddChild<engine::Label>("Amount", "", 48);
    txtAmount->SetSize({kCardSize.x - 28, 56});
    txtAmount->SetPosition({0, 80});
    txtAmount->SetBold(true);
    txtAmount->SetColor(kAmountText);
    txtAmount->SetShrinkToFit(true);
    // A reward that was not picked is shown whole under a grey veil, not washed out.
    engine::PanelStyle veilStyle;
    veilStyle.fill = Color::Rgb(96, 96, 96, 140);
    veilStyle.radius = 34;
    veil_ = card->AddChild<engine::Panel>("Missed", veilStyle);
    veil_->SetSize(kCardSize);
    veil_->SetActive(false);
    // A picked reward whose icon flew to the collect button keeps its card, ticked.
    engine::PanelStyle tickStyle;
    tickStyle.fill = Color::Rgb(76, 175, 80);
    tickStyle.radius = 30;
    tickStyle.border = Color::Rgb(255, 255, 255);
    tickStyle.borderWidth = 5;
    tick_ = card->AddChild<engine::Panel>("Collected", tickStyle);
    tick_->SetSize({60, 60});
    tick_->SetPosition({kCardSize.x / 2 - 26, -kCardSize.y / 2 + 26});
    tick_->AddChild<TickMark>()->SetSize({60, 60});
    tick_->SetActive(false);
  }

  void SetCollected() {
    tick_->SetActive(true);
    goEffect->SetActive(false);
  }
  bool Missed() const { return veil_->ActiveSelf(); }

  void SetData(const RewardData& reward, const std::string& name, engine::TextLanguage language,
               bool picked) {
    iconReward->SetText(RewardEmoji(RewardPictureName(reward.type)));
    txtName->SetLanguage(language);
    txtName->SetText(name);
    txtAmount->SetText(RewardAmountText(reward));
    // A reward without an amount shows its name where the amount goes.
    txtName->SetPosition({0, txtAmount->Text().empty() ? 70.0f : 36.0f});
    goEffect->SetActive(picked);
    veil_->SetActive(!picked);
    tick_->SetActive(false);
    SetAlpha(1.0f);
  }
  engine::Label& Icon() { return *iconReward; }

 private:
  engine::Node* veil_ = nullptr;
  engine::Node* tick_ = nullptr;
  engine::Node* goEffect = nullptr;
  engine::Label* iconReward = nullptr;
  engine::Label* txtName = nullptr;
  engine::Label* txtAmount = nullptr;
};

std::string MoneyText(long long value) {
  const bool negative = value < 0;
  std::string digits = std::to_string(negative ? -value : value);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), ",");
  return negative ? "-" + digits : digits;
}

// ---- crop complete ----------------------------------------------------------------------------------------

PopupStarBoxCropComplete::PopupStarBoxCropComplete() {
  titleKey = "Popup_StarBox_CropComplete_Title";
  canBackButtonClose = false;
  useBackBlockClose = false;
}

void PopupStarBoxCropComplete::BuildContent(shell::PopupFrame& frame) {
  const Vec2 body = frame.BodySize();
  // The stars the box gathered, in a pill at the top.
  constexpr Vec2 kPill{320, 116};
  auto* pill = frame.Body().AddChild<engine::Panel>("StarPill", PillStyle(kPill.y));
  pill->SetSize(kPill);
  pill->SetPosition(BodyPoint(frame, {body.x / 2, 8 + kPill.y / 2}));
  auto* star = pill->AddChild<StarIcon>("StarIcon");
  star->SetSize({100, 100});
  star->SetAnchor({0, 0.5f});
  star->SetPosition({66, -2});
  txtStar = pill->AddChild<engine::Label>("Star", "", 76);
  txtStar->SetAlignment({0, 0.5f});
  txtStar->SetPosition({124, -4});
  txtStar->SetSize({kPill.x - 148, kPill.y - 24});
  txtStar->SetBold(true);
  txtStar->SetColor(kAmountText);
  txtStar->SetShrinkToFit(true);
  // One basket per box level, larger and fuller with each.
  for (int i = 0; i < 4; ++i) {
    auto* basket = frame.Body().AddChild<StarBasket>("Basket" + std::to_string(i + 1), i + 1);
    const float grow = static_cast<float>(i);
    basket->SetSize({300.0f + 30.0f * grow, 250.0f + 16.0f * grow});
    basket->SetPosition(BodyPoint(frame, {body.x / 2, 290}));
    goBaskets.push_back(basket);
  }
  txtDesc = BodyLabel(frame, "Desc", 42, body.y - 150, 150);
  txtDesc->SetWrap(true);
  btnPickCrops = frame.AddButton("UI_Common_Start", shell::ButtonTone::Primary, [this] { OnPopupClose(); });
}

void PopupStarBoxCropComplete::SetData(const SpecStarBox& box, int boxLevel, int starBoxStar) {
  txtStar->SetText(std::to_string(starBoxStar));
  txtDesc->SetText(design_data::FormatTextParam(Text("Popup_Lobby_PickGame_Desc"),
                                                std::to_string(box.GetPickCountByBoxLevel(boxLevel))));
  for (std::size_t i = 0; i < goBaskets.size(); ++i)
    goBaskets[i]->SetActive(static_cast<int>(i) == boxLevel - 1);
}

int PopupStarBoxCropComplete::ShownBasket() const {
  for (std::size_t i = 0; i < goBaskets.size(); ++i)
    if (goBaskets[i]->ActiveSelf()) return static_cast<int>(i);
  return -1;
}

// ---- pick game --------------------------------------------------------------------------------------------

PopupPickGame::PopupPickGame(MetaPopupContext& context)
    : context_(context),
      session_(MakePickGameRandom(context.seed ? context.seed() : std::random_device{}())) {
  titleKey = "Popup_PickGame_Title";
  // The rewards are granted by collecting; the game cannot be left before that.
  canBackButtonClose = false;
  useBackBlockClose = false;
}

void PopupPickGame::BuildContent(shell::PopupFrame& frame) {
  const Vec2 body = frame.BodySize();
  // The picks left in a round badge, beside the hint.
  constexpr float kBadge = 112;
  auto* badge =
      frame.Body().AddChild<engine::Panel>("PickCountBadge", PlateStyle(kBadge, Color::Rgb(255, 196, 64)));
  badge->SetSize({kBadge, kBadge});
  badge->SetPosition(BodyPoint(frame, {kBadge / 2 + 6, kBadge / 2 + 2}));
  txtPickCount = badge->AddChild<engine::Label>("PickCount", "", 64);
  txtPickCount->SetSize({kBadge - 20, kBadge - 24});
  txtPickCount->SetPosition({0, -3});
  txtPickCount->SetBold(true);
  txtPickCount->SetColor(kAmountText);
  txtPickCount->SetShrinkToFit(true);
  auto* hint = frame.Body().AddChild<engine::Label>("Desc", "", 42);
  hint->SetAlignment({0, 0});
  hint->SetPosition({kBadge + 30, 6});
  hint->SetSize({body.x - kBadge - 36, kBadge - 8});
  hint->SetWrap(true);
  hint->SetShrinkToFit(true);
  hint->SetColor(kBodyText);
  hint->SetLanguage(frame.Language());
  txtHint_ = hint;

  // Two rows of cards: the reward view under each face-down crop.
  const float cell = body.x / 3;
  for (int i = 0; i < kItemCount; ++i) {
    const Vec2 at = BodyPoint(
        frame, {cell * static_cast<float>(i % 3) + cell / 2, 252.0f + 272.0f * static_cast<float>(i / 3)});
    auto* reward = frame.Body().AddChild<UIPickGameRewardItem>("Reward" + std::to_string(i));
    reward->SetPosition(at);
    uiRewardItems.push_back(reward);
    auto* item = frame.Body().AddChild<engine::Button>("Pick" + std::to_string(i), CardBackStyle());
    item->SetSize(kCardSize);
    item->SetPosition(at);
    item->SetClickGuard(frame.Guard());
    item->SetOnClick([this, i] { TapItem(i); });
    uiPickItems.push_back(item);
    pickCrops_.push_back(DecorateCardBack(*item, kCardSize));
  }

  // The basket the picked crops drop into, at the bottom.
  // Its size and look follow the box level (SetData); until then the second level's.
  const Vec2 kBasket = PickBasketLookOf(2).size;
  auto* pickBasket = frame.Body().AddChild<PickBasket>();
  basket = pickBasket;
  basket->SetSize(kBasket);
  basket->SetPosition(BodyPoint(frame, {body.x / 2, body.y - kBasket.y / 2}));
  for (int i = 0; i <= kPickGameMaxPickCount; ++i) {
    engine::Label* slot = AddPicture(*basket, "Slot", 80);
    slot->SetName("Slot" + std::to_string(i));
    slot->SetPosition(BasketSlotPosition(i, kBasket));
    goInBasket.push_back(slot);
  }
  // The slots of the upper rows lie behind the lower ones.
  for (int i = kPickGameMaxPickCount; i >= 0; --i)
    goInBasket[static_cast<std::size_t>(i)]->SetAsLastSibling();
  basket->AddChild<PickBasket::Front>(*pickBasket)->StretchToParent();

  btnCollect =
      frame.AddButton("Popup_PickGame_Collect", shell::ButtonTone::Primary, [this] { OnClickCollect(); });
}

bool PopupPickGame::RewardShown(int i) const {
  return uiRewardItems[static_cast<std::size_t>(i)]->ActiveSelf();
}

float PopupPickGame::RewardAlpha(int i) const {
  return uiRewardItems[static_cast<std::size_t>(i)]->Alpha();
}

bool PopupPickGame::RewardMissed(int i) const {
  return uiRewardItems[static_cast<std::size_t>(i)]->Missed();
}

void PopupPickGame::SetData(const design_data::SpecPickGame& data, CropsType cropType, int pickCount,
                            int boxLevel, int boxID) {
  finished_ = false;
  btnCollect->SetInteractable(true);
  btnCollect->SetActive(false);
  const std::string crop = CropEmoji(CropsTypeName(cropType));
  for (auto* r : uiRewardItems) {
    r->SetActive(false);
    r->KillTweens();
    r->SetScale(1);
  }
  for (auto* p : uiPickItems) p->SetActive(true);
  for (auto* b : goInBasket) {
    b->SetActive(false);
    b->SetText(crop);
  }
  for (auto* c : pickCrops_) c->SetText(crop);
  basket->KillTweens();
  basket->SetScale(1);
  static_cast<PickBasket*>(basket)->SetLevel(boxLevel);
  session_.SetData(data, cropType, pickCount, boxLevel, kItemCount, boxID);
  txtPickCount->SetText(std::to_string(session_.PickCount()));
  btnCollect->SetActive(session_.CanCollect());
  RefreshHint();
  Frame().LayoutButtons();
}

void PopupPickGame::RefreshHint() {
  // With every pick made the hint points at the collect button instead of the crops.
  txtHint_->SetLanguage(Frame().Language());
  txtHint_->SetText(Text(session_.CanCollect() ? "Popup_PickGame_Collect_Desc" : "Popup_PickGame_Desc"));
}

void PopupPickGame::ShowReward(int view, const RewardData& reward, bool picked) {
  UIPickGameRewardItem* item = uiRewardItems[static_cast<std::size_t>(view)];
  item->SetData(reward, Text(RewardNameKey(reward.type)), Frame().Language(), picked);
  item->SetActive(true);
}

void PopupPickGame::FlipToReward(int view, double delay) {
  engine::Button* card = uiPickItems[static_cast<std::size_t>(view)];
  UIPickGameRewardItem* face = uiRewardItems[static_cast<std::size_t>(view)];
  if (card->GetEngine() == nullptr) return;
  constexpr double kHalfTurn = 0.14;
  // A copy of the card back narrows to its edge, then the reward face widens from it.
  auto* back = card->Parent()->AddChild<engine::Panel>("Turning", CardBackStyle());
  back->SetSize(card->Size());
  back->SetPosition(card->Position());
  AddPicture(*back, "Crop", pickCrops_[static_cast<std::size_t>(view)]->FontSize())
      ->SetText(pickCrops_[static_cast<std::size_t>(view)]->Text());
  back->ScaleTo({0, 1}, kHalfTurn, engine::Ease::InQuad).SetDelay(delay).SetUnscaled().OnComplete([back] {
    back->Destroy();
  });
  face->KillTweens();
  face->SetScale({0, 1});
  face->ScaleTo({1, 1}, kHalfTurn * 1.6, engine::Ease::OutBack).SetDelay(delay + kHalfTurn).SetUnscaled();
}

void PopupPickGame::TapItem(int item) {
  auto pick = session_.TapItem(item);
  if (!pick) return;
  engine::Button* button = uiPickItems[static_cast<std::size_t>(item)];
  button->SetActive(false);
  // A copy of the crop jumps into the basket; the slot picture shows when it lands.
  engine::Label* slot = goInBasket[static_cast<std::size_t>(pick->basketSlot)];
  if (button->GetEngine() != nullptr) {
    engine::Node& body = *basket->Parent();
    engine::Label* copy = AddPicture(body, "JumpCrop", slot->FontSize() * 1.3f);
    copy->SetText(slot->Text());
    copy->SetPosition(button->Position() + Vec2{0, -8});
    const Vec2 target = basket->Position() + slot->Position();
    const float height = std::min(std::abs(target.y - copy->Position().y), 300.0f);
    const double duration = std::min(height * 0.005, 0.7);
    copy->ScaleTo({1 / 1.3f, 1 / 1.3f}, std::max(duration, 0.2)).SetUnscaled();
    copy->JumpTo(target, height, 1, std::max(duration, 0.2), engine::Ease::InOutSine)
        .SetUnscaled()
        .OnComplete([this, copy, slot] {
          slot->SetActive(true);
          basket->ScaleTo({0.97f, 0.97f}, 0.2).SetUnscaled().OnComplete([this] {
            basket->ScaleTo({1, 1}, 0.2).SetUnscaled();
          });
          copy->Destroy();
        });
  } else {
    slot->SetActive(true);
  }
  ShowReward(item, pick->reward, true);
  FlipToReward(item, 0);
  btnCollect->SetActive(session_.CanCollect());
  Frame().LayoutButtons();
  txtPickCount->SetText(std::to_string(session_.PickCount()));
  RefreshHint();
  if (context_.playSfx) context_.playSfx(shell::E_SFX::kw_ui_click);
}

void PopupPickGame::FlyToCollect(int view) {
  UIPickGameRewardItem* item = uiRewardItems[static_cast<std::size_t>(view)];
  if (item->GetEngine() == nullptr) return;
  engine::Node& body = *item->Parent();
  const Vec2 centre = body.Size() * 0.5f;
  const Vec2 from = body.WorldToLocal(item->Icon().LocalToWorld(item->Icon().Size() * 0.5f)) - centre;
  const Vec2 to = body.WorldToLocal(btnCollect->LocalToWorld(btnCollect->Size() * 0.5f)) - centre;
  engine::Label* flying = AddPicture(body, "Obtain", item->Icon().FontSize());
  flying->SetText(item->Icon().Text());
  flying->SetPosition(from);
  flying->ScaleTo({0.6f, 0.6f}, 0.5, engine::Ease::InQuad).SetUnscaled();
  flying->MoveTo(to, 0.5, engine::Ease::InQuad).SetUnscaled().OnComplete([this, flying] {
    flying->Destroy();
    btnCollect->KillTweens();
    btnCollect->SetScale(1.08f);
    btnCollect->ScaleTo({1, 1}, 0.15).SetUnscaled();
  });
}

void PopupPickGame::OnClickCollect() {
  if (!session_.CanCollect()) return;
  btnCollect->SetInteractable(false);
  double turn = 0;
  for (const auto& reveal : session_.Collect()) {
    uiPickItems[static_cast<std::size_t>(reveal.viewIndex)]->SetActive(false);
    ShowReward(reveal.viewIndex, reveal.reward, false);
    FlipToReward(reveal.viewIndex, turn);
    turn += 0.08;
  }
  // The picked rewards fly to the collect button one after another, then the popup closes.
  const auto& picked = session_.PickedViews();
  engine::Scheduler& scheduler = Manager().Services().scheduler;
  double at = 0;
  for (std::size_t i = 0; i < picked.size(); ++i) {
    const int view = picked[i];
    UIPickGameRewardItem* item = uiRewardItems[static_cast<std::size_t>(view)];
    if (i > 0) at += 0.3;
    if (item->GetEngine() != nullptr)
      scheduler.After(
          at,
          [this, item, view] {
            FlyToCollect(view);
            item->SetCollected();
          },
          OpeningLifetime(), engine::TimeKind::Unscaled);
  }
  scheduler.After(
      at + 0.5 + 0.7, [this] { Finish(); }, OpeningLifetime(), engine::TimeKind::Unscaled);
}

void PopupPickGame::Finish() {
  if (finished_) return;
  finished_ = true;
  const std::vector<RewardData> rewards = session_.Results();
  const int historyID = session_.HistoryID();
  // Closing first runs the star box's next step (the new-crop popup); the reward popup then opens above it.
  OnPopupClose();
  GrantPickGameRewards(context_.player, context_.server, historyID, rewards);
}

// ---- new crop ---------------------------------------------------------------------------------------------

PopupNewCrop::PopupNewCrop(MetaPopupContext& context) : context_(context) {
  titleKey = "Popup_NewCrop_Title";
}

void PopupNewCrop::BuildContent(shell::PopupFrame& frame) {
  const Vec2 body = frame.BodySize();
  // The crop large in the middle of a sunburst, its name under it, then the text.
  constexpr float kBurst = 330;
  const Vec2 centre = BodyPoint(frame, {body.x / 2, kBurst / 2 + 4});
  auto* burst = frame.Body().AddChild<Sunburst>("Burst");
  burst->SetSize({kBurst, kBurst});
  burst->SetPosition(centre);
  iconCrop = AddPicture(frame.Body(), "Crop", 180);
  iconCrop->SetPosition(centre);
  txtCropName = BodyLabel(frame, "CropName", 60, kBurst + 4, 84);
  txtCropName->SetBold(true);
  txtCropName->SetColor(kHeadingText);
  const float descTop = kBurst + 96;
  txtDesc = BodyLabel(frame, "Desc", 40, descTop, body.y - descTop);
  txtDesc->SetWrap(true);
  frame.AddButton("UI_Common_OK", shell::ButtonTone::Primary, [this] { OnPopupClose(); });
}

void PopupNewCrop::SetCrop(CropsType type) {
  crop_ = type;
  iconCrop->SetText(CropEmoji(CropsTypeName(type)));
  const std::string name = Text(CropsTypeName(type));
  txtCropName->SetLanguage(Frame().Language());
  txtCropName->SetText(name);
  txtDesc->SetLanguage(Frame().Language());
  txtDesc->SetText(design_data::FormatTextParam(Text("Popup_Lobby_PickGame_Result_Desc"), name));
  if (type == CropsType::Pumpkin && context_.player.GetMaxStage() <= 12)
    context_.analytics.FunnelClearPumpkinFarm();
}

void PopupNewCrop::OnPopupShow() {
  FramedPopup::OnPopupShow();
  if (context_.playSfx) context_.playSfx(shell::E_SFX::kw_lobby_harvest_new_crop_popup);
  // The crop pops in once the dialog is up.
  if (iconCrop->GetEngine() != nullptr) {
    iconCrop->KillTweens();
    iconCrop->SetScale(0.3f);
    iconCrop->ScaleTo({1, 1}, 0.45, engine::Ease::OutBack).SetDelay(0.15).SetUnscaled();
  }
}

void PopupNewCrop::OnPopupClose() {
  context_.farms.Farms().HarvestTimeReachImmedate();
  FramedPopup::OnPopupClose();
}

// ---- harvest ----------------------------------------------------------------------------------------------

namespace {
constexpr float kHarvestCrop = 190;  // the plate of one harvested crop
constexpr float kHarvestGap = 24;    // between two plates
constexpr float kHarvestRowY = 245;  // the row's middle, from the body's top
}  // namespace

PopupInHarvest::PopupInHarvest(MetaPopupContext& context) : context_(context) {
  titleKey = "Popup_InHarvest_Title";
  showCloseButton = true;
}

void PopupInHarvest::BuildContent(shell::PopupFrame& frame) {
  const Vec2 body = frame.BodySize();
  txtDesc = BodyLabel(frame, "Desc", 44, 4, 110);
  txtDesc->SetWrap(true);
  frame.BindText(*txtDesc, "Popup_InHarvest_Desc");
  // The harvested crops, each on a plate; OnPopupOpen shows the owned ones in a centred row.
  for (int t = 0; t < kCropsTypeCount; ++t) {
    const CropsType type = CropsTypeFromInt(t);
    auto* plate = frame.Body().AddChild<engine::Panel>("Crop" + std::string(CropsTypeName(type)),
                                                       PlateStyle(kHarvestCrop, Color::Rgb(124, 179, 66)));
    plate->SetSize({kHarvestCrop, kHarvestCrop});
    AddPicture(*plate, "Icon", kHarvestCrop * 0.6f)->SetText(CropEmoji(CropsTypeName(type)));
    dicIconCrops.push_back(plate);
  }
  // The total coins beside a coin, in a pill under the crops.
  constexpr Vec2 kPill{460, 132};
  auto* pill = frame.Body().AddChild<engine::Panel>("CoinPill", PillStyle(kPill.y));
  pill->SetSize(kPill);
  pill->SetPosition(BodyPoint(frame, {body.x / 2, std::min(body.y - kPill.y / 2 - 8, 450.0f)}));
  auto* coin = pill->AddChild<CoinIcon>("CoinIcon");
  coin->SetSize({96, 96});
  coin->SetAnchor({0, 0.5f});
  coin->SetPosition({74, -4});
  txtRewardCoin = pill->AddChild<engine::Label>("RewardCoin", "", 76);
  txtRewardCoin->SetAlignment({0, 0.5f});
  txtRewardCoin->SetPosition({136, -4});
  txtRewardCoin->SetSize({kPill.x - 160, kPill.y - 24});
  txtRewardCoin->SetBold(true);
  txtRewardCoin->SetColor(kAmountText);
  txtRewardCoin->SetShrinkToFit(true);
  btnCollect =
      frame.AddButton("Popup_InHarvest_Collect", shell::ButtonTone::Primary, [this] { OnClickCollect(); });
  adHarvestBtn = frame.AddButton("Popup_Lobby_HarvestBonus_Reward_Per", shell::ButtonTone::Secondary,
                                 [this] { OnClickAdHarvest(); });
  // The harvest tutorial's finger points at the collect button, over everything else of the frame.
  goTutorialFinger = frame.AddChild<TutorialFinger>();
  goTutorialFinger->SetActive(false);
}

void PopupInHarvest::LayoutCrops() {
  std::vector<engine::Node*> shown;
  for (auto* plate : dicIconCrops)
    if (plate->ActiveSelf()) shown.push_back(plate);
  if (shown.empty()) return;
  const float width = Frame().BodySize().x;
  const float n = static_cast<float>(shown.size());
  // Full-size plates while they fit, else smaller ones filling the width.
  const float pitch = std::min(kHarvestCrop + kHarvestGap, width / n);
  const float scale = std::min(1.0f, (pitch - kHarvestGap * 0.5f) / kHarvestCrop);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    shown[i]->SetScale(scale);
    const float x = width / 2 + (static_cast<float>(i) - (n - 1) / 2) * pitch;
    shown[i]->SetPosition(BodyPoint(Frame(), {x, kHarvestRowY}));
  }
}

void PopupInHarvest::OnPopupOpen() {
  collected_ = false;
  const bool tutorial = context_.tutorials && context_.tutorials->CurrentTutorialType() ==
                                                  LobbyTutorialType::TUTORIAL_CLICK_HARVEST_BUTTON;
  if (Frame().CloseButton()) Frame().CloseButton()->SetActive(!tutorial);
  canBackButtonClose = !tutorial;
  useBackBlockClose = !tutorial;
  FarmDataManager& farms = context_.farms.Farms();
  const int level = context_.player.GetMaxStage();
  for (auto* icon : dicIconCrops) icon->SetActive(false);
  for (CropsType t : farms.GetCropsTypeByLevel(level))
    dicIconCrops[static_cast<std::size_t>(t)]->SetActive(true);
  LayoutCrops();
  txtRewardCoin->SetText(MoneyText(farms.GetRewardCoinTotalAmountByLevel(level)));
  const bool offer = farms.IsAdHarvestOffered() && context_.ad.IsAvailable();
  adHarvestBtn->SetActive(offer);
  // Kept with the label's key, so that the texts' refill when the popup shows keeps the percentage.
  if (offer && adHarvestBtn->GetLabel()) {
    adHarvestBtn->GetLabel()->SetFontSize(40);
    Frame().SetTextParam(*adHarvestBtn->GetLabel(), std::to_string(farms.AdHarvestCostPer()));
  }
  Frame().LayoutButtons();
  goTutorialFinger->SetActive(tutorial);
  if (tutorial) {
    // The tip on the button's lower right, the hand hanging below it.
    const Vec2 button = btnCollect->Size();
    const Vec2 tip = Frame().WorldToLocal(btnCollect->LocalToWorld({button.x * 0.72f, button.y * 0.7f}));
    goTutorialFinger->SetPosition(tip);
    goTutorialFinger->SetRotation(-18);
    goTutorialFinger->SetAsLastSibling();
    if (goTutorialFinger->GetEngine() != nullptr)
      static_cast<TutorialFinger*>(goTutorialFinger)->StartPulse();
  }
}

std::vector<CropsType> PopupInHarvest::ShownCrops() const {
  std::vector<CropsType> out;
  for (std::size_t t = 0; t < dicIconCrops.size(); ++t)
    if (dicIconCrops[t]->ActiveSelf()) out.push_back(CropsTypeFromInt(static_cast<int>(t)));
  return out;
}

void PopupInHarvest::OnClickCollect() {
  if (collected_) return;
  collected_ = true;
  context_.farms.Collect();
  OnPopupClose();
}

void PopupInHarvest::OnClickAdHarvest() {
  if (collected_) return;
  context_.ad.Show([this, life = OpeningLifetime()] {
    if (!life.Alive() || collected_) return;
    collected_ = true;
    context_.farms.CollectWithAdBonus();
    OnPopupClose();
  });
}

void RegisterMetaPopups(shell::PopupManager& popups, MetaPopupContext& context) {
  using shell::E_Popup;
  popups.SetTemplate(E_Popup::PopupStarBoxCropComplete,
                     {[] { return std::make_unique<PopupStarBoxCropComplete>(); }, {900, 1000}});
  popups.SetTemplate(E_Popup::PopupPickGame,
                     {[&context] { return std::make_unique<PopupPickGame>(context); }, {1000, 1300}});
  popups.SetTemplate(E_Popup::PopupNewCrop,
                     {[&context] { return std::make_unique<PopupNewCrop>(context); }, {900, 1000}});
  popups.SetTemplate(E_Popup::PopupInHarvest,
                     {[&context] { return std::make_unique<PopupInHarvest>(context); }, {900, 1000}});
}

}  // namespace croptangle::lobby
