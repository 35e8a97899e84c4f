// The meta game's side of the world map.
#include "lobby/meta/lobby_meta_hooks.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "design_data/localizing_string_manager.h"
#include "lobby/currency_ui.h"
#include "lobby/level_ball.h"
#include "lobby/reward_views.h"
#include "lobby/meta/farm_test_panel.h"
#include "lobby/meta/map_spots.h"
#include "lobby/world_map.h"
#include "lobby/world_map_area.h"

namespace croptangle::lobby {

// The order of construction matters: the farm manager and the star box views take references to
// the data managers, and the popup context takes one to the farm manager.
LobbyMetaHooks::LobbyMetaHooks(LobbyMetaServices services) : s_(services) {
  // A service that was not supplied is replaced by a member of this object, so the references
  // handed on below stay valid as long as the hooks live.
  MetaServerReports& server = s_.server ? *s_.server : logServer_;
  MetaAnalytics& analytics = s_.analytics ? *s_.analytics : logAnalytics_;
  HarvestRewardedAd& ad = s_.ad ? *s_.ad : noAd_;
  boxes_ = std::make_unique<StarBoxDataManager>(s_.player);
  boxes_->Init(s_.spec.SpecStarBoxes);
  // The farm index is filled when the first world map opens (StartFarms), after the start-up has
  // loaded the options: its next harvest date is made with the table's harvest interval.
  farms_ = std::make_unique<FarmDataManager>(s_.player, s_.prefs);
  shell::SoundManager* sound = s_.sound;
  // Holds a copy of the sound pointer, so it can be copied into the farm manager and the popup
  // context; without a sound manager it does nothing.
  auto sfx = [sound](shell::E_SFX key) {
    if (sound) sound->PlaySFX(key);
  };
  farmManager_ = std::make_unique<FarmManager>(FarmManagerServices{
      *farms_, s_.bus, &server, s_.tutorials, [sfx] { sfx(shell::E_SFX::kw_lobby_harvest); }});
  // The coin display calls come back to PlayOffScreenHarvest, AddCoinOnlyUpdateDisplay and
  // SyncText below, which pass them on to the map's coin counter when there is one.
  farmManager_->SetCoinDisplay(this);
  boxViews_ = std::make_unique<StarBoxViewManager>(*boxes_, *farms_, s_.spec.SpecPickGames, *this);
  popupContext_ = std::unique_ptr<MetaPopupContext>(
      new MetaPopupContext{s_.player, *farmManager_, server, analytics, ad, s_.tutorials, sfx, s_.seed});
  // The context is passed by reference and kept as a member, so it is not destroyed at the end of
  // the constructor.
  RegisterMetaPopups(s_.popups, *popupContext_);
}

std::optional<StarBoxRange> LobbyMetaHooks::Range(const SpecStarBox* box) {
  if (box == nullptr) return std::nullopt;
  return StarBoxRange{box->id, box->startLevel, box->endLevel};
}

void LobbyMetaHooks::StartFarms() {
  // Both the new map and the first shown area call this, and either may come first; the farm index
  // is filled once.
  if (farmsStarted_) return;
  farmsStarted_ = true;
  farms_->Init(s_.spec.specFarms);
}

WorldMap* LobbyMetaHooks::Map() const {
  // The raw pointer is given out only while the map is alive. Callbacks that run later should ask
  // here again and not keep the result.
  return mapLife_.Alive() ? map_ : nullptr;
}

void LobbyMetaHooks::OnWorldMapCreated(WorldMap& map) {
  map_ = &map;
  // Set together with the pointer, since Map() trusts map_ only as far as this lifetime says.
  mapLife_ = map.Owner();
  StartFarms();
  MetaServerReports& server = s_.server ? *s_.server : logServer_;
  MetaAnalytics& analytics = s_.analytics ? *s_.analytics : logAnalytics_;
  shell::SoundManager* sound = s_.sound;
  gage_ = map.TopUI().AddChild<UIStarPassGageLobbyTop>(
      StarPassServices{s_.player, s_.spec.specStarPass, server, analytics,
                       [sound](shell::E_SFX key) {
                         if (sound) sound->PlaySFX(key);
                       },
                       s_.popups.Services().texts,
                       [popups = &s_.popups] { return popups->GetOpendPopupCount() > 0; },
                       [this](int held) { OnStarsHeld(held); }});
  gage_->SetAlignment({0.5f, 0});
  gage_->SetPosition({0, 164});
  if (s_.farmTestPanel) {
    auto* panel = map.TopUI().AddChild<FarmTestPanel>(
        *farms_, s_.bus, [this] { return s_.player.GetMaxStage(); },
        [this] {
          // Before an area is current this gives 0, for which the panel shows no farms.
          const WorldMap* m = Map();
          return m && m->CurrentWorldMapArea() ? m->CurrentWorldMapArea()->AreaID() : 0;
        });
    panel->SetAlignment({0, 0});
    panel->SetPosition({16, 400});
  }
  harvestButton_ = map.BottomUI().AddChild<UIFarmHarvestButton>(*farmManager_, &s_.popups);
  harvestButton_->SetAlignment({1, 1});
  harvestButton_->SetPosition({-36, -76});
  harvestButton_->onHarvestClick = [this] {
    // The hint goes away on every tap, even when the locked map turns the tap down with a toast.
    if (s_.tutorials) s_.tutorials->TutorialHide(LobbyTutorialType::TUTORIAL_CLICK_HARVEST_BUTTON);
    if (Map() && Map()->IsLockWorldMapUI()) {
      s_.popups.ShowToastMessageLocalKey(harvestButton_->LocalToWorld(harvestButton_->Size() * 0.5f),
                                         "Toast_Star_Box_Reward");
      return;
    }
    OpenHarvest();
  };
  harvestButton_->onWaitClick = [this](const std::string& message) {
    s_.popups.ShowToastMessage(harvestButton_->LocalToWorld(harvestButton_->Size() * 0.5f), message);
  };
}

void LobbyMetaHooks::OpenHarvest() {
  // The button and the fields learn of a collected harvest on their next one-second tick; until then a tap
  // would open the popup again and pay the same harvest twice.
  if (!farms_->IsHarvestReady()) return;
  // The next tutorial waits for the popup's callback, so it does not start while the harvest is
  // still being collected.
  s_.popups.Open(shell::E_Popup::PopupInHarvest, [this] {
    if (s_.tutorials) s_.tutorials->TutorialStart(LobbyTutorialType::TUTORIAL_CLICK_LEVEL_5);
  });
}

namespace {

// The rectangle a child of the track covers, in track units.
engine::Rect TrackRect(const engine::Node& n) {
  // Two opposite corners are transformed and then sorted, so a node mirrored by a negative scale
  // still gives a positive width and height.
  const engine::Affine t = n.LocalTransform();
  const engine::Vec2 a = t.Apply({0, 0}), b = t.Apply(n.Size());
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

}  // namespace

void LobbyMetaHooks::OnAreaShown(WorldMapArea& area) {
  StartFarms();
  // The farm manager uses this id to tell farms of other areas from the fields standing here, so
  // it must follow each change of area.
  farmManager_->SetShownAreaID(area.AreaID());
  // Area 3 covers levels 121 to 180.
  const int first = 60 * area.AreaID() - 59, last = 60 * area.AreaID();
  // The fields and the star box find room beside their balls, clear of every ball, its stars and badge, of
  // the road and of each other.
  MapSpots spots(area.Track().Size().x);
  const LevelBall* previous = nullptr;
  for (int level = first; level <= last; ++level) {
    const LevelBall* ball = area.GetLevelBall(level);
    // A level without a ball is left out, and the road then joins the balls on either side of the
    // gap.
    if (ball == nullptr) continue;
    spots.AddBall(ball->Position());
    if (previous) spots.AddRoad(previous->Position(), ball->Position());
    previous = ball;
  }
  for (const char* sign : {"PrevWorld", "NextWorld", "Sign", "ComingSoonFlag"})
    if (const engine::Node* n = area.Track().Find(sign); n && n->ActiveSelf()) spots.AddTaken(TrackRect(*n));
  // Falls back to the preferred point when no free spot is found. Each view takes its place at
  // once, so later ones avoid it; the fields are placed first and the star boxes fit around them.
  auto place = [&spots](engine::Node& view, engine::Vec2 preferred) {
    const engine::Vec2 at = spots.FindSpot(preferred, view.Size()).value_or(preferred);
    view.SetPosition(at);
    spots.Take(at, view.Size());
  };

  const engine::TextLanguage language = shell::LabelLanguage(s_.popups.Services().texts);
  // Each field beside the ball of its unlock level.
  for (const auto& [fieldID, field] : farms_->Fields()) {
    if (field.unlockLevel < first || field.unlockLevel > last) continue;
    LevelBall* ball = area.GetLevelBall(field.unlockLevel);
    if (ball == nullptr) continue;
    auto* view = area.Track().AddChild<UIFarmField>(*farmManager_, fieldID, coinTarget_);
    view->SetAnchor({0, 0});
    // The view goes toward the middle: beside a ball at x 300 a field prefers 560, and beside one
    // at x 800 it prefers 540.
    const float side = ball->Position().x < 540 ? 260.0f : -260.0f;
    place(*view, ball->Position() + engine::Vec2{side, 0});
    view->SetSiblingIndex(0);
    view->SetLockCaption(design_data::FormatTextParam(s_.popups.Text("UI_Common_Unlock_Level"),
                                                      std::to_string(field.unlockLevel)),
                         language);
    // The areas are shown before the new map reports itself: the map is looked up at each call.
    view->isInViewport = [this](engine::Vec2 p) {
      // Until a map has reported itself, every point counts as inside the view.
      return Map() == nullptr || Map()->IsInWorldMapViewPort(p);
    };
    view->coinTarget = [this] {
      const CoinMainUI* coins = CoinCounter();
      // The counter's icon is looked up for each flight; the fixed target serves while there is no
      // counter.
      return coins ? coins->GetCoinIconScreenPoint() : coinTarget_;
    };
    view->onReadyTap = [this] {
      if (s_.sound) s_.sound->PlaySFX(shell::E_SFX::kw_ui_click);
      // Goes through the same readiness check as the harvest button, so a tap on a field can't
      // collect early either.
      OpenHarvest();
    };
  }
  // The star box beside the ball of its last level.
  for (const SpecStarBox& box : boxes_->Records()) {
    if (box.endLevel < first || box.endLevel > last) continue;
    LevelBall* ball = area.GetLevelBall(box.endLevel);
    if (ball == nullptr) continue;
    auto* view = area.Track().AddChild<UIStarBox>(box.id, *boxViews_, *boxes_, s_.player);
    view->SetAnchor({0, 0});
    const float side = ball->Position().x < 540 ? 250.0f : -250.0f;
    place(*view, ball->Position() + engine::Vec2{side, -40});
    // The tap keeps the id by value and not the loop's reference to the record, so it does not
    // depend on the record staying in place.
    const int id = box.id;
    view->onRewardTap = [this, id] {
      boxViews_->OnClickBox(id, [this] {
        // The map is looked up when the box's work ends, as it may have been closed since the tap.
        if (WorldMap* map = Map()) map->OnStarBoxWorkComplete();
      });
    };
  }
}

void LobbyMetaHooks::OnAreaHidden(WorldMapArea&) {
  // The registry holds plain pointers to the fields of the area going away, so it is emptied
  // before anything ticks or harvests them.
  farmManager_->ChangeWorldMapArea();
}

std::optional<StarBoxRange> LobbyMetaHooks::GetSpecByUserLevel(int level) const {
  return Range(boxes_->GetSpecByUserLevel(level));
}

bool LobbyMetaHooks::DidGetAllReward(int starBoxId) const {
  return boxes_->DidGetAllReward(starBoxId);
}

void LobbyMetaHooks::StarBoxOnStart() {}

std::optional<StarBoxRange> LobbyMetaHooks::GetCurrentStarBox() const {
  auto id = boxViews_->GetCurrentStarBox();
  // The view manager knows only the current box's id; the record with its level range comes from
  // the data manager. Either one missing gives no range.
  return id ? Range(boxes_->GetSpecData(*id)) : std::nullopt;
}

engine::Node* LobbyMetaHooks::GetCurrentStarBoxView() {
  // The cast yields null when there is no current view or when it is not a UIStarBox node.
  return dynamic_cast<UIStarBox*>(boxViews_->GetCurrentStarBoxView());
}

void LobbyMetaHooks::ExcuteFirstRunning() {
  boxViews_->ExcuteFirstRunning();
}
void LobbyMetaHooks::ExcuteLevelSuccess(std::function<void()> done) {
  boxViews_->ExcuteLevelSuccess(std::move(done));
}
void LobbyMetaHooks::ExcuteLevelFail() {
  boxViews_->ExcuteLevelFail();
}
void LobbyMetaHooks::ShowCurrentStarBox() {
  boxViews_->ShowCurrentStarBox();
}

std::optional<BallStarBoxNumbers> LobbyMetaHooks::CurrentStarBoxNumbers() const {
  const auto id = boxViews_->GetCurrentStarBox();
  const SpecStarBox* box = id ? boxes_->GetSpecData(*id) : nullptr;
  if (box == nullptr) return std::nullopt;
  BallStarBoxNumbers n;
  n.starBoxStar = s_.player.GetStarBoxStarAmount();
  // Two pairs are given: the level the present stars amount to with the stars its next step needs,
  // and the same for the level on record.
  n.levelFromStars = BoxLevelFromStars(*box, n.starBoxStar);
  n.needFromStars = box->GetNextNeedStarAmount(n.levelFromStars);
  // A box with no level on record counts as level 1, and the stored need is then read for that
  // level.
  n.storedLevel = std::max(1, s_.player.GetStarBoxLevel(box->id));
  n.storedNeed = box->GetNextNeedStarAmount(n.storedLevel);
  return n;
}

void LobbyMetaHooks::StarPassOnStart(bool isFirstSession) {
  if (gage_) gage_->OnStart(isFirstSession);
}

void LobbyMetaHooks::PlayStarObtainEffect(LevelBall& ball, int gainStar, std::function<void()> complete) {
  const engine::Vec2 from = ball.LocalToWorld(ball.Size() * 0.5f);
  // With the gauge missing or inactive the stars fly straight to the HUD counter and the gauge
  // takes no part.
  if (gage_ == nullptr || !gage_->ActiveSelf()) {
    FlyStarsToCounter(from, gainStar, std::move(complete));
    return;
  }
  gage_->PlayStarObtainEffect(from, gainStar, std::move(complete));
}

StarText* LobbyMetaHooks::StarCounter() const {
  WorldMap* map = Map();
  return map ? dynamic_cast<StarText*>(map->TopUI().Find("StarText")) : nullptr;
}

namespace {

// Where a star lands on the HUD's star counter: the middle of its star.
engine::Vec2 StarCounterLanding(const StarText& counter) {
  // A counter without its icon node is still a valid target: the star then lands on the middle of
  // the whole counter.
  if (const engine::Node* icon = counter.Find("StarIcon")) return icon->LocalToWorld(icon->Size() * 0.5f);
  return counter.LocalToWorld(counter.Size() * 0.5f);
}

}  // namespace

// Follows the number of stars the gauge still holds. A number that does not fall starts a new
// flight, and each drop sends stars on to the counter. Of the two counts, starsInGauge_ falls when
// a star leaves and starsToCounter_ when it lands. With 3 held and then 2, one star sets off while
// the counter still holds back 3, and on landing it holds back 2.
void LobbyMetaHooks::OnStarsHeld(int held) {
  StarText* counter = StarCounter();
  WorldMap* map = Map();
  if (counter == nullptr || map == nullptr) return;
  if (held >= starsInGauge_ || gage_ == nullptr) {
    // The flight begins: the counter holds all of them back.
    starsInGauge_ = starsToCounter_ = held;
    counter->Hold(starsToCounter_);
    return;
  }
  // A drop of more than one launches a star for each step, so none is skipped.
  for (; starsInGauge_ > held; --starsInGauge_) {
    // The flights are drawn over the HUD, in the map's units.
    auto* star = map->AddChild<CurrencyObject>(CurrencyObject::Kind::Star, flightSeed_++);
    star->SetAnchor({0, 0});
    // Both ends are converted to the map's space because the star is the map's child.
    star->SpreadMove(map->WorldToLocal(gage_->StarIconDestWorld()), map->WorldToLocal(StarCounterLanding(*counter)),
                     [this, star, life = map->Owner()] {
                       star->Destroy();
                       // The map's lifetime was copied into the callback, so it can still be asked
                       // here; once the map is gone there is no counter to update.
                       if (!life.Alive()) return;
                       starsToCounter_ = std::max(0, starsToCounter_ - 1);
                       if (StarText* c = StarCounter()) c->Hold(starsToCounter_);
                     });
  }
}

void LobbyMetaHooks::FlyStarsToCounter(engine::Vec2 ballWorld, int gainStar, std::function<void()> complete) {
  StarText* counter = StarCounter();
  WorldMap* map = Map();
  // A negative gain counts as none.
  const int stars = std::max(0, gainStar);
  if (counter == nullptr || map == nullptr || stars == 0 || map->GetEngine() == nullptr) {
    // With nothing to fly the callback runs at once, so a caller waiting for the effect can go on.
    if (complete) complete();
    return;
  }
  starsToCounter_ = stars;
  counter->Hold(starsToCounter_);
  // The callback is shared because each star's launch and landing closures are copies; only the
  // star launched last calls it.
  auto done = std::make_shared<std::function<void()>>(std::move(complete));
  for (int i = 0; i < stars; ++i) {
    // The stars leave one after another: the first after the start delay, the third two intervals
    // later.
    map->After(UIStarPassGageLobbyTop::kStartDelay + UIStarPassGageLobbyTop::kStarMoveInterval * i,
               [this, map, ballWorld, done, last = i == stars - 1] {
                 StarText* c = StarCounter();
                 if (c == nullptr) return;
                 auto* star = map->AddChild<UIFxIconStar>(flightSeed_++);
                 star->SetAnchor({0, 0});
                 star->Do(map->WorldToLocal(ballWorld), map->WorldToLocal(StarCounterLanding(*c)),
                          [this, done, last] {
                            // One star fewer is held back per landing, and the clamp keeps a late
                            // landing from taking the count below zero.
                            starsToCounter_ = std::max(0, starsToCounter_ - 1);
                            if (StarText* counterNow = StarCounter()) counterNow->Hold(starsToCounter_);
                            if (last && *done) (*done)();
                          });
               });
  }
}

const design_data::SpecFarm* LobbyMetaHooks::GetFarmByLevel(int level) const {
  return farms_->GetDataByLevel(level);
}

void LobbyMetaHooks::ChangeWorldMapArea() {
  farmManager_->ChangeWorldMapArea();
}

bool LobbyMetaHooks::OpenNewCropPopup(int cropsType, std::function<void()> onClose) {
  return OpenNewCrop(CropsTypeFromInt(cropsType), std::move(onClose));
}

CoinMainUI* LobbyMetaHooks::CoinCounter() const {
  WorldMap* map = Map();
  return map ? dynamic_cast<CoinMainUI*>(map->CoinUI().Find("CoinMainUI")) : nullptr;
}

int LobbyMetaHooks::PlayOffScreenHarvest(const std::vector<CropsType>& crops) {
  CoinMainUI* coins = CoinCounter();
  // Without a counter no icon is launched. The 0 is added to the harvest's icon count, so no
  // arrival is expected from it.
  return coins ? coins->PlayHarvestUnvisibleCrops(crops) : 0;
}

void LobbyMetaHooks::AddCoinOnlyUpdateDisplay(int amount) {
  if (CoinMainUI* coins = CoinCounter()) coins->AddCoinOnlyUpdateDisplay(amount);
}

void LobbyMetaHooks::SyncText() {
  if (CoinMainUI* coins = CoinCounter()) coins->SyncText();
}

bool LobbyMetaHooks::OpenCropComplete(const SpecStarBox& box, int boxLevel, std::function<void()> onClose) {
  auto* popup =
      s_.popups.Open<PopupStarBoxCropComplete>(shell::E_Popup::PopupStarBoxCropComplete, std::move(onClose));
  // False tells the caller that no popup was opened. The funnel step below is therefore reported
  // only for one that was.
  if (popup == nullptr) return false;
  popup->SetData(box, boxLevel, s_.player.GetStarBoxStarAmount());
  (s_.analytics ? *s_.analytics : static_cast<MetaAnalytics&>(logAnalytics_)).FunnelOpenStarBox();
  return true;
}

bool LobbyMetaHooks::OpenPickGame(const design_data::SpecPickGame& record, CropsType crop, int pickCount,
                                  int boxLevel, int boxID, std::function<void()> onClose) {
  auto* popup = s_.popups.Open<PopupPickGame>(shell::E_Popup::PopupPickGame, std::move(onClose));
  if (popup == nullptr) return false;
  popup->SetData(record, crop, pickCount, boxLevel, boxID);
  return true;
}

bool LobbyMetaHooks::OpenNewCrop(CropsType crop, std::function<void()> onClose) {
  // Starts with the full number of settling frames, which the retries count down.
  return OpenNewCropWhenSettled(crop, std::move(onClose), kNewCropSettleFrames);
}

bool LobbyMetaHooks::OpenNewCropWhenSettled(CropsType crop, std::function<void()> onClose, int settle) {
  // One thing at a time: the popup before finishes closing (its coins, when it gives some, set off as its
  // opening ends, which a quick close can still bring), then those coins land.
  if (const CoinMainUI* coins = CoinCounter();
      coins && (settle > 0 || coins->IsPlayingAnimation() || coins->FlyingCoinCount() > 0)) {
    // Tries again one frame later with one settling frame fewer. From 2 it waits at 2 and at 1,
    // and at 0 only coins still moving can hold it back. Without a coin counter nothing is waited
    // for and the popup opens at once.
    s_.popups.Services().scheduler.AfterFrames(
        1,
        [this, crop, onClose, settle]() mutable {
          // The retry gets a copy, because the original is still needed if the popup then fails to
          // open.
          auto again = onClose;
          // The first caller has already been told true, so a later failure can reach it only by
          // running its close callback here.
          if (!OpenNewCropWhenSettled(crop, std::move(again), std::max(0, settle - 1)) && onClose) onClose();
        },
        mapLife_);
    // True means that the request was accepted; the popup itself may open some frames later.
    return true;
  }
  // The star box's new crop is the player's first farm when the box and the farm end on the same level (as
  // the built-in table's first ones do): its closing leads to the harvest button as the world map's new-crop
  // notice does, once the box's sequence has handed the lobby back.
  auto close = [this, onClose = std::move(onClose)] {
    // The caller's callback comes first, so the lobby is handed back before the tutorial points at
    // the harvest button.
    if (onClose) onClose();
    if (s_.tutorials) s_.tutorials->TutorialStart(LobbyTutorialType::TUTORIAL_CLICK_HARVEST_BUTTON);
  };
  auto* popup = s_.popups.Open<PopupNewCrop>(shell::E_Popup::PopupNewCrop, std::move(close));
  if (popup == nullptr) return false;
  popup->SetCrop(crop);
  return true;
}

}  // namespace croptangle::lobby
