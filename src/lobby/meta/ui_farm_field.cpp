// Crops, farm fields and the harvest button.
#include "lobby/meta/ui_farm_field.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "design_data/localizing_string_manager.h"
#include "engine/engine.h"
#include "engine/renderer.h"
#include "lobby/lobby_art.h"
#include "lobby/meta/crops_type.h"
#include "lobby/meta/meta_messages.h"

namespace croptangle::lobby {

using engine::Color;
using engine::Vec2;

namespace {

Color FruitColor(CropsType type) {
  switch (type) {
    case CropsType::Carrot:
      return Color::Rgb(245, 124, 0);
    case CropsType::Pumpkin:
      return Color::Rgb(239, 108, 0);
    case CropsType::Corn:
      return Color::Rgb(253, 216, 53);
    case CropsType::Apple:
      return Color::Rgb(211, 47, 47);
    case CropsType::Tomato:
      return Color::Rgb(229, 57, 53);
    case CropsType::Cabbage:
      return Color::Rgb(139, 195, 74);
    case CropsType::None:
      break;
  }
  return Color::Rgb(158, 158, 158);
}

std::mt19937& CropRandom() {
  static std::mt19937 random(20250601u);
  return random;
}

}  // namespace

// ---- crop -------------------------------------------------------------------------------------------------

Crop::Crop(CropsType type) : Node("Crop"), _cropType(type) {
  SetSize({90, 110});
  ripe_ = AddRipeCropPicture(*this, type);
}

void Crop::SetData(CropsType type, int phase) {
  _cropType = type;
  _growLevel = std::clamp(phase, 1, kCropMaxCrowPhase);
  ripe_->SetText(CropEmoji(CropsTypeName(type)));
  PlayGrow();
}

void Crop::Grow(int phase) {
  if (_isDuringHarvest) return;
  _growLevel = std::clamp(phase, 1, kCropMaxCrowPhase);
  PlayGrow();
}

void Crop::PlayGrow() {
  ripe_->SetActive(_growLevel >= kCropMaxCrowPhase);
  if (GetEngine() == nullptr) return;
  KillTweens();
  SetScale(0.4f);
  ScaleTo({1, 1}, 0.45, engine::Ease::OutBack);
}

void Crop::Harvest(bool outOfView, std::function<void()> onIcons) {
  if (outOfView || GetEngine() == nullptr) {
    _growLevel = 1;
    PlayGrow();
    return;
  }
  _isDuringHarvest = true;
  const double delay = std::uniform_real_distribution<double>(0.0, 0.8)(CropRandom());
  After(delay, [this, onIcons = std::move(onIcons)] {
    const Vec2 rest = Position();
    JumpTo(rest, 40, 1, 0.4).OnComplete([this, onIcons] {
      if (onIcons) onIcons();
      SetAlpha(0.45f);  // the picked plant, until it sprouts again
      After(kHarvestCropTweenSeconds, [this] {
        _isDuringHarvest = false;
        SetAlpha(1);
        _growLevel = 1;
        PlayGrow();
      });
    });
  });
}

void Crop::OnUpdate(double dt) {
  swayTime_ += dt;
  // The sway moves in steps of half a degree (under half a pixel at the plant's top): most frames of an
  // idle farm then show the same picture as the one before and are not drawn again.
  constexpr double kSwayStep = 0.5;
  const double sway = 4 * std::sin(swayTime_ * 2.1 + Position().x * 0.05);
  if (!_isDuringHarvest) SetRotation(static_cast<float>(std::round(sway / kSwayStep) * kSwayStep));
}

void Crop::Draw(engine::Renderer& r) {
  DrawCropPlant(r, LocalRect(), _cropType, _growLevel);
}

void DrawCropPlant(engine::Renderer& r, engine::Rect box, CropsType type, int phase) {
  // Drawn in units of a 90 x 110 plant, scaled to fit the box.
  const float k = std::min(box.w / 90.0f, box.h / 110.0f);
  const Vec2 base{box.x + box.w / 2, box.y + box.h / 2 + 47 * k};
  const Color leaf = Color::Rgb(67, 160, 71), leafDark = Color::Rgb(46, 125, 50);
  const int level = std::clamp(phase, 1, kCropMaxCrowPhase);
  const float grow = static_cast<float>(level);
  r.FillCircle(base, 12 * k, Color::Rgb(121, 85, 72));  // the mound
  r.DrawLine(base, base - Vec2{0, (18 + 12 * grow) * k}, 6 * k, leafDark);
  // Leaves: one pair per phase, higher pairs smaller.
  for (int i = 0; i < level; ++i) {
    const float y = base.y - (14 + 14 * static_cast<float>(i)) * k;
    const float w = (12 + 6 * (grow - static_cast<float>(i))) * k;
    r.FillCircle({base.x - w, y}, (9 + 2 * grow) * k, leaf);
    r.FillCircle({base.x + w, y - 4 * k}, (9 + 2 * grow) * k, leaf);
  }
  // A small fruit shows at phase 2; the ripe crop is its picture (AddRipeCropPicture).
  if (level == 2) {
    const float radius = 11.0f * k;
    const Vec2 at = base - Vec2{0, (30 + 14 * grow) * k};
    r.FillCircle(at, radius, FruitColor(type));
    r.FillCircle(at - Vec2{radius * 0.35f, radius * 0.35f}, radius * 0.3f, Color{1, 1, 1, 0.35f});
  }
}

// ---- harvest icon -----------------------------------------------------------------------------------------

engine::Label* AddRipeCropPicture(engine::Node& plant, CropsType type) {
  // Where the fruit grows on a plant of the node's box, as large as the leaves around it.
  const engine::Vec2 box = plant.Size();
  const float k = std::min(box.x / 90.0f, box.y / 110.0f);
  auto* picture = plant.AddChild<engine::Label>("RipeCrop", CropEmoji(CropsTypeName(type)), 50 * k);
  picture->SetSize({70 * k, 64 * k});
  picture->SetPosition({0, -22 * k});
  return picture;
}

HarvestCropIcon::HarvestCropIcon(CropsType type) : Node("HarvestCropIcon"), type_(type) {
  SetSize({kSize, kSize});
  ripe_ = AddRipeCropPicture(*this, type);
}

void HarvestCropIcon::SetType(CropsType type) {
  type_ = type;
  ripe_->SetText(CropEmoji(CropsTypeName(type)));
}

void HarvestCropIcon::Draw(engine::Renderer& r) {
  DrawCropPlant(r, LocalRect(), type_, kCropMaxCrowPhase);
}

// ---- field ------------------------------------------------------------------------------------------------

UIFarmField::UIFarmField(FarmManager& farms, int fieldID, Vec2 coinTarget)
    : Node("FarmField" + std::to_string(fieldID)),
      farms_(farms),
      model_(farms.Farms(), fieldID),
      coinTarget_(coinTarget) {
  SetSize({300, 150});
  SetRaycastTarget(true);
  for (int i = 0; i < kCropsPerField; ++i) {
    auto* crop = AddChild<Crop>(model_.Crop());
    crop->SetAnchor({0, 0});
    crop->SetPosition({60 + 90.0f * static_cast<float>(i), 70});
    crops_.push_back(crop);
  }
  // What a locked field shows: the padlock and, on a plank under it, the level that opens it.
  lock_ = AddChild<LockIcon>("Lock");
  lock_->SetAnchor({0, 0});
  lock_->SetSize({58, 66});
  lock_->SetPosition({Size().x / 2, Size().y / 2 - 20});
  const engine::Rect plank = LockPlankRect();
  lockCaption_ = AddChild<engine::Label>("LockLevel", "", 30);
  lockCaption_->SetAnchor({0, 0});
  lockCaption_->SetPivot({0, 0});
  lockCaption_->SetPosition({plank.x + 8, plank.y + 2});
  lockCaption_->SetSize({plank.w - 16, plank.h - 4});
  lockCaption_->SetBold(true);
  lockCaption_->SetOutline(3, Color::Rgb(78, 46, 22));
  lockCaption_->SetShrinkToFit(true);
}

void UIFarmField::OnCreated() {
  farms_.AddUIFarmFiled(model_.UnlockLevel(), *this);
  for (Crop* crop : crops_) crop->SetData(model_.Crop(), model_.GrowLevel());
  _isOpen = model_.IsOpen();
  for (Crop* crop : crops_) crop->SetActive(_isOpen);
  lock_->SetActive(!_isOpen);
  lockCaption_->SetActive(!_isOpen);
  SetRaycastTarget(_isOpen);
}

void UIFarmField::OnDestroyed() {
  farms_.RemoveUIFarmField(*this);
}

void UIFarmField::OnGrow(int phase) {
  for (Crop* crop : crops_) crop->Grow(phase);
}

int UIFarmField::OnHarvest() {
  const bool out = IsOutOfView();
  int icons = 0;
  for (Crop* crop : crops_) {
    if (!crop->ActiveSelf()) continue;
    if (!out) ++icons;
    crop->Harvest(out, [this, crop] { FlyIcon(crop->LocalToWorld(crop->Size() * 0.5f)); });
  }
  return icons;
}

bool UIFarmField::IsOutOfView() const {
  return isInViewport ? !isInViewport(LocalToWorld(Size() * 0.5f)) : false;
}

void UIFarmField::FlyIcon(Vec2 worldStart) {
  engine::Engine* engine = GetEngine();
  engine::MessageBus* bus = &farms_.Bus();
  if (engine == nullptr) {
    bus->Publish(HarvestCropArriveAtTopMessage{});  // nothing to draw on: the icon arrives at once
    return;
  }
  // The icon flies above the map, on the base canvas, and is gone when it arrives.
  auto* icon = engine->Root().AddChild<Crop>(model_.Crop());
  icon->SetData(model_.Crop(), kCropMaxCrowPhase);
  icon->SetAnchor({0, 0});
  icon->SetPosition(worldStart);
  const Vec2 target = coinTarget ? coinTarget() : coinTarget_;
  const Vec2 mid{worldStart.x + std::uniform_real_distribution<float>(-80, 80)(CropRandom()), target.y + 300};
  // It swells on the way up and settles back before it lands.
  icon->ScaleTo({1.5f, 1.5f}, kHarvestCropTweenSeconds * 0.5).OnComplete([icon] {
    icon->ScaleTo({1, 1}, kHarvestCropTweenSeconds * 0.4);
  });
  icon->CurveTo(mid, target, kHarvestCropTweenSeconds, engine::Ease::OutSine)
      .OnComplete([icon, bus, farms = farms_.Life()] {
        icon->Destroy();
        // The arrival counts even when the field left with an area switch meanwhile; only a farm manager
        // (and its bus) that ended while the icon flew hears nothing.
        if (farms.Alive()) bus->Publish(HarvestCropArriveAtTopMessage{});
      });
}

void UIFarmField::SetLockCaption(std::string text, engine::TextLanguage language) {
  lockCaption_->SetText(std::move(text));
  lockCaption_->SetLanguage(language);
}

void UIFarmField::Draw(engine::Renderer& r) {
  if (_isOpen)
    DrawTilled(r);
  else
    DrawLocked(r);
}

void UIFarmField::DrawTilled(engine::Renderer& r) const {
  const engine::Rect rect = LocalRect();
  r.FillRoundedRect(rect, 40, Color::Rgb(141, 110, 99));
  r.StrokeRoundedRect(rect, 40, 6, Color::Rgb(93, 64, 55));
  for (int i = 0; i < 3; ++i) {
    const float y = 40 + 35 * static_cast<float>(i);
    r.DrawLine({24, y}, {rect.w - 24, y}, 4, Color::Rgb(109, 76, 65));
  }
}

void UIFarmField::DrawLocked(engine::Renderer& r) const {
  const float w = Size().x, h = Size().y;
  const Color wood = Color::Rgb(188, 134, 82), woodDark = Color::Rgb(121, 80, 46);
  const Color soil = Color::Rgb(190, 150, 106), soilDark = Color::Rgb(158, 118, 80);
  constexpr float kInset = 16;
  // The untilled plot: dry, lumpy soil with a few tufts of grass.
  const engine::Rect plot{kInset, kInset + 6, w - 2 * kInset, h - 2 * kInset - 6};
  r.FillRoundedRect({plot.x, plot.y + 6, plot.w, plot.h}, 26, Color{0, 0, 0, 0.18f});
  r.FillRoundedRectGradient(plot, 26, soil, soilDark);
  std::uint32_t seed = 2166136261u ^ static_cast<std::uint32_t>(model_.FieldID()) * 16777619u;
  auto next = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < 9; ++i) {
    const engine::Vec2 at{next(plot.x + 18, plot.Right() - 18), next(plot.y + 14, plot.Bottom() - 14)};
    const float radius = next(4, 9);
    r.FillCircle(at + engine::Vec2{0, 2}, radius, Color::Rgb(135, 98, 66));
    r.FillCircle(at, radius, Color::Rgb(204, 168, 124));
  }
  for (int i = 0; i < 4; ++i) {
    const engine::Vec2 at{next(plot.x + 20, plot.Right() - 20), next(plot.y + 20, plot.Bottom() - 12)};
    for (float lean : {-5.0f, 0.0f, 5.0f})
      r.DrawLine(at, at + engine::Vec2{lean, -12}, 3, Color::Rgb(104, 159, 56));
  }
  // The fence around it: posts at the corners and along the long sides, two rails between them.
  auto rails = [&](engine::Vec2 a, engine::Vec2 b) {
    for (float dy : {-14.0f, 0.0f}) {
      r.DrawLine(a + engine::Vec2{0, dy + 2}, b + engine::Vec2{0, dy + 2}, 7, woodDark);
      r.DrawLine(a + engine::Vec2{0, dy}, b + engine::Vec2{0, dy}, 6, wood);
    }
  };
  auto post = [&](float x, float y) {
    r.FillRoundedRect({x - 7, y - 30, 14, 36}, 4, woodDark);
    r.FillRoundedRect({x - 5, y - 29, 10, 32}, 3, wood);
  };
  const float top = kInset + 8, bottom = h - 6;
  rails({kInset, top}, {w - kInset, top});
  r.DrawLine({kInset, top}, {kInset, bottom}, 6, woodDark);
  r.DrawLine({w - kInset, top}, {w - kInset, bottom}, 6, woodDark);
  rails({kInset, bottom}, {w - kInset, bottom});
  const int posts = 5;
  for (int i = 0; i < posts; ++i) {
    const float x = kInset + (w - 2 * kInset) * static_cast<float>(i) / static_cast<float>(posts - 1);
    post(x, top);
    post(x, bottom);
  }
  // The sign plank under the padlock, for the unlock level.
  const engine::Rect plank = LockPlankRect();
  r.FillRoundedRect({plank.x, plank.y + 4, plank.w, plank.h}, 10, woodDark);
  r.FillRoundedRect(plank, 10, Color::Rgb(141, 96, 58));
  r.StrokeRoundedRect(plank, 10, 3, Color::Rgb(93, 60, 34));
}

