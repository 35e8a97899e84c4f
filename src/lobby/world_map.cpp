// The world map: areas in the scroller, focusing, cursor moves, area switches, UI sliding, the UI lock and
// the result sequence after a level.
//
// Sections: scroller; construction and UI; areas; focusing and the cursor; the result sequence; UI sliding.
#include "lobby/world_map.h"

#include <algorithm>
#include <string>

#include "design_data/options/option_data_manager.h"
#include "design_data/text_key.h"
#include "engine/engine.h"
#include "engine/renderer.h"
#include "lobby/betting_rules.h"
#include "lobby/currency_ui.h"
#include "lobby/level_list.h"
#include "lobby/level_start.h"
#include "lobby/lobby_seams.h"
#include "lobby/meta/meta_messages.h"
#include "lobby/world_map_rules.h"

namespace croptangle::lobby {

using engine::Color;
using engine::Vec2;

// ---- scroller ---------------------------------------------------------------------------------------------

float UIWorldMapScroller::ValueFor(const engine::Node& target) const {
  engine::Node& content = scrollRect_.Content();
  const Vec2 centre = content.WorldToLocal(target.LocalToWorld(target.Size() * 0.5f));
  return ScrollerValueForTarget(centre.y, content.Size().y, scrollRect_.Size().y);
}

void UIWorldMapScroller::SetPosTo(const engine::Node& target) {
  tween_.Kill();
  scrollRect_.SetVerticalNormalized(ValueFor(target));
}

void UIWorldMapScroller::ScrollTo(const engine::Node& target) {
  tween_.Kill();
  const float from = scrollRect_.VerticalNormalized(), to = ValueFor(target);
  tween_ = scrollRect_.GetEngine()
               ->GetTweens()
               .Float(from, to, kScrollToSeconds, [this](float v) { scrollRect_.SetVerticalNormalized(v); })
               .SetEase(engine::Ease::InOutQuad)
               .SetOwner(scrollRect_.Owner());
}

// ---- construction and UI ----------------------------------------------------------------------------------

namespace {

// The bar behind the top HUD; the map's view starts at its lower edge, so the counters, the gauge and the
// ribbon never sit on balls. A wooden rim along that edge, a soft shadow on the map below.
class HudBacking : public engine::Node {
 public:
  HudBacking() : Node(std::string(WorldMap::kHudBackingName)) {}
  void Draw(engine::Renderer& r) override {
    const Vec2 s = Size();
    r.FillRoundedRectGradient({0, s.y - 6, s.x, 26}, 0, Color{0, 0, 0, 0.28f}, Color{0, 0, 0, 0});
    r.FillRoundedRect({0, 0, s.x, s.y}, 0, Color::Rgb(141, 90, 50));
    r.FillRoundedRectGradient({0, 0, s.x, s.y - 12}, 0, Color::Rgb(255, 236, 196), Color::Rgb(246, 214, 160));
    r.FillRoundedRect({0, s.y - 12, s.x, 4}, 0, Color::Rgb(188, 128, 70));
  }
};

// The bar under the map: a wooden rim along its upper edge and a soft shadow on the map above it.
class BottomBar : public engine::Node {
 public:
  BottomBar() : Node(std::string(WorldMap::kBottomBarName)) {}
  void Draw(engine::Renderer& r) override {
    const Vec2 s = Size();
    r.FillRoundedRectGradient({0, -20, s.x, 26}, 0, Color{0, 0, 0, 0}, Color{0, 0, 0, 0.28f});
    r.FillRoundedRect({0, 0, s.x, s.y}, 0, Color::Rgb(141, 90, 50));
    r.FillRoundedRectGradient({0, 12, s.x, s.y - 12}, 0, Color::Rgb(246, 214, 160), Color::Rgb(255, 236, 196));
    r.FillRoundedRect({0, 8, s.x, 4}, 0, Color::Rgb(188, 128, 70));
  }
};

}  // namespace

Vec2 WorldMap::LeftCornerCell(int index) {
  constexpr float kLeft = 26, kTop = 156, kGapX = 12, kGapY = 10;
  const int col = index % 2, row = index / 2;
  return {kLeft + static_cast<float>(col) * (kCornerButtonSize + kGapX),
          kTop + static_cast<float>(row) * (kCornerButtonSize + kGapY)};
}

Vec2 WorldMap::RightCornerOrigin() {
  return {kDesignWidth - 16 - kRightCornerSize, 156};
}

WorldMap::WorldMap(std::shared_ptr<const LobbyServices> services)
    : Node("WorldMap"), services_(std::move(services)) {
  assert(services_ && services_->player);
  SetAnchor({0, 0});
  SetPivot({0, 0});
  SetSize({kDesignWidth, kDesignHeight});
  scroll_ = AddChild<engine::ScrollView>("WorldMapScroller");
  scroll_->SetAnchor({0, 0});
  scroll_->SetPivot({0, 0});
  // The map shows between the HUD's bar and the bar of the Play and Harvest buttons: nothing of it scrolls
  // under the counters, the gauge, the area's name or a button, and the focused ball is centred in what the
  // player sees of the map.
  scroll_->SetPosition({0, kHudBackingHeight});
  scroll_->SetSize({kDesignWidth, kDesignHeight - kHudBackingHeight - kBottomBarHeight});
  scroll_->SetDirections(false, true);
  worldMapScroller = std::make_unique<UIWorldMapScroller>(*scroll_);
  worldMapAreaContainer = &scroll_->Content();
  worldMapAreaContainer->SetSize({kDesignWidth, WorldMapArea::ContentHeight()});
  BuildUI();
}

WorldMap::~WorldMap() = default;

void WorldMap::BuildUI() {
  const LobbyServices& s = *services_;
  auto group = [this](const char* name) {
    auto* g = AddChild<engine::Node>(name);
    g->SetAnchor({0, 0});
    g->SetPivot({0, 0});
    g->SetSize(Size());
    return g;
  };
  // The bottom bar stays while its buttons slide away for a harvest.
  auto* bottomBar = AddChild<BottomBar>();
  bottomBar->SetAnchor({0, 0});
  bottomBar->SetPivot({0, 0});
  bottomBar->SetPosition({0, kDesignHeight - kBottomBarHeight});
  bottomBar->SetSize({kDesignWidth, kBottomBarHeight});
  bottomBar->SetRaycastTarget(true);  // taps beside the buttons do not reach the map
  // The top bar stays too: only the counters, the gauge and the buttons on it slide away.
  auto* backing = AddChild<HudBacking>();
  backing->SetAnchor({0, 0});
  backing->SetPivot({0, 0});
  backing->SetSize({kDesignWidth, kHudBackingHeight});
  backing->SetRaycastTarget(true);  // taps on the bar do not reach the balls under it
  uiTopMoveToInOutOfScreen = group("TopUI");
  uiCoinMoveOutScreen = group("CoinUI");
  uiBottomMoveToInOutOfScreen = group("BottomUI");

  // Top, in three rows that never overlap, on a bar above the map: the coin counter (left) and the star
  // counter (right), the star pass gauge the meta game adds, then the area's name on a ribbon.
  auto* ribbon = uiTopMoveToInOutOfScreen->AddChild<engine::Panel>(
      "AreaRibbon", engine::PanelStyle{Color::Rgb(255, 167, 38),
                                       Color::Rgb(245, 124, 0),
                                       40,
                                       Color::Rgb(255, 243, 224),
                                       5,
                                       10,
                                       Color::Rgb(191, 54, 12),
                                       Color{0, 0, 0, 0.25f},
                                       {0, 10},
                                       10,
                                       0.2f});
  ribbon->SetAnchor({0.5f, 0});
  ribbon->SetPivot({0.5f, 0});
  ribbon->SetSize({520, 92});
  ribbon->SetPosition({0, kHudBackingHeight - 100});
  auto* areaName = ribbon->AddChild<engine::Label>("AreaName", "", 46);
  areaName->SetSize({480, 80});
  areaName->SetBold(true);
  areaName->SetOutline(4, Color::Rgb(140, 50, 0, 200));
  areaName->SetShrinkToFit(true);
  areaName->SetLanguage(s.Language());

  auto* stars = uiTopMoveToInOutOfScreen->AddChild<StarText>(s);
  stars->SetAnchor({1, 0});
  stars->SetPivot({1, 0});
  stars->SetPosition({-40, 40});

  auto* coins = uiCoinMoveOutScreen->AddChild<CoinMainUI>(s);
  coins->SetAnchor({0, 0});
  coins->SetPivot({0, 0});
  coins->SetPosition({40, 34});

  // Bottom: quick play left of the centre, leaving the right corner to the harvest button of the meta game.
  auto* quick = uiBottomMoveToInOutOfScreen->AddChild<UIQuickPlayButton>(services_, *this);
  quick->SetAnchor({0.5f, 1});
  quick->SetPivot({0.5f, 1});
  quick->SetPosition({-150, -56});
  // The level list's round button sits in the top bar's left corner, with the game's round buttons.
  auto* list = uiTopMoveToInOutOfScreen->AddChild<UILevelListButton>(services_);
  list->SetAnchor({0, 0});
  list->SetPivot({0, 0});
  list->SetSize({kCornerButtonSize, kCornerButtonSize});
  list->Style().radius = kCornerButtonSize / 2;
  list->SetPosition(LeftCornerCell(kLevelListCell));
  topRestY_ = uiTopMoveToInOutOfScreen->Position().y;
  bottomRestY_ = uiBottomMoveToInOutOfScreen->Position().y;
  coinRestY_ = uiCoinMoveOutScreen->Position().y;
}

void WorldMap::OnCreated() {
  const LobbyServices& s = *services_;
  if (s.bus)
    s.bus->Subscribe<HarvestStartMessage>([this](const HarvestStartMessage&) { OnHarvestStart(); }, Owner());
  if (s.hideLoading) s.hideLoading();
  int area = s.player->GetCurrentWorldAreaId();
  area = std::min(area, LastAreaId());
  s.player->ChangeCurrentWorldMapID(area);
  if (IsThisAreaCleared()) area = std::min(LastAreaId(), area + 1);
  ChangeWorldMap(area);
  if (s.meta) s.meta->OnWorldMapCreated(*this);
  RunStart();
}

int WorldMap::LastAreaId() const {
  return LastWorldAreaId(design_data::OptionDataManager::GetMAXLEVEL());
}

// ---- areas ------------------------------------------------------------------------------------------------

bool WorldMap::IsThisAreaCleared() const {
  const LobbyServices& s = *services_;
  ILobbyMetaHooks* meta = s.meta;
  return IsAreaCleared(
      s.player->GetMaxStage(), s.player->GetCurrentWorldAreaId(),
      design_data::OptionDataManager::GetMAXLEVEL(),
      [meta](int level) { return meta ? meta->GetSpecByUserLevel(level) : std::nullopt; },
      [meta](int id) { return !meta || meta->DidGetAllReward(id); });
}

void WorldMap::ChangeWorldMap(int id) {
  const LobbyServices& s = *services_;
  if (currentWorldMapArea) {
    if (s.meta) s.meta->OnAreaHidden(*currentWorldMapArea);
    currentWorldMapArea->Destroy();
    currentWorldMapArea = nullptr;
  }
  auto* area = worldMapAreaContainer->AddChild<WorldMapArea>(id, s);
  area->SetScale(1);
  area->SetPosition({0, 0});
  area->onBallTap = [this](LevelBall& ball) { OnBallTap(ball); };
  area->onNextWorld = [this](int next) { OnNextWorld(next); };
  area->onPrevWorld = [this](int prev) {
    if (prev > 0) OnClickChangeWorldMap(prev);
  };
  area->isInViewport = [this](const engine::Node& n) { return IsInWorldMapViewPort(n); };
  currentWorldMapArea = area;
  area->NextWorldButton().SetActive(false);
  area->Cursor().SetActive(false);
  s.player->ChangeCurrentWorldMapID(id);
  if (auto* name = uiTopMoveToInOutOfScreen->Find("AreaRibbon/AreaName")) {
    static_cast<engine::Label*>(name)->SetText(AreaTitle(id));
  }
  if (s.meta) s.meta->OnAreaShown(*area);
}

std::string WorldMap::AreaTitle(int id) const {
  const LobbyServices& s = *services_;
  // The texts name four areas and the backgrounds repeat every four; each area adds its own level range (the
  // last area's ends at the last level there is).
  constexpr int kNamedAreas = 4;
  const int lastGid = s.player->Design().GetLastGID();
  const int last = lastGid >= AreaFirstLevel(id) ? std::min(AreaLastLevel(id), lastGid) : AreaLastLevel(id);
  return s.Text("UI_Lobby_Area_" + std::to_string((id - 1) % kNamedAreas + 1)) + " \u00b7 " +
         s.Text(design_data::TextKey("Popup_Lobby_Level_Start_Title")) + " " + std::to_string(AreaFirstLevel(id)) +
         "-" + std::to_string(last);
}

void WorldMap::OnClickChangeWorldMap(int id) {
  const LobbyServices& s = *services_;
  ++busy_;
  if (s.showLoading) s.showLoading(s.Text(design_data::TextKey("UI_Common_Loading")));
  GetEngine()->GetScheduler().AfterFrames(
      1,
      [this, id] {
        if (services_->meta) services_->meta->ChangeWorldMapArea();
        ChangeWorldMap(id);
      },
      Owner());
  After(kAreaChangeOverlaySeconds, [this] {
    if (services_->hideLoading) services_->hideLoading();
    Focus();
    CheckAutoNextLevelPopUp();
    --busy_;
  });
}

void WorldMap::OnNextWorld(int id) {
  const LobbyServices& s = *services_;
  if (LastAreaId() < s.player->GetCurrentWorldAreaId() + 1) {
    s.Notice(design_data::TextKey("Popup_NextStage_Desc"));
    return;
  }
  OnClickChangeWorldMap(id);
}

LevelBall* WorldMap::GetLevelBall(int level) const {
  return currentWorldMapArea ? currentWorldMapArea->GetLevelBall(level) : nullptr;
}

void WorldMap::OnBallTap(LevelBall& ball) {
  const LobbyServices& s = *services_;
  if (IsLockWorldMapUI()) {
    s.Toast(ball.LocalToWorld(ball.Size() * 0.5f), design_data::TextKey("Toast_Star_Box_Reward"));
    return;
  }
  OpenLevelStartPopup(s, ball.Level(), false, false);
  s.PlaySfx(shell::E_SFX::kw_ui_click);
}

bool WorldMap::IsInWorldMapViewPort(Vec2 point) const {
  const Vec2 v = DesignToViewport(point);
  return IsInViewport(v.x, v.y);
}

bool WorldMap::IsInWorldMapViewPort(const engine::Node& node) const {
  return IsInWorldMapViewPort(node.LocalToWorld(node.Size() * 0.5f));
}

// ---- focusing and the cursor ------------------------------------------------------------------------------

void WorldMap::PointCursorAt(engine::Node& target, bool animated) {
  LevelBallCursor& cursor = currentWorldMapArea->Cursor();
  cursor.SetActive(true);
  if (animated) {
    cursor.MoveTo(target, *services_);
    worldMapScroller->ScrollTo(target);
  } else {
    cursor.SetPos(target);
    worldMapScroller->SetPosTo(target);
  }
}

void WorldMap::Focus() {
  if (!currentWorldMapArea) return;
  const LobbyServices& s = *services_;
  const int highest = s.player->GetMaxStage();
  if (IsThisAreaCleared()) {
    currentWorldMapArea->NextWorldButton().SetActive(true);
    PointCursorAt(currentWorldMapArea->ComingSoonFlag(), false);
    return;
  }
  auto box = s.meta ? s.meta->GetCurrentStarBox() : std::nullopt;
  if (box && highest == box->endLevel) {
    if (engine::Node* view = s.meta->GetCurrentStarBoxView()) PointCursorAt(*view, false);
    LockWorldMapUI();
    if (LevelBall* next = GetLevelBall(s.player->GetNextLevel())) next->ForceLock();
    return;
  }
  if (LevelBall* next = GetLevelBall(s.player->GetNextLevel())) PointCursorAt(*next, false);
}

void WorldMap::LockWorldMapUI() {
  isLockWorldMapUI.Set(true);
}

void WorldMap::UnLockWorldMapUI() {
  isLockWorldMapUI.Set(false);
}

void WorldMap::MoveLevelBallCursor() {
  if (!currentWorldMapArea) return;
  ++busy_;
  const int next = services_->player->GetNextLevel();
  if (!IsThisAreaCleared()) {
    if (LevelBall* ball = GetLevelBall(next)) {
      PointCursorAt(*ball, true);
      ball->UnLock();
      ++busy_;
      After(kAutoPopupAfterMoveSeconds, [this] {
        CheckAutoNextLevelPopUp();
        --busy_;
      });
    }
  } else {
    currentWorldMapArea->NextWorldButton().SetActive(true);
    PointCursorAt(currentWorldMapArea->ComingSoonFlag(), true);
  }
  After(kLevelBallCursorMoveDuration, [this] {
    UIMoveIn();
    --busy_;
  });
}

void WorldMap::CheckAutoNextLevelPopUp() {
  const LobbyServices& s = *services_;
  if (s.tutorials && s.tutorials->CurrentTutorialType() != LobbyTutorialType::NONE) return;
  if (!s.player->NeedNextLevelAutoPopUp) return;
  // One thing at a time: reward coins still flying into the counter land before the next level's popup
  // opens (they had crossed it); the map stays busy meanwhile.
  const auto* coins = dynamic_cast<const CoinMainUI*>(uiCoinMoveOutScreen->Find("CoinMainUI"));
  if (coins && GetEngine() && (coins->IsPlayingAnimation() || coins->FlyingCoinCount() > 0)) {
    ++busy_;
    GetEngine()->GetScheduler().AfterFrames(
        1,
        [this] {
          --busy_;
          CheckAutoNextLevelPopUp();
        },
        Owner());
    return;
  }
  s.player->NeedNextLevelAutoPopUp = false;
  const int next = s.player->GetNextLevel();
  if (s.player->CanPlayStage(next)) OpenLevelStartPopup(s, next, true, true);
}

void WorldMap::OnStarBoxWorkComplete() {
  UnLockWorldMapUI();
  MoveLevelBallCursor();
  if (services_->meta) services_->meta->ShowCurrentStarBox();
}

// ---- the result sequence ----------------------------------------------------------------------------------

void WorldMap::RunStart() {
  const LobbyServices& s = *services_;
  if (s.meta) s.meta->StarBoxOnStart();
  if (s.player->LastPlayeedLevel() == 0) {
    if (s.meta) s.meta->StarPassOnStart(true);
    Focus();
    if (s.meta) s.meta->ExcuteFirstRunning();
    return;
  }
  ExcuteLevelComplete();
}

void WorldMap::ExcuteLevelComplete() {
  const LobbyServices& s = *services_;
  const int level = s.player->LastPlayeedLevel();
  const int gain = s.player->LastGainStar();
  const int clears = s.player->GetClearedLevelCount(level);
  if (s.meta) s.meta->StarPassOnStart(false);
  if (gain <= 0) {
    Focus();
    if (s.meta) s.meta->ExcuteLevelFail();
    return;
  }
  if (clears == 1) {
    ResultMoveOut();
    if (LevelBall* top = GetLevelBall(s.player->GetMaxStage())) PointCursorAt(*top, false);
  } else {
    Focus();
  }
  LevelBall* ball = GetLevelBall(level);
  if (!ball) {
    UIMoveIn();
    return;
  }
  ++busy_;
  ball->OnLevelSuccess(gain);
  // Stars won inside the current star box also count into it: beside the ball its gauge counts them and
  // under it they jump into the box's basket.
  auto box = s.meta ? s.meta->GetCurrentStarBox() : std::nullopt;
  if (box && box->startLevel <= level && level <= box->endLevel && IsInWorldMapViewPort(*ball)) {
    ball->ShowStarBoxGage(gain);
    ball->PlayStarIntoBasket(gain);
  }
  auto done = [this, level, life = Owner()] {
    if (!life.Alive()) return;
    StarBoxStep(level);
    --busy_;
  };
  if (s.meta) {
    s.meta->PlayStarObtainEffect(*ball, gain, done);
  } else {
    done();
  }
}

void WorldMap::StarBoxStep(int level) {
  const LobbyServices& s = *services_;
  const int highest = s.player->GetMaxStage();
  if (level != highest) {
    UIMoveIn();
    return;
  }
  auto box = s.meta ? s.meta->GetCurrentStarBox() : std::nullopt;
  if (box) {
    auto run = [this, life = Owner()] {
      if (!life.Alive()) return;
      services_->meta->ExcuteLevelSuccess([this, life] {
        if (life.Alive()) OnStarBoxWorkComplete();
      });
    };
    if (highest == box->endLevel) {
      if (engine::Node* view = s.meta->GetCurrentStarBoxView()) PointCursorAt(*view, true);
      LockWorldMapUI();
      if (LevelBall* next = GetLevelBall(s.player->GetNextLevel())) next->ForceLock();
      After(kLevelCursorMoveTweenDuration, run);
    } else {
      run();
    }
    return;
  }
  if (!NewCropCheck()) MoveLevelBallCursor();
}

bool WorldMap::NewCropCheck() {
  const LobbyServices& s = *services_;
  const int highest = s.player->GetMaxStage();
  const design_data::SpecFarm* farm = s.meta ? s.meta->GetFarmByLevel(highest) : nullptr;
  if (!farm || highest != farm->endLevel) return false;
  const std::string key = "PopupNewCrop_" + std::to_string(highest);
  if (s.prefs && s.prefs->GetInt(key).value_or(0) == 1) return false;
  const bool opened = s.meta->OpenNewCropPopup(farm->cropsType, [this, life = Owner()] {
    if (!life.Alive()) return;
    if (services_->tutorials)
      services_->tutorials->TutorialStart(LobbyTutorialType::TUTORIAL_CLICK_HARVEST_BUTTON);
    MoveLevelBallCursor();
  });
  // Remembered only once it was shown, so that a crop whose popup could not open is announced later.
  if (opened && s.prefs) s.prefs->SetInt(key, 1);
  return opened;
}

// ---- UI sliding -------------------------------------------------------------------------------------------

void WorldMap::SlideGroup(engine::Node& group, float restY, float toY, double seconds) {
  (void)restY;
  group.KillTweens();
  group.MoveTo({group.Position().x, toY}, seconds, engine::Ease::InOutQuad);
}

void WorldMap::UIMoveOut() {
  // Viewport height -1.1 for the bottom group and 1.3 for the top ones, measured from the screen's bottom.
  ResultMoveOut();
  SlideGroup(*uiBottomMoveToInOutOfScreen, bottomRestY_, bottomRestY_ + kDesignHeight * 0.3f, 0.5);
  SlideGroup(*uiTopMoveToInOutOfScreen, topRestY_, topRestY_ - kDesignHeight * 0.3f, 0.7);
  SlideGroup(*uiCoinMoveOutScreen, coinRestY_, coinRestY_ - kDesignHeight * 0.3f, 0.7);
}

void WorldMap::ResultMoveOut() {
  // The Play and Harvest buttons stay in place but take no taps until the sequence hands the lobby back.
  uiBottomMoveToInOutOfScreen->SetBlocksInput(true);
  if (currentWorldMapArea) {
    currentWorldMapArea->PrevWorldButton().SetActive(false);
    currentWorldMapArea->NextWorldButton().SetActive(false);
  }
}

void WorldMap::UIMoveIn() {
  uiBottomMoveToInOutOfScreen->SetBlocksInput(false);
  SlideGroup(*uiBottomMoveToInOutOfScreen, bottomRestY_, bottomRestY_, 0.5);
  SlideGroup(*uiTopMoveToInOutOfScreen, topRestY_, topRestY_, 0.5);
  SlideGroup(*uiCoinMoveOutScreen, coinRestY_, coinRestY_, 0.5);
  if (currentWorldMapArea)
    currentWorldMapArea->PrevWorldButton().SetActive(currentWorldMapArea->AreaID() > 1);
}

void WorldMap::OnHarvestStart() {
  SlideGroup(*uiBottomMoveToInOutOfScreen, bottomRestY_, bottomRestY_ + kDesignHeight * 0.3f, 0.5);
  After(kHarvestCropTweenDuration,
        [this] { SlideGroup(*uiBottomMoveToInOutOfScreen, bottomRestY_, bottomRestY_, 0.5); });
}

}  // namespace croptangle::lobby
