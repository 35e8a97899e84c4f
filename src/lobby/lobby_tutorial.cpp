// The lobby tutorial manager, the tutorial blocker and the level-5 command.
#include "lobby/lobby_tutorial.h"

#include <array>
#include <cassert>

#include "engine/base/logging.h"
#include "engine/renderer.h"
#include "lobby/level_ball.h"
#include "lobby/world_map.h"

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

// ---- blocker ----------------------------------------------------------------------------------------------

namespace {

// A pointing hand whose fingertip is the node's origin; unturned it points up.
class TutorialFinger : public engine::Node {
 public:
  TutorialFinger() : Node("TutorialFinger") {
    SetAnchor({0, 0});
    SetPivot({0, 0});
  }
  void Draw(engine::Renderer& r) override {
    const Color skin = Color::Rgb(255, 224, 189), line = Color::Rgb(120, 72, 40);
    // Forefinger from the tip down, then the fist below it.
    r.FillRoundedRect({-16, 0, 32, 86}, 16, line);
    r.FillRoundedRect({-12, 4, 24, 80}, 12, skin);
    r.FillRoundedRect({-30, 62, 78, 74}, 26, line);
    r.FillRoundedRect({-26, 66, 70, 66}, 22, skin);
    r.FillRoundedRect({-12, 4, 24, 70}, 12, skin);  // the finger over the fist's outline
    r.FillRoundedRect({-20, 136, 60, 26}, 8, Color::Rgb(66, 165, 245));
  }
};

}  // namespace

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
  // Pulses toward what it points at.
  finger_->KillTweens();
  finger_->SetScale(1);
  finger_->ScaleTo({0.86f, 0.86f}, 0.45, engine::Ease::InOutQuad).SetLoops(-1, engine::LoopType::Yoyo);
}

void TutorialBlocker::DestroyCanvas() {
  canvasOn_ = false;
  receiverOn_ = false;
  SetRaycastTarget(false);
}

void TutorialBlocker::HideFinger() {
  finger_->SetActive(false);
}

void TutorialBlocker::SetCanvasOrder(const std::string& layerName, int order) {
  layerName_ = layerName;
  SetSortingOrder(order);
}

bool TutorialBlocker::HitTest(Vec2) const {
  // Everything the children (the copied ball) do not take is swallowed, wherever it lands.
  return receiverOn_;
}

void TutorialBlocker::Draw(engine::Renderer& r) {
  if (!receiverOn_) return;
  r.FillRoundedRect(LocalRect(), 0, Color{0, 0, 0, 0.6f});
}

// ---- level-5 command --------------------------------------------------------------------------------------

void ClickLevel5Command::SetTouches(bool on) {
  for (engine::Node* group : {data_.coinTouchGroup, data_.lobbyTouchGroup, data_.bottomTouchGroup})
    if (group) group->SetBlocksInput(!on);
}

void ClickLevel5Command::Execute(const LobbyTutorialData& data) {
  assert(data.map);
  data_ = data;
  mapLife_ = data.map->Owner();
  blocker_ = data.map->AddChild<TutorialBlocker>();
  blocker_->SetActive(false);
  SetTouches(false);
  std::weak_ptr<int> token = token_;
  data.map->After(kPrepareSeconds, [this, token] {
    if (!token.expired()) Place();
  });
}

void ClickLevel5Command::Place() {
  if (!Alive()) return;
  WorldMap& map = *data_.map;
  slidOut_ = true;
  for (auto [panel, rest] :
       {std::pair{data_.coinPanel, &coinRestY_}, std::pair{data_.topPanel, &topRestY_}}) {
    if (!panel) continue;
    *rest = panel->Position().y;
    panel->KillTweens();
    panel->MoveTo({panel->Position().x, *rest - WorldMap::kDesignHeight * 0.3f}, kSlideOutSeconds,
                  engine::Ease::InOutQuad);
  }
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
  if (!slidOut_) return;
  for (auto [panel, rest] : {std::pair{data_.coinPanel, coinRestY_}, std::pair{data_.topPanel, topRestY_}}) {
    if (!panel) continue;
    panel->KillTweens();
    panel->MoveTo({panel->Position().x, rest}, kSlideInSeconds, engine::Ease::OutQuad);
  }
}

// ---- manager ----------------------------------------------------------------------------------------------

LobbyTutorialManager::LobbyTutorialManager(engine::PreferenceStore& prefs,
                                           const player::PlayerDataManager& player,
                                           std::function<WorldMap*()> currentMap)
    : prefs_(prefs), player_(player), currentMap_(std::move(currentMap)) {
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
    d.fingerLocalPositionInBlocker = {147, 229};
    d.rotation = 180;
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