engine::Rect UIFarmField::LockPlankRect() const {
  return {Size().x / 2 - 110, Size().y / 2 + 6, 220, 44};
}

void UIFarmField::OnClick(const engine::PointerEvent&) {
  if (_isOpen && model_.CanHarvest() && farms_.Farms().IsHarvestReady() &&
      farms_.Farms().Player().GetNextLevel() > 5 && onReadyTap)
    onReadyTap();
}

// ---- harvest button ---------------------------------------------------------------------------------------

UIFarmHarvestButton::UIFarmHarvestButton(FarmManager& farms, const shell::PopupManager* texts)
    : Node("UIFarmHarvestButton"), farms_(farms), texts_(texts) {
  SetSize({300, 140});
  goDisable = AddChild<engine::Panel>("Disable");
  goDisable->StretchToParent();
  // Dark enough for its white text (contrast above 4.5:1).
  goDisable->Style().fill = Color::Rgb(97, 97, 97);
  // While no harvest is ready a tap still answers: a toast with the time left or when harvests open.
  engine::PanelStyle invisible;
  invisible.fill = Color::Clear();
  invisible.fillBottom = Color::Clear();
  invisible.border = Color::Clear();
  invisible.borderWidth = 0;
  invisible.shadow = Color::Clear();
  invisible.gloss = 0;
  invisible.depth = 0;
  btnWait = AddChild<engine::Button>("Wait", invisible);
  btnWait->StretchToParent();
  btnWait->SetOnClick([this] {
    if (!_canHarvest && onWaitClick) onWaitClick(WaitMessage());
  });
  // The countdown and the locked texts ("Harvest from Lv.5") wrap inside the button and shrink when two
  // lines are still too wide.
  txtTime = AddChild<engine::Label>("Time", "", 44);
  txtTime->SetAnchor({0.5f, 0.5f});
  txtTime->SetPivot({0.5f, 0.5f});
  txtTime->SetSize({Size().x - 2 * kTextPadding, Size().y - 2 * kTextPadding});
  txtTime->SetWrap(true);
  txtTime->SetShrinkToFit(true);
  btnHarvest = AddChild<engine::Button>("Harvest");
  btnHarvest->StretchToParent();
  btnHarvest->Style().fill = Color::Rgb(102, 187, 106);
  btnHarvest->SetLabel(Text("UI_Lobby_Harvest"), 48);
  btnHarvest->SetOnClick([this] {
    if (_canHarvest && onHarvestClick) onHarvestClick();
  });
  tutorialFinger = AddChild<TutorialFinger>();
  tutorialFinger->SetActive(false);
}

