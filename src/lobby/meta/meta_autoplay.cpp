// The meta game's share of the lobby's autoplay.
#include "lobby/meta/meta_autoplay.h"

#include "engine/base/logging.h"
#include "lobby/meta/lobby_meta_hooks.h"
#include "lobby/popup_reward_get.h"
#include "lobby/world_map.h"

namespace croptangle::lobby {

namespace {

// A button a player can press now: shown, interactable and at full size.
bool Pressable(const engine::Button* b) {
  return b != nullptr && b->ActiveInHierarchy() && b->Interactable() && b->Scale().x >= 0.99f;
}

// The first pressable button of the popup's bottom row.
engine::Button* FirstRowButton(shell::FramedPopup& popup) {
  for (engine::Button* b : popup.Frame().Buttons())
    if (Pressable(b)) return b;
  return nullptr;
}

}  // namespace

MetaAutoplay::MetaAutoplay(engine::Engine& engine, WorldMap& map) : engine_(engine), map_(map) {}

LobbyMetaHooks* MetaAutoplay::Hooks() const {
  return dynamic_cast<LobbyMetaHooks*>(map_.Services().meta);
}

void MetaAutoplay::Tap(const engine::Node& node, const char* what) {
  const engine::Vec2 at = node.LocalToWorld(node.Size() * 0.5f);
  engine::LogInfo("autoplay: {} (tap {},{} size {},{})", what, at.x, at.y, node.Size().x, node.Size().y);
  engine_.InjectTap(node.LocalToWorld(node.Size() * 0.5f));
  wait_ = kTapInterval;
  ++presses_;
}

bool MetaAutoplay::Frame(double dt) {
  wait_ -= dt;
  lastDt_ = dt;
  LobbyMetaHooks* hooks = Hooks();
  if (hooks == nullptr || map_.Services().popups == nullptr) return false;
  shell::Popup* top = map_.Services().popups->GetCurrentPopup();
  if (top != lastPopup_) {
    lastPopup_ = top;
    popupAge_ = 0;
    // A new popup is answered once it settles, whatever the last tap's pause: the play bot closes dialogs
    // it does not know with the back key soon after they open.
    wait_ = 0;
  } else {
    popupAge_ += dt;
  }
  if (top != nullptr) return HandlePopup(*top);
  if (map_.Busy()) return false;
  return HandleMap(*hooks);
}

bool MetaAutoplay::HandlePopup(shell::Popup& popup) {
  auto* crop = dynamic_cast<PopupStarBoxCropComplete*>(&popup);
  auto* pick = dynamic_cast<PopupPickGame*>(&popup);
  auto* newCrop = dynamic_cast<PopupNewCrop*>(&popup);
  auto* harvest = dynamic_cast<PopupInHarvest*>(&popup);
  auto* reward = dynamic_cast<PopupRewardGet*>(&popup);
  if (!crop && !pick && !newCrop && !harvest && !reward) return false;  // not the meta game's turn
  // Wait for the opening tween to end, as a player waits for the dialog to settle.
  if (popup.Scale() < 0.99f || popupAge_ < kPopupSettle || wait_ > 0) return true;
  if (crop) {
    if (Pressable(&crop->PickButton())) Tap(crop->PickButton(), "star box: crop complete, to the pick game");
  } else if (pick) {
    // Tap face-down crops while picks are left, then collect; the popup closes itself afterwards.
    if (pick->Session().PickCount() > 0) {
      for (int i = 0; i < PopupPickGame::kItemCount; ++i) {
        if (!Pressable(&pick->PickItem(i))) continue;
        Tap(pick->PickItem(i), "pick game: a crop");
        break;
      }
    } else if (Pressable(&pick->CollectButton())) {
      Tap(pick->CollectButton(), "pick game: collect");
    }
  } else if (newCrop) {
    if (engine::Button* ok = FirstRowButton(*newCrop)) Tap(*ok, "new crop: OK");
  } else if (harvest) {
    if (Pressable(&harvest->CollectButton())) Tap(harvest->CollectButton(), "harvest: collect");
  } else if (engine::Button* collect = FirstRowButton(*reward)) {
    Tap(*collect, "reward popup: collect");
  }
  return true;
}

bool MetaAutoplay::HarvestDue() const {
  LobbyMetaHooks* hooks = Hooks();
  if (hooks == nullptr) return false;
  FarmDataManager& farms = hooks->Farms();
  if (!farms.HasMyFarmLeastOne() || farms.HarvestedAtLastLevel()) return false;
  UIFarmHarvestButton* button = hooks->HarvestButton();
  return farms.IsHarvestReady() || (button != nullptr && button->CanHarvest());
}

bool MetaAutoplay::HandleMap(LobbyMetaHooks& hooks) {
  if (map_.IsLockWorldMapUI()) {
    // A star box waits for its reward sequence (one left unfinished by an earlier run): a tap on the box
    // resumes it. A sequence already running opens its popups by itself.
    if (hooks.StarBoxViews().IsRunning()) return true;
    auto* box = dynamic_cast<UIStarBox*>(hooks.GetCurrentStarBoxView());
    if (box == nullptr || !box->RewardState() || !box->ActiveInHierarchy()) return false;
    if (wait_ > 0) return true;
    map_.Scroller().SetPosTo(*box);
    Tap(*box, "star box: resume its reward sequence");
    wait_ = 1.0;
    return true;
  }
  UIFarmHarvestButton* button = hooks.HarvestButton();
  if (button == nullptr) return false;
  FarmDataManager& farms = hooks.Farms();
  // The button shows a ready harvest on its next one-second tick: wait for it rather than start a level.
  const bool due = farms.HasMyFarmLeastOne() && farms.IsHarvestReady() && !farms.HarvestedAtLastLevel();
  dueWait_ = due && !button->CanHarvest() ? dueWait_ + lastDt_ : 0;
  if (dueWait_ > kDueWaitLimit) return false;  // the button never showed it: the lobby goes on
  if (!due && !button->CanHarvest()) return false;
  if (!button->CanHarvest() || !Pressable(&button->HarvestButton())) return due;
  if (wait_ > 0) return true;
  // The bottom UI may still slide back in: a tap below the screen would find nothing.
  const engine::Vec2 centre = button->LocalToWorld(button->Size() * 0.5f), screen = engine_.DesignSize();
  if (centre.x < 0 || centre.y < 0 || centre.x > screen.x || centre.y > screen.y) return true;
  // The button fills the harvest view; its centre is the view's.
  Tap(*button, "harvest button");
  wait_ = 1.0;
  return true;
}

}  // namespace croptangle::lobby
