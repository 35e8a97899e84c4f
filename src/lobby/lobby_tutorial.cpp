// The lobby tutorial manager, the tutorial blocker and finger, and the harvest-button and level-5 commands.
#include "lobby/lobby_tutorial.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "design_data/text_key.h"
#include "engine/base/logging.h"
#include "engine/engine.h"
#include "engine/renderer.h"
#include "lobby/level_ball.h"
#include "lobby/meta/ui_farm_field.h"
#include "lobby/world_map.h"
#include "shell/services/popup_frame.h"

namespace croptangle::lobby {

using engine::Color;
using engine::Vec2;

std::string LobbyTutorialKey(LobbyTutorialType kind) {
  switch (kind) {
    case LobbyTutorialType::NONE:
      return {};
    case LobbyTutorialType::TUTORIAL_QUICK_LEVEL1_START:
      return "TUTORIAL_QUICK_LEVEL1_START";
    case LobbyTutorialType::TUTORIAL_CLICK_HARVEST_BUTTON:
      return "TUTORIAL_CLICK_HARVEST_BUTTON";
    case LobbyTutorialType::TUTORIAL_CLICK_LEVEL_5:
      return "TUTORIAL_CLICK_LEVEL_5";
  }
  return {};
}

// ---- finger and blocker -----------------------------------------------------------------------------------

TutorialFinger::TutorialFinger() : Node("TutorialFinger") {
  SetAnchor({0, 0});
  SetPivot({0, 0});
}

void TutorialFinger::StartPulse() {
  KillTweens();
  SetScale(1);
  ScaleTo({0.86f, 0.86f}, 0.45, engine::Ease::InOutQuad).SetLoops(-1, engine::LoopType::Yoyo);
}

void TutorialFinger::Draw(engine::Renderer& r) {
  const Color skin = Color::Rgb(255, 224, 189), line = Color::Rgb(120, 72, 40);
  // Forefinger from the tip down, then the fist below it.
  r.FillRoundedRect({-16, 0, 32, 86}, 16, line);
  r.FillRoundedRect({-12, 4, 24, 80}, 12, skin);
  r.FillRoundedRect({-30, 62, 78, 74}, 26, line);
  r.FillRoundedRect({-26, 66, 70, 66}, 22, skin);
  r.FillRoundedRect({-12, 4, 24, 70}, 12, skin);  // the finger over the fist's outline
  r.FillRoundedRect({-20, 136, 60, 26}, 8, Color::Rgb(66, 165, 245));
}

TutorialBlocker::TutorialBlocker() : Canvas("TutorialBlocker", 0) {
  SetAnchor({0, 0});
  SetPivot({0, 0});
  SetRaycastTarget(true);
  finger_ = AddChild<TutorialFinger>();
}

void TutorialBlocker::SetTarget(Vec2 localPosition, float rotation) {
  finger_->SetPosition(localPosition);
  finger_->SetRotation(rotation);
  finger_->SetActive(true);
  finger_->SetAsLastSibling();
  finger_->StartPulse();
}

void TutorialBlocker::DestroyCanvas() {
  canvasOn_ = false;
}

void TutorialBlocker::HideFinger() {
  finger_->SetActive(false);
}

void TutorialBlocker::SetMessage(const std::string& text, engine::TextLanguage language, Vec2 worldCentre) {
  constexpr Vec2 kSize{900, 210};
  if (message_ == nullptr) {
    messageText_ = shell::AddTutorialMessage(*this, "TutorialMessage", kSize);
    message_ = messageText_->Parent();
  }
  messageText_->SetLanguage(language);
  messageText_->SetText(text);
  const float half = kSize.x / 2 + 30;
  const Vec2 centre{std::clamp(worldCentre.x, half, WorldMap::kDesignWidth - half), worldCentre.y};
  message_->SetPosition(WorldToLocal(centre));
  message_->SetActive(!text.empty());
  message_->KillTweens();
  message_->SetScale(0.0f);
  message_->ScaleTo({1, 1}, 0.2, engine::Ease::OutBack);
  if (finger_) finger_->SetAsLastSibling();
}

void TutorialBlocker::SetCanvasOrder(const std::string& layerName, int order) {
  layerName_ = layerName;
  SetSortingOrder(order);
}

bool TutorialBlocker::HitTest(Vec2) const {
  // Everything the children (the copied ball) do not take is swallowed, wherever it lands.
  return true;
}

void TutorialBlocker::Draw(engine::Renderer& r) {
  r.FillRoundedRect(LocalRect(), 0, Color{0, 0, 0, 0.6f});
}

namespace {
// Where a lobby tutorial's text stands (world units): in the band the top bar leaves while it is slid out.
constexpr Vec2 kMessageCentre{WorldMap::kDesignWidth / 2, 330};
}  // namespace

// ---- shared command steps ---------------------------------------------------------------------------------

void LobbyTutorialCommandBase::Begin(const LobbyTutorialData& data) {
  assert(data.map);
  data_ = data;
  mapLife_ = data.map->Owner();
}

void LobbyTutorialCommandBase::SetTouches(bool on) {
  for (engine::Node* group : {data_.coinTouchGroup, data_.lobbyTouchGroup, data_.bottomTouchGroup})
    if (group) group->SetBlocksInput(!on);
}

void LobbyTutorialCommandBase::SlideOut() {
  slidOut_ = true;
  for (auto [panel, rest] :
       {std::pair{data_.coinPanel, &coinRestY_}, std::pair{data_.topPanel, &topRestY_}}) {
    if (!panel) continue;
    *rest = panel->Position().y;
    panel->KillTweens();
    panel->MoveTo({panel->Position().x, *rest - WorldMap::kDesignHeight * 0.3f}, kSlideOutSeconds,
                  engine::Ease::InOutQuad);
  }
}

void LobbyTutorialCommandBase::SlideBackIn() {
  if (!slidOut_) return;
  slidOut_ = false;
  for (auto [panel, rest] : {std::pair{data_.coinPanel, coinRestY_}, std::pair{data_.topPanel, topRestY_}}) {
    if (!panel) continue;
    panel->KillTweens();
    panel->MoveTo({panel->Position().x, rest}, kSlideInSeconds, engine::Ease::OutQuad);
  }
}

void LobbyTutorialCommandBase::Later(double seconds, std::function<void()> fn) {
  if (!Alive()) return;
  std::weak_ptr<int> token = token_;
  data_.map->After(seconds, [token, fn = std::move(fn)] {
    if (!token.expired()) fn();
  });
}

void LobbyTutorialCommandBase::NextFrame(std::function<void()> fn) {
  engine::Engine* engine = Alive() ? data_.map->GetEngine() : nullptr;
  if (engine == nullptr) {
    fn();  // a map outside a running engine has no frames: the step happens at once
    return;
  }
  std::weak_ptr<int> token = token_;
  engine->GetScheduler().AfterFrames(
      1,
      [token, fn = std::move(fn)] {
        if (!token.expired()) fn();
      },
      mapLife_);
}

// ---- harvest-button command -------------------------------------------------------------------------------

Vec2 ClickHarvestButtonCommand::FingerTipInButton(Vec2 fingerPosition, Vec2 buttonSize) {
  return {fingerPosition.x, buttonSize.y - fingerPosition.y};
}

UIFarmHarvestButton* ClickHarvestButtonCommand::Target() const {
  return Alive() && targetLife_.Alive() ? dynamic_cast<UIFarmHarvestButton*>(data_.targetTransform) : nullptr;
}

void ClickHarvestButtonCommand::Execute(const LobbyTutorialData& data) {
  Begin(data);
  if (data.targetTransform) targetLife_ = data.targetTransform->Owner();
  // The whole lobby dims at once and answers nothing while the tutorial prepares.
  blocker_ = data.map->AddChild<TutorialBlocker>();
  blocker_->SetSize(data.map->Size());
  blocker_->HideFinger();
  SetTouches(false);
  Later(kPrepareSeconds, [this] { Place(); });
}

void ClickHarvestButtonCommand::GiveLobbyBack(const char* why) {
  engine::LogWarn("harvest-button tutorial: {}; the lobby is given back", why);
  if (blocker_) blocker_->Destroy();
  blocker_ = nullptr;
  SetTouches(true);
  SlideBackIn();
}

void ClickHarvestButtonCommand::Place() {
  if (!Alive()) return;
  UIFarmHarvestButton* button = Target();
  if (button == nullptr || button->Parent() == nullptr)
    return GiveLobbyBack("the lobby has no harvest button");
  // The new-crop popup made the harvest ready; the button shows it from its next one-second tick on.
  if (!button->CanHarvest()) button->Tick();
  if (!button->CanHarvest()) return GiveLobbyBack("the harvest is not ready");
  SlideOut();
  button->PointTutorialFinger(FingerTipInButton(data_.fingerLocalPositionInBlocker, button->Size()),
                              data_.rotation);
  // The text where the top bar slid away, clear of the first balls and of the button.
  blocker_->SetMessage(data_.map->Services().Text(design_data::TextKey("Tutorial_Lobby_Harvest")),
                       data_.map->Services().Language(), kMessageCentre);
  // Into the button's group, just below the button; the button goes last so nothing of the group but the
  // button is drawn above the dimming or answers a touch.
  engine::Node& parent = *button->Parent();
  blocker_->SetParent(parent, button->SiblingIndex());
  button->SetAsLastSibling();
  blocker_->SetPosition({0, 0});
  blocker_->SetScale(1);
  blocker_->SetSize(parent.Size());
  blocker_->DestroyCanvas();
  blocker_->HideFinger();
  // Hidden for one frame while it changes layers, then shown again with the lobby's touches back.
  blocker_->SetActive(false);
  NextFrame([this] {
    if (!Alive() || blocker_ == nullptr) return;
    blocker_->SetActive(true);
    SetTouches(true);
    placed_ = true;
  });
}

void ClickHarvestButtonCommand::Hide() {
  if (Blocker()) blocker_->SetActive(false);
  if (UIFarmHarvestButton* button = Target()) button->ShowTutorialFinger(false);
}

void ClickHarvestButtonCommand::Complete() {
  if (!Alive()) return;
  SetTouches(true);
  if (blocker_) blocker_->Destroy();
  blocker_ = nullptr;
  if (UIFarmHarvestButton* button = Target()) button->ShowTutorialFinger(false);
  SlideBackIn();
}

// ---- level-5 command --------------------------------------------------------------------------------------

void ClickLevel5Command::Execute(const LobbyTutorialData& data) {
  Begin(data);
  blocker_ = data.map->AddChild<TutorialBlocker>();
  blocker_->SetActive(false);
  SetTouches(false);
  Later(kPrepareSeconds, [this] { Place(); });
}

void ClickLevel5Command::Place() {
  if (!Alive()) return;
  WorldMap& map = *data_.map;
  SlideOut();
  LevelBall* ball = map.GetLevelBall(5);
  if (!ball || !ball->Parent()) {
    // The shown area has no level 5: nothing to point at, the lobby is given back.
    engine::LogWarn("level-5 tutorial: the shown area has no ball for level 5");
    SetTouches(true);
    return;
  }
  engine::Node& parent = *ball->Parent();
  blocker_->SetParent(parent);
  blocker_->SetPosition({0, 0});
  blocker_->SetScale(1);
  blocker_->SetSize(parent.Size());
  blocker_->SetActive(true);

  copy_ = static_cast<LevelBall*>(blocker_->Attach(std::make_unique<LevelBall>(map.Services()), 0));
  copy_->SetName("LevelBallCopy");
  copy_->SetAnchor(ball->Anchor());
  copy_->SetPivot(ball->Pivot());
  copy_->SetPosition(ball->Position());
  copy_->SetScale(kCopyScale);
  copy_->SetLevel(5);
  engine::LifetimeRef ballLife = ball->Owner();
  copy_->onTap = [ball, ballLife](LevelBall&) {
    if (ballLife.Alive() && ball->onTap) ball->onTap(*ball);
  };
  // The copy's centre in the blocker (which shares the ball's parent and origin).
  const Vec2 centre = copy_->LocalToWorld(copy_->Size() * 0.5f);
  blocker_->SetTarget(blocker_->WorldToLocal(centre) + data_.fingerLocalPositionInBlocker, data_.rotation);
  blocker_->SetMessage(map.Services().Text(design_data::TextKey("Tutorial_Lobby_Level5")),
                       map.Services().Language(), kMessageCentre);
  blocker_->TurnOnCanvas();
  blocker_->SetCanvasOrder("Effect", 0);
  SetTouches(true);
}

void ClickLevel5Command::Hide() {
  if (Blocker()) blocker_->SetActive(false);
}

void ClickLevel5Command::Complete() {
  if (!Alive()) return;
  SetTouches(true);
  if (blocker_) blocker_->Destroy();
  blocker_ = nullptr;
  copy_ = nullptr;
  SlideBackIn();
}

// ---- manager ----------------------------------------------------------------------------------------------

LobbyTutorialManager::LobbyTutorialManager(engine::PreferenceStore& prefs,
                                           const player::PlayerDataManager& player,
                                           std::function<WorldMap*()> currentMap)
    : prefs_(prefs), player_(player), currentMap_(std::move(currentMap)) {
  factories_[LobbyTutorialType::TUTORIAL_CLICK_HARVEST_BUTTON] = [] {
    return std::make_unique<ClickHarvestButtonCommand>();
  };
  factories_[LobbyTutorialType::TUTORIAL_CLICK_LEVEL_5] = [] {
    return std::make_unique<ClickLevel5Command>();
  };
}

void LobbyTutorialManager::SetCommandFactory(LobbyTutorialType kind, CommandFactory factory) {
  if (factory)
    factories_[kind] = std::move(factory);
  else
    factories_.erase(kind);
}

LobbyTutorialType LobbyTutorialManager::CurrentTutorialType() const {
  // A tutorial whose lobby went away (a scene switch) is over.
  return current_ && current_->Alive() ? currentType_ : LobbyTutorialType::NONE;
}

bool LobbyTutorialManager::IsDone(LobbyTutorialType kind) const {
  const std::string key = LobbyTutorialKey(kind);
  return !key.empty() && prefs_.GetInt(key).value_or(0) == 1;
}

void LobbyTutorialManager::SaveHistory(const std::string& key) {
  prefs_.SetInt(key, 1);
}

LobbyTutorialData LobbyTutorialManager::BuildData(LobbyTutorialType kind, WorldMap& map) const {
  LobbyTutorialData d;
  d.tutorialType = kind;
  d.map = &map;
  d.coinTouchGroup = &map.CoinUI();
  d.lobbyTouchGroup = &map;
  d.bottomTouchGroup = &map.BottomUI();
  d.coinPanel = &map.CoinUI();
  d.topPanel = &map.TopUI();
  if (kind == LobbyTutorialType::TUTORIAL_CLICK_HARVEST_BUTTON) {
    d.targetTransform = map.BottomUI().Find("UIFarmHarvestButton");
    // The tip just inside the button's left end, the hand to its left (over the dimmed play button), so
    // that it covers neither the button's text nor the level balls above it.
    d.fingerLocalPositionInBlocker = ClickHarvestButtonCommand::kHarvestFingerTip;
    d.rotation = 90;
  } else if (kind == LobbyTutorialType::TUTORIAL_CLICK_LEVEL_5) {
    d.targetTransform = map.GetLevelBall(5);
    d.fingerLocalPositionInBlocker = ClickLevel5Command::kFingerOffset;
    d.rotation = 180;
  }
  return d;
}

bool LobbyTutorialManager::TutorialStart(LobbyTutorialType kind) {
  const bool startable = kind == LobbyTutorialType::TUTORIAL_CLICK_HARVEST_BUTTON ||
                         kind == LobbyTutorialType::TUTORIAL_CLICK_LEVEL_5;
  if (!startable || player_.GetNextLevel() != 5 || IsDone(kind)) return false;
  if (CurrentTutorialType() != LobbyTutorialType::NONE) return false;  // one at a time
  auto factory = factories_.find(kind);
  WorldMap* map = currentMap_ ? currentMap_() : nullptr;
  if (factory == factories_.end() || !map) {
    engine::LogDebug("lobby tutorial {} not started (no command or no lobby)", static_cast<int>(kind));
    return false;
  }
  current_ = factory->second();
  currentType_ = kind;
  SaveHistory(LobbyTutorialKey(kind));
  current_->Execute(BuildData(kind, *map));
  return true;
}

void LobbyTutorialManager::TutorialHide(LobbyTutorialType kind) {
  if (kind == LobbyTutorialType::NONE || kind != CurrentTutorialType()) return;
  current_->Hide();
}

void LobbyTutorialManager::TutorialComplete(LobbyTutorialType kind) {
  if (kind == LobbyTutorialType::NONE || kind != CurrentTutorialType()) return;
  current_->Complete();
  current_.reset();
  currentType_ = LobbyTutorialType::NONE;
}

}  // namespace croptangle::lobby