std::string UIFarmHarvestButton::WaitMessage() const {
  if (mode_ == Mode::Counting)
    return design_data::FormatTextParam(Text("Toast_Harvest_Time_Left"), FormatRemainTime(farms_.Farms().SecondsUntilHarvest()));
  return txtTime->Text();
}

void UIFarmHarvestButton::PointTutorialFinger(Vec2 tip, float rotation) {
  tutorialFinger->SetPosition(tip);
  tutorialFinger->SetRotation(rotation);
  tutorialFinger->SetActive(true);
  tutorialFinger->SetAsLastSibling();
  tutorialFinger->StartPulse();
}

std::string UIFarmHarvestButton::Text(std::string_view key) const {
  return texts_ ? texts_->Text(key) : std::string(key);
}

void UIFarmHarvestButton::OnCreated() {
  tutorialFinger->SetActive(false);
  farms_.AddTickListener([this] { Tick(); }, Owner());
  // A collected harvest disables the button at once, not only on the next tick.
  farms_.Bus().Subscribe<HarvestStartMessage>(
      [this](const HarvestStartMessage&) {
        _canHarvest = false;
        btnHarvest->SetActive(false);
        btnWait->SetActive(true);
      },
      Owner());
  Tick();
}

void UIFarmHarvestButton::Tick() {
  FarmDataManager& farms = farms_.Farms();
  _hasFarm = farms.HasMyFarmLeastOne();
  auto showLocked = [this](std::string text, Mode mode) {
    txtTime->SetText(std::move(text));
    txtTime->SetActive(true);
    btnHarvest->SetActive(false);
    btnWait->SetActive(true);
    goDisable->SetActive(true);
    _canHarvest = false;
    mode_ = mode;
  };
  // A farm owned during a run that started without one (its last level just cleared, its new-crop popup
  // still to come) has no harvest date yet: the button keeps saying where harvests open.
  if (!_hasFarm || !farms.HasHarvestDate()) {
    showLocked(design_data::FormatTextParam(Text("Button_Lobby_Next_Harvest_Unlock"), "5"), Mode::NoFarm);
    return;
  }
  if (farms.HarvestedAtLastLevel()) {
    showLocked(Text("UI_Common_Next"), Mode::Next);
    return;
  }
  btnHarvest->SetInteractable(true);
  const std::int64_t left = farms.SecondsUntilHarvest();
  txtTime->SetText(FormatRemainTime(left));
  _canHarvest = left <= 0;
  txtTime->SetActive(!_canHarvest);
  goDisable->SetActive(!_canHarvest);
  btnHarvest->SetActive(_canHarvest);
  btnWait->SetActive(!_canHarvest);
  mode_ = _canHarvest ? Mode::Ready : Mode::Counting;
}

}  // namespace croptangle::lobby
